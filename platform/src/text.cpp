// UTF-8 <-> UTF-16 conversion with Windows' results and last-error codes, the lstr*W family and
// SetRectEmpty.
#include <windows.h>

#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool UsableCodePage(UINT code_page) { return code_page == CP_UTF8 || code_page == CP_ACP; }

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Decodes one UTF-8 sequence at text[*i]; invalid input yields U+FFFD for its maximal subpart.
char32_t DecodeUtf8(const unsigned char* text, int length, int* i, bool* invalid) {
  const unsigned char lead = text[*i];
  if (lead < 0x80) {
    ++*i;
    return lead;
  }
  int needed;
  char32_t code;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++*i;
    *invalid = true;
    return kReplacement;
  }
  int at = *i + 1;
  for (int k = 0; k < needed; ++k, ++at) {
    if (at >= length) break;
    const unsigned char next = text[at];
    if (next < low || next > high) break;
    code = (code << 6) | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
    if (k == needed - 1) {
      *i = at + 1;
      return code;
    }
  }
  *i = at;
  *invalid = true;
  return kReplacement;
}

}  // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_length,
                               LPWSTR destination, int destination_length) {
  if (source == nullptr || source_length == 0 || source_length < -1 || destination_length < 0 ||
      (destination == nullptr && destination_length > 0) ||
      (destination != nullptr && static_cast<const void*>(source) == static_cast<const void*>(destination))) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (!UsableCodePage(code_page)) return Fail(ERROR_INVALID_PARAMETER);
  if ((flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) return Fail(ERROR_INVALID_FLAGS);
  const int length = source_length == -1 ? static_cast<int>(std::strlen(source)) + 1 : source_length;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(source);
  int written = 0;
  int i = 0;
  while (i < length) {
    bool invalid = false;
    const char32_t code = DecodeUtf8(text, length, &i, &invalid);
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    const int units = code >= 0x10000 ? 2 : 1;
    if (destination_length != 0) {
      if (written + units > destination_length) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (units == 2) {
        destination[written] = static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10));
        destination[written + 1] = static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        destination[written] = static_cast<WCHAR>(code);
      }
    }
    written += units;
  }
  return written;
}

int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_length,
                               LPSTR destination, int destination_length, LPCSTR default_char,
                               LPBOOL used_default_char) {
  if (source == nullptr || source_length == 0 || source_length < -1 || destination_length < 0 ||
      (destination == nullptr && destination_length > 0) ||
      (destination != nullptr && static_cast<const void*>(source) == static_cast<const void*>(destination))) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (!UsableCodePage(code_page)) return Fail(ERROR_INVALID_PARAMETER);
  if (code_page == CP_UTF8 && (default_char != nullptr || used_default_char != nullptr)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) return Fail(ERROR_INVALID_FLAGS);
  int length = source_length;
  if (length == -1) {
    length = 0;
    while (source[length] != 0) ++length;
    ++length;
  }
  int written = 0;
  for (int i = 0; i < length; ++i) {
    char32_t code = static_cast<char16_t>(source[i]);
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length &&
        static_cast<char16_t>(source[i + 1]) >= 0xDC00 && static_cast<char16_t>(source[i + 1]) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(source[i + 1]) - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      if (flags & WC_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
      code = kReplacement;
    }
    unsigned char bytes[4];
    int count;
    if (code < 0x80) {
      bytes[0] = static_cast<unsigned char>(code);
      count = 1;
    } else if (code < 0x800) {
      bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
      bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
      count = 2;
    } else if (code < 0x10000) {
      bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
      bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
      count = 3;
    } else {
      bytes[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
      bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
      bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
      count = 4;
    }
    if (destination_length != 0) {
      if (written + count > destination_length) return Fail(ERROR_INSUFFICIENT_BUFFER);
      std::memcpy(destination + written, bytes, static_cast<size_t>(count));
    }
    written += count;
  }
  return written;
}

int WINAPI lstrlenW(LPCWSTR text) {
  if (text == nullptr) return 0;
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

LPWSTR WINAPI lstrcpyW(LPWSTR destination, LPCWSTR source) {
  if (destination == nullptr || source == nullptr) return nullptr;
  int i = 0;
  for (; source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
  return destination;
}

LPWSTR WINAPI lstrcpynW(LPWSTR destination, LPCWSTR source, int max_length) {
  if (destination == nullptr || source == nullptr) return nullptr;
  if (max_length <= 0) return destination;
  int i = 0;
  for (; i + 1 < max_length && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
  return destination;
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  for (;; ++a, ++b) {
    if (*a != *b) return static_cast<char16_t>(*a) < static_cast<char16_t>(*b) ? -1 : 1;
    if (*a == 0) return 0;
  }
}

BOOL WINAPI SetRectEmpty(LPRECT rect) {
  if (rect == nullptr) return FALSE;
  rect->left = rect->top = rect->right = rect->bottom = 0;
  return TRUE;
}

}  // extern "C"
