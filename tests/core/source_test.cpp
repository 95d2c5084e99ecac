/*
 * Checks how Source collects raw records into bins, using a derived source that answers from a
 * queue instead of a device. Tests push scripted steps and call Read, which asks DataAvailable,
 * pulls records through ReadData and averages the valid ones until the bin is full. The partly
 * filled bin and the lost count live in the source between calls, so several tests call Read
 * repeatedly and check what survives. A source must be opened before it is read. The last tests
 * use the plain base class to fix the return codes and output values of operations that a derived
 * source may override.
 */
#include "core/source.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/status.h"

namespace {

// One scripted answer of ReadData.
struct Step {
  // `result` is what ReadData returns, while `status` goes into the record. They are separate
  // because a call can fail and still leave a status in the caller's record.
  int result = SUCCESS;
  int status = SUCCESS;
  int time = 0;
  std::vector<double> values;
  double intTemp = 0.0;
  double extTemp = 0.0;
  double depth = 0.0;
  const char* text = "";
  double sampleRate = 0.0;
};

// A source that hands out scripted records; DataAvailable is non-zero while records are queued.
class ScriptedSource : public Source {
 public:
  // The default of two traces matches the two values that Valid supplies and the size of the
  // fixture's output record.
  explicit ScriptedSource(int traces = 2) : Source("meter.dev", "COM1"), traces(traces) {}

  int GetTraceCount() override { return traces; }
  int DataAvailable() override { return steps.empty() ? 0 : 1; }
  // Takes one step off the queue and copies it into the caller's record. A step must be waiting,
  // which Read learns from DataAvailable.
  int ReadData(SourceLine& line) override {
    ++reads;
    Step step = steps.front();
    steps.pop_front();
    line.status = step.status;
    line.time = step.time;
    // Stops at the shorter of the two lengths, so a step without values, such as a scripted
    // failure, leaves the values in the record alone.
    for (int i = 0; i < line.count && i < static_cast<int>(step.values.size()); ++i) {
      line.values[i] = step.values[i];
    }
    line.intTemp = step.intTemp;
    line.extTemp = step.extTemp;
    line.depth = step.depth;
    line.sampleRate = step.sampleRate;
    std::snprintf(line.text, sizeof line.text, "%s", step.text);
    return step.result;
  }

  void Push(Step step) { steps.push_back(step); }
  int Pending() const { return static_cast<int>(steps.size()); }

  int traces;
  // Counts calls to ReadData, so a test can tell a refusal made before reading from one made after
  // it.
  int reads = 0;
  std::deque<Step> steps;
};

// The external temperature is 5 below the internal one and the depth equals the first value, so
// the expected averages of these fields follow directly from the arguments.
Step Valid(int time, double a, double b, double temp = 20.0) {
  Step step;
  step.time = time;
  step.values = {a, b};
  step.intTemp = temp;
  step.extTemp = temp - 5.0;
  step.depth = a;
  step.sampleRate = 6.0;
  return step;
}

// The values are far from those of the valid records, so a lost record that slipped into an
// average would be obvious.
Step Lost(int time) {
  Step step = Valid(time, 1000.0, 1000.0, 99.0);
  step.status = ERR_RECORD_LOST;
  return step;
}

// DataFile and DPort belong to other subsystems and are incomplete here: their owning pointers are
// made but never destroyed (the base operations leave them empty).
template <typename T>
union EmptyOwner {
  // A union does not construct a member with a nontrivial constructor by itself, so the pointer is
  // created in place.
  EmptyOwner() { new (&ptr) std::unique_ptr<T>(); }
  // The body stays empty because destroying the pointer would instantiate its deleter, which
  // requires the complete type.
  ~EmptyOwner() {}
  std::unique_ptr<T> ptr;
};

// Gives each test a freshly opened two-trace source with bin size 1 and an output record of
// matching size.
class SourceBinning : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read refuses a source that has not been opened.
    ASSERT_EQ(source.Open(), SUCCESS);
    out = SourceLine_New(2);
    ASSERT_TRUE(out);
  }
  ScriptedSource source;
  std::unique_ptr<SourceLine> out;
};

TEST_F(SourceBinning, NoRecordWaitingGivesNoDataWithoutReading) {
  EXPECT_EQ(source.Read(*out), ERR_NO_DATA);
  EXPECT_EQ(source.reads, 0);
}

