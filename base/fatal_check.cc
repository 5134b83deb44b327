#include "base/fatal_check.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace q17 {
namespace {

void AppendFormattedToStringV(std::string* out, const char* format, va_list values) {
  va_list measure;
  va_copy(measure, values);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return;
  const size_t old_size = out->size();
  out->resize(old_size + static_cast<size_t>(length) + 1);
  std::vsnprintf(&(*out)[old_size], static_cast<size_t>(length) + 1, format, values);
  out->resize(old_size + static_cast<size_t>(length));
}

}  // namespace

void AppendFormattedToString(std::string* out, const char* format, ...) {
  va_list values;
  va_start(values, format);
  AppendFormattedToStringV(out, format, values);
  va_end(values);
}

std::string FormatPointer32(const void* pointer) {
  std::string text;
  AppendFormattedToString(&text, "%08X",
                          static_cast<unsigned>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer))));
  return text;
}

bool AppendCheckArgument(va_list* values, const CheckArgType** codes, std::string* out) {
  switch (**codes) {
    case CheckArgType::End:
      return false;
    case CheckArgType::Int:
      AppendFormattedToString(out, "%d", va_arg(*values, int));
      break;
    case CheckArgType::Long:
      AppendFormattedToString(out, "%ld", static_cast<long>(va_arg(*values, LONG)));
      break;
    case CheckArgType::Int64:
      AppendFormattedToString(out, "%lld", va_arg(*values, long long));
      break;
    case CheckArgType::UInt:
      AppendFormattedToString(out, "%u", va_arg(*values, unsigned));
      break;
    case CheckArgType::ULong:
      AppendFormattedToString(out, "%lu", static_cast<unsigned long>(va_arg(*values, ULONG)));
      break;
    case CheckArgType::UInt64:
      AppendFormattedToString(out, "%llu", va_arg(*values, unsigned long long));
      break;
    case CheckArgType::Double:
      AppendFormattedToString(out, "%g", va_arg(*values, double));
      break;
    case CheckArgType::LongDouble:
      AppendFormattedToString(out, "%Lg", va_arg(*values, long double));
      break;
    case CheckArgType::CString:
      out->append(va_arg(*values, const char*));
      break;
    case CheckArgType::StringRef:
      out->append(*va_arg(*values, const std::string*));
      break;
    case CheckArgType::StringSpan:
      AppendStringSpan(out, va_arg(*values, const StringSpan*));
      break;
    case CheckArgType::Pointer:
      out->append(FormatPointer32(va_arg(*values, const void*)));
      break;
    default:
      out->append("[Invalid CheckArgType]");
      return false;
  }
  ++*codes;
  return true;
}

void AppendStringSpan(std::string* out, const StringSpan* span) {
  if (span == nullptr || span->length < 0 || (span->data == nullptr && span->length > 0)) {
    out->append("(null)");
    return;
  }
  if (span->length > 0) out->append(span->data, static_cast<size_t>(span->length));
}

void FatalCheckFailure(const char* file, int32_t line, const char* checkText,
                       const CheckArgType* argTypes, ...) {
  const DWORD last_error = GetLastError();

  va_list values;
  va_start(values, argTypes);
  std::string report;
  AppendFormattedToString(&report,
                          "\n\n#\n# Fatal error in: %s, line %d\n# last system error: %u\n# Check failed: %s",
                          file, static_cast<int>(line), static_cast<unsigned>(last_error), checkText);

  if (*argTypes == CheckArgType::ComparedPair) {
    ++argTypes;
    std::string first;
    std::string second;
    if (AppendCheckArgument(&values, &argTypes, &first) &&
        AppendCheckArgument(&values, &argTypes, &second)) {
      AppendFormattedToString(&report, " (%s vs. %s)\n# ", first.c_str(), second.c_str());
    }
  } else {
    report.append("\n# ");
  }
  while (AppendCheckArgument(&values, &argTypes, &report)) {
  }
  va_end(values);

  std::fflush(stdout);
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  DebugBreak();
  std::abort();
}

}  // namespace q17
