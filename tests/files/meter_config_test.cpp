/*
 * Checks the reading, writing, comparing and copying of a meter's text configuration in structure
 * versions 0, 1 and 2. Good texts are assembled from string pieces, and a test usually spoils or
 * extends one of them with Replace, feeds it to ReadConfig through a scratch file, then looks at
 * the status, the fields or the text that WriteConfig gives back. Shipped sample files pass
 * through the same path and must come back byte for byte. The last tests use a bare subclass of
 * Config to show which lines and result codes belong to the base class alone. The text constants
 * are built from one another during static initialization, so their order in the file matters.
 */
#include "files/meter_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config_test_util.h"
#include "core/colors.h"
#include "core/status.h"
#include "core/text_utils.h"

namespace {

using config_test::ReadText;
using config_test::SamplePath;
using config_test::ScratchDirTest;

// A three-trace meter (AMeter-like) in each structure version.
const std::string kCommonV1 =
    "Test meter 58\n"
    "0600003A\t\t; Serial number\n"
    "1\t; structure version number\n"
    "Reserved\n"
    "0.000000\t0.000000\t\t; Depth calibration\n"
    "9600\t\t\t; Baud rate\n"
    "0.250000\t\t\t; Path length (meters)\n";
// The count on the first line must agree with the second line and with the corrections on each
// trace line: two bins here, so two temperatures and two corrections per trace.
const std::string kBinsV1 =
    "2\t\t\t; number of temperature calibration bins\n"
    "\t\t\t\t10.00000\t20.00000\t; temperature bins\n";
// Fields are trace name, colour word, offset, then one correction per temperature bin. The colours
// mix names with a plain number (88), so both spellings go through the reader and must be written
// back in the same form.
const std::string kTracesV1 =
    "a440\tLtBlue\t0.01000\t\t0.00100\t0.00200\t\t; offset and temperature correction info\n"
    "a555\t88\t0.02000\t\t0.00300\t0.00400\t\t; offset and temperature correction info\n"
    "a676\tLtRed\t-0.03000\t\t0.00500\t0.00600\t\t; offset and temperature correction info\n";
// Piece order is file order: common lines, bin table, trace lines. Version 2 appends its limits
// and capabilities after the traces.
const std::string kGoodV1 = kCommonV1 + kBinsV1 + kTracesV1;
// Nine limits on one line, in the order that the trailing labels give. The reader wants all nine;
// the malformed-file test drops the last one and expects an error.
const std::string kLimits =
    "0.005000\t0.004000\t0.050000\t0.060000\t1000.000000\t1100.000000\t500.000000\t0.050000\t0.020000"
    "\t; maxANoise\tmaxCNoise\tmaxADifference\tmaxCDifference\tminACounts\tminCCounts\tminRCounts"
    "\tmaxTempSdev\tmaxDepthSdev\n";
// The misspelt label is part of the expected output, because round trips are compared byte for
// byte. Correcting it here alone would break them.
const std::string kAuxCaps = "1\t\t\t; auxilliary capabilities\n";

// Changes the first occurrence only, so `from` has to be long enough to hit the intended line:
// "2\t\t\t; number" rather than "2". A pattern that isn't found fails the test and returns the
// text unchanged, which keeps a case from passing quietly on an unmodified file.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The replacement pattern includes the tab and the label so that it can match only the version
// line, not another 1 in the file.
const std::string kGoodV2 = Replace(kGoodV1, "1\t; structure", "2\t; structure") + kLimits + kAuxCaps;
// Version 0 has no bin table. Its trace lines carry five fields instead: name, colour, offset,
// reference temperature and slope, as in a555 with 15.0 and 0.002.
const std::string kGoodV0 = Replace(kCommonV1, "1\t; structure", "0\t; structure") +
                            "a440\tLtBlue\t0.01000\t15.00000\t0.00100\n"
                            "a555\t88\t0.02000\t15.00000\t0.00200\n"
                            "a676\tLtRed\t-0.03000\t15.00000\t0.00300\n";

// Adds two helpers to the scratch-directory fixture that move a configuration between text and
// object by way of real FILE streams, since ReadConfig and WriteConfig work on those.
class MeterConfigTest : public ScratchDirTest {
 protected:
  // Reads `text` into `config` and returns ReadConfig's status.
  int Read(MeterConfig& config, const std::string& text) {
    FILE* file = OpenText(text);
    EXPECT_NE(file, nullptr);
    if (!file) return 0;
    int status = config.ReadConfig(file);
    std::fclose(file);
    return status;
  }
  // WriteConfig's text of `config`, with its status in *status.
  std::string Write(MeterConfig& config, int* status = nullptr) {
    // The same path is reused by each call in a test. Mode "w" empties it first, so a second Write
    // never returns leftovers of the first.
    auto path = dir_ / "output.dev";
    FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr);
    if (!file) return "";
    int result = config.WriteConfig(file);
    // The stream has to be closed before ReadText opens the path, otherwise buffered output could
    // still be missing from the file.
    std::fclose(file);
    // Filled only once the file could be opened; on an open failure the caller's status keeps its
    // earlier value.
    if (status) *status = result;
    return ReadText(path);
  }
};

