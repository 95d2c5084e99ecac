// The hyperspectral configuration file: round trips of our samples, version 1 raised to 2, the reader's
// failures, copy and compare, colours, wavelengths and headings.
#include "files/zephyl_meter_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/colors.h"
#include "core/status.h"
#include "files/meter_config.h"
#include "test_files_util.h"
#include "zephyl_test_util.h"

using namespace zephyl_test;

namespace {

// A test calls Read first, which puts a new configuration of 200 columns and 100 wavelengths into
// config_; Written then writes whatever config_ holds. Columns 0 to 99 are the c traces and 100 to
// 199 the a traces of the same wavelengths, so columns 5 and 105 belong together.
class ZephylConfigFile : public ::testing::Test {
 protected:
  // Reads `text` into a fresh configuration: the reader's status.
  int Read(const std::string& text) {
    const auto path = scratch_.path() / "in.dev";
    test_files::WriteText(path, text);
    // The configuration is made anew for each text, so records of an earlier read can't show
    // through after a failure; ReaderFailures relies on this when it expects null traces.
    EXPECT_EQ(ZephylMeterConfig::New(config_, 200, 100), SUCCESS);
    FILE* in = std::fopen(path.c_str(), "r");
    int status = config_->ReadConfig(in);
    std::fclose(in);
    return status;
  }
  // Writes config_ to a second file and returns its text. The call can change config_: one read as
  // version 1 has version 2 afterwards.
  std::string Written() {
    const auto path = scratch_.path() / "out.dev";
    FILE* out = std::fopen(path.c_str(), "w");
    EXPECT_EQ(config_->WriteConfig(out), SUCCESS);
    // Closing flushes the stream; read back before that, the file could lack its last part.
    std::fclose(out);
    return test_files::ReadText(path);
  }

