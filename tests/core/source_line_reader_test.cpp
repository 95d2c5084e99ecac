#include "core/source_line_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/source_line.h"
#include "core/status.h"

namespace {

// A read stream holding `text` (which may hold NUL characters).
FILE* StreamOf(const std::string& text) {
  FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

// Everything a read leaves in the record, values bit for bit (a NaN is compared by its bits too).
std::string Outcome(int status, const SourceLine& line) {
  std::string text = std::to_string(status) + " status " + std::to_string(line.status) + " time " +
                     std::to_string(line.time) + " text \"" + line.text + "\"";
  auto bits = [&](double value) {
    unsigned long long b;
    std::memcpy(&b, &value, sizeof b);
    char hex[24];
    std::snprintf(hex, sizeof hex, " %016llx", b);
    text += hex;
  };
  for (double value : line.values) bits(value);
  bits(line.intTemp);
  bits(line.sampleRate);
  bits(line.depth);
  bits(line.extTemp);
  return text;
}

// Reads `text` record after record with fscanf's reader and with the block reader (cut into blocks of
// `blockSize`), going on after failures, and expects the same outcome of every read.
void ExpectSameReads(const std::string& text, std::size_t blockSize, int count = 3, int reads = 40) {
  FILE* byScanf = StreamOf(text);
  FILE* byBlocks = StreamOf(text);
  SourceLineReader reader(blockSize);
  reader.Attach(byBlocks);
  auto expected = SourceLine_New(count);
  auto got = SourceLine_New(count);
  for (int read = 0; read < reads; ++read) {
    const int expectedStatus = SourceLine_Read(byScanf, *expected);
    const int gotStatus = SourceLine_Read(reader, *got);
    ASSERT_EQ(Outcome(gotStatus, *got), Outcome(expectedStatus, *expected))
        << "read " << read << " of \"" << text << "\" in blocks of " << blockSize;
    if (expectedStatus == ERR_UNEXPECTED_EOF) break;
  }
  std::fclose(byScanf);
  std::fclose(byBlocks);
}

const std::size_t kBlockSizes[] = {1, 2, 3, 7, 64, SourceLineReader::kBlockSize};

TEST(SourceLineReader, ReadsWhatFscanfReads) {
  static const char kWithNul[] = "7\t1\t2\t3\tab\0cd 5\n8\t1\t2\t3\n";
  const std::string cases[] = {
      "1500\t0.10000\t0.20000\t0.30000\n",
      "1500\t0.10000\t0.20000\t0.30000\t21.50\t6.0\t3.25\t18.50\t0.12345\n2\t1\t2\t3\n",
      "\n\n  \t\r\n\n",
      "5\t1.0\t2.0\t3.0\t21.5\t3.0\r\n",
      "abc\t1.0\t2.0\n1\t2\t3\t4\n",
      "100\t1.0\n200\t3.0\t4.0\t5.0\n",
      "100\t1.0\t2.0",
      "100\t1.0\t2.0\t3.0",
      "100\t1.0\tx\t3\n7\t1\t2\t3\n",
      "99999999999\t1.0\t2.0\t3\n",
      "-2147483648\t1\t2\t3\n2147483648\t1\t2\t3\n+5\t1\t2\t3\n-\t1\n",
      "1\t1e5\t-2.5E-3\t.5\n2\t5.\t-.25\t+4\n",
      "1\t1e\t2e+\t3e-x\n",
      "1\t0x1p3\t-0X1.8P1\t0x\n2\t0xg\t1\t1\n",
      "1\tnan\t-NAN\tinf\n2\t-Infinity\tinfinity\tINF\n3\tinfin\t1\t1\n4\tinfx\t1\t1\n",
      "1\t1e400\t-1e400\t1e-400\n2\t4.9e-324\t123456789012345678901234567890\t1\n",
      "1\t1.5.3\t2\n2\t--1\t+-1\t1\n",
      "1\t1\v\n2\t3\n4\t5\t6\t7\n",
      "1\t1\f 2\t3\t4\n",
      "7\t1.0\t2.0\t3.0\tnot numbers\n",
      "7\t1.0\t2.0\t3.0\t1e\t2x\n8\t1\t2\t3\t 4 5 6 7 8\n",
      std::string(kWithNul, sizeof kWithNul - 1),
      "7\t1\t2\t3\t" + std::string(300, 'z') + "\n8\t0.75\t1\t2\n",
      "7\t1\t2\t3\t" + std::string(254, 'z') + "\r\r\n8\t1\t2\t3",
      "\x80\xff 9\t1\t2\t3\n",
      "0012\t000.5\t1\t2\n",
      "1\t" + std::string(400, '1') + "\t0.5\t2\n",
  };
  for (const auto& text : cases) {
    for (std::size_t blockSize : kBlockSizes) ExpectSameReads(text, blockSize);
  }
}

// Lines put together at random from numbers, near-numbers, words and every kind of blank.
TEST(SourceLineReader, RandomTextsReadAsFscanfReadsThem) {
  const char* pieces[] = {"1",     "0",       "12.5",   "-3.25",    ".5",          "-.5",  "5.",    "1e5",
                          "1E-3",  "1e",      "1e+",    "2e-",      "+4",          "-",    "+",     ".",
                          "0x1p3", "0X1.8P1", "0x",     "0xg",      "nan",         "-nan", "inf",   "-Infinity",
                          "infin", "1e400",   "1e-400", "4.9e-324", "99999999999", "abc",  "1.5.3", "--1",
                          "+-1",   "0.00001", "21.50",  "6.0",      "3.14159",     "-0",   "1.e5",  ".e5"};
  const char* blanks[] = {"\t", " ", "  ", "\n", "\r\n", "\v", "\f", "", "\t\v\n", "\n\n", "\t\t"};
  std::mt19937 random(12);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int tokens = 1 + static_cast<int>(random() % 14);
    for (int t = 0; t < tokens; ++t) {
      text += pieces[random() % std::size(pieces)];
      text += random() % 3 ? "\t" : blanks[random() % std::size(blanks)];
      if (random() % 6 == 0) text += "\n";
    }
    for (std::size_t blockSize : {std::size_t{1}, std::size_t{5}, SourceLineReader::kBlockSize}) {
      ExpectSameReads(text, blockSize, 1 + i % 4);
      if (HasFatalFailure()) return;
    }
  }
}

// Numbers as the data files hold them and with every number of digits up to beyond a double's precision:
// the values read are strtod's, bit for bit.
TEST(SourceLineReader, DecimalNumbersOfEveryLengthAreReadExactly) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const char* formats[] = {"%.5f", "%.1f", "%.2f", "%.15g", "%.16g", "%.17g", "%.20f", "%.0f", "%.9f"};
  std::string text;
  for (int i = 0; i < 30000; ++i) {
    text += std::to_string(i);
    for (int k = 0; k < 3; ++k) {
      char number[400];
      const double scale = std::pow(10.0, static_cast<int>(random() % 24) - 8);
      std::snprintf(number, sizeof number, formats[random() % std::size(formats)], unit(random) * scale);
      text += '\t';
      text += number;
    }
    text += '\n';
  }
  ExpectSameReads(text, SourceLineReader::kBlockSize, 3, 30001);
  ExpectSameReads(text, 1000, 3, 30001);
}