// --- the samples shipped with the program -------------------------------------------------------

struct Sample {
  const char* file;
  int traces;
  int version;
  // Expected top byte of the serial number: 0x0600003A >> 24 gives 6.
  uint32_t deviceType;
  const char* firstName;
  const char* lastName;
};

// Each model appears once per structure version with the same device type and end traces, so a
// difference between its rows comes from the file format alone.
const Sample kSamples[] = {
    {"quorl_v0.dev", 18, 0, 0x0C, "a412", "c715"},  {"quorl_v1.dev", 18, 1, 0x0C, "a412", "c715"},
    {"quorl_v2.dev", 18, 2, 0x0C, "a412", "c715"},  {"tavik_v0.dev", 6, 0, 3, "a470", "c660"},
    {"tavik_v1.dev", 6, 1, 3, "a470", "c660"},      {"tavik_v2.dev", 6, 2, 3, "a470", "c660"},
    {"ameter_v0.dev", 3, 0, 6, "a440", "a676"},     {"ameter_v1.dev", 3, 1, 6, "a440", "a676"},
    {"ameter_v2.dev", 3, 2, 6, "a440", "a676"},     {"cmeter_v0.dev", 3, 0, 7, "c440", "c676"},
    {"cmeter_v1.dev", 3, 1, 7, "c440", "c676"},     {"cmeter_v2.dev", 3, 2, 7, "c440", "c676"},
};

// Combines the file helpers with the table above; each TEST_P of this class runs once per sample.
class SampleConfigTest : public MeterConfigTest, public ::testing::WithParamInterface<Sample> {};

TEST_P(SampleConfigTest, ReadsAndWritesBackByteForByte) {
  const Sample& sample = GetParam();
  const std::string original = ReadText(SamplePath(sample.file));
  ASSERT_FALSE(original.empty()) << sample.file;

  MeterConfig config(sample.traces, sample.traces);
  // Opened directly instead of through Read, because the stream is still needed after ReadConfig
  // to check that nothing is left in it.
  FILE* file = std::fopen(SamplePath(sample.file).c_str(), "r");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(config.ReadConfig(file), SUCCESS);
  EXPECT_EQ(std::fgetc(file), EOF) << "the whole file is one configuration";
  std::fclose(file);

  EXPECT_EQ(config.version, sample.version);
  EXPECT_EQ(config.serialNum >> 24, sample.deviceType);
  EXPECT_DOUBLE_EQ(config.pathLength, 0.25);
  EXPECT_STREQ(config.traces[0].name, sample.firstName);
  EXPECT_STREQ(config.traces[sample.traces - 1].name, sample.lastName);
  // The bin table exists from version 1 on, and the samples that have it hold six bins. A version
  // 0 file must leave the count at 0.
  EXPECT_EQ(config.tempBinCount, sample.version >= 1 ? 6 : 0);
  // The limits start with version 2, so a positive minRCounts shows that their line was read, and
  // zero that there was none.
  EXPECT_EQ(config.minRCounts > 0.0, sample.version >= 2);

  int status = 0;
  EXPECT_EQ(Write(config, &status), original);
  EXPECT_EQ(status, SUCCESS);
}

