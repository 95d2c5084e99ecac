/*
 * Tests the small text and byte helpers: scanning a configuration stream, splitting lines and
 * fields, changing a file extension, decoding big-endian numbers and comparing strings. The stream
 * tests put a text into a temporary file, run one helper and then look at what remains, because
 * where a helper stops matters to the next reader as much as what it returns. The others compare
 * plain results, with tables for the functions that have many special cases.
 */
#include "core/text_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/status.h"

namespace {

// Positions the stream at the first byte of the text. The caller closes it, which also removes the
// temporary file.
FILE* StreamOf(const std::string& text) {
  FILE* file = std::tmpfile();
  std::fputs(text.c_str(), file);
  std::rewind(file);
  return file;
}

// Drains the stream, showing exactly where the helper under test stopped.
std::string Rest(FILE* file) {
  std::string rest;
  int c;
  while ((c = std::fgetc(file)) != EOF) rest += static_cast<char>(c);
  return rest;
}

TEST(TextUtils, EatCommentSkipsCommentsAndEmptyLinesToTheNextValue) {
  // The blanks in front of 42 are consumed as well, while the line break after it stays in the
  // stream.
  FILE* file = StreamOf("\t\t; bin size\n\n; a comment only\n  42\n");
  eatComment(file);
  EXPECT_EQ(Rest(file), "42\n");
  std::fclose(file);
}

TEST(TextUtils, EatCommentStopsAtEndOfFileAndTakesWindowsLineEnds) {
  FILE* file = StreamOf("  ; trailing\r\n\r\n7");
  eatComment(file);
  EXPECT_EQ(Rest(file), "7");
  std::fclose(file);
  // A comment may end with the file instead of a line break; the helper must stop there and not
  // wait for one.
  file = StreamOf(" ; last line");
  eatComment(file);
  EXPECT_EQ(std::fgetc(file), EOF);
  std::fclose(file);
}

TEST(TextUtils, EatCommentTakesALoneCarriageReturnAsALineBreak) {
  // A carriage return without its line feed ends the line alone: the value on the next line stays.
  const struct {
    const char* text;
    const char* rest;
  } cases[] = {
      {"\t\r42\t; next\n", "42\t; next\n"},
      {"  ; comment\r42\n", "42\n"},
      {"\r\r\n\r7", "7"},
      {"; a\r\n; b\r\n\t8\r\n", "8\r\n"},
  };
  for (const auto& test : cases) {
    FILE* file = StreamOf(test.text);
    eatComment(file);
    EXPECT_EQ(Rest(file), test.rest) << test.text;
    std::fclose(file);
  }
}

TEST(TextUtils, NextNonwhiteLeavesTheCharacterUnread) {
  FILE* file = StreamOf(" \t x");
  EXPECT_EQ(nextNonwhite(file), 'x');
  EXPECT_EQ(std::fgetc(file), 'x');
  // At the end of the file the result is 0, not EOF.
  EXPECT_EQ(nextNonwhite(file), 0);
  std::fclose(file);
}

TEST(TextUtils, IgnoreDiscardsThroughTheStopCharacter) {
  // The stop character is consumed too, so the rest begins after it.
  FILE* file = StreamOf("abc|def");
  ignore(file, '|');
  EXPECT_EQ(Rest(file), "def");
  std::fclose(file);
}

TEST(TextUtils, FgetlineRemovesOneLineBreak) {
  // A carriage return with its line feed counts as one break. The empty line gives an empty
  // string, and the last line is returned although it has no break; null then marks the end.
  FILE* file = StreamOf("first\r\nsecond\n\nlast");
  char buffer[32];
  ASSERT_NE(fgetline(file, buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "first");
  ASSERT_NE(fgetline(file, buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "second");
  ASSERT_NE(fgetline(file, buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "");
  ASSERT_NE(fgetline(file, buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "last");
  EXPECT_EQ(fgetline(file, buffer, sizeof buffer), nullptr);
  std::fclose(file);
}

TEST(TextUtils, FgetstringCases) {
  // Six bytes hold five characters and the terminator, which makes the second field too long.
  char buffer[6];
  FILE* file = StreamOf("ab\tlonger field\t\tend");
  EXPECT_EQ(fgetstring(file, buffer, sizeof buffer, '\t'), 2);
  EXPECT_STREQ(buffer, "ab");
  // A longer field keeps size - 1 characters and the rest of it is discarded up to the delimiter.
  EXPECT_EQ(fgetstring(file, buffer, sizeof buffer, '\t'), 5);
  EXPECT_STREQ(buffer, "longe");
  // The two adjacent tabs enclose an empty field. It returns 0 just as the end of the file does,
  // so the count alone does not tell them apart.
  EXPECT_EQ(fgetstring(file, buffer, sizeof buffer, '\t'), 0);
  EXPECT_STREQ(buffer, "");
  // End of file before the delimiter counts as nothing read, even with characters stored.
  EXPECT_EQ(fgetstring(file, buffer, sizeof buffer, '\t'), 0);
  EXPECT_STREQ(buffer, "end");
  std::fclose(file);
}

TEST(TextUtils, ReadIdCases) {
  // The first line is the id, with trailing blanks removed, and the next value is a hexadecimal
  // serial number. An empty or blank first line is reported as a premature end even when more text
  // follows. An id already read stays in the buffer when the serial number is bad. Leading zeros
  // do not count toward the eight digits that fit in 32 bits.
  const struct {
    const char* name;
    const char* text;
    int result;
    const char* id;
    uint32_t serial;
  } cases[] = {
      {"id and serial", "Quorl meter  \t\n0A00012F\t; serial number\n", SUCCESS, "Quorl meter", 0x0A00012Fu},
      {"empty first line", "\n0A00012F\n", ERR_CFG_PREMATURE_EOF, "", 0},
      {"blank first line", " \t \r\n0A00012F\n", ERR_CFG_PREMATURE_EOF, "", 0},
      {"no line break", "Quorl meter", ERR_CFG_PREMATURE_EOF, "Quorl meter", 0},
      {"no serial number", "Quorl meter\n; nothing here\n", ERR_BAD_CONFIG_FORMAT, "Quorl meter", 0},
      {"long id cut", "0123456789012345678901234567890123456789012345678901234567890123456789\n1\n", SUCCESS,
       "012345678901234567890123456789012345678901234567890123456789012", 1},
      // The serial number is a 32-bit field.
      {"nine digits", "Quorl meter\n10A00012F\n", ERR_BAD_CONFIG_FORMAT, "Quorl meter", 0},
      {"far too many digits", "Quorl meter\nFFFFFFFFFFFFFFFFFFFFFFFF\n", ERR_BAD_CONFIG_FORMAT, "Quorl meter", 0},
      {"leading zeros", "Quorl meter\n000000000A00012F\n", SUCCESS, "Quorl meter", 0x0A00012Fu},
      {"largest", "Quorl meter\nffffffff\n", SUCCESS, "Quorl meter", 0xFFFFFFFFu},
      {"0x in front", "Quorl meter\n0x0A00012F ; serial\n", SUCCESS, "Quorl meter", 0x0A00012Fu},
  };
  for (const auto& test : cases) {
    FILE* file = StreamOf(test.text);
    uint32_t serial = 0;
    // Room for 63 characters and the terminator, which is where the 70-character id is cut.
    char id[64] = "";
    EXPECT_EQ(ReadID(file, &serial, id), test.result) << test.name;
    EXPECT_STREQ(id, test.id) << test.name;
    EXPECT_EQ(serial, test.serial) << test.name;
    std::fclose(file);
  }
  // The reader stops right after the number.
  FILE* file = StreamOf("Quorl meter\n0A00012F\t; serial number\n");
  uint32_t serial = 0;
  char id[64] = "";
  ASSERT_EQ(ReadID(file, &serial, id), SUCCESS);
  EXPECT_EQ(Rest(file), "\t; serial number\n");
  std::fclose(file);
}

TEST(TextUtils, ChangeExtCases) {
  // The part after the last dot is replaced, but a dot in a directory name does not count: the
  // search stops at a slash, backslash or drive colon. A name without a dot gets the extension
  // attached directly, with no dot added.
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\data\\meter.dev", "C:\\data\\meter.RTC"},
      {"C:\\data.old\\meter", "C:\\data.old\\meterRTC"},
      {"C:meter.dat", "C:meter.RTC"},
      {"/home/user/run.1/meter", "/home/user/run.1/meterRTC"},
      {"/home/user/meter.v2.dev", "/home/user/meter.v2.RTC"},
      {"meter.", "meter.RTC"},
  };
  for (const auto& test : cases) {
    // The version for a char array is given no size, so the array must have room for the path and
    // the new extension.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", test.path);
    changeExt(buffer, "RTC");
    EXPECT_STREQ(buffer, test.expected) << test.path;
    std::string path = test.path;
    changeExt(path, "RTC");
    EXPECT_EQ(path, test.expected) << test.path;
  }
  char buffer[16] = "meter.dev";
  // A null extension leaves the path as it is, and a null path is accepted and ignored.
  changeExt(buffer, nullptr);
  EXPECT_STREQ(buffer, "meter.dev");
  changeExt(nullptr, "RTC");
}

TEST(TextUtils, BigEndianFields) {
  // The first byte is the most significant. The second pair has its top bit set and must give the
  // positive 0xFEDC, without sign extension.
  const unsigned char bytes[] = {0x12, 0x34, 0xFE, 0xDC};
  EXPECT_EQ(swapShort(bytes), 0x1234);
  EXPECT_EQ(swapShort(bytes + 2), 0xFEDC);
  EXPECT_EQ(swapLong(bytes), 0x1234FEDCu);
}

TEST(TextUtils, MinAndStricmp) {
  EXPECT_EQ(min(3, -2), -2);
  EXPECT_EQ(min(4, 4), 4);
  EXPECT_EQ(stricmp("LtGray", "ltgray"), 0);
  // Case is ignored, so the third letter decides here; in the next check, the longer string ranks
  // higher because the shorter one is its beginning.
  EXPECT_LT(stricmp("abc", "ABD"), 0);
  EXPECT_GT(stricmp("abcd", "ABC"), 0);
  // Only the first 255 characters count.
  const std::string a = std::string(255, 'q') + "x";
  const std::string b = std::string(255, 'Q') + "y";
  EXPECT_EQ(stricmp(a.c_str(), b.c_str()), 0);
  // Here the first string ends after 254 characters, within the compared range, so the difference
  // in length does count.
  EXPECT_NE(stricmp(a.substr(0, 254).c_str(), b.c_str()), 0);
}

}  // namespace
