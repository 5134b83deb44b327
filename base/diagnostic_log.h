// The library's general diagnostic message facility. Call sites hand it a severity, their source
// location and a list of typed values; only when some output wants the severity is a line built
// and written. With the library's settings nothing is ever written.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "base/fatal_check.h"

namespace q17 {

enum DiagnosticSeverity : int32_t {
  Verbose = 0,
  Info = 1,
  Warning = 2,
  Error = 3,
  None = 4,
};

enum class DiagnosticArgType : uint8_t {
  End = 0,
  Int = 1,
  Long = 2,
  Int64 = 3,
  UInt = 4,
  ULong = 5,
  UInt64 = 6,
  Double = 7,
  LongDouble = 8,
  CString = 9,
  StringRef = 10,
  StringSpan = 11,
  Pointer = 12,
  SourceLocation = 13,           // first code only: file, location word
  SourceLocationWithError = 14,  // first code only: file, location word, error context, error code
};

enum DiagnosticErrorContext : int32_t {
  NoContext = 0,
  ErrorNumber = 1,
  SystemError = 2,
};

// The location word: line in bits 3..31, severity in bits 0..2.
constexpr uint32_t DiagnosticLocation(int32_t line, DiagnosticSeverity severity) {
  return static_cast<uint32_t>(line) << 3 | (static_cast<uint32_t>(severity) & 7u);
}

// A further output of the facility.
class DiagnosticStream {
 public:
  virtual ~DiagnosticStream() = default;
  virtual void OnDiagnosticMessage(const std::string& text, DiagnosticSeverity severity) = 0;

  DiagnosticStream* next = nullptr;
  DiagnosticSeverity minimumSeverity = Verbose;
};

void DiagnosticLog(const DiagnosticArgType* argTypes, ...);
bool IsSilenced(DiagnosticSeverity severity);

std::string HexString(uint32_t value);
std::string NumberToString(int value);
std::string NumberToString(long value);
std::string NumberToString(long long value);
std::string NumberToString(unsigned value);
std::string NumberToString(unsigned long value);
std::string NumberToString(unsigned long long value);
std::string NumberToString(double value);
std::string NumberToString(long double value);
std::string PadToWidth(char pad, size_t width, const std::string& text);

// Writes into a caller's buffer; always terminated, at most capacity - 1 characters.
class FixedStringBuilder {
 public:
  FixedStringBuilder(char* buffer, size_t capacity);
  void Append(const char* text);
  void AppendFormatted(const char* format, ...);
  const char* c_str() const { return _buffer; }
  size_t length() const { return _length; }

 private:
  char* _buffer;
  size_t _capacity;
  size_t _length;
};

// Call-site helper: derives the constant code list from the value types, so each call site
// keeps one list for its message. Values are passed as computed by the caller.
namespace diagnostic_detail {

template <typename T, typename Enable = void>
struct ArgCode;
template <> struct ArgCode<int> { static constexpr DiagnosticArgType value = DiagnosticArgType::Int; };
template <> struct ArgCode<unsigned> { static constexpr DiagnosticArgType value = DiagnosticArgType::UInt; };
template <> struct ArgCode<long long> { static constexpr DiagnosticArgType value = DiagnosticArgType::Int64; };
template <> struct ArgCode<unsigned long long> { static constexpr DiagnosticArgType value = DiagnosticArgType::UInt64; };
template <> struct ArgCode<long> {
  static constexpr DiagnosticArgType value = sizeof(long) == 8 ? DiagnosticArgType::Int64 : DiagnosticArgType::Long;
};
template <> struct ArgCode<unsigned long> {
  static constexpr DiagnosticArgType value = sizeof(long) == 8 ? DiagnosticArgType::UInt64 : DiagnosticArgType::ULong;
};
template <> struct ArgCode<double> { static constexpr DiagnosticArgType value = DiagnosticArgType::Double; };
template <> struct ArgCode<const char*> { static constexpr DiagnosticArgType value = DiagnosticArgType::CString; };
template <> struct ArgCode<char*> { static constexpr DiagnosticArgType value = DiagnosticArgType::CString; };
template <> struct ArgCode<std::string> { static constexpr DiagnosticArgType value = DiagnosticArgType::StringRef; };
template <> struct ArgCode<const void*> { static constexpr DiagnosticArgType value = DiagnosticArgType::Pointer; };
template <typename T>
struct ArgCode<T, std::enable_if_t<std::is_enum<T>::value>> { static constexpr DiagnosticArgType value = DiagnosticArgType::Int; };

inline int Pass(int v) { return v; }
inline unsigned Pass(unsigned v) { return v; }
inline long long Pass(long long v) { return v; }
inline unsigned long long Pass(unsigned long long v) { return v; }
inline long long Pass(long v) { return v; }
inline unsigned long long Pass(unsigned long v) { return v; }
inline double Pass(double v) { return v; }
inline const char* Pass(const char* v) { return v; }
inline const std::string* Pass(const std::string& v) { return &v; }
inline const void* Pass(const void* v) { return v; }
template <typename T, typename = std::enable_if_t<std::is_enum<T>::value>>
int Pass(T v) { return static_cast<int>(v); }

template <typename T>
using Decayed = std::decay_t<T>;

}  // namespace diagnostic_detail

template <typename... Values>
void DiagnosticAt(DiagnosticSeverity severity, const char* file, int32_t line, const Values&... values) {
  static constexpr DiagnosticArgType kCodes[] = {
      DiagnosticArgType::SourceLocation,
      diagnostic_detail::ArgCode<diagnostic_detail::Decayed<Values>>::value..., DiagnosticArgType::End};
  DiagnosticLog(kCodes, file, DiagnosticLocation(line, severity), diagnostic_detail::Pass(values)...);
}

}  // namespace q17
