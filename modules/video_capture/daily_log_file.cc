#include "modules/video_capture/daily_log_file.h"

#include <windows.h>

#include <cstdarg>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#else
#include <unistd.h>
#endif

namespace q17 {
namespace {

// The one place where the two platforms differ: how a directory and a name are joined, and how
// the current directory is read.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
bool ReadCurrentDirectory(char* buffer, int size) { return _getcwd(buffer, size) != nullptr; }
#else
constexpr char kPathSeparator = '/';
bool ReadCurrentDirectory(char* buffer, int size) { return getcwd(buffer, size) != nullptr; }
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

  // Binary mode, with the line ends written as "\r\n" by WriteDailyLogLine itself, so that the
  // file holds the same bytes on every platform.
  FILE* stream = fopen(path, "a+b");
  if (stream == nullptr) return nullptr;
  // Unbuffered: each line then leaves in one write at the end of the file, so handles that
  // append to the same file concurrently never split or overwrite one another's lines.
  setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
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

  fwrite(buffer, 1, total, stream);
  fflush(stream);
}

void CloseDailyLogFile(FILE* stream) {
  if (stream != nullptr) fclose(stream);
}

}  // namespace q17
