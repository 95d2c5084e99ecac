// The colour table: index 0 to 124 are five ramps of 25 steps at full intensity (magenta to blue,
// blue to cyan, cyan to green, green to yellow, yellow towards red; channel value floor(255 k / 25)),
// 125 white, 126 and 127 light grey, 128 to 252 the same ramps at half intensity (maximum 128),
// 253 grey, 254 and 255 black.
#include "core/colors.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/text_utils.h"

const uint32_t OrvaneColorToRGB[256] = {
    0xFF00FF, 0xF400FF, 0xEA00FF, 0xE000FF, 0xD600FF, 0xCC00FF, 0xC100FF, 0xB700FF,  // 0
    0xAD00FF, 0xA300FF, 0x9900FF, 0x8E00FF, 0x8400FF, 0x7A00FF, 0x7000FF, 0x6600FF,  // 8
    0x5B00FF, 0x5100FF, 0x4700FF, 0x3D00FF, 0x3300FF, 0x2800FF, 0x1E00FF, 0x1400FF,  // 16
    0x0A00FF, 0x0000FF, 0x000AFF, 0x0014FF, 0x001EFF, 0x0028FF, 0x0033FF, 0x003DFF,  // 24
    0x0047FF, 0x0051FF, 0x005BFF, 0x0066FF, 0x0070FF, 0x007AFF, 0x0084FF, 0x008EFF,  // 32
    0x0099FF, 0x00A3FF, 0x00ADFF, 0x00B7FF, 0x00C1FF, 0x00CCFF, 0x00D6FF, 0x00E0FF,  // 40
    0x00EAFF, 0x00F4FF, 0x00FFFF, 0x00FFF4, 0x00FFEA, 0x00FFE0, 0x00FFD6, 0x00FFCC,  // 48
    0x00FFC1, 0x00FFB7, 0x00FFAD, 0x00FFA3, 0x00FF99, 0x00FF8E, 0x00FF84, 0x00FF7A,  // 56
    0x00FF70, 0x00FF66, 0x00FF5B, 0x00FF51, 0x00FF47, 0x00FF3D, 0x00FF33, 0x00FF28,  // 64
    0x00FF1E, 0x00FF14, 0x00FF0A, 0x00FF00, 0x0AFF00, 0x14FF00, 0x1EFF00, 0x28FF00,  // 72
    0x33FF00, 0x3DFF00, 0x47FF00, 0x51FF00, 0x5BFF00, 0x66FF00, 0x70FF00, 0x7AFF00,  // 80
    0x84FF00, 0x8EFF00, 0x99FF00, 0xA3FF00, 0xADFF00, 0xB7FF00, 0xC1FF00, 0xCCFF00,  // 88
    0xD6FF00, 0xE0FF00, 0xEAFF00, 0xF4FF00, 0xFFFF00, 0xFFF400, 0xFFEA00, 0xFFE000,  // 96
    0xFFD600, 0xFFCC00, 0xFFC100, 0xFFB700, 0xFFAD00, 0xFFA300, 0xFF9900, 0xFF8E00,  // 104
    0xFF8400, 0xFF7A00, 0xFF7000, 0xFF6600, 0xFF5B00, 0xFF5100, 0xFF4700, 0xFF3D00,  // 112
    0xFF3300, 0xFF2800, 0xFF1E00, 0xFF1400, 0xFF0A00, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0,  // 120
    0x800080, 0x7A0080, 0x750080, 0x700080, 0x6B0080, 0x660080, 0x610080, 0x5C0080,  // 128
    0x570080, 0x510080, 0x4C0080, 0x470080, 0x420080, 0x3D0080, 0x380080, 0x330080,  // 136
    0x2E0080, 0x280080, 0x230080, 0x1E0080, 0x190080, 0x140080, 0x0F0080, 0x0A0080,  // 144
    0x050080, 0x000080, 0x000580, 0x000A80, 0x000F80, 0x001480, 0x001980, 0x001E80,  // 152
    0x002380, 0x002880, 0x002E80, 0x003380, 0x003880, 0x003D80, 0x004280, 0x004780,  // 160
    0x004C80, 0x005180, 0x005780, 0x005C80, 0x006180, 0x006680, 0x006B80, 0x007080,  // 168
    0x007580, 0x007A80, 0x008080, 0x00807A, 0x008075, 0x008070, 0x00806B, 0x008066,  // 176
    0x008061, 0x00805C, 0x008057, 0x008051, 0x00804C, 0x008047, 0x008042, 0x00803D,  // 184
    0x008038, 0x008033, 0x00802E, 0x008028, 0x008023, 0x00801E, 0x008019, 0x008014,  // 192
    0x00800F, 0x00800A, 0x008005, 0x008000, 0x058000, 0x0A8000, 0x0F8000, 0x148000,  // 200
    0x198000, 0x1E8000, 0x238000, 0x288000, 0x2E8000, 0x338000, 0x388000, 0x3D8000,  // 208
    0x428000, 0x478000, 0x4C8000, 0x518000, 0x578000, 0x5C8000, 0x618000, 0x668000,  // 216
    0x6B8000, 0x708000, 0x758000, 0x7A8000, 0x808000, 0x807A00, 0x807500, 0x807000,  // 224
    0x806B00, 0x806600, 0x806100, 0x805C00, 0x805700, 0x805100, 0x804C00, 0x804700,  // 232
    0x804200, 0x803D00, 0x803800, 0x803300, 0x802E00, 0x802800, 0x802300, 0x801E00,  // 240
    0x801900, 0x801400, 0x800F00, 0x800A00, 0x800500, 0x808080, 0x000000, 0x000000,  // 248
};

const ColorNameNum colorNameToNumMap[16] = {
    {"Black", 254},  {"Blue", 153},  {"Green", 203},    {"Cyan", 178},
    {"Red", 252},    {"Magenta", 128}, {"Brown", 228},  {"LtGray", 253},
    {"LtBlue", 25},  {"LtGreen", 75}, {"LtCyan", 50},   {"LtRed", 124},
    {"LtMagenta", 0}, {"Yellow", 100}, {"White", 125},  {"DkGray", 122},
};

int ColorNum(const char* text) {
  if (!text) return ERR_NO_SUCH_COLOR;
  for (const ColorNameNum& entry : colorNameToNumMap) {
    if (stricmp(entry.name, text) == 0) return entry.number;
  }
  char* end = nullptr;
  long number = std::strtol(text, &end, 0);
  // Only a whole number counts: "12abc" is no colour. A number that is not a colour number would
  // index past the table.
  while (end != text && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (end == text || *end != '\0' || number < 0 || number > 255) return ERR_NO_SUCH_COLOR;
  return static_cast<int>(number);
}

const char* ColorName(int number) {
  static char buffer[8];
  for (const ColorNameNum& entry : colorNameToNumMap) {
    if (entry.number == number) return entry.name;
  }
  std::snprintf(buffer, sizeof buffer, "%d", number);
  return buffer;
}

int OtherShade(int number) { return (number + 128) & 0xFF; }

int RBGToOrvaneColor(uint32_t rgb) {
  auto channel = [](uint32_t value, int shift) { return static_cast<long>((value >> shift) & 0xFF); };
  int best = 0;
  long bestDistance = -1;
  for (int index = 0; index < 256; ++index) {
    uint32_t entry = OrvaneColorToRGB[index];
    long dr = channel(entry, 16) - channel(rgb, 16);
    long dg = channel(entry, 8) - channel(rgb, 8);
    long db = channel(entry, 0) - channel(rgb, 0);
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}