TEST_F(SourceBinning, BinsizeOnePassesALostRecordOnAndCountsIt) {
  source.Push(Lost(100));
  // Losing a record is not a failure of the read: Read returns SUCCESS, and the loss shows in the
  // record's status.
  EXPECT_EQ(source.Read(*out), SUCCESS);
  EXPECT_EQ(out->status, ERR_RECORD_LOST);
  EXPECT_EQ(out->time, 100);
  EXPECT_EQ(source.GetLostCount(), 1);
}

// A meter whose read finds no frame leaves the previous record's status in the caller's record: polling
// it must not count that lost record again and again.
TEST_F(SourceBinning, BinsizeOneCountsOnlyRecordsDelivered) {
  source.Push(Lost(100));
  // Carries the lost status but returns ERR_NO_DATA, so counting by status alone would give 3
  // instead of 1.
  Step nothing = Lost(100);
  nothing.result = ERR_NO_DATA;
  source.Push(nothing);
  source.Push(nothing);
  EXPECT_EQ(source.Read(*out), SUCCESS);
  EXPECT_EQ(source.Read(*out), ERR_NO_DATA);
  EXPECT_EQ(source.Read(*out), ERR_NO_DATA);
  EXPECT_EQ(source.GetLostCount(), 1);
}

TEST_F(SourceBinning, BinsizeOneEmptiesTheTextBeforeReading) {
  std::snprintf(out->text, sizeof out->text, "stale");
  source.Push(Valid(5, 1.0, 2.0));
  EXPECT_EQ(source.Read(*out), SUCCESS);
  EXPECT_STREQ(out->text, "");
  EXPECT_DOUBLE_EQ(out->values[1], 2.0);
}

TEST_F(SourceBinning, LostRecordLengthensTheBinAndMarksIt) {
  // A bin counts valid records. The lost one takes no place in it, so filling four places here
  // takes five reads.
  ASSERT_EQ(source.SetBinsize(4), SUCCESS);
  source.Push(Valid(10, 1.0, 10.0, 20.0));
  source.Push(Valid(20, 2.0, 20.0, 22.0));
  source.Push(Lost(30));
  source.Push(Valid(40, 3.0, 30.0, 24.0));
  source.Push(Valid(50, 4.0, 40.0, 26.0));
  source.Push(Valid(60, 9.0, 90.0));

  EXPECT_EQ(source.Read(*out), SUCCESS);
  EXPECT_EQ(source.reads, 5);
  // Read stops as soon as the bin is full and leaves the sixth record for the next call.
  EXPECT_EQ(source.Pending(), 1);
  EXPECT_EQ(out->status, ERR_RECORD_LOST);
  // The bin carries the time of its last record, not an average or the first time.
  EXPECT_EQ(out->time, 50);
  // Averages run over the four valid records: (1 + 2 + 3 + 4) / 4 = 2.5 and (10 + 20 + 30 + 40) /
  // 4 = 25. The internal temperature is (20 + 22 + 24 + 26) / 4 = 23, and the external one is 5
  // lower.
  EXPECT_DOUBLE_EQ(out->values[0], 2.5);
  EXPECT_DOUBLE_EQ(out->values[1], 25.0);
  EXPECT_DOUBLE_EQ(out->intTemp, 23.0);
  EXPECT_DOUBLE_EQ(out->extTemp, 18.0);
  EXPECT_DOUBLE_EQ(out->depth, 2.5);
  EXPECT_EQ(source.GetLostCount(), 1);
}

TEST_F(SourceBinning, AllValidBinHasStatusOne) {
  ASSERT_EQ(source.SetBinsize(2), SUCCESS);
  source.Push(Valid(10, 1.0, 3.0));
  source.Push(Valid(20, 3.0, 5.0));
  EXPECT_EQ(source.Read(*out), SUCCESS);
  // Without a lost record in the bin, the status is SUCCESS, which has the value 1.
  EXPECT_EQ(out->status, SUCCESS);
  EXPECT_DOUBLE_EQ(out->values[0], 2.0);
  EXPECT_DOUBLE_EQ(out->values[1], 4.0);
}