// The a/c meters send their values in groups of three absorption then three attenuation traces.
TEST_P(SampleConfigTest, TraceNamesFollowTheModelsTraceOrder) {
  const Sample& sample = GetParam();
  MeterConfig config(sample.traces, sample.traces);
  ASSERT_EQ(Read(config, ReadText(SamplePath(sample.file))), SUCCESS);
  for (int k = 0; k < sample.traces; ++k) {
    // With more than three traces, k / 3 is the group number: k = 0 to 2 is group 0 (a), 3 to 5 is
    // group 1 (c), 6 to 8 is group 2 (a again). A three-trace model has one kind only, so its
    // first name supplies the letter.
    char expected = sample.traces == 3 ? sample.firstName[0] : ((k / 3) % 2 == 0 ? 'a' : 'c');
    EXPECT_EQ(config.traces[k].name[0], expected) << "trace " << k;
    if (sample.traces > 3 && (k / 3) % 2 == 1) {
      // An attenuation trace has its absorption partner three places earlier, at the same
      // wavelength. Odd groups begin at k = 3, so the index k - 3 cannot go below 0.
      EXPECT_EQ(config.traces[k].wavelength, config.traces[k - 3].wavelength) << "trace " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleConfigTest, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so the part from the dot on is cut: "quorl_v0.dev"
                           // becomes "quorl_v0".
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// --- reading ------------------------------------------------------------------------------------

TEST_F(MeterConfigTest, ReadsEveryFieldOfAVersion2File) {
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, kGoodV2), SUCCESS);
  EXPECT_STREQ(config.id, "Test meter 58");
  EXPECT_EQ(config.serialNum, 0x0600003Au);
  EXPECT_EQ(config.version, 2);
  EXPECT_EQ(config.baudRate, 9600);
  EXPECT_EQ(config.depthScale, 0.0);
  EXPECT_EQ(config.tempBinCount, 2);
  EXPECT_EQ(config.tempBins[1], 20.0);
  EXPECT_STREQ(config.traces[2].name, "a676");
  // The file has no wavelength field; the number comes out of the trace name, here "a676".
  EXPECT_EQ(config.traces[2].wavelength, 676.0);
  // LtRed is stored as its palette number, while the plain 88 of the next check is taken as it
  // stands.
  EXPECT_EQ(config.traces[2].color, 124);
  EXPECT_EQ(config.traces[1].color, 88);
  EXPECT_DOUBLE_EQ(config.traces[2].offset, -0.03);
  EXPECT_DOUBLE_EQ(config.traces[2].tempCorr[1], 0.006);
  EXPECT_DOUBLE_EQ(config.maxANoise, 0.005);
  EXPECT_DOUBLE_EQ(config.maxCNoise, 0.004);
  EXPECT_DOUBLE_EQ(config.maxADifference, 0.05);
  EXPECT_DOUBLE_EQ(config.maxCDifference, 0.06);
  EXPECT_DOUBLE_EQ(config.minACounts, 1000.0);
  EXPECT_DOUBLE_EQ(config.minCCounts, 1100.0);
  EXPECT_DOUBLE_EQ(config.minRCounts, 500.0);
  EXPECT_DOUBLE_EQ(config.maxTempSdev, 0.05);
  EXPECT_DOUBLE_EQ(config.maxDepthSdev, 0.02);
  EXPECT_EQ(config.auxCaps, 1);
}

// In version 0 the two numbers after the offset fill refTemp and tempSlope, and the bin table
// stays empty. Writing must choose the same layout again from the stored version.
TEST_F(MeterConfigTest, ReadsVersion0LinearCorrection) {
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, kGoodV0), SUCCESS);
  EXPECT_EQ(config.version, 0);
  EXPECT_DOUBLE_EQ(config.traces[1].refTemp, 15.0);
  EXPECT_DOUBLE_EQ(config.traces[1].tempSlope, 0.002);
  EXPECT_EQ(config.tempBinCount, 0);
  EXPECT_EQ(Write(config), kGoodV0);
}

// Every failure of the reader, then the same object reading a good file.
TEST_F(MeterConfigTest, EachMalformedFileGivesItsCodeAndTheObjectReadsAgain) {
  // One character over the longest name that fits. The 15-character name in the test of the table
  // limits is the accepted neighbour of this case.
  const std::string longName = "a440bcdefghijklm";  // 16 characters
  const std::string longColor(32, 'x');
  struct Case {
    const char* what;
    std::string text;
    int status;
  };
  // Each text departs from a good file in one place, so the code can be traced to one line. Bin
  // errors split in two: a count that is unreadable, negative or above 100 gives
  // ERR_CFG_TEMP_BIN_COUNT, while a count of 3 over two temperatures gives ERR_CFG_TEMP_BINS.
  // Faults in the limits line share ERR_CFG_TRACE_INFO with the trace lines. The strings with a
  // NUL byte pass their length explicitly, since construction from a plain literal would stop at
  // the NUL.
  const std::vector<Case> cases = {
      {"empty first line", Replace(kGoodV1, "Test meter 58\n", "\n"), ERR_CFG_PREMATURE_EOF},
      {"first line without line break", "Test meter 58", ERR_CFG_PREMATURE_EOF},
      {"empty file", "", ERR_CFG_PREMATURE_EOF},
      {"serial number unreadable", Replace(kGoodV1, "0600003A", "serial"), ERR_BAD_CONFIG_FORMAT},
      {"ends after Reserved", kCommonV1.substr(0, kCommonV1.find("Reserved\n") + 9), ERR_UNEXPECTED_EOF},
      {"depth line with one number", Replace(kGoodV1, "0.000000\t0.000000", "0.000000"), ERR_CFG_DEPTH_CAL},
      {"baud rate 9601", Replace(kGoodV1, "9600", "9601"), RS232_ERR_INVALID_BAUD},
      {"baud rate missing", Replace(kGoodV1, "9600", "fast"), RS232_ERR_INVALID_BAUD},
      {"no path length", Replace(kGoodV1, "0.250000", "long"), ERR_CFG_PATHLENGTH},
      {"no bin count", Replace(kGoodV1, "2\t\t\t; number", "none\t\t\t; number"), ERR_CFG_TEMP_BIN_COUNT},
      {"101 bins", Replace(kGoodV1, "2\t\t\t; number", "101\t\t\t; number"), ERR_CFG_TEMP_BIN_COUNT},
      {"negative bin count", Replace(kGoodV1, "2\t\t\t; number", "-1\t\t\t; number"), ERR_CFG_TEMP_BIN_COUNT},
      {"a bin missing", Replace(kGoodV1, "2\t\t\t; number", "3\t\t\t; number"), ERR_CFG_TEMP_BINS},
      {"trace without offset", Replace(kGoodV1, "LtBlue\t0.01000", "LtBlue"), ERR_CFG_TRACE_INFO},
      {"correction missing", Replace(kGoodV1, "0.00500\t0.00600", "0.00500"), ERR_CFG_TRACE_INFO},
      {"trace line missing", kCommonV1 + kBinsV1 + kTracesV1.substr(0, kTracesV1.rfind("a676")),
       ERR_CFG_TRACE_INFO},
      {"16-character trace name", Replace(kGoodV1, "a440", longName), ERR_CFG_TRACE_INFO},
      {"32-character colour word", Replace(kGoodV1, "LtBlue", longColor), ERR_CFG_TRACE_INFO},
      {"trace name starting with a NUL byte", Replace(kGoodV1, "a440", std::string("\0a440", 5)), ERR_CFG_TRACE_INFO},
      {"colour word with a NUL byte", Replace(kGoodV1, "LtBlue", std::string("Lt\0Blue", 7)), ERR_CFG_TRACE_INFO},
      {"version 0 trace with four values", Replace(kGoodV0, "15.00000\t0.00100", "15.00000"), ERR_CFG_TRACE_INFO},
      {"eight limits", Replace(kGoodV2, "\t0.020000\t;", "\t;"), ERR_CFG_TRACE_INFO},
      {"no limits line", Replace(kGoodV2, kLimits + kAuxCaps, ""), ERR_CFG_TRACE_INFO},
  };
  // One object serves all cases on purpose. From the second case on it holds traces from the good
  // read before, so the failing read has old data to drop.
  MeterConfig config(3, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(config, c.text), c.status);
    // A failed read must leave no traces behind, neither half-read ones nor those of the previous
    // file, so a null pointer tells callers that there is no usable configuration.
    EXPECT_TRUE(config.traces == nullptr);
    // Even a rejected count such as 101 must not remain in the object, because loops over tempBins
    // run up to this field.
    EXPECT_LE(config.tempBinCount, MeterConfig::kMaxBins);
    ASSERT_EQ(Read(config, kGoodV2), SUCCESS);
    ASSERT_TRUE(config.traces != nullptr);
    EXPECT_STREQ(config.traces[0].name, "a440");
    EXPECT_EQ(config.tempBinCount, 2);
  }
}

