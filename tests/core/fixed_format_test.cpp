#include "core/fixed_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/source_line.h"
#include "core/status.h"
#include "core/text_utils.h"

namespace {

// Compares WriteFixed with snprintf's "%.<decimals>lf" and counts the differences; the first few are
// reported with the value's bits, so that a failure can be replayed.
class FixedAgainstPrintf {
 public:
  void Check(double value, int decimals) {
    char expected[kFixedTextMax + 8];
    std::snprintf(expected, sizeof expected, "%.*lf", decimals, value);
    char got[kFixedTextMax + 8];
    char* end = WriteFixed(got, value, decimals);
    ++checked_;
    const std::size_t length = static_cast<std::size_t>(end - got);
    if (length == std::strlen(expected) && std::memcmp(got, expected, length) == 0) return;
    if (++mismatches_ <= 10) {
      ADD_FAILURE() << "%." << decimals << "lf of " << std::hexfloat << value << ": printf \"" << expected
                    << "\", WriteFixed \"" << std::string(got, length) << "\"";
    }
  }
  // The value and its neighbours up to `steps` representable doubles away on either side.
  void CheckAround(double value, int decimals, int steps) {
    Check(value, decimals);
    double up = value, down = value;
    for (int i = 0; i < steps; ++i) {
      up = std::nextafter(up, INFINITY);
      down = std::nextafter(down, -INFINITY);
      Check(up, decimals);
      Check(down, decimals);
    }
  }
  long Checked() const { return checked_; }
  long Mismatches() const { return mismatches_; }

 private:
  long checked_ = 0;
  long mismatches_ = 0;
};

// The formats the data files use, a few more within the integer path, and some beyond it.
constexpr int kDecimals[] = {5, 2, 1, 0, 3, 6, 9, 12};

TEST(FixedFormat, EdgeValuesMatchPrintf) {
  FixedAgainstPrintf check;
  const double edges[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.5,
                          -0.5,
                          1.5,
                          2.5,
                          0.125,
                          0.375,
                          -0.125,
                          0.000005,
                          0.000015,
                          -0.000005,
                          1e-300,
                          -1e-300,
                          DBL_MIN,
                          -DBL_MIN,
                          std::numeric_limits<double>::denorm_min(),
                          -std::numeric_limits<double>::denorm_min(),
                          DBL_MAX,
                          -DBL_MAX,
                          INFINITY,
                          -INFINITY,
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          9007199254740992.0,
                          9007199254740993.0,
                          1e10,
                          1e11,
                          1e12,
                          1e13,
                          -1e13,
                          9.999999999999e12,
                          1e15,
                          1e19,
                          1.8446744073709552e19,
                          1e22,
                          123456.789015,
                          -99999.999995,
                          99999.999995};
  for (int decimals : kDecimals) {
    for (double value : edges) check.CheckAround(value, decimals, 3);
  }
  // Every magnitude from 2^-1074 to 2^1023, with its neighbours, and the powers of ten.
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    for (int decimals : kDecimals) {
      check.CheckAround(std::ldexp(1.0, exponent), decimals, 2);
      check.CheckAround(-std::ldexp(1.0, exponent), decimals, 1);
    }
  }
  for (int power = -20; power <= 22; ++power) {
    for (int decimals : kDecimals) check.CheckAround(std::pow(10.0, power), decimals, 3);
  }
  EXPECT_EQ(check.Mismatches(), 0) << "of " << check.Checked();
}

// Every boundary between two outputs, n + 1/2 units of the last decimal, rounded to the nearest double,
// with the doubles around it: the ones whose rounding the binary value decides.
TEST(FixedFormat, EveryRoundingBoundaryMatchesPrintf) {
  FixedAgainstPrintf check;
  struct Range {
    int decimals;
    long boundaries;  // from 0 up: covers the values 0 .. boundaries / 10^decimals
    int step;
  } ranges[] = {
      {5, 1000000, 1},      // 0 .. 10, every boundary
      {5, 100000000, 997},  // 0 .. 1000, sampled
      {2, 500000, 1},       // 0 .. 5000
      {1, 300000, 1},       // 0 .. 30000
      {0, 100000, 1},
      {9, 10000000, 1013},
  };
  for (const auto& range : ranges) {
    const double unit = std::pow(10.0, range.decimals);
    for (long n = 0; n < range.boundaries; n += range.step) {
      const double boundary = (static_cast<double>(n) + 0.5) / unit;
      check.CheckAround(boundary, range.decimals, 1);
      check.Check(-boundary, range.decimals);
    }
  }
  EXPECT_GT(check.Checked(), 5000000);
  EXPECT_EQ(check.Mismatches(), 0) << "of " << check.Checked();
}