// After a damaged record line the reader tells the line's number (counted from the line the stream
// started on) and drops the rest of it, so that reading goes on with the next line; in blocks of every
// size, the damage at the start, in the middle or at the end of a line, and a last line cut short.
TEST(SourceLineReader, DamagedLinesAreNumberedAndSkipped) {
  const std::string text =
      "10\t1.5\t2.5\n"
      "x20\t1\t2\n"             // line 11: a letter first
      "\n"                      // line 12: blank
      "30\t1.0\tzz\t9\n"        // line 13: a letter among the values
      "40\t4\t4\textra text\n"  // line 14: good, with its text
      "50\t5\n"                 // line 15: a value missing
      "60\t6\t6\n"
      "70\t7";  // line 17: cut short, no line feed
  for (std::size_t blockSize : kBlockSizes) {
    SCOPED_TRACE("blocks of " + std::to_string(blockSize));
    FILE* file = StreamOf(text);
    SourceLineReader reader(blockSize);
    reader.Attach(file, 10);
    auto line = SourceLine_New(2);
    std::vector<std::string> seen;
    for (int read = 0; read < 20; ++read) {
      const int status = SourceLine_Read(reader, *line);
      if (status == ERR_UNEXPECTED_EOF) break;
      if (status == SUCCESS) {
        seen.push_back(std::to_string(line->time));
        continue;
      }
      ASSERT_EQ(status, ERR_READ_FAILED);
      seen.push_back("damaged line " + std::to_string(reader.Line()));
      if (!reader.SkipLine()) break;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"10", "damaged line 11", "damaged line 13", "40", "damaged line 15", "60",
                                              "damaged line 17"}));
    std::fclose(file);
  }
}

// A reader without a stream has nothing to read.
TEST(SourceLineReader, NothingAttachedIsTheEnd) {
  SourceLineReader reader;
  auto line = SourceLine_New(2);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(SourceLine_Read(reader, *line), ERR_UNEXPECTED_EOF);
  line->count = 3;
  EXPECT_EQ(SourceLine_Read(reader, *line), ERR_BAD_ARGUMENT);
}

}  // namespace