// The accepted side of the limits: 100 bins, a name of 15 characters and a colour word of 31. One
// more of each is refused in the malformed-file test.
TEST_F(MeterConfigTest, ValuesAtTheLimitsOfTheTablesAreAccepted) {
  std::string bins = "\t\t\t\t";
  // Bin j holds the temperature j, so bin 99 must read as 99.0, which shows that the last slot of
  // the table is filled.
  for (int j = 0; j < 100; ++j) bins += std::to_string(j) + ".00000\t";
  std::string traces;
  for (const char* name : {"a440bcdefghijkl", "a555", "a676"}) {  // the first has 15 characters
    traces += std::string(name) + "\t" + std::string(31, '1') + "\t0.01000\t\t";
    for (int j = 0; j < 100; ++j) traces += "0.00100\t";
    traces += "\t; offset and temperature correction info\n";
  }
  const std::string text =
      kCommonV1 + "100\t\t\t; number of temperature calibration bins\n" + bins + "; temperature bins\n" + traces;
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, text), SUCCESS);
  EXPECT_EQ(config.tempBinCount, 100);
  EXPECT_EQ(config.tempBins[99], 99.0);
  EXPECT_STREQ(config.traces[0].name, "a440bcdefghijkl");
  // The long word fits the field but is no valid colour, so it falls back to 254 instead of
  // failing the read.
  EXPECT_EQ(config.traces[0].color, 254) << "a 31-digit colour number is no colour number";
}

TEST_F(MeterConfigTest, BaudRatesFromTheListAreAccepted) {
  for (const char* rate : {"110", "9600", "56000", "57600", "256000"}) {
    MeterConfig config(3, 3);
    EXPECT_EQ(Read(config, Replace(kGoodV1, "9600", rate)), SUCCESS) << rate;
    EXPECT_EQ(config.baudRate, std::stoi(rate));
  }
}

TEST_F(MeterConfigTest, CommentAndBlankLinesAreSkippedWhereAllowed) {
  // Extra lines are put before the version, baud rate, path length and bin count lines. They are
  // skipped and not remembered: the text written at the end equals the plain kGoodV1.
  std::string text = Replace(kGoodV1, "; Serial number\n", "; Serial number\n\n; a comment line\n  \t\n");
  text = Replace(text, "; Depth calibration\n", "; Depth calibration\n; note\n\n");
  text = Replace(text, "; Baud rate\n", "; Baud rate\n\n");
  text = Replace(text, "; Path length (meters)\n", "; Path length (meters)\n;\n\n");
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, text), SUCCESS);
  EXPECT_EQ(config.version, 1);
  EXPECT_EQ(config.tempBinCount, 2);
  EXPECT_EQ(Write(config), kGoodV1);
}