TEST_F(SourceBinning, PartialBinIsKeptAcrossNoData) {
  ASSERT_EQ(source.SetBinsize(3), SUCCESS);
  source.Push(Valid(10, 1.0, 1.0));
  source.Push(Valid(20, 2.0, 2.0));
  // Two of three records have arrived, so there is nothing to deliver yet, but the source holds on
  // to their sums.
  EXPECT_EQ(source.Read(*out), ERR_NO_DATA);

  source.Push(Valid(30, 6.0, 9.0));
  EXPECT_EQ(source.Read(*out), SUCCESS);
  EXPECT_EQ(out->time, 30);
  // All three records count: (1 + 2 + 6) / 3 = 3 and (1 + 2 + 9) / 3 = 4.
  EXPECT_DOUBLE_EQ(out->values[0], 3.0);
  EXPECT_DOUBLE_EQ(out->values[1], 4.0);
}

TEST_F(SourceBinning, FailingReadDataEndsTheReadAndKeepsThePartialBin) {
  ASSERT_EQ(source.SetBinsize(2), SUCCESS);
  source.Push(Valid(10, 2.0, 2.0));
  Step failure;
  failure.result = ERR_UNEXPECTED_EOF;
  failure.status = 0;
  source.Push(failure);
  source.Push(Valid(30, 4.0, 6.0));

  EXPECT_EQ(source.Read(*out), ERR_UNEXPECTED_EOF);
  // The failed record's status reaches the caller along with the returned code.
  EXPECT_EQ(out->status, 0);
  // Read gave up at the failure and did not go on to the valid record behind it.
  EXPECT_EQ(source.Pending(), 1);

  EXPECT_EQ(source.Read(*out), SUCCESS);
  EXPECT_EQ(out->time, 30);
  // The value from before the failure is still in the bin: (2 + 4) / 2 = 3 and (2 + 6) / 2 = 4.
  EXPECT_DOUBLE_EQ(out->values[0], 3.0);
  EXPECT_DOUBLE_EQ(out->values[1], 4.0);
}

TEST_F(SourceBinning, SetBinsizeRefusesZeroAndDropsAHalfFilledBin) {
  EXPECT_EQ(source.SetBinsize(0), ERR_BAD_ARGUMENT);
  // A refused size leaves the current one in force.
  EXPECT_EQ(source.GetBinsize(), 1);
  ASSERT_EQ(source.SetBinsize(2), SUCCESS);
  source.Push(Valid(10, 100.0, 100.0));
  EXPECT_EQ(source.Read(*out), ERR_NO_DATA);

  // Changing the size starts a new bin. If the earlier record of 100 stayed, it would take one of
  // the five places and raise the averages.
  EXPECT_EQ(source.SetBinsize(5), SUCCESS);
  EXPECT_EQ(source.GetBinsize(), 5);
  // The first values are 1 to 5, averaging 3, and the second ones are twice that.
  for (int i = 1; i <= 5; ++i) source.Push(Valid(10 + 10 * i, i, 2.0 * i));
  EXPECT_EQ(source.Read(*out), SUCCESS);
  EXPECT_DOUBLE_EQ(out->values[0], 3.0);
  EXPECT_DOUBLE_EQ(out->values[1], 6.0);
}

TEST_F(SourceBinning, FinishedBinLeavesTheCallersSampleRate) {
  ASSERT_EQ(source.SetBinsize(2), SUCCESS);
  // The scripted records carry 6.0, so this value shows that finishing a bin does not write the
  // sample rate to the output record.
  out->sampleRate = 42.5;
  source.Push(Valid(10, 1.0, 1.0));
  source.Push(Valid(20, 1.0, 1.0));
  ASSERT_EQ(source.Read(*out), SUCCESS);
  EXPECT_DOUBLE_EQ(out->sampleRate, 42.5);
}

TEST_F(SourceBinning, LastNonEmptyTextOfTheBinWins) {
  ASSERT_EQ(source.SetBinsize(3), SUCCESS);
  Step first = Valid(10, 1.0, 1.0);
  first.text = "first";
  Step second = Valid(20, 1.0, 1.0);
  second.text = "second";
  source.Push(first);
  source.Push(second);
  // The third record has no text, and an empty text does not erase the one kept from an earlier
  // record.
  source.Push(Valid(30, 1.0, 1.0));
  ASSERT_EQ(source.Read(*out), SUCCESS);
  EXPECT_STREQ(out->text, "second");
}

