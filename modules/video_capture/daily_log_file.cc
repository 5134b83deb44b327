#include "modules/video_capture/daily_log_file.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/global_spin_lock.h"

namespace q17 {
namespace {

// Held around each line's append. Append-only handles make a write one step on Windows and
// POSIX, but not on every implementation of the Windows API (Wine finds the end of the file and
// then writes there), so the library's own handles also take turns.
std::atomic<int32_t> g_append_lock{0};

// The one place where the two platforms differ: how a directory and a name are joined, how the
// current directory is read, and how a log file is opened and appended to.
//
// A daily file may be open through several handles at once (a device-information or capture
// object holds two, and several objects may log on one day), written from host threads and the
// streaming thread. Each line must therefore reach the file's end in one step: a handle that may
// only append (Windows: FILE_APPEND_DATA without FILE_WRITE_DATA, written with one WriteFile
// call; POSIX: O_APPEND, one write call). A C-runtime append stream seeks and then writes, which
// lets the lines of two handles overwrite each other.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
bool ReadCurrentDirectory(char* buffer, int size) { return _getcwd(buffer, size) != nullptr; }

FILE* OpenAppendOnly(const char* path) {
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(file);
    return nullptr;
  }
  FILE* stream = _fdopen(descriptor, "ab");
  if (stream == nullptr) _close(descriptor);  // closes the handle too
  return stream;
}

void AppendWhole(FILE* stream, const char* bytes, size_t count) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (file == INVALID_HANDLE_VALUE) return;
  // Offsets of all ones: at the end of the file, whatever the handle's position.
  OVERLAPPED at_end = {};
  at_end.Offset = 0xFFFFFFFF;
  at_end.OffsetHigh = 0xFFFFFFFF;
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(count), &written, &at_end);
}
#else
constexpr char kPathSeparator = '/';
bool ReadCurrentDirectory(char* buffer, int size) { return getcwd(buffer, size) != nullptr; }

FILE* OpenAppendOnly(const char* path) { return fopen(path, "ab"); }

void AppendWhole(FILE* stream, const char* bytes, size_t count) {
  // The stream is never written through, so nothing of it is buffered: one write of the line.
  ssize_t written = write(fileno(stream), bytes, count);
  (void)written;
}
#endif

constexpr char kSwitchFileName[] = "q17.pc";

// Appends into a fixed buffer and silently stops at its limit (which excludes the terminator).
class BoundedText {
 public:
  BoundedText(char* buffer, size_t limit) : _buffer(buffer), _limit(limit) { _buffer[0] = '\0'; }

  void Append(const char* text, size_t count) {
    if (count > _limit - _length) {
      count = _limit - _length;
      _truncated = true;
    }
    memcpy(_buffer + _length, text, count);
    _length += count;
    _buffer[_length] = '\0';
  }
  void Append(const char* text) { Append(text, strlen(text)); }
  void AppendChar(char c) { Append(&c, 1); }

  void AppendSigned(long long value) {
    char digits[24];
    int count = snprintf(digits, sizeof(digits), "%lld", value);
    Append(digits, static_cast<size_t>(count));
  }

  size_t length() const { return _length; }
  bool truncated() const { return _truncated; }

 private:
  char* _buffer;
  size_t _limit;
  size_t _length = 0;
  bool _truncated = false;
};

// The directory text of the switch file: up to its first zero byte, at most 1023 bytes, less
// its last byte (normally the line end). Empty when there is no readable switch file.
size_t ReadSwitchText(DailyLogKind kind, char* text) {
  // Room for any current directory that fits its own buffer, the separator and the name: both
  // kinds then find the same switch file wherever the device kind finds it.
  char switch_path[kDailyLogMaxPathLength + 1 + sizeof(kSwitchFileName)];
  const char* name = kSwitchFileName;
  if (kind == DailyLogKind::kCapture) {
    // The capture objects name the switch file by its full path; when the current directory
    // cannot be read (it does not fit in 1023 characters), there is no switch file for them.
    char directory[kDailyLogMaxPathLength + 1];
    if (!ReadCurrentDirectory(directory, sizeof(directory))) return 0;
    BoundedText path(switch_path, sizeof(switch_path) - 1);
    path.Append(directory);
    path.AppendChar(kPathSeparator);
    path.Append(kSwitchFileName);
    name = switch_path;
  }

  FILE* switch_file = fopen(name, "rb");
  if (switch_file == nullptr) return 0;
  char content[kDailyLogMaxSwitchText + 2];
  size_t read = fread(content, 1, kDailyLogMaxSwitchText + 1, switch_file);
  fclose(switch_file);

  size_t length = 0;
  while (length < read && length < kDailyLogMaxSwitchText && content[length] != '\0') ++length;
  if (length == 0) return 0;
  --length;  // the last byte goes, whatever it is
  memcpy(text, content, length);
  text[length] = '\0';
  return length;
}