// An overlong first line is shortened, not refused, and its remainder must not be taken for the
// serial number line: the read still succeeds with 70 characters. Trailing blanks, tabs and a
// carriage return are removed.
TEST_F(MeterConfigTest, IdentificationLineIsCutAt63CharactersAndTrimmed) {
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, Replace(kGoodV1, "Test meter 58\n", std::string(70, 'x') + "\n")), SUCCESS);
  EXPECT_EQ(std::string(config.id), std::string(63, 'x'));
  ASSERT_EQ(Read(config, Replace(kGoodV1, "Test meter 58\n", "Meter 7 \t \r\n")), SUCCESS);
  EXPECT_STREQ(config.id, "Meter 7");
}

TEST_F(MeterConfigTest, ColourWordsAreNamesNumbersOrDefault) {
  struct Case {
    const char* word;
    int color;
  };
  // Numbers follow C notation, so 25, 0x19 (16 + 9) and 031 (3 * 8 + 1) are the same colour. Names
  // ignore case. Unknown words and numbers out of range become 254 without an error, and "default"
  // takes the colour for the wavelength in the trace name, 440 here.
  const Case cases[] = {
      {"LtBlue", 25},  {"ltblue", 25}, {"25", 25},   {"0x19", 25},
      {"031", 25},     {"DkGray", 122}, {"purple", 254}, {"300", 254},
      {"-5", 254},     {"default", DefaultTraceColor(440)}, {"DEFAULT", DefaultTraceColor(440)},
  };
  for (const Case& c : cases) {
    MeterConfig config(3, 3);
    ASSERT_EQ(Read(config, Replace(kGoodV1, "LtBlue", c.word)), SUCCESS) << c.word;
    EXPECT_EQ(config.traces[0].color, c.color) << c.word;
  }
}

TEST_F(MeterConfigTest, DefaultColourFollowsTheWavelength) {
  struct Case {
    double wavelength;
    int color;
  };
  const Case cases[] = {{0, 0},     {380, 0},    {400, 0},   {412, 6},    {450, 25},   {490, 50},
                        {530, 75},  {555, 88},   {580, 100}, {650, 117},  {680, 124},  {715, 124}};
  for (const Case& c : cases) EXPECT_EQ(DefaultTraceColor(c.wavelength), c.color) << c.wavelength;
  // NaN compares false with everything, so it needs its own check that it ends at a defined
  // colour.
  EXPECT_EQ(DefaultTraceColor(std::nan("")), 0);

  int previous = 0;
  // The colour number may only stay or rise with the wavelength. Each default must also survive
  // the trip through its name, because WriteConfig stores colours as words that the reader has to
  // turn back into the same number.
  for (int wavelength = 300; wavelength <= 800; ++wavelength) {
    int color = DefaultTraceColor(wavelength);
    EXPECT_GE(color, previous) << wavelength;
    EXPECT_EQ(ColorNum(ColorName(color)), color) << "written back as " << ColorName(color);
    previous = color;
  }

  // A trace named without a wavelength reads as 0 nm.
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, Replace(Replace(kGoodV1, "a440\tLtBlue", "a\tdefault"), "a555\t88", "x12.5\tDefault")),
            SUCCESS);
  EXPECT_EQ(config.traces[0].wavelength, 0.0);
  EXPECT_EQ(config.traces[0].color, 0);
  EXPECT_EQ(config.traces[1].wavelength, 12.5);
  EXPECT_EQ(config.traces[1].color, 0);
}

TEST_F(MeterConfigTest, ReadingStopsJustPastTheConfiguration) {
  for (const std::string& text : {kGoodV0, kGoodV1, kGoodV2}) {
    // The added line stands for whatever follows a configuration inside a larger file. ReadConfig
    // must leave the stream exactly at its start, without having read ahead, in each of the three
    // versions.
    FILE* file = OpenText(text + "1\t\t\t; acquisition binsize\n");
    ASSERT_NE(file, nullptr);
    MeterConfig config(3, 3);
    EXPECT_EQ(config.ReadConfig(file), SUCCESS);
    char line[64];
    ASSERT_NE(fgetline(file, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "1\t\t\t; acquisition binsize");
    std::fclose(file);
  }
}

TEST_F(MeterConfigTest, LimitsAndCapabilitiesOnlyFromVersion2) {
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, kGoodV2), SUCCESS);
  ASSERT_EQ(config.auxCaps, 1);
  // Reading an older version over a version 2 object clears the limits and capabilities; stale
  // values would otherwise look as if they came from the new file.
  ASSERT_EQ(Read(config, kGoodV1), SUCCESS);
  EXPECT_EQ(config.auxCaps, 0);
  EXPECT_EQ(config.minRCounts, 0.0);
  EXPECT_EQ(config.maxDepthSdev, 0.0);
  EXPECT_EQ(Write(config), kGoodV1);

  // A version 2 file without the capabilities line keeps what the object had.
  const std::string noCaps = Replace(kGoodV2, kAuxCaps, "");
  MeterConfig fresh(3, 3);
  ASSERT_EQ(Read(fresh, noCaps), SUCCESS);
  EXPECT_EQ(fresh.auxCaps, 0);
  // The version 1 read above left auxCaps at 0, so a non-zero 3 is loaded first. Only then can a
  // kept value be told from a cleared one.
  ASSERT_EQ(Read(config, Replace(kGoodV2, kAuxCaps, "3\t\t\t; auxilliary capabilities\n")), SUCCESS);
  ASSERT_EQ(Read(config, noCaps), SUCCESS);
  EXPECT_EQ(config.auxCaps, 3);
}