TEST_F(SourceBinning, ResetClearsTheLostCountAndTheBin) {
  ASSERT_EQ(source.SetBinsize(2), SUCCESS);
  source.Push(Lost(5));
  source.Push(Valid(10, 50.0, 50.0));
  EXPECT_EQ(source.Read(*out), ERR_NO_DATA);
  // A loss is counted when the record is read, even though no bin has been delivered yet.
  EXPECT_EQ(source.GetLostCount(), 1);

  EXPECT_EQ(source.Reset(), SUCCESS);
  EXPECT_EQ(source.GetLostCount(), 0);
  source.Push(Valid(20, 2.0, 2.0));
  source.Push(Valid(30, 4.0, 4.0));
  ASSERT_EQ(source.Read(*out), SUCCESS);
  // Reset also clears the bin's lost mark; otherwise this bin would still report ERR_RECORD_LOST.
  // The average (2 + 4) / 2 shows that the 50 is gone too.
  EXPECT_EQ(out->status, SUCCESS);
  EXPECT_DOUBLE_EQ(out->values[0], 3.0);
}

TEST_F(SourceBinning, TemperaturesAreShownOnlyWhenThereIsAReading) {
  std::string intText = "x", extText = "x";
  // Having no reading yet is not an error: the call succeeds and empties both strings.
  EXPECT_EQ(source.GetTemp(intText, extText), SUCCESS);
  EXPECT_EQ(intText, "");
  EXPECT_EQ(extText, "");

  ASSERT_EQ(source.SetBinsize(3), SUCCESS);
  source.Push(Valid(10, 1.0, 1.0, 21.24));
  EXPECT_EQ(source.Read(*out), ERR_NO_DATA);
  // Readings are available from a partly filled bin. They are shown with one decimal, so 21.24
  // becomes 21.2 and 16.24 becomes 16.2.
  EXPECT_EQ(source.GetTemp(intText, extText), SUCCESS);
  EXPECT_EQ(intText, "21.2");
  EXPECT_EQ(extText, "16.2");
}

TEST(Source, ReadBeforeOpenIsRefused) {
  ScriptedSource source;
  // A record is waiting, so the refusal cannot be mistaken for a lack of data.
  source.Push(Valid(1, 1.0, 1.0));
  auto out = SourceLine_New(2);
  EXPECT_EQ(source.Read(*out), ERR_BAD_ARGUMENT);
  EXPECT_EQ(source.reads, 0);
}

TEST(Source, OpenWithoutATraceCountPassesItsCodeOn) {
  std::unique_ptr<Source> source;
  ASSERT_EQ(Source_New(source, "data.dat", ""), SUCCESS);
  // The base class has no trace count to offer, so Open fails with that code. Close still succeeds
  // afterwards.
  EXPECT_EQ(source->Open(), SOURCE_ERR_TRACE_COUNT);
  EXPECT_EQ(source->Close(), SUCCESS);
}

TEST(Source, NamesAreKeptAndCutAtTheirLimits) {
  std::unique_ptr<Source> source;
  ASSERT_EQ(Source_New(source, "C:\\meters\\quorl.dev", "COM2"), SUCCESS);
  std::string text;
  EXPECT_EQ(source->GetFilename(text), SUCCESS);
  EXPECT_EQ(text, "C:\\meters\\quorl.dev");
  EXPECT_EQ(source->GetPortname(text), SUCCESS);
  EXPECT_EQ(text, "COM2");
  EXPECT_EQ(source->GetBinsize(), 1);

  // Source_New replaces the source already held by the pointer. Names longer than 1023 characters
  // are cut without an error.
  ASSERT_EQ(Source_New(source, std::string(2000, 'f'), std::string(2000, 'p')), SUCCESS);
  source->GetFilename(text);
  EXPECT_EQ(text, std::string(1023, 'f'));
  source->GetPortname(text);
  EXPECT_EQ(text, std::string(1023, 'p'));
}

