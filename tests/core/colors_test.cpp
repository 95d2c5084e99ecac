/*
 * Checks the 256-entry colour table and the functions around it. Each half of 128 entries holds
 * 125 ramp colours and then three single ones. Known pairs and the ramp rule pin the table itself;
 * the other tests cover names, shades and the way back from RGB to an index.
 */
#include "core/colors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Colors, KnownIndexAndRgbPairs) {
  const struct {
    int index;
    uint32_t rgb;
  } pairs[] = {
      {0, 0xFF00FF},   {25, 0x0000FF},  {50, 0x00FFFF},  {75, 0x00FF00},  {100, 0xFFFF00},
      {124, 0xFF0A00}, {125, 0xFFFFFF}, {126, 0xC0C0C0}, {127, 0xC0C0C0}, {128, 0x800080},
      {153, 0x000080}, {252, 0x800500}, {253, 0x808080}, {254, 0x000000}, {255, 0x000000},
  };
  for (const auto& pair : pairs) EXPECT_EQ(OrvaneColorToRGB[pair.index], pair.rgb) << pair.index;
}

// The ramps follow f(k) = floor(M k / 25) in both halves of the table.
TEST(Colors, RampsFollowTheirRule) {
  for (int half = 0; half < 2; ++half) {
    const uint32_t m = half == 0 ? 255 : 128;
    const int base = half == 0 ? 0 : 128;
    // Multiplying first matters in integer arithmetic, as k / 25 alone would be 0 for every k
    // below 25. In the second half f(1) = 128 / 25 = 5, hence 0x800500 at index 252.
    auto f = [m](uint32_t k) { return m * k / 25; };
    for (uint32_t k = 0; k < 25; ++k) {
      const uint32_t expected[5][3] = {
          {f(25 - k), 0, m}, {0, f(k), m}, {0, m, f(25 - k)}, {f(k), m, 0}, {m, f(25 - k), 0}};
      for (int s = 0; s < 5; ++s) {
        const uint32_t rgb = (expected[s][0] << 16) | (expected[s][1] << 8) | expected[s][2];
        EXPECT_EQ(OrvaneColorToRGB[base + 25 * s + k], rgb) << base + 25 * s + k;
      }
    }
  }
}

// Names match in any mix of case, and numbers follow the C prefixes, so "010" is octal 8. 256 and
// -1 lie just outside the table.
TEST(Colors, ColorNumCases) {
  const struct {
    const char* text;
    int number;
  } cases[] = {
      {"dkgray", 122}, {"Black", 254}, {"WHITE", 125}, {"LtMagenta", 0}, {"0x10", 16},
      {"010", 8},      {"200", 200},   {"purple", ERR_NO_SUCH_COLOR},  {"", ERR_NO_SUCH_COLOR},
      {"256", ERR_NO_SUCH_COLOR},      {"-1", ERR_NO_SUCH_COLOR},
      // Only the whole text counts: a number followed by anything else is no colour.
      {"12abc", ERR_NO_SUCH_COLOR},    {"0x1G", ERR_NO_SUCH_COLOR},    {"7.5", ERR_NO_SUCH_COLOR},
      {" 12 ", 12},
  };
  for (const auto& test : cases) EXPECT_EQ(ColorNum(test.text), test.number) << test.text;
}

TEST(Colors, ColorNameGivesTheFirstNameOrTheNumber) {
  EXPECT_STREQ(ColorName(253), "LtGray");
  EXPECT_STREQ(ColorName(100), "Yellow");
  EXPECT_STREQ(ColorName(7), "7");
  EXPECT_EQ(std::string(ColorName(255)), "255");
  // Comparing numbers, not names, lets this hold even where several names share one number.
  for (const ColorNameNum& entry : colorNameToNumMap) EXPECT_EQ(ColorNum(ColorName(entry.number)), entry.number);
}

// The other shade keeps the hue and swaps the intensity, and never leaves the table.
TEST(Colors, OtherShadeSwapsTheHalvesOfTheTable) {
  const struct {
    int number, other;
  } cases[] = {{0, 128}, {25, 153}, {124, 252}, {125, 253}, {126, 254}, {127, 255},
               {128, 0}, {153, 25}, {252, 124}, {253, 125}, {254, 126}, {255, 127}};
  for (const auto& c : cases) EXPECT_EQ(OtherShade(c.number), c.other) << c.number;
  for (int number = 0; number < 256; ++number) {
    EXPECT_EQ(OtherShade(OtherShade(number)), number);
    EXPECT_NE(OtherShade(number), number);
  }
}

TEST(Colors, RgbToColorNumber) {
  EXPECT_EQ(RBGToOrvaneColor(0xC0C0C0), 126);
  EXPECT_EQ(RBGToOrvaneColor(0x000000), 254);
  EXPECT_EQ(RBGToOrvaneColor(0xFF0000), 124);
  EXPECT_EQ(RBGToOrvaneColor(0xFF00FF), 0);
  EXPECT_EQ(RBGToOrvaneColor(0xFEFEFE), 125);
  // The round trip compares colours because indices need not survive it: 255 holds black, but
  // black maps back to 254.
  for (int index = 0; index < 256; ++index) {
    EXPECT_EQ(OrvaneColorToRGB[RBGToOrvaneColor(OrvaneColorToRGB[index])], OrvaneColorToRGB[index]);
  }
}

}  // namespace