  test_files::ScratchDir scratch_{"zcfg-"};
  std::unique_ptr<ZephylMeterConfig> config_;
};

TEST_F(ZephylConfigFile, SamplesForEverySkipReadAndWriteBackByteForByte) {
  for (int skip = 1; skip <= 4; ++skip) {
    const std::string name = "zephyl_skip" + std::to_string(skip) + ".dev";
    const std::string text = test_files::ReadText(test_files::SamplePath(name));
    ASSERT_EQ(Read(text), SUCCESS) << name;
    EXPECT_EQ(config_->skip, skip) << name;
    EXPECT_EQ(config_->serialNum >> 24, 0xF1u) << name;
    EXPECT_GT(config_->minRCounts, 0.0) << name;
    EXPECT_NEAR(config_->traces[0].wavelength, 400.0, 1e-9) << name;
    EXPECT_NEAR(config_->traces[99].wavelength, 730.0, 1e-9) << name;
    // Even spacing gives (730 - 400) / 99 = 3.333, which is within 0.051 of 3.3 whether or not the
    // names round it to one decimal.
    EXPECT_NEAR(config_->traces[1].wavelength - config_->traces[0].wavelength, 3.3, 0.051) << name;
    EXPECT_EQ(Written(), text) << name;
  }
}

TEST_F(ZephylConfigFile, WhatItReads) {
  ASSERT_EQ(Read(ConfigText(3, kSerial, true)), SUCCESS);
  EXPECT_EQ(config_->version, 2);
  EXPECT_EQ(config_->skip, 3);
  EXPECT_EQ(config_->tempBinCount, 3);
  EXPECT_EQ(config_->tempBins[2], 30.0);
  EXPECT_EQ(config_->traces[5].cOffset, COffset(5));
  EXPECT_EQ(config_->traces[5].aOffset, AOffset(5));
  EXPECT_EQ(config_->traces[5].cTempCorr[2], 0.03);
  EXPECT_EQ(config_->traces[5].aTempCorr[1], 0.02);
  EXPECT_EQ(config_->maxANonConform, 0.3);
  EXPECT_EQ(config_->maxDepthSdev, 1.1);
  EXPECT_EQ(config_->pathLength, kPathLength);

  int colors[200];
  double wavelengths[200];
  ASSERT_EQ(config_->GetColors(colors), SUCCESS);
  ASSERT_EQ(config_->GetWavelengths(wavelengths), SUCCESS);
  EXPECT_EQ(colors[5], 5);
  // The a trace takes the c trace's colour number moved by 128, here from 5 to 133.
  EXPECT_EQ(colors[105], 5 + 128);
  // The wavelengths of ConfigText start at 400 in steps of 10, so index 5 is 400 + 5 * 10 = 450,
  // for the c and the a trace alike.
  EXPECT_EQ(wavelengths[5], 450.0);
  EXPECT_EQ(wavelengths[105], 450.0);
  // Room for 15 characters and the terminator; 15 is also the length of the longest name the
  // reader takes.
  char heading[16];
  EXPECT_EQ(config_->GetHeading(0, heading), SUCCESS);
  EXPECT_STREQ(heading, "c400.0");
  EXPECT_EQ(config_->GetHeading(100, heading), SUCCESS);
  EXPECT_STREQ(heading, "a400.0");
  EXPECT_EQ(config_->GetHeading(199, heading), SUCCESS);
  EXPECT_STREQ(heading, "a1390.0");
  // Column 200 is one past the last. The failing call still fills the buffer, so the heading is a
  // proper string even then.
  EXPECT_EQ(config_->GetHeading(200, heading), ERR_NO_SUCH_HEADING);
  EXPECT_STREQ(heading, "unknown");
  EXPECT_EQ(config_->GetHeading(-1, heading), ERR_NO_SUCH_HEADING);
}

TEST_F(ZephylConfigFile, VersionOneIsWrittenAsVersionTwoWithZeroLimits) {
  ASSERT_EQ(Read(ConfigText(2, kSerial, true, 1)), SUCCESS);
  EXPECT_EQ(config_->version, 1);
  EXPECT_EQ(config_->minRCounts, 0.0);
  // Writing raises the version in the object as well as in the text, so the version is checked
  // once before this call and once after it.
  const std::string written = Written();
  EXPECT_EQ(config_->version, 2);
  EXPECT_NE(written.find("\n2\t; structure version number\n"), std::string::npos);
  // Eleven zeros stand for the eleven limits; ReaderFailures shows that a line with only ten is
  // refused.
  EXPECT_NE(written.find("\n0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t"
                         "0.000000\t0.000000\t0.000000\t; maxANoise\t"),
            std::string::npos);
  // What was written reads back as the same configuration.
  std::unique_ptr<ZephylMeterConfig> first = std::move(config_);
  // Read replaces config_, so the configuration that was written had to be moved out first to be
  // there for the comparison.
  ASSERT_EQ(Read(written), SUCCESS);
  EXPECT_EQ(config_->CompConfig(*first), 1);
}

TEST_F(ZephylConfigFile, AnEmptyBinTableIsWrittenAsZero) {
  ASSERT_EQ(Read(ConfigText(1, kSerial, false)), SUCCESS);
  EXPECT_EQ(config_->tempBinCount, 0);
  const std::string written = Written();
  EXPECT_NE(written.find("\n0\t\t\t; number of temperature bins\n\t\t\t\t\t0\t; temperature bins\n"),
            std::string::npos);
  // Colour 0 is written as its name, LtMagenta, and the a offset keeps its minus sign although it
  // is zero. Without bins the temperature correction fields stay empty.
  EXPECT_NE(written.find("\nx400.0\tLtMagenta\t0.000000\t-0.000000\t\t\t\t; C and A offset"), std::string::npos);
  ASSERT_EQ(Read(written), SUCCESS);
  EXPECT_EQ(config_->tempBinCount, 0);
  // A second round changes nothing, because the text is already in the writer's own form.
  EXPECT_EQ(Written(), written);
}

// The status tells in which part reading stopped: the skip, the bin count, the bins, or the trace
// records, whose code also covers the line of limits.
TEST_F(ZephylConfigFile, ReaderFailures) {
  const std::string good = ConfigText(1, kSerial, true);
  // Works on a fresh copy of the good text, so the faults of different cases don't add up. The
  // text sought must be present: replace at npos throws std::out_of_range.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  std::string longName = good;
  // "x400." and eleven zeros make 16 characters, one more than the longest name accepted at the
  // end of this test.
  longName.replace(longName.find("x400.0"), 6, "x400.00000000000");
  struct Case {
    std::string text;
    int status;
    const char* what;
  };
  // The NUL bytes are joined to a std::string as single characters, because a literal passed as a
  // C string would end at the first of them.
  const Case cases[] = {
      {ConfigText(0), ERR_CFG_SKIP, "skip 0"},
      {ConfigText(5), ERR_CFG_SKIP, "skip 5"},
      {ConfigText(1, kSerial, false, 2, "two"), ERR_CFG_SKIP, "a word"},
      {ConfigText(1, kSerial, false, 2, "-1"), ERR_CFG_SKIP, "skip -1"},
      {replaced("3\t\t\t; number of temperature bins", "three"), ERR_CFG_TEMP_BIN_COUNT, "bin count word"},
      {replaced("3\t\t\t; number of temperature bins", "201"), ERR_CFG_TEMP_BIN_COUNT, "201 bins"},
      {replaced("3\t\t\t; number of temperature bins", "-2"), ERR_CFG_TEMP_BIN_COUNT, "-2 bins"},
      {replaced("\t30.000000\t; temperature bins", "\t; temperature bins"), ERR_CFG_TEMP_BINS, "a bin missing"},
      {replaced("x410.0\t1\t0.001000\t-0.002000", "x410.0\t1\t0.001000"), ERR_CFG_TRACE_INFO, "no a offset"},
      {replaced("0.000000\t0.020000\t0.060000\t\t; C and A offset, and C and A temperature correction info\nx410.0",
                "0.000000\t0.020000\t\t; C and A offset, and C and A temperature correction info\nx410.0"),
       ERR_CFG_TRACE_INFO, "an a correction missing"},
      {longName, ERR_CFG_TRACE_INFO, "a name of 16 characters"},
      // A name the writer would cut short, or write as an empty field.
      {replaced("x410.0", std::string("x41") + '\0' + "0.0"), ERR_CFG_TRACE_INFO, "a NUL byte inside a name"},
      {replaced("x410.0", '\0' + std::string("x410.0")), ERR_CFG_TRACE_INFO, "a name starting with a NUL byte"},
      {replaced("x410.0\t1", std::string("x410.0\t") + '\0' + "1"), ERR_CFG_TRACE_INFO, "a NUL byte in a colour word"},
      {replaced("\t1.100000\t; maxANoise", "\t; maxANoise"), ERR_CFG_TRACE_INFO, "ten limits"},
      {good.substr(0, good.find("x990.0")), ERR_CFG_TRACE_INFO, "the file ends in the records"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text), c.status) << c.what;
    // A failure leaves no partly read records behind, even when it comes late, as with the limits
    // or a file that ends early.
    EXPECT_EQ(config_->traces, nullptr) << c.what;
  }
  // The longest name and colour word that fit are read.
  std::string longest = good;
  // "x400." and ten zeros make 15 characters. LtMagenta is the name of colour 0, which it replaces
  // here.
  longest.replace(longest.find("x400.0\t0"), 8, "x400.0000000000\tLtMagenta");
  EXPECT_EQ(Read(longest), SUCCESS);
  EXPECT_STREQ(config_->traces[0].name, "x400.0000000000");
}