// An unreadable version number is not an error. The rest is then parsed in the version 0 layout,
// and writing puts a proper 0 on that line.
TEST_F(MeterConfigTest, FileWithoutVersionNumberReadsAsVersion0) {
  const std::string text = Replace(kGoodV0, "0\t; structure version number\n", "none\t; structure version number\n");
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, text), SUCCESS);
  EXPECT_EQ(config.version, 0);
  EXPECT_EQ(Write(config), kGoodV0);
}

// --- writing ------------------------------------------------------------------------------------

TEST_F(MeterConfigTest, Version1WithoutBinsWritesEmptyTables) {
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, kGoodV1), SUCCESS);
  // Only the count is changed; the corrections already read stay in the traces. The writer must go
  // by the count and leave them out.
  config.tempBinCount = 0;
  const std::string text = Write(config);
  EXPECT_NE(text.find("0\t\t\t; number of temperature calibration bins\n\t\t\t\t; temperature bins\n"
                      "a440\tLtBlue\t0.01000\t\t\t; offset and temperature correction info\n"),
            std::string::npos)
      << text;
  MeterConfig again(3, 3);
  ASSERT_EQ(Read(again, text), SUCCESS);
  EXPECT_EQ(again.tempBinCount, 0);
  // Writing the reread object must give the same text, so the empty tables are a form that the
  // reader accepts.
  EXPECT_EQ(Write(again), text);
}

TEST_F(MeterConfigTest, WriteFailureIsReported) {
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, kGoodV2), SUCCESS);
  // On Linux, writes to /dev/full fail as if the disk had no space left.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Without a buffer the failure shows up inside WriteConfig. With one, the short text could sit
  // in memory until fclose, after the status was returned. The call has to come before any output
  // on the stream.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(config.WriteConfig(full), ERR_CANT_WRITE_CONFIG);
  std::fclose(full);
}

// With no traces the writer must refuse before its first line, so that no file with only a heading
// part is left.
TEST_F(MeterConfigTest, ConfigurationWithoutTracesWritesNothing) {
  MeterConfig config(3, 3);
  int status = 0;
  EXPECT_EQ(Write(config, &status), "");
  EXPECT_EQ(status, ERR_CANT_WRITE_CONFIG);
}

// --- queries ------------------------------------------------------------------------------------

TEST_F(MeterConfigTest, HeadingsColoursAndWavelengths) {
  MeterConfig config(18, 18);
  char heading[Config::kHeadingSize];
  // The trace count is already 18 here, but without traces even index 0 has no heading. The buffer
  // is still filled with "unknown", so a caller that ignores the status has a valid string.
  EXPECT_EQ(config.GetHeading(0, heading), ERR_NO_SUCH_HEADING) << "nothing read yet";
  EXPECT_STREQ(heading, "unknown");
  int colors[18] = {};
  double wavelengths[18] = {};
  EXPECT_EQ(config.GetColors(colors), CONFIG_ERR_GET_COLORS);
  EXPECT_EQ(config.GetWavelengths(wavelengths), CONFIG_ERR_GET_WAVELENGTHS);

  ASSERT_EQ(Read(config, ReadText(SamplePath("quorl_v0.dev"))), SUCCESS);
  EXPECT_EQ(config.GetTraceCount(), 18);
  EXPECT_EQ(config.GetHeading(15, heading), SUCCESS);
  EXPECT_STREQ(heading, "c650");
  EXPECT_EQ(config.GetHeading(17, heading), SUCCESS);
  EXPECT_STREQ(heading, "c715");
  // Valid indices run from 0 to 17, so 18 and -1 are the nearest wrong ones on either side.
  EXPECT_EQ(config.GetHeading(18, heading), ERR_NO_SUCH_HEADING);
  EXPECT_STREQ(heading, "unknown");
  EXPECT_EQ(config.GetHeading(-1, heading), ERR_NO_SUCH_HEADING);

  ASSERT_EQ(config.GetColors(colors), SUCCESS);
  ASSERT_EQ(config.GetWavelengths(wavelengths), SUCCESS);
  const double expectedWavelengths[18] = {412, 440, 488, 412, 440, 488, 510, 532, 555,
                                          510, 532, 555, 650, 676, 715, 650, 676, 715};
  for (int k = 0; k < 18; ++k) EXPECT_EQ(wavelengths[k], expectedWavelengths[k]) << k;
  EXPECT_EQ(colors[0], 0);     // LtMagenta
  EXPECT_EQ(colors[6], 62);    // a number in the file
  EXPECT_EQ(colors[17], 252);  // Red
}

// --- comparing and copying ----------------------------------------------------------------------

