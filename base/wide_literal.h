// Wide string literals of the platform's WCHAR: 16-bit code units on both builds.
#pragma once

#ifdef _WIN32
#define Q17_WIDE(text) L##text
#else
#define Q17_WIDE(text) u##text
#endif
