#include "library_output.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace q17_example {

namespace {

#if defined(_WIN32)
int Dup(int fd) { return _dup(fd); }
int Dup2(int from, int to) { return _dup2(from, to); }
int Close(int fd) { return _close(fd); }
long Seek(int fd, long offset, int whence) { return _lseek(fd, offset, whence); }
int Read(int fd, char* data, unsigned size) { return _read(fd, data, size); }

// A file in the user's temporary folder, deleted when its last descriptor closes. (tmpfile()
// of this runtime makes its file in the root of the drive, which a user may not write.)
int OpenTemporary() {
  char folder[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "q17", 0, path) == 0) {
    errno = ENOENT;
    return -1;
  }
  return _open(path, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY | _O_TEMPORARY, 0600);
}
#else
int Dup(int fd) { return dup(fd); }
int Dup2(int from, int to) { return dup2(from, to); }
int Close(int fd) { return close(fd); }
long Seek(int fd, long offset, int whence) { return lseek(fd, offset, whence); }
int Read(int fd, char* data, unsigned size) { return static_cast<int>(read(fd, data, size)); }

int OpenTemporary() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return -1;
  const int fd = dup(fileno(file));
  const int saved = errno;
  std::fclose(file);
  errno = saved;
  return fd;
}
#endif

std::string ReadFromStart(int fd) {
  std::string text;
  if (Seek(fd, 0, SEEK_SET) != 0) return text;
  char chunk[4096];
  int n;
  while ((n = Read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  return text;
}

}  // namespace

LibraryOutput SortLibraryOutput(const std::string& text) {
  LibraryOutput output;
  const std::string line = std::string(kLibraryFrameLine) + "\n";
  size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, line.size(), line) == 0) {
      ++output.frame_lines;
      at += line.size();
      continue;
    }
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    output.other.append(text, at, next - at);
    at = next;
  }
  return output;
}

bool StandardOutputDiversion::Begin(std::string* error) {
  if (saved_ >= 0) return true;
  std::fflush(stdout);
  const int temporary = OpenTemporary();
  if (temporary < 0) {
    *error = std::strerror(errno);
    return false;
  }
  const int saved = Dup(1);
  if (saved < 0 || Dup2(temporary, 1) < 0) {
    *error = std::strerror(errno);
    if (saved >= 0) Close(saved);
    Close(temporary);
    return false;
  }
  saved_ = saved;
  temporary_ = temporary;
  return true;
}

LibraryOutput StandardOutputDiversion::End() {
  if (saved_ < 0) return LibraryOutput{};
  std::fflush(stdout);
  Dup2(saved_, 1);
  Close(saved_);
  saved_ = -1;
  const LibraryOutput output = SortLibraryOutput(ReadFromStart(temporary_));
  Close(temporary_);
  temporary_ = -1;
  return output;
}

}  // namespace q17_example
