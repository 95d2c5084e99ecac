// Hyperspectral data files: recorded by the meter's own data-file class with every skip-th wavelength,
// a heading line, and replayed through the factory with the values back in their 200 places.
#include "files/zephyl_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/zephyl_meter_config.h"
#include "input/zephyl_meter.h"
#include "test_files_util.h"
#include "zephyl_test_util.h"

using namespace zephyl_test;

namespace {

// A newline at the very end adds no empty last element, so the size is the number of lines
// written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts runs of non-blank characters, so the empty first column of the heading, before its
// leading tab, is not counted.
int Fields(const std::string& line) {
  std::istringstream in(line);
  int count = 0;
  for (std::string field; in >> field;) ++count;
  return count;
}

class ZephylFileTest : public ::testing::Test {
 protected:
  // Records three lines (the second lost) with a meter of `skip` opened for its configuration only; the
  // value of trace k is k + 0.25 (k + 0.5 in the third line).
  std::string Record(int skip) {
    // The configuration file is overwritten by each call, but the data file carries the skip in
    // its name, so one test can record with several skips.
    const std::string dev = (scratch_.path() / "meter.dev").string();
    path_ = (scratch_.path() / ("skip" + std::to_string(skip) + ".dat")).string();
    test_files::WriteText(dev, ConfigText(skip));
    std::unique_ptr<Source> meter;
    EXPECT_EQ(NewMeter(meter, dev, ""), SUCCESS);
    EXPECT_EQ(meter->Open(), SUCCESS);
    std::unique_ptr<DataFile> file;
    EXPECT_EQ(meter->NewDataFile(file, path_), SUCCESS);
    EXPECT_NE(dynamic_cast<ZephylFile*>(file.get()), nullptr);
    // Given before OpenWrite; it returns as the bin size line of the file and from GetOrigBinsize
    // on replay.
    EXPECT_EQ(file->SetOrigBinsize(2), SUCCESS);
    EXPECT_EQ(file->OpenWrite(meter.get()), SUCCESS);
    auto line = SourceLine_New(200);
    line->count = 200;
    line->status = SUCCESS;
    // Four tab-separated fields, which each record carries after its values; the first, 21.5,
    // marks where the values end.
    std::snprintf(line->text, sizeof line->text, "21.50\t0.0\t3.70\t0.00");
    // Quarters and halves are exact in binary, so the values read back can be compared for
    // equality.
    for (int k = 0; k < 200; ++k) line->values[k] = k + 0.25;
    line->time = 0;
    EXPECT_EQ(file->WriteData(*line), SUCCESS);
    // WriteData accepts a lost line with SUCCESS but adds no record, which is why the file ends
    // with two records and not three.
    line->status = ERR_RECORD_LOST;
    EXPECT_EQ(file->WriteData(*line), SUCCESS);
    line->status = SUCCESS;
    line->time = 250;
    line->depth = 3.7;
    for (int k = 0; k < 200; ++k) line->values[k] = k + 0.5;
    EXPECT_EQ(file->WriteData(*line), SUCCESS);
    // Closed before the text is read, so that everything written has reached the file.
    EXPECT_EQ(file->Close(), SUCCESS);
    meter->Close();
    return test_files::ReadText(path_);
  }