TEST(Source, BaseOperationsReturnTheirInternalCodes) {
  Source source("x.dev", "COM1");
  SourceLine line;
  std::string a, b;
  // EditConfig takes this as an output argument; the odd value shows later that the base version
  // left it alone.
  int changed = 7;
  int ints[256] = {};
  double doubles[256] = {};
  FILE* file = nullptr;
  EmptyOwner<DataFile> dataFile;
  EmptyOwner<DPort> ownedPort;
  // Starts as a non-null pointer so that the check after the loop proves GetPort cleared it. The
  // address serves as a marker and is not dereferenced here.
  DPort* port = reinterpret_cast<DPort*>(&source);

  // Each operation is wrapped in a function so that one loop can run them all and name the one
  // that differs.
  const std::vector<std::pair<const char*, std::function<int()>>> cases = {
      {"CanRead", [&] { return source.CanRead(); }},
      {"MustRead", [&] { return source.MustRead(); }},
      {"NewDataFile", [&] { return source.NewDataFile(dataFile.ptr, "out.dat"); }},
      {"GetTraceCount", [&] { return source.GetTraceCount(); }},
      {"GetInTraceCount", [&] { return source.GetInTraceCount(); }},
      {"GetPortType", [&] { return source.GetPortType(); }},
      {"GetColors", [&] { return source.GetColors(ints); }},
      {"GetWavelengths", [&] { return source.GetWavelengths(doubles); }},
      {"WriteConfig", [&] { return source.WriteConfig(file); }},
      {"ReadConfig", [&] { return source.ReadConfig(file); }},
      {"EditConfig", [&] { return source.EditConfig(changed); }},
      {"SaveConfig", [&] { return source.SaveConfig(); }},
      {"ReadData", [&] { return source.ReadData(line); }},
      {"ReadUnCorrData", [&] { return source.ReadUnCorrData(line); }},
      {"GetSamplesPerRec", [&] { return source.GetSamplesPerRec(); }},
      {"SetOrigBinsize", [&] { return source.SetOrigBinsize(3); }},
      {"GetOrigBinsize", [&] { return source.GetOrigBinsize(); }},
      {"GetTraceMap", [&] { return source.GetTraceMap(ints); }},
      {"GetConfigInfo", [&] { return source.GetConfigInfo(ints); }},
      {"PromptForDescr", [&] { return source.PromptForDescr(&a, nullptr); }},
      {"GetPort", [&] { return source.GetPort(port); }},
      {"SetPort", [&] { return source.SetPort(ownedPort.ptr); }},
      {"GetStatus", [&] { return source.GetStatus(); }},
      {"Diagnostics", [&] { return source.Diagnostics(); }},
      {"DataAvailable", [&] { return source.DataAvailable(); }},
      {"BufNearFull", [&] { return source.BufNearFull(); }},
      {"HasDepth", [&] { return source.HasDepth(); }},
      {"HasExtTemp", [&] { return source.HasExtTemp(); }},
      {"HasDiagnostics", [&] { return source.HasDiagnostics(); }},
      {"Save", [&] { return source.Save(); }},
      {"Reset", [&] { return source.Reset(); }},
  };
  // Paired with the table above by position, so an operation added, removed or moved there needs
  // the same change here. Codes are not unique: GetPort and GetStatus both return -10215.
  const std::vector<int> expected = {-10207, -10208, -10213, -10209, -10210, -10218, -10201, -10201,
                                     -10211, -10212, -10216, -10219, -10206, -10206, -10220, -10202,
                                     -10203, -10212, -10213, -10217, -10215, -10214, -10215, -10221,
                                     0,      0,      0,      0,      0,      1,      1};
  // Stops the test if the lists differ in length, which keeps the index into `expected` within
  // range.
  ASSERT_EQ(cases.size(), expected.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].second(), expected[i]) << cases[i].first;
  }
  EXPECT_EQ(changed, 7);
  EXPECT_EQ(port, nullptr);
  EXPECT_FALSE(dataFile.ptr);
  EXPECT_EQ(source.GetSerialnum(), 0u);
  EXPECT_EQ(source.GetSampleRate(), 0.0);
  EXPECT_EQ(source.GetDepth(), 0.0);

  // These calls fail but still write their output strings, replacing whatever the caller had in
  // them.
  EXPECT_EQ(source.GetHeading(3, a), ERR_NO_SUCH_HEADING);
  EXPECT_EQ(a, "unknown");
  EXPECT_EQ(source.GetID(a), -10205);
  EXPECT_EQ(a, "NoCanDo");
  a = "date";
  b = "time";
  EXPECT_EQ(source.GetDate(a, b), -10204);
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "");
  // The device type holds the low 16 bits of the error code: 65536 - 10220 = 55316.
  EXPECT_EQ(source.GetDevType("x.dev", a), 0xFFFF & -10220);
}

}  // namespace
