/*
 * Drives the meter data file classes through recording and replay, and checks that the text on
 * disk, the configuration and the values agree with what the recording meter held. A recording
 * goes through New, OpenWrite with a RecordingSource, WriteData and Close; a replay then opens the
 * same name with New and Open and reads until an error ends it. Tests that hold for every class
 * loop over the rows of Models(), while the others pick one class to show one rule. Files are
 * created by bare name and read back under dir_, so the tests depend on the fixture's scratch
 * directory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/source_line.h"
#include "core/status.h"
#include "data_file_test_util.h"
#include "files/a_file.h"
#include "files/c_file.h"
#include "files/meter_file.h"
#include "files/quorl_file.h"
#include "files/tavik_file.h"

using namespace data_file_test;

namespace {

using MakeFile = std::function<int(std::unique_ptr<MeterFile>&, const std::string&)>;

// One row per data file class. The make member wraps the class's static New, so a test can build
// any of them behind a MeterFile pointer; traces is both the expected count and the number of
// values put in a record.
struct Model {
  const char* name;
  const char* devFile;
  int traces;
  int typeCode;
  MakeFile make;
  std::vector<int> map;  // the expected trace map, entries beyond it 0
};

// An empty map in a row means that the expected trace map is zero throughout.
std::vector<Model> Models() {
  return {
      {"QuorlFile", "quorl_v2.dev", 18, 12,
       [](std::unique_ptr<MeterFile>& f, const std::string& p) { return QuorlFile::New(f, p); },
       {3, 3, 3, 5, 5, 5, 3, 3, 3, 5, 5, 5, 3, 3, 3, 5, 5, 5}},
      {"TavikFile", "tavik_v0.dev", 6, 3,
       [](std::unique_ptr<MeterFile>& f, const std::string& p) { return TavikFile::New(f, p); },
       {3, 3, 3, 5, 5, 5}},
      {"AFile", "ameter_v1.dev", 3, 6,
       [](std::unique_ptr<MeterFile>& f, const std::string& p) { return AFile::New(f, p); }, {}},
      {"CFile", "cmeter_v2.dev", 3, 7,
       [](std::unique_ptr<MeterFile>& f, const std::string& p) { return CFile::New(f, p); }, {}},
  };
}

// The record line of MakeLine's record as the data file holds it.
std::string LineText(int count, int time, double base, const std::string& text) {
  // The time has no tab before it and each value brings its own, so LineText(3, 200, 0.5, "")
  // gives 200, 0.50000, 0.62500 and 0.75000 with single tabs between them and a line feed at the
  // end.
  std::string line = std::to_string(time);
  char value[64];
  for (int i = 0; i < count; ++i) {
    // Dividing by 8.0 rather than 8 keeps the fraction: value 1 is base + 0.125, where integer
    // division would add 0 up to i = 7.
    std::snprintf(value, sizeof value, "\t%.5f", base + i / 8.0);
    line += value;
  }
  // Without auxiliary text the line ends right after the last value, with no trailing tab.
  if (!text.empty()) line += "\t" + text;
  return line + "\n";
}

class MeterFileTest : public ScratchDirTest {};

// Records three bins (the middle one lost) as the acquisition does, then replays the file.
TEST_F(MeterFileTest, RecordingRoundTripForEveryModel) {
  for (const Model& model : Models()) {
    SCOPED_TRACE(model.name);
    RecordingSource meter(SamplePath(model.devFile), model.traces);

    // What the recording meter's NewDataFile does: the model's file, the meter's configuration copied in.
    std::unique_ptr<MeterFile> output;
    // All models record to the same name, so the exact comparison of the text further down also
    // needs OpenWrite to start the file anew for each one.
    ASSERT_EQ(model.make(output, "Marsolt.tmp"), SUCCESS);
    ASSERT_EQ(meter.config->CopyConfig(*output->GetConfig()), SUCCESS);
    // Set before the file is opened, because the bin size stands ahead of the records. A recording
    // that leaves it alone gets 1, as LostRecordLeavesNoLine shows.
    ASSERT_EQ(output->SetOrigBinsize(4), SUCCESS);
    ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);

    // Judging by the values read back below, the fields are internal temperature, sample rate,
    // depth and external temperature, in that order.
    const std::string aux = "21.50\t6.0\t3.25\t11.75";
    auto first = MakeLine(model.traces, 250, 0.03125, aux.c_str());
    // The base of 9.0 makes this record differ from its neighbours, so it would stand out in the
    // file if it were written.
    auto lost = MakeLine(model.traces, 500, 9.0);
    lost->status = ERR_RECORD_LOST;
    auto last = MakeLine(model.traces, 750, -1.5, "19.25\t7.5\t-0.50\t10.00");
    EXPECT_EQ(output->WriteData(*first), SUCCESS);
    // A lost record is no error for the writer: the call succeeds and only the line is left out.
    EXPECT_EQ(output->WriteData(*lost), SUCCESS);
    EXPECT_EQ(output->WriteData(*last), SUCCESS);
    ASSERT_EQ(output->Close(), SUCCESS);

    std::string text = ReadText(dir_ / "Marsolt.tmp");
    // The date and time change from run to run, so the expected first line takes them from the
    // object that wrote the file.
    std::string date, time;
    output->GetDate(date, time);
    // The whole file is compared: stamp line, configuration block, bin size, then the records.
    // Nothing stands between the lines for 250 and 750, so the lost bin leaves not even a gap
    // marker.
    std::string expected = "Marsolt ver 5.0a\t" + date + "\t" + time + "\n" +
                           ConfigText(*meter.config, dir_ / "config.txt") + "4\t\t\t; acquisition binsize\n" +
                           LineText(model.traces, 250, 0.03125, aux) +
                           LineText(model.traces, 750, -1.5, "19.25\t7.5\t-0.50\t10.00");
    EXPECT_EQ(text, expected);

    std::unique_ptr<MeterFile> replay;
    ASSERT_EQ(model.make(replay, "Marsolt.tmp"), SUCCESS);
    ASSERT_EQ(replay->Open(), SUCCESS);
    EXPECT_EQ(replay->GetOrigBinsize(), 4);
    EXPECT_EQ(replay->GetSerialnum(), meter.config->serialNum);
    // CompConfig answers 1 for configurations that match; it does not return a status code.
    EXPECT_EQ(replay->GetConfig()->CompConfig(*meter.config), 1);
    std::string replayDate, replayTime;
    EXPECT_EQ(replay->GetDate(replayDate, replayTime), SUCCESS);
    EXPECT_EQ(replayDate, date);
    EXPECT_EQ(replayTime, time);

    Replay records = ReplayAll(*replay, model.traces);
    // An undamaged file ends this way too, since there is no end marker: the replay stops when no
    // further line can be read. A damaged line gives ERR_READ_FAILED instead.
    EXPECT_EQ(records.end, ERR_UNEXPECTED_EOF);
    ASSERT_EQ(records.lines.size(), 2u);
    for (int i = 0; i < model.traces; ++i) {
      // Exact equality is fair here because the bases and the steps of 1/8 are multiples of 1/32,
      // which five decimals hold without rounding: 0.03125 + 17/8 is 2.15625.
      EXPECT_EQ(records.lines[0].values[i], first->values[i]);
      EXPECT_EQ(records.lines[1].values[i], last->values[i]);
    }
    EXPECT_EQ(records.lines[0].time, 250);
    EXPECT_EQ(records.lines[1].time, 750);
    EXPECT_EQ(records.lines[0].status, SUCCESS);
    EXPECT_EQ(records.lines[0].intTemp, 21.5);
    EXPECT_EQ(records.lines[0].extTemp, 11.75);
    // The text is the rest of the line after the last value, with its leading tab kept.
    EXPECT_EQ(std::string(records.lines[0].text), "\t" + aux);
    // Sample rate and depth are those of the last line read.
    EXPECT_EQ(replay->GetSampleRate(), 7.5);
    EXPECT_EQ(replay->GetDepth(), -0.5);
    // The file says nothing of the lost record, so a replay cannot count it, although the time
    // jumps from 250 to 750.
    EXPECT_EQ(replay->GetLostCount(), 0);
    EXPECT_EQ(replay->Close(), SUCCESS);
  }
}

TEST_F(MeterFileTest, TraceCountsAndMapsPerModel) {
  // The factories read the counts without an object.
  static_assert(QuorlFile::kTraceCount == 18 && QuorlFile::kInTraceCount == 18);
  static_assert(TavikFile::kTraceCount == 6 && TavikFile::kInTraceCount == 6);
  static_assert(AFile::kTraceCount == 3 && AFile::kInTraceCount == 3);
  static_assert(CFile::kTraceCount == 3 && CFile::kInTraceCount == 3);

  for (const Model& model : Models()) {
    SCOPED_TRACE(model.name);
    std::unique_ptr<MeterFile> file;
    // The file is never opened: New alone must leave the counts and the configuration filled in.
    ASSERT_EQ(model.make(file, "x.dat"), SUCCESS);
    EXPECT_EQ(file->GetTraceCount(), model.traces);
    EXPECT_EQ(file->GetInTraceCount(), model.traces);
    EXPECT_EQ(file->GetConfig()->traceCount, model.traces);
    EXPECT_EQ(file->GetConfig()->inTraceCount, model.traces);

    std::vector<int> map(Source::kMaxTraces, 7);  // stale entries must be cleared
    EXPECT_EQ(file->GetTraceMap(map.data()), model.traces);
    std::vector<int> expected(Source::kMaxTraces, 0);
    // The model's map goes over the front of a zeroed array. For TavikFile that gives 3, 3, 3, 5,
    // 5, 5 and then zeros up to kMaxTraces, so GetTraceMap has to write the full array and the
    // caller must provide that much room.
    std::copy(model.map.begin(), model.map.end(), expected.begin());
    EXPECT_EQ(map, expected);
  }
}

// New accepts an owner of the class itself or of one of its bases, so callers can keep the pointer
// type they work with.
TEST_F(MeterFileTest, NewFillsAnyOwnerKind) {
  std::unique_ptr<Source> source;
  EXPECT_EQ(TavikFile::New(source, "a.dat"), SUCCESS);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetTraceCount(), 6);
  std::string port;
  source->GetPortname(port);
  EXPECT_EQ(port, "");

  std::unique_ptr<DataFile> data;
  EXPECT_EQ(CFile::New(data, "c.dat"), SUCCESS);
  ASSERT_NE(data, nullptr);
  std::string name;
  data->GetFilename(name);
  EXPECT_EQ(name, "c.dat");

  std::unique_ptr<QuorlFile> quorl;
  EXPECT_EQ(QuorlFile::New(quorl, "q.dat"), SUCCESS);
  ASSERT_NE(quorl, nullptr);
  EXPECT_NE(quorl->GetConfig(), nullptr);
}

// A meter data file class that states no trace counts cannot make its configuration.
class CountlessFile : public MeterFile {
 public:
  // Lets a test build the object directly, without Create and its check of the counts.
  CountlessFile() : MeterFile("x.dat", "") {}
  // Takes the path and port that Create is called with. The using line below makes Create public
  // here, so the test can call it.
  CountlessFile(const std::string& path, const std::string& port) : MeterFile(path, port) {}
  using MeterFile::Create;
};

// States the trace count but not the input trace count, so Create gets past its first check and
// fails at the second.
class NoInCountFile : public CountlessFile {
 public:
  NoInCountFile(const std::string& path, const std::string& port) : CountlessFile(path, port) {}
  int GetTraceCount() override { return 4; }
};

// The trace count is checked before the input trace count: CountlessFile lacks both and gets the
// code for the first. A failed Create leaves the owner null.
TEST_F(MeterFileTest, BaseTraceCountsAreInternalCodes) {
  std::unique_ptr<MeterFile> file;
  EXPECT_EQ(CountlessFile::Create<CountlessFile>(file, "x.dat", ""), METERFILE_ERR_TRACE_COUNT);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(CountlessFile::Create<NoInCountFile>(file, "x.dat", ""), METERFILE_ERR_IN_TRACE_COUNT);
  EXPECT_EQ(file, nullptr);

  CountlessFile bare;
  // The base class answers with negative codes, so a count must be checked before it is used as a
  // size.
  EXPECT_EQ(bare.GetTraceCount(), -10701);
  EXPECT_EQ(bare.GetInTraceCount(), -10702);
}

TEST_F(MeterFileTest, ConfigurationAnswersOfAReplayedFile) {
  RecordingSource meter(SamplePath("quorl_v2.dev"), 18);
  std::unique_ptr<MeterFile> output;
  ASSERT_EQ(QuorlFile::New(output, "Marsolt.tmp"), SUCCESS);
  // No CopyConfig comes before this call, yet the replay knows the meter's configuration: the
  // block is written from the source given to OpenWrite. No record is needed for the answers
  // below.
  ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);
  ASSERT_EQ(output->Close(), SUCCESS);

  std::unique_ptr<MeterFile> replay;
  ASSERT_EQ(QuorlFile::New(replay, "Marsolt.tmp"), SUCCESS);
  ASSERT_EQ(replay->Open(), SUCCESS);
  std::string id;
  EXPECT_EQ(replay->GetID(id), SUCCESS);
  EXPECT_EQ(id, "Quorl nine-wavelength a/c meter, unit 1234");
  // The low part, 0x4D2, is 1234, the unit number in the ID text.
  EXPECT_EQ(replay->GetSerialnum(), 0x0C0004D2u);
  EXPECT_EQ(replay->HasDepth(), 1);

  std::string heading;
  // Headings count from 0, so 17 is the last of 18 traces and 18 is one too far. The failing call
  // still replaces the text, with "unknown".
  EXPECT_EQ(replay->GetHeading(17, heading), SUCCESS);
  EXPECT_EQ(heading, "c715");
  EXPECT_EQ(replay->GetHeading(18, heading), ERR_NO_SUCH_HEADING);
  EXPECT_EQ(heading, "unknown");

  // The getters receive a bare pointer and no length, so the buffers need one element per trace.
  std::vector<int> colors(18);
  std::vector<double> wavelengths(18);
  EXPECT_EQ(replay->GetColors(colors.data()), SUCCESS);
  EXPECT_EQ(replay->GetWavelengths(wavelengths.data()), SUCCESS);
  EXPECT_EQ(colors[1], 25);  // LtBlue
  EXPECT_EQ(wavelengths[17], 715.0);
  EXPECT_EQ(replay->Close(), SUCCESS);
}

TEST_F(MeterFileTest, HasDepthFollowsTheRecordedDepthScale) {
  RecordingSource meter(SamplePath("ameter_v2.dev"), 3);
  // Changed before OpenWrite so that the zero scale goes into the recorded block, from which the
  // replay takes its answer.
  meter.config->depthScale = 0.0;
  std::unique_ptr<MeterFile> output;
  ASSERT_EQ(AFile::New(output, "Marsolt.tmp"), SUCCESS);
  ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);
  ASSERT_EQ(output->Close(), SUCCESS);

  std::unique_ptr<MeterFile> replay;
  ASSERT_EQ(AFile::New(replay, "Marsolt.tmp"), SUCCESS);
  ASSERT_EQ(replay->Open(), SUCCESS);
  EXPECT_EQ(replay->HasDepth(), 0);
  replay->Close();
}

// A replay has the external temperature sensor that the recording meter had: the nine-wavelength
// meter's auxiliary capabilities (bit value 1) as the recorded configuration gives them.
TEST_F(MeterFileTest, HasExtTempFollowsTheRecordedAuxiliaryCapabilities) {
  // Only bit value 1 counts: 3 is binary 11 and has it, while 2 is binary 10 and does not.
  struct Case {
    const char* devFile;
    int auxCaps;  // -1: as the configuration file says
    int hasExtTemp;
  } cases[] = {{"quorl_v2.dev", -1, 1}, {"quorl_v2.dev", 0, 0}, {"quorl_v2.dev", 3, 1},
               {"quorl_v2.dev", 2, 0},  {"quorl_v1.dev", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.devFile) + " with auxiliary capabilities " + std::to_string(c.auxCaps));
    RecordingSource meter(SamplePath(c.devFile), 18);
    if (c.auxCaps >= 0) meter.config->auxCaps = c.auxCaps;
    std::unique_ptr<MeterFile> output;
    ASSERT_EQ(QuorlFile::New(output, "Marsolt.tmp"), SUCCESS);
    ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);
    ASSERT_EQ(output->Close(), SUCCESS);

    std::unique_ptr<MeterFile> replay;
    ASSERT_EQ(QuorlFile::New(replay, "Marsolt.tmp"), SUCCESS);
    ASSERT_EQ(replay->Open(), SUCCESS);
    EXPECT_EQ(replay->HasExtTemp(), c.hasExtTemp);
    replay->Close();
  }
}

// A recording whose configuration block cannot be written could never be replayed: it is refused,
// and nothing more goes into the file.
TEST_F(MeterFileTest, UnwritableConfigurationRefusesTheRecording) {
  RecordingSource meter(SamplePath("quorl_v2.dev"), 18);
  meter.config->traces.reset();  // no trace calibration: the block cannot be written
  std::unique_ptr<MeterFile> output;
  ASSERT_EQ(QuorlFile::New(output, "Marsolt.tmp"), SUCCESS);
  EXPECT_EQ(output->OpenWrite(&meter), ERR_CANT_WRITE_CONFIG);
  // The refused OpenWrite leaves the object unconnected, so both a write and a Close are turned
  // down.
  EXPECT_EQ(output->WriteData(*MakeLine(18, 100, 0.5)), ERR_NOT_CONNECTED);
  EXPECT_EQ(output->Close(), ERR_NOT_CONNECTED);
  // 0.50000 is how the first value of the attempted record would have been printed.
  EXPECT_EQ(ReadText(dir_ / "Marsolt.tmp").find("0.50000"), std::string::npos);
}

TEST_F(MeterFileTest, LostRecordLeavesNoLine) {
  RecordingSource meter(SamplePath("cmeter_v0.dev"), 3);
  std::unique_ptr<MeterFile> output;
  ASSERT_EQ(CFile::New(output, "Marsolt.tmp"), SUCCESS);
  ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);
  auto lost = MakeLine(3, 100, 1.0);
  lost->status = ERR_RECORD_LOST;
  EXPECT_EQ(output->WriteData(*lost), SUCCESS);
  EXPECT_EQ(output->WriteData(*MakeLine(3, 200, 0.5)), SUCCESS);
  ASSERT_EQ(output->Close(), SUCCESS);
  const std::string tail = "1\t\t\t; acquisition binsize\n200\t0.50000\t0.62500\t0.75000\n";
  std::string text = ReadText(dir_ / "Marsolt.tmp");
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap around
  // and substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(MeterFileTest, DamagedRecordLineEndsTheReplay) {
  RecordingSource meter(SamplePath("ameter_v0.dev"), 3);
  std::unique_ptr<MeterFile> output;
  ASSERT_EQ(AFile::New(output, "Marsolt.tmp"), SUCCESS);
  ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);
  ASSERT_EQ(output->WriteData(*MakeLine(3, 100, 0.5)), SUCCESS);
  ASSERT_EQ(output->Close(), SUCCESS);
  {
    // The inner block closes the stream, which flushes the added lines before the replay opens the
    // file.
    std::ofstream append(dir_ / "Marsolt.tmp", std::ios::app | std::ios::binary);
    // The first added line breaks at its second value. The line after it is sound and must still
    // not be read, which shows that the replay ends at the damage instead of skipping it.
    append << "200\t0.50000\tbroken\n300\t0.1\t0.2\t0.3\n";
  }

  std::unique_ptr<MeterFile> replay;
  ASSERT_EQ(AFile::New(replay, "Marsolt.tmp"), SUCCESS);
  ASSERT_EQ(replay->Open(), SUCCESS);
  Replay records = ReplayAll(*replay, 3);
  EXPECT_EQ(records.end, ERR_READ_FAILED);
  ASSERT_EQ(records.lines.size(), 1u);
  EXPECT_EQ(records.lines[0].time, 100);
  replay->Close();
}

TEST_F(MeterFileTest, RecordingNeedsAWriter) {
  std::unique_ptr<MeterFile> output;
  ASSERT_EQ(QuorlFile::New(output, "Marsolt.tmp"), SUCCESS);
  FILE* out = std::fopen((dir_ / "block.txt").c_str(), "w");
  ASSERT_NE(out, nullptr);
  // The stream is good; what is missing is a meter to take the configuration from, as OpenWrite
  // was not called. Nothing may reach the stream in that case.
  EXPECT_EQ(output->WriteConfig(out), ERR_BAD_ARGUMENT);
  std::fclose(out);
  EXPECT_EQ(ReadText(dir_ / "block.txt"), "");
}

TEST_F(MeterFileTest, ReadingOrWritingRecordsNeedsAnOpenFile) {
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, "none.dat"), SUCCESS);
  auto line = MakeLine(3, 1, 0.0);
  EXPECT_EQ(file->ReadData(*line), ERR_NOT_CONNECTED);
  EXPECT_EQ(file->WriteData(*line), ERR_NOT_CONNECTED);
}

TEST_F(MeterFileTest, BadConfigurationBlockFailsOpen) {
  // The first line has the form that a recording writes, so the failure comes from the
  // configuration block behind it.
  WriteText(dir_ / "bad.dat", "Marsolt ver 5.0a\t01-02-2003\t04:05:06\nmeter\nnot-hex\n");
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, "bad.dat"), SUCCESS);
  EXPECT_EQ(file->Open(), ERR_BAD_CONFIG_FORMAT);
  // Close succeeds after this failed Open, unlike after a refused OpenWrite, where it answers
  // ERR_NOT_CONNECTED.
  EXPECT_EQ(file->Close(), SUCCESS);
}

}  // namespace