TEST_F(ZephylConfigFile, DefaultColoursFollowThePlaceInTheWavelengthRange) {
  std::string text = ConfigText();
  // The odd spelling shows that the word is matched without regard to case. The search goes on
  // from the replaced place, which no longer holds the number, so the loop comes to an end.
  for (size_t at = 0; (at = text.find("\t17\t", at)) != std::string::npos;) text.replace(at, 4, "\tDeFault\t");
  size_t first = text.find("x400.0\t0\t");
  text.replace(first, 9, "x400.0\tdefault\t");
  size_t last = text.find("x1390.0\t99\t");
  text.replace(last, 11, "x1390.0\tdefault\t");
  // An unknown colour word doesn't fail the read; its trace becomes black.
  size_t bad = text.find("x420.0\t2\t");
  text.replace(bad, 9, "x420.0\tnocolour\t");
  ASSERT_EQ(Read(text), SUCCESS);
  EXPECT_EQ(config_->traces[0].color, DefaultTraceColor(400.0)) << "the shortest wavelength";
  EXPECT_EQ(config_->traces[99].color, DefaultTraceColor(680.0)) << "the longest wavelength";
  // The file's range is mapped onto 400 to 680. Trace 17 is at 570, which is 170 into a range of
  // 990, so its colour is that of 400 + 280 * 170 / 990, about 448.1.
  EXPECT_EQ(config_->traces[17].color, DefaultTraceColor(400.0 + 280.0 * 170.0 / 990.0));
  EXPECT_EQ(config_->traces[199].color, DefaultTraceColor(680.0) + 128);
  EXPECT_EQ(config_->traces[2].color, ColorNum("Black"));
  // One wavelength for all: every default colour is the first.
  std::string same = ConfigText();
  // With a single wavelength the range has no width and the formula above would divide by zero, so
  // the colour of 400 is expected instead.
  for (int w = 0; w < 100; ++w) {
    char from[32], to[32];
    std::snprintf(from, sizeof from, "x%.1f\t%d\t", 400.0 + 10 * w, w);
    std::snprintf(to, sizeof to, "x500\tdefault\t");
    same.replace(same.find(from), std::strlen(from), to);
  }
  ASSERT_EQ(Read(same), SUCCESS);
  EXPECT_EQ(config_->traces[50].color, DefaultTraceColor(400.0));
}

