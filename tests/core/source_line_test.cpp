/*
 * Pins down the text form of a measurement record: one line holding the time, then `count` values
 * with five decimals, then optional auxiliary text, separated by tabs. The write tests compare the
 * stored bytes with an expected string, while the read tests feed handmade lines through a
 * temporary stream and inspect the record afterwards. The same record is often read into
 * repeatedly, so several tests check what a read leaves untouched as well as what it fills in.
 * SUCCESS is not zero, so the status 0 of a fresh record is distinct from that of a record read
 * successfully.
 */
#include "core/source_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/status.h"

namespace {

// The prefix keeps these files apart from those of other tests that share the same temporary
// directory.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "source_line_" + name;
}

// Reads in binary mode so that the comparison sees the stored bytes, line ends included, without
// translation.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A read stream holding `text`.
FILE* StreamOf(const std::string& text) {
  // The temporary file disappears when the caller closes it. The rewind is needed both to start at
  // the first byte and to switch the stream from writing to reading.
  FILE* file = std::tmpfile();
  std::fputs(text.c_str(), file);
  std::rewind(file);
  return file;
}

TEST(SourceLine, NewRecordIsFreshWithRoomForItsValues) {
  auto line = SourceLine_New(3);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->count, 3);
  EXPECT_EQ(line->Capacity(), 3);
  EXPECT_EQ(line->status, 0);
  EXPECT_STREQ(line->text, "");
  // A negative count yields an empty pointer instead of a record.
  EXPECT_FALSE(SourceLine_New(-1));
}

TEST(SourceLine, WritesTimeValuesAndNoTrailingTabWithoutText) {
  const std::string path = TempPath("plain.dat");
  auto line = SourceLine_New(3);
  line->time = 1500;
  // The last value lies below half of the fifth decimal, so 0.000004 comes out as 0.00000.
  line->values = {1.5, -2.25, 0.000004};
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(SourceLine_Write(file, *line), SUCCESS);
  // Closing flushes the buffered line; FileText opens the path separately and could otherwise find
  // the file empty.
  std::fclose(file);
  EXPECT_EQ(FileText(path), "1500\t1.50000\t-2.25000\t0.00000\n");
}

// Every value is written exactly as printf's "%.5lf" writes it: halves at the fifth decimal, tiny
// negatives ("-0.00000"), large magnitudes, and a sweep of values over many scales.
TEST(SourceLine, ValuesAreWrittenExactlyAsPrintfWritesThem) {
  std::vector<double> values = {0.000005,  0.000015,  0.000025, 1.000005, -0.000001, -0.0, 0.1234549999,
                                123456.789015, -98765.432105, 1e15 + 0.5, 1e300, -1e-300, 2.5e-6, 0.999995};
  // A fixed start value makes the sweep produce the same numbers on each run, so a mismatch can be
  // reproduced. The unsigned multiplication wraps around by design of the language.
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 2000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The shift keeps the upper 53 bits, which a double holds exactly, and the factor 2^-53 brings
    // them into the range from 0 up to but not including 1.
    double unit = static_cast<double>(state >> 11) * 0x1.0p-53;
    // The remainder is 0 to 12, so the exponent runs from -6 to 6. With `unit - 0.5` below, the
    // values have both signs and stay within half a million of zero.
    double scale = std::pow(10.0, static_cast<int>(state % 13) - 6);
    values.push_back((unit - 0.5) * scale);
  }
  auto line = SourceLine_New(static_cast<int>(values.size()));
  line->time = -7;
  line->values = values;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(SourceLine_Write(file, *line), SUCCESS);
  std::string expected = "-7";
  // The longest number is 1e300: 301 digits, the point and five decimals, plus the tab and the
  // terminator, make 309 bytes.
  char number[400];
  for (double v : values) {
    std::snprintf(number, sizeof number, "\t%.5lf", v);
    expected += number;
  }
  expected += "\n";
  // A stream opened for both directions must be repositioned between writing and reading.
  std::rewind(file);
  std::string written;
  // `c` is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(file)) != EOF;) written.push_back(static_cast<char>(c));
  std::fclose(file);
  EXPECT_EQ(written, expected);
}