TEST_F(MeterConfigTest, CompareUsesTheToleranceAndLeavesSomeFieldsOut) {
  const std::string text = ReadText(SamplePath("quorl_v2.dev"));
  MeterConfig base(18, 18);
  ASSERT_EQ(Read(base, text), SUCCESS);
  struct Case {
    const char* what;
    std::function<void(MeterConfig&)> change;
    int same;
  };
  // Differences of 1e-11 pass and 1e-9 fail for offsets, bins and limits, so the tolerance lies
  // between them. The path length is compared more strictly: 1e-12 already counts. Bin 6 lies past
  // the six bins in use and is ignored, as are tempCorr, wavelength and auxCaps. A field added to
  // MeterConfig needs a row here that fixes whether it takes part.
  const std::vector<Case> cases = {
      {"nothing", [](MeterConfig&) {}, 1},
      {"offset + 1e-11", [](MeterConfig& c) { c.traces[4].offset += 1e-11; }, 1},
      {"offset + 1e-9", [](MeterConfig& c) { c.traces[4].offset += 1e-9; }, 0},
      {"refTemp + 1e-9", [](MeterConfig& c) { c.traces[0].refTemp += 1e-9; }, 0},
      {"tempSlope + 1e-9", [](MeterConfig& c) { c.traces[0].tempSlope += 1e-9; }, 0},
      {"depthOffset + 1e-11", [](MeterConfig& c) { c.depthOffset += 1e-11; }, 1},
      {"depthScale + 1e-9", [](MeterConfig& c) { c.depthScale += 1e-9; }, 0},
      {"pathLength + 1e-12", [](MeterConfig& c) { c.pathLength += 1e-12; }, 0},
      {"bin + 1e-11", [](MeterConfig& c) { c.tempBins[5] += 1e-11; }, 1},
      {"bin + 1e-9", [](MeterConfig& c) { c.tempBins[5] += 1e-9; }, 0},
      {"bin past the count", [](MeterConfig& c) { c.tempBins[6] = 99.0; }, 1},
      {"bin count", [](MeterConfig& c) { c.tempBinCount = 5; }, 0},
      {"minRCounts + 1e-9", [](MeterConfig& c) { c.minRCounts += 1e-9; }, 0},
      {"maxDepthSdev + 1e-11", [](MeterConfig& c) { c.maxDepthSdev += 1e-11; }, 1},
      {"maxDepthSdev + 1e-9", [](MeterConfig& c) { c.maxDepthSdev += 1e-9; }, 0},
      {"colour", [](MeterConfig& c) { c.traces[3].color = 1; }, 0},
      {"name", [](MeterConfig& c) { std::strcpy(c.traces[3].name, "c413"); }, 0},
      {"id", [](MeterConfig& c) { std::strcpy(c.id, "other"); }, 0},
      {"serial number", [](MeterConfig& c) { c.serialNum += 1; }, 0},
      {"version", [](MeterConfig& c) { c.version = 1; }, 0},
      {"baud rate", [](MeterConfig& c) { c.baudRate = 9600; }, 0},
      {"tempCorr", [](MeterConfig& c) { c.traces[2].tempCorr[0] = 5.0; }, 1},
      {"wavelength", [](MeterConfig& c) { c.traces[2].wavelength = 1.0; }, 1},
      {"auxCaps", [](MeterConfig& c) { c.auxCaps = 0; }, 1},
      {"trace count", [](MeterConfig& c) { c.traceCount = 17; }, 0},
      {"input trace count", [](MeterConfig& c) { c.inTraceCount = 9; }, 0},
  };
  for (const Case& c : cases) {
    // A newly read object for each case keeps one change from leaking into the next.
    MeterConfig other(18, 18);
    ASSERT_EQ(Read(other, text), SUCCESS);
    c.change(other);
    EXPECT_EQ(base.CompConfig(other), c.same) << c.what;
    // Compared from both sides, since the result must not depend on which object is asked.
    EXPECT_EQ(other.CompConfig(base), c.same) << c.what;
  }

  MeterConfig empty(18, 18);
  EXPECT_EQ(base.CompConfig(empty), 0);
}

TEST_F(MeterConfigTest, CopyReplacesTracesAndKeepsTheDestinationsCapabilities) {
  MeterConfig source(3, 3);
  ASSERT_EQ(Read(source, kGoodV2), SUCCESS);
  MeterConfig destination(3, 3);
  ASSERT_EQ(Read(destination, Replace(ReadText(SamplePath("cmeter_v1.dev")), "0700004D", "0700004E")), SUCCESS);
  destination.auxCaps = 4;
  ASSERT_EQ(source.CompConfig(destination), 0);

  // The direction is easy to misread: the object called is the source and the argument is
  // overwritten.
  ASSERT_EQ(source.CopyConfig(destination), SUCCESS);
  EXPECT_EQ(source.CompConfig(destination), 1);
  EXPECT_EQ(destination.auxCaps, 4);
  EXPECT_EQ(destination.serialNum, 0x0600003Au);
  EXPECT_STREQ(destination.traces[1].name, "a555");
  EXPECT_EQ(destination.traces[1].tempCorr[1], source.traces[1].tempCorr[1]);
  EXPECT_EQ(destination.traces[1].wavelength, 555.0);
  // The traces must be a separate array. After the shared values were equal, setting the source
  // offset to 9.0 must leave 0.01 in the destination.
  EXPECT_NE(destination.traces.get(), source.traces.get());
  source.traces[0].offset = 9.0;
  EXPECT_DOUBLE_EQ(destination.traces[0].offset, 0.01);

  // Copying also takes the model: the destination ends up with the source's trace count.
  MeterConfig bigger(18, 18);
  ASSERT_EQ(source.CopyConfig(bigger), SUCCESS);
  EXPECT_EQ(bigger.GetTraceCount(), 3);
  // The destination kept its own capabilities, so they are set to a known 0 here. The rest of the
  // text must match the source as it was when copied.
  destination.auxCaps = 0;
  EXPECT_EQ(Write(destination), Replace(kGoodV2, kAuxCaps, "0\t\t\t; auxilliary capabilities\n"));
}

