#include "raw_frame_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace q17_example {

namespace {

// A copy of standard output's descriptor as a stream of its own.
std::FILE* OpenStandardOutput() {
  std::fflush(stdout);
#if defined(_WIN32)
  const int fd = _dup(_fileno(stdout));
  // Frames are bytes: no line-end translation.
  if (fd >= 0) _setmode(fd, _O_BINARY);
#else
  const int fd = dup(fileno(stdout));
#endif
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int saved = errno;
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
    errno = saved;
  }
  return file;
}

// Whether the open file is the one standard output writes to (/dev/stdout, /dev/fd/1, or the
// file standard output was sent to). Windows has no such names and gives no file identities.
bool IsStandardOutput(std::FILE* file) {
#if defined(_WIN32)
  (void)file;
  return false;
#else
  struct stat opened;
  struct stat out;
  return fstat(fileno(file), &opened) == 0 && fstat(fileno(stdout), &out) == 0 && opened.st_dev == out.st_dev &&
         opened.st_ino == out.st_ino;
#endif
}

}  // namespace

RawFrameFile::~RawFrameFile() { Close(); }

bool RawFrameFile::Open(const std::string& path, std::string* error) {
  Close();
  const bool dash = path == "-";
  file_ = dash ? OpenStandardOutput() : std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  standard_output_ = dash || IsStandardOutput(file_);
  frames_written_ = 0;
  bytes_written_ = 0;
  frames_skipped_ = 0;
  error_number_ = 0;
  failed_ = false;
  return true;
}

void RawFrameFile::Fail(int error_number) {
  error_number_ = error_number;
  failed_.store(true, std::memory_order_release);
}

std::string RawFrameFile::error() const {
  if (!failed()) return "";
  return error_number_ != 0 ? std::strerror(error_number_) : "the system gave no reason";
}

void RawFrameFile::Write(const uint8_t* data, size_t length) {
  if (file_ == nullptr || failed()) return;
  const uint64_t written = bytes_written_.load(std::memory_order_relaxed);
  if (length > limit_ - written) {
    frames_skipped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  errno = 0;
  if (length > 0 && std::fwrite(data, 1, length, file_) != length) {
    Fail(errno);
    return;
  }
  bytes_written_.store(written + length, std::memory_order_relaxed);
  frames_written_.fetch_add(1, std::memory_order_relaxed);
}

bool RawFrameFile::Close() {
  if (file_ == nullptr) return !failed();
  errno = 0;
  if (std::fclose(file_) != 0 && !failed()) Fail(errno);
  file_ = nullptr;
  return !failed();
}

}  // namespace q17_example