TEST(SourceLine, RoundTripThroughAFile) {
  const std::string path = TempPath("round.dat");
  auto first = SourceLine_New(2);
  first->time = 12;
  first->values = {0.123456, 7.0};
  // The text starts without a tab because the writer puts the separator in front of it.
  std::snprintf(first->text, sizeof first->text, "20.15\t6.0\t3.25\t18.50\t0.12345");
  auto second = SourceLine_New(2);
  second->time = 262;
  second->values = {-1.0, 2.5};

  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(SourceLine_Write(file, *first), SUCCESS);
  ASSERT_EQ(SourceLine_Write(file, *second), SUCCESS);
  std::fclose(file);
  EXPECT_EQ(FileText(path),
            "12\t0.12346\t7.00000\t20.15\t6.0\t3.25\t18.50\t0.12345\n"
            "262\t-1.00000\t2.50000\n");

  file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  auto line = SourceLine_New(2);
  ASSERT_EQ(SourceLine_Read(file, *line), SUCCESS);
  EXPECT_EQ(line->status, SUCCESS);
  EXPECT_EQ(line->time, 12);
  // The file holds five decimals, so 0.123456 returns as 0.12346: a round trip preserves the
  // printed value, not the original double.
  EXPECT_DOUBLE_EQ(line->values[0], 0.12346);
  EXPECT_DOUBLE_EQ(line->values[1], 7.0);
  // Text read back begins with the tab that followed the last value, unlike the text that was
  // handed to the writer.
  EXPECT_STREQ(line->text, "\t20.15\t6.0\t3.25\t18.50\t0.12345");
  // The auxiliary fields are taken by position: internal temperature, sample rate, depth, external
  // temperature. The fifth field, 0.12345, stays in the text.
  EXPECT_DOUBLE_EQ(line->intTemp, 20.15);
  EXPECT_DOUBLE_EQ(line->sampleRate, 6.0);
  EXPECT_DOUBLE_EQ(line->depth, 3.25);
  EXPECT_DOUBLE_EQ(line->extTemp, 18.5);

  // A line without text leaves the auxiliary readings as they were in the record.
  ASSERT_EQ(SourceLine_Read(file, *line), SUCCESS);
  EXPECT_EQ(line->time, 262);
  EXPECT_DOUBLE_EQ(line->values[0], -1.0);
  EXPECT_STREQ(line->text, "");
  EXPECT_DOUBLE_EQ(line->intTemp, 20.15);
  EXPECT_DOUBLE_EQ(line->sampleRate, 6.0);
  EXPECT_DOUBLE_EQ(line->depth, 3.25);
  EXPECT_DOUBLE_EQ(line->extTemp, 18.5);

  // With both records consumed, a clean end of file has its own code, distinct from a damaged
  // line.
  EXPECT_EQ(SourceLine_Read(file, *line), ERR_UNEXPECTED_EOF);
  std::fclose(file);
}

TEST(SourceLine, BlankOnlyRestIsTheEndOfTheFile) {
  // Spaces, tabs and carriage returns count as blank too, so trailing empty lines do not turn a
  // complete file into a read failure.
  FILE* file = StreamOf("\n\n  \t\r\n\n");
  auto line = SourceLine_New(2);
  EXPECT_EQ(SourceLine_Read(file, *line), ERR_UNEXPECTED_EOF);
  std::fclose(file);
}

TEST(SourceLine, PartialTextKeepsTheFieldsItDoesNotSupply) {
  // With a count of 1, the text starts after 1.0. Its two fields supply the temperature and the
  // sample rate, and the carriage return is dropped from the text.
  FILE* file = StreamOf("5\t1.0\t21.5\t3.0\r\n");
  auto line = SourceLine_New(1);
  line->depth = 9.0;
  line->extTemp = 8.0;
  ASSERT_EQ(SourceLine_Read(file, *line), SUCCESS);
  EXPECT_STREQ(line->text, "\t21.5\t3.0");
  EXPECT_DOUBLE_EQ(line->intTemp, 21.5);
  EXPECT_DOUBLE_EQ(line->sampleRate, 3.0);
  EXPECT_DOUBLE_EQ(line->depth, 9.0);
  EXPECT_DOUBLE_EQ(line->extTemp, 8.0);
  std::fclose(file);
}