// Exact ties: odd multiples of 2^-(decimals + 1) are exactly halfway, and printf rounds them to even.
TEST(FixedFormat, ExactTiesRoundToEvenAsPrintfDoes) {
  FixedAgainstPrintf check;
  for (int decimals : {0, 1, 2, 5}) {
    const double step = std::ldexp(1.0, -(decimals + 1));
    for (long odd = 1; odd < 400000; odd += 2) {
      check.Check(static_cast<double>(odd) * step, decimals);
      check.Check(-static_cast<double>(odd) * step, decimals);
    }
  }
  char text[kFixedTextMax];
  EXPECT_EQ(std::string(text, WriteFixed(text, 0.125, 2)), "0.12");
  EXPECT_EQ(std::string(text, WriteFixed(text, 0.375, 2)), "0.38");
  EXPECT_EQ(std::string(text, WriteFixed(text, 2.5, 0)), "2");
  EXPECT_EQ(std::string(text, WriteFixed(text, -0.000001, 5)), "-0.00000");
  EXPECT_EQ(check.Mismatches(), 0) << "of " << check.Checked();
}

TEST(FixedFormat, RandomValuesMatchPrintf) {
  FixedAgainstPrintf check;
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // Random values of every size the records hold, and random bit patterns (any double at all).
  for (int i = 0; i < 1000000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(random() % 30) - 14);
    check.Check(unit(random) * scale, kDecimals[i % 3]);
  }
  for (int i = 0; i < 300000; ++i) {
    const uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    check.Check(value, kDecimals[i % std::size(kDecimals)]);
  }
  EXPECT_EQ(check.Mismatches(), 0) << "of " << check.Checked();
}

TEST(FixedFormat, IntegersMatchPrintf) {
  long values[] = {0, 1, -1, 9, 10, 99, 100, -100, 2147483647L, -2147483647L - 1, LONG_MAX, LONG_MIN};
  std::mt19937_64 random(7);
  for (long value : values) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%ld", value);
    char got[32];
    EXPECT_EQ(std::string(got, WriteInteger(got, value)), expected);
  }
  for (int i = 0; i < 200000; ++i) {
    const long value = static_cast<long>(random() >> (random() % 64));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%ld", i % 2 ? value : -value);
    char got[32];
    ASSERT_EQ(std::string(got, WriteInteger(got, i % 2 ? value : -value)), expected);
  }
}

// A record line as fprintf would write it, also for a record too wide for one piece of the line.
TEST(FixedFormat, RecordLinesAreWhatFprintfWrites) {
  std::mt19937_64 random(5);
  for (int count : {0, 1, 18, 200, 700}) {
    auto line = SourceLine_New(count);
    ASSERT_TRUE(line);
    line->time = -123456;
    for (int i = 0; i < count; ++i) {
      // Every seventh value is beyond the integer path: 1e300 takes 306 characters.
      line->values[static_cast<std::size_t>(i)] =
          i % 7 == 3 ? -1e300 : std::ldexp(static_cast<double>(random() % 2000000) - 1000000.0, -17);
    }
    std::snprintf(line->text, sizeof line->text, "%s", count % 2 ? "21.50\t6.0\t3.25\t18.50" : "");
    std::string expected = std::to_string(line->time);
    for (int i = 0; i < count; ++i) {
      char number[kFixedTextMax + 8];
      std::snprintf(number, sizeof number, "\t%.5lf", line->values[static_cast<std::size_t>(i)]);
      expected += number;
    }
    if (line->text[0] != '\0') expected += std::string("\t") + line->text;
    expected += "\n";

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(SourceLine_Write(file, *line), SUCCESS);
    std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
    std::fclose(file);
    EXPECT_EQ(written, expected) << count << " values";
  }
}

// AppendFixed writes the same text and cuts what does not fit, always terminated.
TEST(FixedFormat, AppendFixedCutsAtTheEndOfItsRoom) {
  char text[8];
  char* end = AppendFixed(text, text + sizeof text, -12.345678, 5);
  EXPECT_STREQ(text, "-12.345");
  EXPECT_EQ(end, text + 7);
  end = AppendFixed(text, text + 1, 1.0, 1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(end, text);
  char wide[400];
  end = AppendFixed(wide, wide + sizeof wide, -DBL_MAX, 5);
  char expected[400];
  std::snprintf(expected, sizeof expected, "%.5lf", -DBL_MAX);
  EXPECT_STREQ(wide, expected);
  EXPECT_EQ(end, wide + std::strlen(expected));
}

}  // namespace