// Fills the template with the variable arguments; see the header for the conversions.
void AppendMessage(BoundedText* out, const char* format, va_list values) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out->AppendChar(*p);
      continue;
    }
    if (p[1] == 'd') {
      out->AppendSigned(va_arg(values, int));
      p += 1;
    } else if (p[1] == 's') {
      const char* text = va_arg(values, const char*);
      out->Append(text != nullptr ? text : "(null)");
      p += 1;
    } else if (p[1] == 'p') {
      // The address's low 32 bits, as on the 32-bit target; formatted on the stack.
      const auto address = reinterpret_cast<uintptr_t>(va_arg(values, const void*));
      char digits[9];
      snprintf(digits, sizeof(digits), "%08X", static_cast<unsigned>(static_cast<uint32_t>(address)));
      out->Append(digits, 8);
      p += 1;
    } else if (p[1] == 'l' && p[2] == 'l' && p[3] == 'd') {
      out->AppendSigned(va_arg(values, long long));
      p += 3;
    } else if (p[1] == '%') {
      out->AppendChar('%');
      p += 1;
    } else {
      out->AppendChar('%');  // not a conversion of ours: written as it stands
    }
  }
}

}  // namespace

FILE* OpenDailyLogFile(DailyLogKind kind) {
  char directory[kDailyLogMaxSwitchText + 1];
  if (ReadSwitchText(kind, directory) == 0) return nullptr;

  SYSTEMTIME now;
  GetLocalTime(&now);
  char path[kDailyLogMaxPathLength + 1];
  BoundedText name(path, kDailyLogMaxPathLength);
  name.Append(directory);
  name.AppendChar(kPathSeparator);
  name.Append(kind == DailyLogKind::kDevice ? "Q17DEV_" : "Q17CAP_");
  name.AppendSigned(now.wYear);
  name.AppendChar('-');
  name.AppendSigned(now.wMonth);
  name.AppendChar('-');
  name.AppendSigned(now.wDay);
  name.Append(".log");
  // A cut path would name some other file: rather no log at all.
  if (name.truncated()) return nullptr;

  // Binary: the line ends are written as "\r\n" by WriteDailyLogLine itself, so that the file
  // holds the same bytes on every platform.
  return OpenAppendOnly(path);
}

void WriteDailyLogLine(FILE* stream, const char* function, int32_t line, const char* format, ...) {
  if (stream == nullptr) return;

  SYSTEMTIME now;
  GetLocalTime(&now);

  // Room for the line and for one added carriage return per character.
  char buffer[2 * (kDailyLogMaxLineLength + 1)];
  BoundedText text(buffer, kDailyLogMaxLineLength);
  const int stamp[] = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                       now.wMilliseconds};
  const char separators[] = {'-', '-', ' ', ':', ':', ':'};
  for (size_t i = 0; i < 7; ++i) {
    text.AppendSigned(stamp[i]);
    if (i < 6) text.AppendChar(separators[i]);
  }
  text.Append(" , ");
  text.Append(function != nullptr ? function : "(null)");
  text.Append(" line ");
  text.AppendSigned(line);
  text.Append(": ");
  va_list values;
  va_start(values, format);
  AppendMessage(&text, format, values);
  va_end(values);

  // Widen each "\n" to "\r\n" in place, from the end.
  const size_t length = text.length();
  size_t line_feeds = 0;
  for (size_t i = 0; i < length; ++i) line_feeds += buffer[i] == '\n';
  const size_t total = length + line_feeds;
  for (size_t from = length, to = total; line_feeds > 0; --from) {
    char c = buffer[from - 1];
    buffer[--to] = c;
    if (c == '\n') {
      buffer[--to] = '\r';
      --line_feeds;
    }
  }

  GlobalSpinLock hold(&g_append_lock);
  AppendWhole(stream, buffer, total);
}

void CloseDailyLogFile(FILE* stream) {
  if (stream != nullptr) fclose(stream);
}

}  // namespace q17
