// UTF-8 <-> UTF-16 conversion with Windows' results and last-error codes, and the lstr*W calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// One call and its expected answer. The written text is compared only when the call succeeds with
// a real buffer, so size queries and failures leave it empty.
struct ToWideCase {
  const char* name;
  std::string source;
  int source_length;  // -1: up to and with the terminator
  int buffer;         // destination size in units; 0 asks for the size
  int result;
  DWORD error;        // checked when result is 0
  std::u16string written;
};

class ToWide : public ::testing::TestWithParam<ToWideCase> {};

TEST_P(ToWide, AnswersAsWindowsDoes) {
  const ToWideCase c = GetParam();
  char16_t buffer[16];
  // The filler makes a unit that is counted in the result but never written show up as a mismatch.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // Clears the code left by an earlier call, so the check below sees only what this call set.
  SetLastError(0);
  // Cases may ask for at most 16 units, the size of the local array.
  const int result = MultiByteToWideChar(CP_UTF8, 0, c.source.c_str(), c.source_length,
                                         c.buffer == 0 ? nullptr : buffer, c.buffer);
  EXPECT_EQ(c.result, result);
  if (result == 0) {
    EXPECT_EQ(c.error, GetLastError());
  }
  if (result > 0 && c.buffer > 0) {
    EXPECT_EQ(c.written, std::u16string(buffer, static_cast<size_t>(result)));
  }
}

// The size query counts h, é, three more letters and the terminator: 6 units from 7 bytes. In the
// two-and-four-byte case, é gives one unit and the four-byte character a surrogate pair, so 3.
// Expected text with a terminator needs an explicit length, since a plain literal would stop at
// the null.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToWide,
    ::testing::Values(
        ToWideCase{"terminator_counted", "abc", -1, 16, 4, 0, std::u16string(u"abc\0", 4)},
        ToWideCase{"explicit_length", "abc", 2, 16, 2, 0, u"ab"},
        ToWideCase{"size_query", "h\xC3\xA9llo", -1, 0, 6, 0, u""},
        ToWideCase{"two_and_four_byte", "\xC3\xA9\xF0\x9F\x93\xB7", 6, 16, 3, 0, u"\u00E9\U0001F4F7"},
        ToWideCase{"invalid_becomes_replacement", "a\xFFz", 3, 16, 3, 0, u"a\uFFFDz"},
        ToWideCase{"buffer_too_small", "abcdef", -1, 3, 0, ERROR_INSUFFICIENT_BUFFER, u""},
        ToWideCase{"empty_source_length", "abc", 0, 16, 0, ERROR_INVALID_PARAMETER, u""}),
    [](const ::testing::TestParamInfo<ToWideCase>& info) { return std::string(info.param.name); });

// Mirrors ToWideCase, with the source counted in UTF-16 units and the buffer and result in bytes.
struct ToUtf8Case {
  const char* name;
  std::u16string source;
  int source_length;
  int buffer;
  int result;
  DWORD error;
  std::string written;
};

class ToUtf8 : public ::testing::TestWithParam<ToUtf8Case> {};

TEST_P(ToUtf8, AnswersAsWindowsDoes) {
  const ToUtf8Case c = GetParam();
  char buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  SetLastError(0);
  const int result = WideCharToMultiByte(CP_UTF8, 0, c.source.c_str(), c.source_length,
                                         c.buffer == 0 ? nullptr : buffer, c.buffer, nullptr, nullptr);
  EXPECT_EQ(c.result, result);
  if (result == 0) {
    EXPECT_EQ(c.error, GetLastError());
  }
  if (result > 0 && c.buffer > 0) {
    EXPECT_EQ(c.written, std::string(buffer, static_cast<size_t>(result)));
  }
}

// In the size query, each é takes two bytes, t one and the terminator one: 6. A lone surrogate
// becomes U+FFFD, three bytes long. In the last case a and é need 3 bytes but have 2, so the call
// fails instead of reporting the part that fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToUtf8,
    ::testing::Values(
        ToUtf8Case{"terminator_counted", u"cam", -1, 16, 4, 0, std::string("cam\0", 4)},
        ToUtf8Case{"exact_fit", u"cam", -1, 4, 4, 0, std::string("cam\0", 4)},
        ToUtf8Case{"one_short", u"cam", -1, 3, 0, ERROR_INSUFFICIENT_BUFFER, ""},
        ToUtf8Case{"size_query", u"\u00E9t\u00E9", -1, 0, 6, 0, ""},
        ToUtf8Case{"surrogate_pair", u"\U0001F4F7", 2, 16, 4, 0, "\xF0\x9F\x93\xB7"},
        ToUtf8Case{"lone_surrogate", std::u16string(1, u'\xD800'), 1, 16, 3, 0, "\xEF\xBF\xBD"},
        ToUtf8Case{"multibyte_does_not_split", u"a\u00E9", 2, 2, 0, ERROR_INSUFFICIENT_BUFFER, ""}),
    [](const ::testing::TestParamInfo<ToUtf8Case>& info) { return std::string(info.param.name); });

// Each error code is read directly after its call, because the next call may replace it.
TEST(TextConversion, RefusesBadCodePagesFlagsAndDefaultCharacters) {
  char16_t wide[8];
  char narrow[8];
  BOOL used = FALSE;
  EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "a", -1, wide, 8));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0x1, "a", -1, wide, 8));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FLAGS), GetLastError());
  // With this flag an invalid byte fails the call, while flags of 0 turn it into U+FFFD as in the
  // ToWide cases.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", -1, wide, 8));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  // UTF-8 can encode every character, so Windows refuses a request to report use of a default one.
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", -1, narrow, 8, nullptr, &used));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, narrow, 8, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(LstrCalls, CopyCountAndCut) {
  char16_t buffer[8];
  EXPECT_EQ(5, lstrlenW(u"Sink!"));
  EXPECT_EQ(0, lstrlenW(nullptr));
  EXPECT_EQ(buffer, lstrcpyW(buffer, u"Sink"));
  EXPECT_EQ(std::u16string(u"Sink"), std::u16string(buffer));
  // The limit of 5 includes the terminator, so four characters are copied.
  lstrcpynW(buffer, u"SinkFilter", 5);
  EXPECT_EQ(std::u16string(u"Sink"), std::u16string(buffer));
  lstrcpynW(buffer, u"", 8);
  EXPECT_EQ(0, buffer[0]);
  EXPECT_EQ(0, lstrcmpW(u"a", u"a"));
  EXPECT_LT(lstrcmpW(u"a", u"b"), 0);
}

TEST(Rectangles, SetRectEmptyZeroesAllFour) {
  RECT rect{1, 2, 3, 4};
  EXPECT_TRUE(SetRectEmpty(&rect));
  // The OR is zero only if all four fields are, and each starts out nonzero.
  EXPECT_EQ(0, rect.left | rect.top | rect.right | rect.bottom);
  EXPECT_FALSE(SetRectEmpty(nullptr));
}

}  // namespace
