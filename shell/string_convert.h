// Conversions between 8-bit ANSI text (ISO 8859-1) and 16-bit strings. Text
// in this system is ANSI, so text <-> ANSI is a copy.
//
// count is the number of destination characters including the terminator;
// -1 means the source's length plus one. The destination always ends
// terminated at index count - 1 at the latest. A count of 0 or below -1 does
// nothing. capacity, when given, is the room of the destination in
// characters and bounds every write (also with count -1).
#pragma once

#include "platform/win32.h"

constexpr int kUnboundedCapacity = -1;

void AnsiToWide(WCHAR* dst, const char* src, int count, int capacity = kUnboundedCapacity);
void WideToAnsi(char* dst, const WCHAR* src, int count, int capacity = kUnboundedCapacity);
void TextToAnsi(char* dst, const char* src, int count, int capacity = kUnboundedCapacity);
void AnsiToText(char* dst, const char* src, int count, int capacity = kUnboundedCapacity);
void TextToWide(WCHAR* dst, const char* src, int count, int capacity = kUnboundedCapacity);
void WideToText(char* dst, const WCHAR* src, int count, int capacity = kUnboundedCapacity);
