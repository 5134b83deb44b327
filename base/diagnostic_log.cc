#include "base/diagnostic_log.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/diagnostic_log_testing.h"
#include "base/global_spin_lock.h"
#include "base/thread_identity.h"

namespace q17 {
namespace {

// The facility's settings. The library never changes them; only tests do. Constant-initialised,
// so that nothing of the library runs when it is loaded.
constexpr diagnostic_testing::Settings kInitialSettings{None, None, true, false, false};
diagnostic_testing::Settings g_settings = kInitialSettings;
DiagnosticStream* g_streams = nullptr;  // guarded by g_streams_lock
std::atomic<int32_t> g_streams_lock{0};

int64_t DiagnosticStartMillis() {
  static const int64_t start = SystemClockMillis();
  return start;
}

template <typename T>
std::string Format(const char* format, T value) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof(buffer), format, value);
  if (n < 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1);
}

const char* BaseName(const char* file) {
  const char* slash = std::strrchr(file, '/');
  const char* backslash = std::strrchr(file, '\\');
  const char* last = slash > backslash ? slash : backslash;
  return last != nullptr ? last + 1 : file;
}

struct DiagnosticMessage {
  std::string text;
  DiagnosticSeverity severity;
  std::string errorSuffix;
};

std::string BuildErrorSuffix(DiagnosticErrorContext context, int32_t code) {
  char buffer[1024];
  FixedStringBuilder builder(buffer, sizeof(buffer));
  builder.AppendFormatted("[0x%08X]", static_cast<unsigned>(code));
  if (context == ErrorNumber) {
    builder.Append(" ");
    builder.Append(std::strerror(code));
  } else if (context == SystemError) {
    char text[256];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        text, sizeof(text), nullptr);
    if (length > 0) {
      size_t end = length;
      while (end > 0 && (text[end - 1] == ' ' || (text[end - 1] >= '\t' && text[end - 1] <= '\r'))) --end;
      text[end] = '\0';
      builder.Append(" ");
      builder.Append(text);
    }
  }
  return builder.c_str();
}

void Dispatch(DiagnosticMessage* message) {
  if (!message->errorSuffix.empty()) {
    message->text += " : ";
    message->text += message->errorSuffix;
  }
  message->text += "\n";

  if (message->severity >= g_settings.debugOutputThreshold) {
    OutputDebugStringA(message->text.c_str());
    if (g_settings.echoToStandardError) {
      HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
      if (error != nullptr) {
        DWORD written = 0;
        WriteFile(error, message->text.data(), static_cast<DWORD>(message->text.size()), &written, nullptr);
      } else {
        std::fputs(message->text.c_str(), stderr);
        std::fflush(stderr);
      }
    }
  }

  GlobalSpinLock hold(&g_streams_lock);
  for (DiagnosticStream* stream = g_streams; stream != nullptr; stream = stream->next) {
    if (stream->minimumSeverity <= message->severity) {
      stream->OnDiagnosticMessage(message->text, message->severity);
    }
  }
}

}  // namespace

bool IsSilenced(DiagnosticSeverity severity) {
  if (severity >= g_settings.debugOutputThreshold || severity >= g_settings.lowestOutputThreshold) {
    return false;
  }
  GlobalSpinLock hold(&g_streams_lock);
  return g_streams == nullptr;
}