TEST(SourceLine, DamagedLinesAreReadFailures) {
  // The reader wants two values per record here. In the second case it must not cross the line
  // break and take 200 as the missing value; in the third, a record cut short by the end of the
  // file is damage, not a normal end. The last time does not fit a 32-bit integer.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"no time", "abc\t1.0\t2.0\n"},
      {"missing value at end of line", "100\t1.0\n200\t3.0\t4.0\n"},
      {"missing value at end of file", "100\t1.0"},
      {"value not a number", "100\t1.0\tx\n"},
      {"time out of range", "99999999999\t1.0\t2.0\n"},
  };
  for (const auto& test : cases) {
    FILE* file = StreamOf(test.text);
    auto line = SourceLine_New(2);
    EXPECT_EQ(SourceLine_Read(file, *line), ERR_READ_FAILED) << test.name;
    EXPECT_NE(line->status, SUCCESS) << test.name;
    std::fclose(file);
  }
}

TEST(SourceLine, OverlongTextIsCutAndTheNextRecordIsIntact) {
  const std::string text(300, 'z');
  FILE* file = StreamOf("1\t0.5\t" + text + "\n2\t0.75\n");
  auto line = SourceLine_New(1);
  ASSERT_EQ(SourceLine_Read(file, *line), SUCCESS);
  // The tab and 254 letters make 255 characters. The other 46 letters must be discarded up to the
  // line break, or the next read would start in the middle of them.
  EXPECT_EQ(std::string(line->text), "\t" + std::string(254, 'z'));
  ASSERT_EQ(SourceLine_Read(file, *line), SUCCESS);
  EXPECT_EQ(line->time, 2);
  EXPECT_DOUBLE_EQ(line->values[0], 0.75);
  std::fclose(file);
}

TEST(SourceLine, CountBeyondTheRoomIsRefused) {
  FILE* file = StreamOf("1\t1\t2\t3\n");
  auto line = SourceLine_New(2);
  // `count` can be changed independently of the space allocated for the values, so the reader has
  // to compare it with the capacity before storing.
  line->count = 3;
  EXPECT_EQ(SourceLine_Read(file, *line), ERR_BAD_ARGUMENT);
  std::fclose(file);
}

TEST(SourceLine, FewerValuesThanTheRoomReadsOnlyThose) {
  FILE* file = StreamOf("7\t1.0\t2.0\t3.0\n");
  auto line = SourceLine_New(4);
  // A marker beyond `count`: the third number on the line goes into the text and must not
  // overwrite this slot.
  line->values[2] = 42.0;
  line->count = 2;
  ASSERT_EQ(SourceLine_Read(file, *line), SUCCESS);
  EXPECT_DOUBLE_EQ(line->values[1], 2.0);
  EXPECT_DOUBLE_EQ(line->values[2], 42.0);
  EXPECT_STREQ(line->text, "\t3.0");
  std::fclose(file);
}

TEST(SourceLine, WriteToAFailedStreamIsAWriteFailure) {
  const std::string path = TempPath("readonly.dat");
  // Creates an empty file first, since opening for reading requires that it exists. Writing to the
  // read-only stream then fails.
  std::fclose(std::fopen(path.c_str(), "w"));
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  auto line = SourceLine_New(1);
  EXPECT_EQ(SourceLine_Write(file, *line), ERR_WRITE_FAILED);
  std::fclose(file);
}

TEST(SourceLine, CopyTakesTheHeaderAndWhatFits) {
  auto from = SourceLine_New(3);
  from->status = ERR_RECORD_LOST;
  from->time = 77;
  from->intTemp = 1.0;
  from->extTemp = 2.0;
  from->sampleRate = 3.0;
  from->depth = 4.0;
  std::snprintf(from->text, sizeof from->text, "aux");
  from->values = {5.0, 6.0, 7.0};

  auto same = SourceLine_New(3);
  SourceLine_Copy(*from, *same);
  EXPECT_EQ(same->status, ERR_RECORD_LOST);
  EXPECT_EQ(same->time, 77);
  EXPECT_EQ(same->count, 3);
  EXPECT_DOUBLE_EQ(same->sampleRate, 3.0);
  EXPECT_DOUBLE_EQ(same->depth, 4.0);
  EXPECT_STREQ(same->text, "aux");
  EXPECT_EQ(same->values, from->values);

  // The smaller record keeps its own count and room: it takes 5.0 and 6.0, and 7.0 is left out.
  auto smaller = SourceLine_New(2);
  SourceLine_Copy(*from, *smaller);
  EXPECT_EQ(smaller->count, 2);
  EXPECT_EQ(smaller->Capacity(), 2);
  EXPECT_DOUBLE_EQ(smaller->values[1], 6.0);
}

}  // namespace
