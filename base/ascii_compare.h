// Comparison of byte strings of known length, ignoring the case of the 26 ASCII letters only.
#pragma once

#include <cstddef>

namespace q17 {

// 0 when the first count bytes agree after folding, else the folded difference of the first
// differing byte (first minus second). Zero bytes are compared like any other.
int AsciiCaseCompare(const char* first, const char* second, size_t count);

// False when the lengths differ (no byte is read), else whether the bytes agree after folding.
bool EqualsIgnoringAsciiCase(const char* first, size_t first_length, const char* second,
                             size_t second_length);

}  // namespace q17
