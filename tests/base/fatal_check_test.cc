/*
 * Provokes failing checks and compares their whole report on standard error with the expected
 * text. A list of kind codes ended by C::End steers how the values after it are printed, and a
 * table of such lists covers the kinds and the malformed lists. A failing check ends its process
 * with SIGABRT, so each one runs in a child process, and the parent looks at the output and the
 * signal. The string helpers at the end return normally and are called directly.
 */
#include "base/fatal_check.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/child_process.h"

namespace q17 {
namespace {

using C = CheckArgType;

// Matches what ReportOf and Q17_FAIL fix: last error 0, file, line and condition. It stops right
// after the condition because a compared pair continues on that same line, before the newline.
const char kHeader[] =
    "\n\n#\n# Fatal error in: dir/file.cc, line 12\n# last system error: 0\n# Check failed: a == b";

// Runs one failing check in a child and answers what reached standard error.
std::string ReportOf(const std::function<void()>& check) {
  const q17_test::ChildResult child = q17_test::RunInChild([&] {
    // Set right before the check, so that an error left over from starting the child cannot appear
    // in the header.
    SetLastError(0);
    check();
  });
  EXPECT_TRUE(child.signalled);
  EXPECT_EQ(SIGABRT, child.signal);
  return child.err;
}

// The code list travels as the first variadic argument, so a check without values still expands
// without a dangling comma.
#define Q17_FAIL(...) FatalCheckFailure("dir/file.cc", 12, "a == b", __VA_ARGS__)

// Each value must have the type its code announces, in the order of the list; hence the casts to
// LONG, ULONG and void*.
TEST(FatalCheckFailureTest, ReportsEveryValueKind) {
  const std::string text = "text";
  // Only the first 7 characters, "spanned", belong to the span; if "-not-this" showed up, the
  // length was ignored.
  const StringSpan span{"spanned-not-this", 7};
  const struct {
    std::string expected_tail;
    std::function<void()> check;
  } cases[] = {
      {"\n# ", [] { static const C k[] = {C::End}; Q17_FAIL(k); }},
      {"\n# -5", [] { static const C k[] = {C::Int, C::End}; Q17_FAIL(k, -5); }},
      {"\n# -6", [] { static const C k[] = {C::Long, C::End}; Q17_FAIL(k, static_cast<LONG>(-6)); }},
      {"\n# -8589934592", [] { static const C k[] = {C::Int64, C::End}; Q17_FAIL(k, -8589934592LL); }},
      {"\n# 4294967295", [] { static const C k[] = {C::UInt, C::End}; Q17_FAIL(k, 4294967295u); }},
      {"\n# 7", [] { static const C k[] = {C::ULong, C::End}; Q17_FAIL(k, static_cast<ULONG>(7)); }},
      {"\n# 18446744073709551615",
       [] { static const C k[] = {C::UInt64, C::End}; Q17_FAIL(k, 18446744073709551615ULL); }},
      {"\n# 0.25", [] { static const C k[] = {C::Double, C::End}; Q17_FAIL(k, 0.25); }},
      {"\n# 1.5", [] { static const C k[] = {C::LongDouble, C::End}; Q17_FAIL(k, 1.5L); }},
      {"\n# 0000ABCD", [] { static const C k[] = {C::Pointer, C::End}; Q17_FAIL(k, reinterpret_cast<void*>(0xABCD)); }},
      {"\n# textspanned-1",
       [&] {
         // Strings and spans are passed by address. Values are joined without a separator, so
         // "text", "spanned" and -1 give "textspanned-1"; the dash is the minus sign.
         static const C k[] = {C::StringRef, C::StringSpan, C::Int, C::End};
         Q17_FAIL(k, &text, &span, -1);
       }},
      {" (3 vs. 4)\n# ", [] { static const C k[] = {C::ComparedPair, C::Int, C::Int, C::End}; Q17_FAIL(k, 3, 4); }},
      {" (x vs. 4)\n# tail",
       [] {
         // The pair takes the next two codes as its operands, of whatever kinds, and prints " (x
         // vs. 4)"; the remaining CString then follows the separator as "tail".
         static const C k[] = {C::ComparedPair, C::CString, C::Int, C::CString, C::End};
         Q17_FAIL(k, "x", 4, "tail");
       }},
      // A comparison without both operands appends nothing, not even the separator.
      {"", [] { static const C k[] = {C::ComparedPair, C::End}; Q17_FAIL(k); }},
      {"", [] { static const C k[] = {C::ComparedPair, C::Int, C::End}; Q17_FAIL(k, 3); }},
      // A span without characters it could hold is a bad value, not the end of the report.
      {"\n# (null)(null)(null)",
       [] {
         // A negative length, a null start with length 3 and a null span each print "(null)", and
         // the report goes on to the next value.
         static const StringSpan negative{"abc", -1}, nothingBehind{nullptr, 3};
         static const C k[] = {C::StringSpan, C::StringSpan, C::StringSpan, C::End};
         Q17_FAIL(k, &negative, &nothingBehind, static_cast<const StringSpan*>(nullptr));
       }},
      // A code that is not a value code ends the report there.
      {"\n# 1[Invalid CheckArgType]",
       [] { static const C k[] = {C::Int, C::ComparedPair, C::Int, C::End}; Q17_FAIL(k, 1, 2); }},
      {"\n# [Invalid CheckArgType]",
       [] { static const C k[] = {static_cast<C>(200), C::Int, C::End}; Q17_FAIL(k, 2); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(kHeader) + c.expected_tail, ReportOf(c.check));
  }
}

TEST(FatalCheckFailureTest, ReportsTheLastErrorOnEntry) {
  const q17_test::ChildResult child = q17_test::RunInChild([] {
    // The report must show the value from the moment of the call, so it has to be read before any
    // work that could change it.
    SetLastError(1234);
    static const C k[] = {C::CString, C::End};
    FatalCheckFailure("f", -3, "cond", k, "message");
  });
  EXPECT_EQ("\n\n#\n# Fatal error in: f, line -3\n# last system error: 1234\n# Check failed: cond\n# message",
            child.err);
}

TEST(FatalCheckFailureTest, FlushesStandardOutputFirstAndBreaksIntoTheDebugger) {
  const q17_test::ChildResult child = q17_test::RunInChild([] {
    // There is no newline and no flush here, and abort is not required to flush, so the text
    // reaches the file only if the failing check flushes stdout itself.
    std::fputs("pending output", stdout);  // buffered: the child's stdout is a file
    static const C k[] = {C::End};
    FatalCheckFailure("f", 1, "c", k);
  });
  EXPECT_EQ("pending output", child.out);
  EXPECT_TRUE(child.signalled);
  EXPECT_EQ(SIGABRT, child.signal);
}

TEST(AppendFormattedToStringTest, GrowsToFitAndNeverCuts) {
  std::string text = "a";
  // Long enough to overrun a modest fixed buffer; the "|42" behind it shows that the end survives
  // too.
  const std::string long_value(5000, 'x');
  AppendFormattedToString(&text, "%s|%d", long_value.c_str(), 42);
  EXPECT_EQ("a" + long_value + "|42", text);
  AppendFormattedToString(&text, "%s", "");
  // 1 + 5000 + 3 characters: appending an empty string adds nothing, not even a terminator.
  EXPECT_EQ(5004u, text.size());
}

// Short values are padded with zeros on the left and carry no 0x prefix: 0x12AB00 has six digits
// and becomes 0012AB00.
TEST(FormatPointer32Test, EightUpperCaseDigits) {
  EXPECT_EQ("00000000", FormatPointer32(nullptr));
  EXPECT_EQ("DEADBEEF", FormatPointer32(reinterpret_cast<void*>(0xDEADBEEFu)));
  EXPECT_EQ("0012AB00", FormatPointer32(reinterpret_cast<void*>(0x12AB00u)));
}

}  // namespace
}  // namespace q17
