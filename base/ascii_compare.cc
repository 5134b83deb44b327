#include "base/ascii_compare.h"

#include <array>

namespace q17 {
namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
  }
  return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

}  // namespace

int AsciiCaseCompare(const char* first, const char* second, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int a = kFold[static_cast<unsigned char>(first[i])];
    const int b = kFold[static_cast<unsigned char>(second[i])];
    if (a != b) return a - b;
  }
  return 0;
}

bool EqualsIgnoringAsciiCase(const char* first, size_t first_length, const char* second,
                             size_t second_length) {
  if (first_length != second_length) return false;
  return AsciiCaseCompare(first, second, first_length) == 0;
}

}  // namespace q17