void DiagnosticLog(const DiagnosticArgType* argTypes, ...) {
  va_list values;
  va_start(values, argTypes);

  const char* file = nullptr;
  uint32_t location = 0;
  DiagnosticErrorContext context = NoContext;
  int32_t error_code = 0;
  if (*argTypes == DiagnosticArgType::SourceLocation) {
    file = va_arg(values, const char*);
    location = va_arg(values, uint32_t);
  } else if (*argTypes == DiagnosticArgType::SourceLocationWithError) {
    file = va_arg(values, const char*);
    location = va_arg(values, uint32_t);
    context = static_cast<DiagnosticErrorContext>(va_arg(values, int32_t));
    error_code = va_arg(values, int32_t);
  } else {
    va_end(values);
    return;
  }

  const DiagnosticSeverity severity = static_cast<DiagnosticSeverity>(location & 7u);
  const int line = static_cast<int>(location >> 3);
  if (IsSilenced(severity)) {
    va_end(values);
    return;
  }

  DiagnosticMessage message;
  message.severity = severity;
  if (g_settings.timestampPrefix) {
    const int64_t start = DiagnosticStartMillis();
    const int64_t elapsed = ClockDiff(SystemClockMillis(), start);
    const int64_t seconds = elapsed / 1000;
    const int64_t millis = elapsed - 1000 * seconds;
    message.text += "[" + PadToWidth('0', 3, NumberToString(static_cast<long long>(seconds))) + ":" +
                    PadToWidth('0', 3, NumberToString(static_cast<long long>(millis))) + "] ";
  }
  if (g_settings.threadPrefix) {
    message.text += "[" + NumberToString(static_cast<unsigned long>(CurrentThreadIdentifier())) + "] ";
  }
  if (file != nullptr) {
    message.text += "(";
    message.text += BaseName(file);
    message.text += ":" + NumberToString(line) + "): ";
  }
  if (context != NoContext) message.errorSuffix = BuildErrorSuffix(context, error_code);

  for (const DiagnosticArgType* code = argTypes + 1;; ++code) {
    switch (*code) {
      case DiagnosticArgType::Int: message.text += NumberToString(va_arg(values, int)); continue;
      case DiagnosticArgType::Long:
        message.text += NumberToString(static_cast<long>(va_arg(values, LONG)));
        continue;
      case DiagnosticArgType::Int64: message.text += NumberToString(va_arg(values, long long)); continue;
      case DiagnosticArgType::UInt: message.text += NumberToString(va_arg(values, unsigned)); continue;
      case DiagnosticArgType::ULong:
        message.text += NumberToString(static_cast<unsigned long>(va_arg(values, ULONG)));
        continue;
      case DiagnosticArgType::UInt64:
        message.text += NumberToString(va_arg(values, unsigned long long));
        continue;
      case DiagnosticArgType::Double: message.text += NumberToString(va_arg(values, double)); continue;
      case DiagnosticArgType::LongDouble:
        message.text += NumberToString(va_arg(values, long double));
        continue;
      case DiagnosticArgType::CString: {
        const char* text = va_arg(values, const char*);
        message.text += text != nullptr ? text : "(null)";
        continue;
      }
      case DiagnosticArgType::StringRef: message.text += *va_arg(values, const std::string*); continue;
      case DiagnosticArgType::StringSpan: AppendStringSpan(&message.text, va_arg(values, const StringSpan*)); continue;
      case DiagnosticArgType::Pointer:
        message.text += HexString(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(va_arg(values, const void*))));
        continue;
      default:
        break;  // End, or a code that is not a value code, ends the list
    }
    break;
  }
  va_end(values);
  Dispatch(&message);
}

std::string HexString(uint32_t value) { return Format("%x", static_cast<unsigned>(value)); }
std::string NumberToString(int value) { return Format("%d", value); }
std::string NumberToString(long value) { return Format("%ld", value); }
std::string NumberToString(long long value) { return Format("%lld", value); }
std::string NumberToString(unsigned value) { return Format("%u", value); }
std::string NumberToString(unsigned long value) { return Format("%lu", value); }
std::string NumberToString(unsigned long long value) { return Format("%llu", value); }
std::string NumberToString(double value) { return Format("%g", value); }
std::string NumberToString(long double value) { return Format("%Lg", value); }

std::string PadToWidth(char pad, size_t width, const std::string& text) {
  if (text.size() >= width) return text;
  return std::string(width - text.size(), pad) + text;
}

FixedStringBuilder::FixedStringBuilder(char* buffer, size_t capacity)
    : _buffer(buffer), _capacity(capacity), _length(0) {
  _buffer[0] = '\0';
}

void FixedStringBuilder::Append(const char* text) {
  const size_t room = _capacity - 1 - _length;
  size_t n = 0;
  while (n < room && text[n] != '\0') {
    _buffer[_length + n] = text[n];
    ++n;
  }
  _length += n;
  _buffer[_length] = '\0';
}

void FixedStringBuilder::AppendFormatted(const char* format, ...) {
  va_list values;
  va_start(values, format);
  const int reported = std::vsnprintf(_buffer + _length, _capacity - _length, format, values);
  va_end(values);
  if (reported < 0) {
    _buffer[_length] = '\0';
    return;
  }
  const size_t room = _capacity - 1 - _length;
  _length += static_cast<size_t>(reported) < room ? static_cast<size_t>(reported) : room;
}

namespace diagnostic_testing {

Settings InitialSettings() { return kInitialSettings; }
void SetSettings(const Settings& settings) { g_settings = settings; }

void AddStream(DiagnosticStream* stream) {
  GlobalSpinLock hold(&g_streams_lock);
  stream->next = g_streams;
  g_streams = stream;
}

void RemoveStream(DiagnosticStream* stream) {
  GlobalSpinLock hold(&g_streams_lock);
  for (DiagnosticStream** link = &g_streams; *link != nullptr; link = &(*link)->next) {
    if (*link == stream) {
      *link = stream->next;
      stream->next = nullptr;
      return;
    }
  }
}

std::atomic<int32_t>* StreamListLockWord() { return &g_streams_lock; }

}  // namespace diagnostic_testing
}  // namespace q17
