// The colour vocabulary: 256 colour numbers with their RGB values, and the 16 names that files may use.
#pragma once

#include <cstdint>

// Internal code for a colour text that is neither a name of the table nor a colour number.
constexpr int ERR_NO_SUCH_COLOR = -11001;

extern const uint32_t OrvaneColorToRGB[256];

struct ColorNameNum {
  const char* name;
  int number;
};
// The 16 colour names with their numbers, in search order.
extern const ColorNameNum colorNameToNumMap[16];

// Colour number of a name (any case) or of an integer literal (decimal, 0x hex, leading-zero octal)
// that is the whole text (blanks around it allowed); ERR_NO_SUCH_COLOR otherwise, and for a number
// outside 0 to 255, which is no colour.
int ColorNum(const char* text);
// Name of the first table entry with that number, else the number in decimal (in a shared buffer that
// the next call overwrites).
const char* ColorName(int number);
// The same hue at the other intensity: the full-intensity ramps (0 to 124) and their half-intensity
// twins (128 to 252) swap, as do white and grey (125, 253) and light grey and black (126, 127 and
// 254, 255). Colour number + 128, taken modulo 256, so that every result is in the table.
int OtherShade(int number);
// The lowest colour number with exactly that RGB value, else the nearest one (squared distance).
int RBGToOrvaneColor(uint32_t rgb);
