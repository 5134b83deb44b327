#include "base/ascii_compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace q17 {
namespace {

TEST(AsciiCaseCompareTest, FoldsOnlyAsciiLetters) {
  const struct {
    std::string first, second;
    int expected;
  } cases[] = {
      {"ABC", "abc", 0},
      {"ABC", "abd", -1},
      {"abd", "ABC", 1},
      {"Z", "a", 'z' - 'a'},
      {"[", "{", '[' - '{'},          // punctuation next to the letters is not folded
      {"@", "`", '@' - '`'},
      {"1", "1", 0},
      {"\xC3\x84", "\xC3\xA4", 0x84 - 0xA4},  // UTF-8 bytes compare exactly
      {"\xFF", "\x01", 0xFF - 0x01},
      {std::string("a\0b", 3), std::string("A\0B", 3), 0},  // zero bytes do not end the walk
      {std::string("a\0b", 3), std::string("a\0c", 3), -1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.first.size(), c.second.size());
    EXPECT_EQ(c.expected, AsciiCaseCompare(c.first.data(), c.second.data(), c.first.size()))
        << c.first << " vs " << c.second;
  }
}

TEST(EqualsIgnoringAsciiCaseTest, LengthsDecideFirst) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase(nullptr, 0, nullptr, 0));
  EXPECT_TRUE(EqualsIgnoringAsciiCase(nullptr, 0, "", 0));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("\\\\?\\USB#VID_046D", 16, "\\\\?\\usb#vid_046d", 16));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("abc", 3, "ABCD", 4));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("abcd", 4, "abc", 3));
  // Different lengths read no byte: a null pointer with a non-zero length is never touched.
  EXPECT_FALSE(EqualsIgnoringAsciiCase(nullptr, 5, "abc", 3));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("abc", 3, "abd", 3));
}

}  // namespace
}  // namespace q17
