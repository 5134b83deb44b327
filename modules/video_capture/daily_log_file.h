// The per-object diagnostic log of the device-information and capture objects: one file per day
// and kind in the directory that the switch file "q17.pc" (in the current directory) names.
#pragma once

#include <cstdint>
#include <cstdio>

namespace q17 {

enum class DailyLogKind {
  kDevice,   // Q17DEV_<year>-<month>-<day>.log
  kCapture,  // Q17CAP_<year>-<month>-<day>.log
};

// Limits of the daily log: a written line, the switch file's text, a log file's path.
constexpr size_t kDailyLogMaxLineLength = 4095;
constexpr size_t kDailyLogMaxSwitchText = 1023;
constexpr size_t kDailyLogMaxPathLength = 1023;

#if defined(__MINGW32__)
#define Q17_DAILY_LOG_FORMAT(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#else
#define Q17_DAILY_LOG_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#endif

// A stream appending to today's file of the kind, or null when logging is off (no switch file,
// an empty directory text) or the file cannot be opened. Each call reads the switch file and the
// local date anew.
FILE* OpenDailyLogFile(DailyLogKind kind);

// Appends one line "<local time> , <function> line <line>: <message>" to the end of the file in
// one step, which the lines of other handles on the same file never split. The template knows %d, %s (null prints "(null)"), %p (eight upper-case hex digits)
// and %lld; the finished line is cut at kDailyLogMaxLineLength characters and every "\n" in it
// reaches the file as "\r\n". Does nothing for a null stream. Allocates nothing.
void WriteDailyLogLine(FILE* stream, const char* function, int32_t line, const char* format, ...)
    Q17_DAILY_LOG_FORMAT(4, 5);

// An HRESULT (or any 32-bit code) as the argument of a "%p": the line then shows its 32 bits
// whatever the width of a pointer, as the 32-bit library prints them.
inline const void* DailyLogCode(int32_t code) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<uint32_t>(code)));
}

// Closes a stream from OpenDailyLogFile; null is allowed.
void CloseDailyLogFile(FILE* stream);

}  // namespace q17
