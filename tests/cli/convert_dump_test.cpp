// simulate, convert and dump end to end: a simulated capture of each binary-frame meter, with damaged
// frames, converted into a data file and replayed from it.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cli/cli_test.h"

namespace cli_test {
namespace {

struct CaptureCase {
  const char* device;
  int traces;
  long frames;
  long damageEvery;  // 0: no damage; the last frame is never a damaged one
  long seed;
};

const CaptureCase kCaptures[] = {
    {"quorl_v2.dev", 18, 23, 4, 1},  {"quorl_v0.dev", 18, 12, 0, 5},  {"tavik_v1.dev", 6, 31, 3, 7},
    {"ameter_v0.dev", 3, 17, 5, 3}, {"cmeter_v2.dev", 3, 26, 6, 11},
};

// "Marsolt ver 5.0a", a tab, MM-DD-YYYY, a tab, HH:MM:SS.
bool IsTitleLine(const std::string& line) {
  const std::string product = "Marsolt ver 5.0a\t";
  if (line.compare(0, product.size(), product) != 0) return false;
  const std::string shape = "99-99-9999\t99:99:99";
  std::string rest = line.substr(product.size());
  if (rest.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(rest[i])) != 0;
    if (shape[i] == '9' ? !digit : rest[i] != shape[i]) return false;
  }
  return true;
}

// What follows the values on a record line ("" when the line has no auxiliary text).
std::string AuxText(const std::string& line, int traces) {
  std::size_t at = 0;
  for (int tab = 0; tab <= traces; ++tab) {
    at = line.find('\t', at);
    if (at == std::string::npos) return "";
    ++at;
  }
  return line.substr(at);
}

class ConvertCapture : public CliTest, public ::testing::WithParamInterface<CaptureCase> {
 protected:
  // Simulates the capture and converts it with bin size 1; the data file's text.
  std::string SimulateAndConvert(ExpectedCounts* expected) {
    const CaptureCase& c = GetParam();
    ProcessResult sim = Cli({"simulate", "--device", Sample(c.device), "--output", Path("capture.raw"), "--frames",
                             std::to_string(c.frames), "--damage", std::to_string(c.damageEvery), "--seed",
                             std::to_string(c.seed)});
    EXPECT_EQ(sim.exitCode, 0) << sim.err;
    *expected = CountsAfterReset(c.frames, c.damageEvery);
    ProcessResult run =
        Cli({"convert", "--device", Sample(c.device), "--raw", Path("capture.raw"), "--output", Path("data.dat")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::to_string(expected->written) + " bins written, " + std::to_string(expected->lost) +
                           " records lost\n");
    return ReadText(Path("data.dat"));
  }
};

TEST_P(ConvertCapture, WritesEveryGoodRecordAndCountsTheLostOnes) {
  const CaptureCase& c = GetParam();
  ExpectedCounts expected;
  std::string data = SimulateAndConvert(&expected);
  ASSERT_GT(expected.written, 0);

  std::vector<std::string> lines = Lines(data);
  std::vector<std::string> dev = Lines(ReadText(Sample(c.device)));
  ASSERT_GT(lines.size(), dev.size() + 2);
  EXPECT_TRUE(IsTitleLine(lines[0])) << lines[0];
  EXPECT_EQ(Joined(lines, 1, 1 + dev.size()), ReadText(Sample(c.device)));
  EXPECT_EQ(lines[1 + dev.size()], "1\t\t\t; acquisition binsize");

  std::vector<std::string> records = RecordLines(data);
  ASSERT_EQ(static_cast<long>(records.size()), expected.written);
  // Time stamps are the meter's clock in 10 ms units, a sample every sixth of a second (across the
  // counter's wrap near the start); the samples missing between the first and the last record are
  // exactly the lost records.
  long previous = -1;
  for (const auto& line : records) {
    Record record = ParseRecord(line, c.traces);
    ASSERT_EQ(record.time % 10, 0) << line;
    const long sample = SamplesIn(record.time);
    ASSERT_GT(sample, previous) << line;
    ASSERT_NEAR(record.time, sample * 1000.0 / kSampleRate, 10.0) << line;
    previous = sample;
  }
  EXPECT_EQ(ParseRecord(records.front(), c.traces).time, 0);
  EXPECT_EQ(previous + 1 - expected.written, expected.lost);
}

TEST_P(ConvertCapture, DumpPrintsTheRecordLinesAndTheirBins) {
  const CaptureCase& c = GetParam();
  ExpectedCounts expected;
  std::string data = SimulateAndConvert(&expected);
  std::vector<std::string> records = RecordLines(data);
  ASSERT_EQ(static_cast<long>(records.size()), expected.written);

  ProcessResult single = Cli({"dump", Path("data.dat")});
  EXPECT_EQ(single.exitCode, 0) << single.err;
  EXPECT_EQ(single.err, "");
  EXPECT_EQ(single.out, Joined(records, 0, records.size()));

  ProcessResult binned = Cli({"dump", Path("data.dat"), "--binsize", "5"});
  EXPECT_EQ(binned.exitCode, 0) << binned.err;
  std::vector<std::string> bins = Lines(binned.out);
  ASSERT_EQ(bins.size(), records.size() / 5);
  for (std::size_t b = 0; b < bins.size(); ++b) {
    SCOPED_TRACE("bin " + std::to_string(b));
    Record bin = ParseRecord(bins[b], c.traces);
    std::vector<double> sums(c.traces, 0.0);
    std::string text;
    for (std::size_t i = 5 * b; i < 5 * b + 5; ++i) {
      Record record = ParseRecord(records[i], c.traces);
      for (int k = 0; k < c.traces; ++k) sums[k] += record.values[k];
      if (!AuxText(records[i], c.traces).empty()) text = AuxText(records[i], c.traces);
    }
    // The bin carries the time of its last record and the last auxiliary text met in it.
    EXPECT_EQ(bin.time, ParseRecord(records[5 * b + 4], c.traces).time);
    EXPECT_EQ(AuxText(bins[b], c.traces), text);
    for (int k = 0; k < c.traces; ++k) EXPECT_NEAR(bin.values[k], sums[k] / 5.0, 0.5e-5 + 1e-12) << "trace " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ConvertCapture, ::testing::ValuesIn(kCaptures), [](const auto& info) {
  std::string name = info.param.device;
  return name.substr(0, name.find('.')) + "_damage" + std::to_string(info.param.damageEvery);
});

class ConvertBinsize : public CliTest {};

TEST_F(ConvertBinsize, BinsOfSeveralRecordsAreAveragedBeforeWriting) {
  ASSERT_EQ(Cli({"simulate", "--device", Sample("tavik_v2.dev"), "--output", Path("capture.raw"), "--frames", "8"})
                .exitCode,
            0);
  struct Case {
    int binsize;
    long bins;
  } cases[] = {{3, 70 / 3}, {7, 10}, {10, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE("bin size " + std::to_string(c.binsize));
    // Each bin size replaces the data file of the one before.
    ProcessResult run = Cli({"convert", "--device", Sample("tavik_v2.dev"), "--raw", Path("capture.raw"), "--output",
                             Path("data.dat"), "--binsize", std::to_string(c.binsize), "--force"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, std::to_string(c.bins) + " bins written, 0 records lost\n");
    std::string data = ReadText(Path("data.dat"));
    EXPECT_NE(data.find("\n" + std::to_string(c.binsize) + "\t\t\t; acquisition binsize\n"), std::string::npos);
    EXPECT_EQ(static_cast<long>(RecordLines(data).size()), c.bins);
    // Replaying the file with its own bin size gives back its record lines.
    ProcessResult dump = Cli({"dump", Path("data.dat")});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out, Joined(RecordLines(data), 0, RecordLines(data).size()));
  }
}

class DumpText : public CliTest {};

// A data file written by hand, with numbers in other notations, blanks and blank lines: dump prints
// each value read as printf's "%.5lf" of it, also where the binary value decides the last digit.
TEST_F(DumpText, ValuesReadArePrintedAsPrintfPrintsThem) {
  const struct {
    long time;
    const char* values[3];
    const char* separator;
    const char* text;  // after the values, without its tab
  } records[] = {
      {0, {"1.5e-3", "-2E2", "0.1234549999"}, "\t", ""},
      {10, {"0.000005", "-0.000004", "123456789.123456"}, "\t ", "21.5\t6.0\t3.25\t18.5"},
      {20, {"0.125", "0.375", "-0.0"}, " ", ""},
      {30, {"1e-7", "2.675", "1.0000050000000001"}, "\t\t", "x"},
      {40, {"0.000015", "0x1p-3", "+7.25"}, "\t", ""},
      {50, {"99999.999995", "-99999.999995", "4.9e-324"}, "\t", ""},
  };
  std::string data = "Marsolt ver 5.0a\t01-02-2026\t03:04:05\n" + ReadText(Sample("ameter_v0.dev")) +
                     "1\t\t\t; acquisition binsize\n";
  std::string expected;
  for (const auto& record : records) {
    data += std::to_string(record.time);
    expected += std::to_string(record.time);
    for (const char* value : record.values) {
      data += record.separator;
      data += value;
      char number[400];
      std::snprintf(number, sizeof number, "\t%.5lf", std::strtod(value, nullptr));
      expected += number;
    }
    if (record.text[0] != '\0') {
      data += std::string("\t") + record.text;
      expected += std::string("\t") + record.text;
    }
    data += "\n\n";
    expected += "\n";
  }
  WriteText(Path("hand.dat"), data);
  ProcessResult dump = Cli({"dump", Path("hand.dat")});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.err, "");
  EXPECT_EQ(dump.out, expected);
}

}  // namespace
}  // namespace cli_test