// An a trace is drawn in the other shade of its c trace's colour, inside the colour table whatever
// the c trace's colour; the file read and written again is the same, byte for byte.
TEST_F(ZephylConfigFile, ATraceColoursStayInTheColourTableAndTheFileIsUnchanged) {
  // The shift by 128 wraps within 0 to 255: LtMagenta, 0, gives 128, while 255 gives 127 and not
  // 383.
  const struct {
    const char* word;
    int aColor;
    uint32_t aRGB;
  } cases[] = {
      {"Red", 124, 0xFF0A00},    {"Blue", 25, 0x0000FF},       {"Green", 75, 0x00FF00},
      {"Black", 126, 0xC0C0C0},  {"255", 127, 0xC0C0C0},       {"White", 253, 0x808080},
      {"LtGray", 125, 0xFFFFFF}, {"LtMagenta", 128, 0x800080}, {"LtRed", 252, 0x800500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // The sample with the fourth wavelength's colour word replaced.
    std::string text = test_files::ReadText(test_files::SamplePath("zephyl_skip1.dev"));
    // The leading newline ties the match to the start of a record. The first tab after it ends the
    // name, so the colour word starts one further on and runs to the next tab.
    const std::size_t word = text.find('\t', text.find("\nx410.0\t")) + 1;
    text.replace(word, text.find('\t', word) - word, c.word);
    ASSERT_EQ(Read(text), SUCCESS);
    int colors[200];
    ASSERT_EQ(config_->GetColors(colors), SUCCESS);
    EXPECT_EQ(colors[3], ColorNum(c.word));
    EXPECT_EQ(colors[103], c.aColor);
    // These two stop the test, because the number is used as an index into OrvaneColorToRGB just
    // below.
    ASSERT_GE(colors[103], 0);
    ASSERT_LE(colors[103], 255);
    EXPECT_EQ(OrvaneColorToRGB[colors[103]], c.aRGB);
    EXPECT_EQ(Written(), text);
  }
}

TEST_F(ZephylConfigFile, CopyAndCompare) {
  ASSERT_EQ(Read(ConfigText(2, kSerial, true)), SUCCESS);
  std::unique_ptr<ZephylMeterConfig> copy;
  ASSERT_EQ(ZephylMeterConfig::New(copy, 200, 100), SUCCESS);
  ASSERT_EQ(config_->CopyConfig(*copy), SUCCESS);
  EXPECT_EQ(copy->CompConfig(*config_), 1);
  EXPECT_EQ(copy->skip, 2);
  // Trace 150 is the a trace of wavelength 50, at 400 + 50 * 10 = 900.
  EXPECT_EQ(copy->traces[150].wavelength, 900.0);
  EXPECT_EQ(copy->maxCNonConform, 0.4);
  // Temperature corrections and wavelengths are not compared; the rest is.
  copy->traces[3].cTempCorr[1] = 9.0;
  copy->traces[3].wavelength = 1.0;
  EXPECT_EQ(copy->CompConfig(*config_), 1);
  struct Change {
    const char* what;
    void (*apply)(ZephylMeterConfig&);
  };
  // The offsets differ by only 1e-9, far less than the six decimals of the file, so they are
  // compared exactly. Trace 109 shows that the colours of a traces count too.
  const Change changes[] = {
      {"skip", [](ZephylMeterConfig& c) { c.skip = 4; }},
      {"a name", [](ZephylMeterConfig& c) { c.traces[9].name[1] = '9'; }},
      {"a c offset", [](ZephylMeterConfig& c) { c.traces[9].cOffset += 1e-9; }},
      {"an a offset", [](ZephylMeterConfig& c) { c.traces[9].aOffset -= 1e-9; }},
      {"a colour of an a trace", [](ZephylMeterConfig& c) { c.traces[109].color = 3; }},
      {"a bin", [](ZephylMeterConfig& c) { c.tempBins[1] = 21.0; }},
      {"a limit", [](ZephylMeterConfig& c) { c.maxCNonConform = 0.5; }},
      {"the serial number", [](ZephylMeterConfig& c) { c.serialNum ^= 1; }},
  };
  for (const Change& change : changes) {
    std::unique_ptr<ZephylMeterConfig> other;
    // A new copy for each change makes that change the only difference, so no earlier one can
    // cause the 0.
    ASSERT_EQ(ZephylMeterConfig::New(other, 200, 100), SUCCESS);
    ASSERT_EQ(config_->CopyConfig(*other), SUCCESS);
    change.apply(*other);
    EXPECT_EQ(other->CompConfig(*config_), 0) << change.what;
  }
  // Another class of configuration is never the same, nor a copy target.
  std::unique_ptr<MeterConfig> frame;
  ASSERT_EQ(MeterConfig::New(frame, 200, 100), SUCCESS);
  EXPECT_EQ(config_->CompConfig(*frame), 0);
  EXPECT_EQ(config_->CopyConfig(*frame), ERR_BAD_ARGUMENT);
}

TEST_F(ZephylConfigFile, NothingToWriteWithoutRecords) {
  // New alone makes no records. Writing and reading colours must then fail with a status and not
  // touch the missing table.
  ASSERT_EQ(ZephylMeterConfig::New(config_, 200, 100), SUCCESS);
  FILE* out = std::fopen((scratch_.path() / "none.dev").c_str(), "w");
  EXPECT_EQ(config_->WriteConfig(out), ERR_CANT_WRITE_CONFIG);
  std::fclose(out);
  int colors[200];
  EXPECT_LT(config_->GetColors(colors), 0);
  std::unique_ptr<ZephylMeterConfig> odd;
  // 100 wavelengths need 200 columns, one c and one a trace each; 150 are refused.
  EXPECT_EQ(ZephylMeterConfig::New(odd, 150, 100), ERR_BAD_ARGUMENT) << "no room for the a traces";
}

}  // namespace
