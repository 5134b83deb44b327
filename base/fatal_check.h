// Fatal checks: report a broken internal invariant on standard error, break into a debugger and
// end the process.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace q17 {

// One code per value handed to FatalCheckFailure behind its fixed arguments; the list ends with
// End. Codes 0 to 12 share their numbers with DiagnosticArgType.
enum class CheckArgType : uint8_t {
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
  ComparedPair = 13,  // first code only: the next two codes are the operands of a comparison
};

// The record behind a StringSpan value.
struct StringSpan {
  const char* data;
  int32_t length;
};

[[noreturn]] void FatalCheckFailure(const char* file, int32_t line, const char* checkText,
                                    const CheckArgType* argTypes, ...);

// Appends a span's characters. A span that names no characters it could hold (no record, a
// negative length, no characters behind a length) is a bad value and shows as "(null)", as a null
// string does.
void AppendStringSpan(std::string* out, const StringSpan* span);

// Appends the formatted text to the string, growing it to fit; never cuts.
void AppendFormattedToString(std::string* out, const char* format, ...);

// Appends the value under the code cursor and moves both cursors; false (cursor unmoved) at End
// or at a code that is not a value code.
bool AppendCheckArgument(va_list* values, const CheckArgType** codes, std::string* out);

// "%p" as the 32-bit platform prints it: eight upper-case hexadecimal digits, no prefix.
std::string FormatPointer32(const void* pointer);

}  // namespace q17