  test_files::ScratchDir scratch_{"zfile-"};
  std::string path_;
};

TEST_F(ZephylFileTest, KeepsEverySkipthWavelengthAndReplaysThemInPlace) {
  // The kept count is twice 100 / skip, rounded down, for the two halves of the traces. Skip 3
  // gives 33 + 33 = 66, although the places 0, 3, ... 99 would be 34.
  struct Case {
    int skip;
    int kept;
  };
  for (const Case& c : {Case{1, 200}, Case{2, 100}, Case{3, 66}, Case{4, 50}}) {
    SCOPED_TRACE("skip " + std::to_string(c.skip));
    const std::vector<std::string> lines = Lines(Record(c.skip));
    // Title, 7 common lines, skip, 2 bin lines, 100 records, limits, bin size, heading, 2 records.
    ASSERT_EQ(lines.size(), 1u + 7 + 1 + 2 + 100 + 1 + 1 + 1 + 2);
    // The counts above put this line at 1 + 7 + 1 + 2 + 100 + 1 = 112, with the heading at 113 and
    // the records at 114 and 115.
    EXPECT_EQ(lines[112], "2\t\t\t; acquisition binsize");
    const std::string& heading = lines[113];
    EXPECT_EQ(heading.rfind("\tc400.0\tc410.0\t", 0), 0u) << "all 200 names whatever the skip";
    EXPECT_EQ(Fields(heading), 200);
    EXPECT_NE(heading.find("\tc1390.0\ta400.0\t"), std::string::npos);
    // Time, the kept values, then the four fields of the text.
    EXPECT_EQ(Fields(lines[114]), 1 + c.kept + 4);
    EXPECT_EQ(Fields(lines[115]), 1 + c.kept + 4);

    std::unique_ptr<Source> replay;
    ASSERT_EQ(NewFile(replay, path_, ""), SUCCESS);
    // The factory is given only the path, so it has to find the type from the file itself.
    auto* file = dynamic_cast<ZephylFile*>(replay.get());
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(replay->Open(), SUCCESS);
    EXPECT_EQ(replay->GetOrigBinsize(), 2);
    int map[256];
    EXPECT_EQ(replay->GetTraceMap(map), 200);
    auto line = SourceLine_New(200);
    line->count = 200;
    for (double fraction : {0.25, 0.5}) {
      ASSERT_EQ(replay->ReadData(*line), SUCCESS) << "the heading line is not a record";
      EXPECT_EQ(line->count, 200);
      for (int k = 0; k < 200; ++k) {
        const int w = k % 100;
        // Traces k and k + 100 share a wavelength, so the place within the half decides. Place 99
        // is a multiple of 3 but is left out at skip 3, where each half keeps 33 values, ending at
        // place 96.
        const bool kept = w % c.skip == 0 && !(c.skip == 3 && w == 99);
        EXPECT_EQ(map[k] != 0, kept) << k;
        // A trace that was not recorded reads as 0.0 in its own place; the kept values are not
        // moved together.
        EXPECT_EQ(line->values[k], kept ? k + fraction : 0.0) << "trace " << k;
      }
    }
    // `line` still holds the last record read, the one written with time 250.
    EXPECT_EQ(line->time, 250);
    EXPECT_EQ(replay->GetDepth(), 3.7);
    EXPECT_EQ(replay->ReadData(*line), ERR_UNEXPECTED_EOF);
    // Rewound at the end, the replay starts again at the first record.
    ASSERT_EQ(replay->Reset(), SUCCESS);
    ASSERT_EQ(replay->ReadData(*line), SUCCESS);
    EXPECT_EQ(line->time, 0);
    replay->Close();
  }
}

TEST_F(ZephylFileTest, SkipTwoWritesEvenPlacesAndSkipThreeLeavesTheLastWavelengthOut) {
  std::vector<std::string> lines = Lines(Record(2));
  std::istringstream two(lines[114]);
  double time = 0, value = 0;
  two >> time;
  std::vector<double> values;
  // The limit of 100 stops the reading before the text fields, which are numbers too and would be
  // taken for values.
  for (int i = 0; i < 100 && two >> value; ++i) values.push_back(value);
  ASSERT_EQ(values.size(), 100u);
  EXPECT_EQ(values[0], 0.25);
  EXPECT_EQ(values[1], 2.25);
  // Value i of the first half is trace 2i, so 49 gives trace 98. The next value starts the second
  // half at trace 100.
  EXPECT_EQ(values[49], 98.25);
  EXPECT_EQ(values[50], 100.25);
  EXPECT_EQ(values[99], 198.25);

  lines = Lines(Record(3));
  std::istringstream three(lines[115]);
  three >> time;
  values.clear();
  for (int i = 0; i < 66 && three >> value; ++i) values.push_back(value);
  ASSERT_EQ(values.size(), 66u);
  // 32 * 3 = 96 is the last trace of the first half. The second half starts afresh at 100 and ends
  // at 100 + 96 = 196.
  EXPECT_EQ(values[32], 96.5);
  EXPECT_EQ(values[33], 100.5) << "trace 99 is not written";
  EXPECT_EQ(values[65], 196.5) << "nor trace 199";
  three >> value;
  EXPECT_EQ(value, 21.5) << "the text follows";
}

// New neither needs the file to exist nor opens it: the counts and the configuration are there at
// once, but reading is refused until the file is opened.
TEST_F(ZephylFileTest, MadeEmptyWithItsCounts) {
  std::unique_ptr<ZephylFile> file;
  ASSERT_EQ(ZephylFile::New(file, (scratch_.path() / "none.dat").string()), SUCCESS);
  EXPECT_EQ(file->GetTraceCount(), 200);
  EXPECT_EQ(file->GetInTraceCount(), 100);
  ASSERT_NE(file->GetZephylConfig(), nullptr);
  EXPECT_EQ(file->GetZephylConfig()->traceCount, 200);
  EXPECT_EQ(file->GetZephylConfig()->inTraceCount, 100);
  auto line = SourceLine_New(200);
  EXPECT_EQ(file->ReadData(*line), ERR_NOT_CONNECTED);
}

}  // namespace
