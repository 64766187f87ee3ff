/*
 * Copies text between 8-bit and 16-bit strings within a bound. Resolve first turns count and
 * capacity into one limit; the conversion then fills at most that many characters, the last being
 * a terminator. The text variants forward to these functions.
 */
#include "shell/string_convert.h"

#include <cstring>

namespace {

size_t WideLength(const WCHAR* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The count to use: -1 resolved to the source length plus one, then bounded
// by the capacity; 0 for "do nothing".
int Resolve(int count, size_t sourceLength, int capacity) {
  if (count == 0 || count < -1) return 0;
  // For "abc" this gives 4; a capacity of 3 then lowers it to 3, and "ab" is what fits.
  if (count == -1) count = static_cast<int>(sourceLength + 1);
  if (capacity != kUnboundedCapacity) {
    if (capacity <= 0) return 0;
    if (count > capacity) count = capacity;
  }
  return count;
}

}  // namespace

void AnsiToWide(WCHAR* dst, const char* src, int count, int capacity) {
  if (dst == nullptr || src == nullptr) return;
  count = Resolve(count, std::strlen(src), capacity);
  if (count == 0) return;
  // A count of 1 passes a room of 0, which only asks for the needed size and writes nothing; the
  // next line then stores an empty string.
  MultiByteToWideChar(CP_ACP, 0, src, -1, dst, count - 1);
  dst[count - 1] = 0;
}

void WideToAnsi(char* dst, const WCHAR* src, int count, int capacity) {
  if (dst == nullptr || src == nullptr) return;
  count = Resolve(count, WideLength(src), capacity);
  if (count == 0) return;
  WideCharToMultiByte(CP_ACP, 0, src, -1, dst, count - 1, nullptr, nullptr);
  dst[count - 1] = 0;
}

void TextToAnsi(char* dst, const char* src, int count, int capacity) {
  if (dst == nullptr || src == nullptr) return;
  count = Resolve(count, std::strlen(src), capacity);
  if (count == 0) return;
  // strncpy pads with zeros up to count: "ab" with count 10 writes all 10 bytes, so dst needs that
  // room even for short text.
  std::strncpy(dst, src, static_cast<size_t>(count));
  dst[count - 1] = '\0';
}

void AnsiToText(char* dst, const char* src, int count, int capacity) {
  TextToAnsi(dst, src, count, capacity);
}

void TextToWide(WCHAR* dst, const char* src, int count, int capacity) {
  AnsiToWide(dst, src, count, capacity);
}

void WideToText(char* dst, const WCHAR* src, int count, int capacity) {
  WideToAnsi(dst, src, count, capacity);
}
