// String helpers and the conversions between the ANSI code page (ISO 8859-1:
// each byte is its own code point) and 16-bit wide characters.
#include <cctype>
#include <cstring>

#include "platform/win32.h"
#include "win32/debug_output.h"

namespace {

// The number of units of a terminated string including its terminator.
template <typename T>
int TerminatedLength(const T* s) {
  int n = 0;
  while (s[n]) ++n;
  return n + 1;
}

bool CodePageSupported(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == 28591; }

}  // namespace

// A srcCount of -1 includes the terminator: "abc" gives 4. With an explicit count no terminator is
// added. A dstCount of 0 only asks for the size.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcCount, LPWSTR dst,
                               int dstCount) {
  if (!src || srcCount == 0 || srcCount < -1 || dstCount < 0 || (dstCount > 0 && !dst) ||
      !CodePageSupported(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = srcCount == -1 ? TerminatedLength(src) : srcCount;
  if (dstCount == 0) return n;
  int fit = n < dstCount ? n : dstCount;
  // Going through unsigned char keeps 0xE9 as 0x00E9; a signed char would extend to 0xFFE9.
  for (int i = 0; i < fit; ++i) dst[i] = static_cast<WCHAR>(static_cast<unsigned char>(src[i]));
  // What fits has already been written, without a terminator of its own.
  if (fit < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return n;
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcCount, LPSTR dst,
                               int dstCount, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (!src || srcCount == 0 || srcCount < -1 || dstCount < 0 || (dstCount > 0 && !dst) ||
      !CodePageSupported(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = srcCount == -1 ? TerminatedLength(src) : srcCount;
  // Cleared even when only the size is asked for; that call does not look for characters that need
  // replacing.
  if (usedDefaultChar) *usedDefaultChar = FALSE;
  if (dstCount == 0) return n;
  int fit = n < dstCount ? n : dstCount;
  char replacement = defaultChar ? *defaultChar : '?';
  for (int i = 0; i < fit; ++i) {
    // Units above 0xFF have no byte in this code page, so 0x20AC becomes the replacement.
    if (src[i] > 0xFF) {
      dst[i] = replacement;
      if (usedDefaultChar) *usedDefaultChar = TRUE;
    } else {
      dst[i] = static_cast<char>(src[i]);
    }
  }
  if (fit < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return n;
}

// maxLength includes the terminator: "hello" with 4 gives "hel".
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int maxLength) {
  if (!dst || !src || maxLength <= 0) return dst;
  int i = 0;
  for (; i < maxLength - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return std::strcpy(dst, src);
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return std::strcat(dst, src);
}

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

// Null compares as an empty string, and the result is brought to -1, 0 or 1.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  int r = std::strcmp(a ? a : "", b ? b : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++p, ++q) {
    int x = std::tolower(*p), y = std::tolower(*q);
    if (x != y) return x < y ? -1 : 1;
    // x equals y here, so one test finds the end of both strings.
    if (!x) return 0;
  }
}

// Rounds to the nearest integer, halves away from zero, by working on magnitudes: 5 * 3 / 2 is (15
// + 1) / 2 = 8, and -5 gives -8. The product and the negations are done in 64 bits so they cannot
// overflow. -1 reports a zero denominator or a result beyond 32 bits, but can also be a true
// result.
int WINAPI MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t half = (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator) / 2;
  bool negative = (product < 0) != (denominator < 0);
  int64_t magnitude = (product < 0 ? -product : product) + half;
  int64_t q = magnitude / (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator);
  if (negative) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}