TEST_F(MeterConfigTest, CopyOntoItselfOrFromAnEmptyConfiguration) {
  MeterConfig config(3, 3);
  ASSERT_EQ(Read(config, kGoodV1), SUCCESS);
  // Copying replaces the destination's traces, so a self-copy could free the very data it is about
  // to read. They must still be there afterwards.
  EXPECT_EQ(config.CopyConfig(config), SUCCESS);
  ASSERT_TRUE(config.traces != nullptr);
  EXPECT_STREQ(config.traces[2].name, "a676");

  MeterConfig empty(3, 3);
  EXPECT_EQ(empty.CopyConfig(config), SUCCESS);
  // An empty source empties the destination too, and two configurations without traces count as
  // equal.
  EXPECT_TRUE(config.traces == nullptr);
  EXPECT_EQ(empty.CompConfig(config), 1);
}

TEST(MeterConfigNew, MakesAnEmptyConfigurationForTheModel) {
  std::unique_ptr<MeterConfig> config;
  ASSERT_EQ(MeterConfig::New(config, 18, 18), SUCCESS);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->GetTraceCount(), 18);
  EXPECT_EQ(config->inTraceCount, 18);
  EXPECT_TRUE(config->traces == nullptr);
  EXPECT_EQ(config->version, 0);
  EXPECT_EQ(config->serialNum, 0u);

  std::unique_ptr<Config> general;
  // The same call also fills a pointer to the base class, for code that handles meters only as
  // Config.
  ASSERT_EQ(MeterConfig::New(general, 6, 6), SUCCESS);
  EXPECT_EQ(general->GetTraceCount(), 6);
  // Negative trace counts are refused through the status.
  EXPECT_EQ(MeterConfig::New(general, -1, 3), ERR_BAD_ARGUMENT);
}

// --- the base class -----------------------------------------------------------------------------

// Config is made only as part of a model's class; this one adds nothing to it.
class CommonOnlyConfig : public Config {
 public:
  CommonOnlyConfig() : Config(3, 3) {}
};

// The base class has no traces, so its queries answer with error codes that a model's class is
// expected to replace by overriding them.
TEST_F(MeterConfigTest, BaseOperationsReturnTheirInternalCodes) {
  CommonOnlyConfig config;
  int colors[3];
  double wavelengths[3];
  char heading[Config::kHeadingSize];
  // A non-zero start value makes it visible that EditConfig sets the flag to 0 even when it fails.
  int changed = 7;
  EXPECT_EQ(config.GetColors(colors), CONFIG_ERR_GET_COLORS);
  EXPECT_EQ(config.GetWavelengths(wavelengths), CONFIG_ERR_GET_WAVELENGTHS);
  EXPECT_EQ(config.EditConfig(nullptr, &changed), CONFIG_ERR_EDIT_CONFIG);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(config.GetHeading(0, heading), ERR_NO_SUCH_HEADING);
  EXPECT_STREQ(heading, "unknown");
  EXPECT_EQ(config.GetTraceCount(), 3);

  MeterConfig meterConfig(3, 3);
  ASSERT_EQ(Read(meterConfig, kGoodV1), SUCCESS);
  // The argument is a Config but not a MeterConfig, so it has nowhere to put traces: copying is
  // refused and comparing reports a difference.
  EXPECT_EQ(meterConfig.CopyConfig(config), ERR_BAD_ARGUMENT);
  EXPECT_EQ(meterConfig.CompConfig(config), 0);
}

TEST_F(MeterConfigTest, BaseReadsAndWritesTheCommonLines) {
  CommonOnlyConfig config;
  FILE* file = OpenText(kGoodV1);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(config.ReadConfig(file), SUCCESS);
  char line[128];
  // The base reader stops after the path length, so the next line in the stream is the bin count,
  // the first one that belongs to the meter's own part.
  ASSERT_NE(fgetline(file, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "2\t\t\t; number of temperature calibration bins");
  std::fclose(file);

  auto path = dir_ / "common.dev";
  FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(config.WriteConfig(out), SUCCESS);
  std::fclose(out);
  EXPECT_EQ(ReadText(path), kCommonV1);
}

}  // namespace
