/*
 * Checks the four meter models against one table, Models(): their constants, the decoding of a
 * captured frame and the data file they create. Other tests edit copies of sample configuration
 * files to see which model offers external temperature or diagnostics, and compare a finished
 * recording with its expected text. The last test installs its own UI backend and sets global
 * debug state to watch the status line during construction, so it restores those globals at the
 * end. Sample files are only read; edited copies, captures and recordings go to scratch
 * directories.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/a_file.h"
#include "files/c_file.h"
#include "files/data_file.h"
#include "files/meter_file.h"
#include "files/quorl_file.h"
#include "input/a_meter.h"
#include "input/c_meter.h"
#include "input/frame_codec.h"
#include "input/meter.h"
#include "input/quorl_meter.h"
#include "input/tavik_meter.h"
#include "marsolt_uir.h"
#include "meter_test_util.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "pty_pair.h"

using namespace meter_test;

namespace {

using MakeMeter = std::function<int(std::unique_ptr<Meter>&, const std::string&, const std::string&)>;

// One model's factory and the values expected of it. At ten samples per record each trace adds 33
// bytes to frameLength: 139 for 3 traces, 238 for 6, 634 for 18. The line lengths do not follow
// the trace count in this way, since the 6-trace and 18-trace models share 171 and 148.
struct Model {
  const char* name;
  MakeMeter make;
  const char* devFile;
  int traces;
  int refLineLen;
  int dataLineLen;
  int frameLength;
  std::vector<int> map;
  // The implementation's type name, to be compared as text with that of the created file.
  const char* fileClass;
};

std::vector<Model> Models() {
  const std::vector<int> quorlMap = {3, 3, 3, 5, 5, 5, 3, 3, 3, 5, 5, 5, 3, 3, 3, 5, 5, 5};
  return {
      {"QuorlMeter", [](auto& m, auto& f, auto& p) { return QuorlMeter::New(m, f, p); }, "quorl_v1.dev", 18, 171, 148,
       634, quorlMap, typeid(QuorlFile).name()},
      {"TavikMeter", [](auto& m, auto& f, auto& p) { return TavikMeter::New(m, f, p); }, "tavik_v1.dev", 6, 171, 148,
       238, {3, 3, 3, 5, 5, 5}, typeid(QuorlFile).name()},
      {"AMeter", [](auto& m, auto& f, auto& p) { return AMeter::New(m, f, p); }, "ameter_v1.dev", 3, 51, 28, 139,
       {3, 3, 3}, typeid(AFile).name()},
      {"CMeter", [](auto& m, auto& f, auto& p) { return CMeter::New(m, f, p); }, "cmeter_v1.dev", 3, 51, 28, 139,
       {5, 5, 5}, typeid(CFile).name()},
  };
}

std::string ReadText(const std::filesystem::path& path) {
  // Binary mode keeps line endings as stored, which the exact comparison of a recording needs. A
  // file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MeterModelsTest : public ScratchDirTest {};

TEST_F(MeterModelsTest, ConstantsAndTraceMaps) {
  for (const Model& model : Models()) {
    SCOPED_TRACE(model.name);
    std::unique_ptr<Meter> meter;
    // Open is not called in this test, so the counts, line lengths and configuration object must
    // be in place once New returns.
    ASSERT_EQ(model.make(meter, SamplePath(model.devFile).string(), ""), SUCCESS);
    EXPECT_EQ(meter->GetTraceCount(), model.traces);
    EXPECT_EQ(meter->GetInTraceCount(), model.traces);
    EXPECT_EQ(meter->GetSamplesPerRec(), 10);
    EXPECT_EQ(FrameLength(meter->GetInTraceCount(), meter->GetSamplesPerRec()), model.frameLength);
    EXPECT_EQ(meter->GetRefLineLen(), model.refLineLen);
    EXPECT_EQ(meter->GetDataLineLen(), model.dataLineLen);
    EXPECT_EQ(meter->GetPortType(), 0);
    // The configuration was made for the model's counts.
    EXPECT_EQ(meter->GetConfig()->traceCount, model.traces);
    EXPECT_EQ(meter->GetConfig()->inTraceCount, model.traces);

    // Entries beyond the model's traces are cleared, whatever the map held before.
    std::vector<int> map(Source::kMaxTraces, 9);
    EXPECT_EQ(meter->GetTraceMap(map.data()), model.traces);
    for (int i = 0; i < Source::kMaxTraces; ++i) {
      int expected = i < static_cast<int>(model.map.size()) ? model.map[i] : 0;
      ASSERT_EQ(map[i], expected) << "entry " << i;
    }
  }
}

TEST_F(MeterModelsTest, EachModelReadsItsOwnFrames) {
  for (const Model& model : Models()) {
    SCOPED_TRACE(model.name);
    std::unique_ptr<Meter> meter;
    ASSERT_EQ(model.make(meter, SamplePath(model.devFile).string(), ""), SUCCESS);
    ASSERT_EQ(meter->Open(), SUCCESS);
    // The frames below must carry the serial number of the configuration, or Reset would report a
    // mismatch. It is read after Open, which loads the configuration even without a port.
    uint32_t serial = meter->GetConfig()->serialNum;
    meter->Close();

    std::vector<uint8_t> capture = PlainFrame(model.traces, serial);
    // Two frames are needed because Reset uses up the first to synchronise; the record read
    // afterwards comes from the second.
    Append(capture, PlainFrame(model.traces, serial));
    std::string raw = Path("capture.raw");
    WriteBytes(raw, capture);
    ASSERT_EQ(model.make(meter, SamplePath(model.devFile).string(), raw), SUCCESS);
    ASSERT_EQ(meter->Open(), SUCCESS);
    ASSERT_EQ(meter->Reset(), SUCCESS);
    auto line = SourceLine_New(meter->GetTraceCount());
    ASSERT_EQ(meter->ReadData(*line), SUCCESS);
    EXPECT_EQ(line->status, SUCCESS);
    // Every trace is computed: with signal 0.25 and reference 0.5 none is 0.
    for (int k = 0; k < model.traces; ++k) EXPECT_NE(line->values[k], 0.0) << "trace " << k;
    // The text ends with the model's reference values.
    std::string text = line->text;
    size_t tabs = 0;
    for (char c : text) tabs += c == '\t';
    // Four leading fields are separated by three tabs, and each reference value adds one in front
    // of it: 6 tabs for 3 traces, 21 for 18.
    EXPECT_EQ(tabs, 3u + model.traces);
    EXPECT_EQ(meter->Close(), SUCCESS);
  }
}

TEST_F(MeterModelsTest, ExternalTemperatureOfTheNineWavelengthMeter) {
  std::string v2NoSensor = ReadText(SamplePath("quorl_v2.dev"));
  // The search text must match the sample file exactly, its tabs and spelling included. The match
  // starts at the flag digit, so replacing that one character turns the sensor off and leaves the
  // rest unchanged.
  size_t caps = v2NoSensor.find("1\t\t\t; auxilliary capabilities");
  ASSERT_NE(caps, std::string::npos);
  v2NoSensor[caps] = '0';
  WriteText(Path("quorl_v2_nosensor.dev"), v2NoSensor);

  const struct {
    std::string dev;
    int hasExtTemp;
    int hasDiagnostics;
  } cases[] = {
      {SamplePath("quorl_v0.dev").string(), 0, 0},
      {SamplePath("quorl_v1.dev").string(), 0, 0},
      {SamplePath("quorl_v2.dev").string(), 1, 1},
      {Path("quorl_v2_nosensor.dev"), 0, 1},
  };
  // The last case shows that the two features are independent: with the sensor flag cleared, the
  // external temperature goes but the diagnostics stay.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dev);
    std::unique_ptr<Meter> meter;
    ASSERT_EQ(QuorlMeter::New(meter, c.dev, ""), SUCCESS);
    ASSERT_EQ(meter->Open(), SUCCESS);
    EXPECT_EQ(meter->HasExtTemp(), c.hasExtTemp);
    EXPECT_EQ(meter->HasDiagnostics(), c.hasDiagnostics);
    meter->Close();
  }
}

TEST_F(MeterModelsTest, OnlyTheNineWavelengthMeterOffersExternalTemperatureOrSelfCheck) {
  // These version 2 files enable the self-check and would name a sensor if the model had one.
  const char* files[] = {"tavik_v2.dev", "ameter_v2.dev", "cmeter_v2.dev"};
  const MakeMeter makers[] = {
      [](auto& m, auto& f, auto& p) { return TavikMeter::New(m, f, p); },
      [](auto& m, auto& f, auto& p) { return AMeter::New(m, f, p); },
      [](auto& m, auto& f, auto& p) { return CMeter::New(m, f, p); },
  };
  // The entries of files and makers belong together by index. The same scratch file is rewritten
  // in each round.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i]);
    std::string text = ReadText(SamplePath(files[i]));
    size_t caps = text.find("0\t\t\t; auxilliary capabilities");
    ASSERT_NE(caps, std::string::npos);
    text[caps] = '1';
    WriteText(Path("sensor.dev"), text);
    std::unique_ptr<Meter> meter;
    ASSERT_EQ(makers[i](meter, Path("sensor.dev"), ""), SUCCESS);
    ASSERT_EQ(meter->Open(), SUCCESS);
    // Without this check, a file that leaves the self-check off would also give the zero below,
    // and the test would prove nothing about the model.
    ASSERT_GT(meter->GetConfig()->minRCounts, 0.0);
    EXPECT_EQ(meter->HasExtTemp(), 0);
    EXPECT_EQ(meter->HasDiagnostics(), 0);
    meter->Close();
  }
}

TEST_F(MeterModelsTest, NewDataFileMakesTheModelsFileWithACopyOfTheConfiguration) {
  for (const Model& model : Models()) {
    SCOPED_TRACE(model.name);
    std::unique_ptr<Meter> meter;
    ASSERT_EQ(model.make(meter, SamplePath(model.devFile).string(), ""), SUCCESS);
    ASSERT_EQ(meter->Open(), SUCCESS);
    std::unique_ptr<DataFile> file;
    ASSERT_EQ(meter->NewDataFile(file, Path("Marsolt.tmp")), SUCCESS);
    ASSERT_NE(file, nullptr);
    // Dereferencing yields the dynamic type, so the exact class is compared; the dynamic_cast
    // below would also accept any other class derived from MeterFile.
    EXPECT_STREQ(typeid(*file).name(), model.fileClass);
    auto* meterFile = dynamic_cast<MeterFile*>(file.get());
    ASSERT_NE(meterFile, nullptr);
    EXPECT_EQ(meterFile->GetConfig()->traceCount, model.traces);
    EXPECT_EQ(meter->GetConfig()->CompConfig(*meterFile->GetConfig()), 1);
    std::string name;
    file->GetFilename(name);
    EXPECT_EQ(name, Path("Marsolt.tmp"));
    file->GetPortname(name);
    EXPECT_EQ(name, "");
    meter->Close();
  }
}

TEST_F(MeterModelsTest, AThreeWavelengthRecordingHoldsItsSixTraceConfiguration) {
  std::unique_ptr<Meter> meter;
  ASSERT_EQ(TavikMeter::New(meter, SamplePath("tavik_v1.dev").string(), ""), SUCCESS);
  ASSERT_EQ(meter->Open(), SUCCESS);
  std::unique_ptr<DataFile> file;
  ASSERT_EQ(meter->NewDataFile(file, Path("Marsolt.tmp")), SUCCESS);
  ASSERT_EQ(file->OpenWrite(meter.get()), SUCCESS);
  auto line = SourceLine_New(6);
  line->status = SUCCESS;
  line->time = 1500;
  // Quarters are exact in binary, so the five printed decimals involve no rounding doubt: k = 5
  // gives 1.25000.
  for (int k = 0; k < 6; ++k) line->values[k] = k / 4.0;
  ASSERT_EQ(file->WriteData(*line), SUCCESS);
  // The file is closed before it is read back, so that no buffered text is missing.
  ASSERT_EQ(file->Close(), SUCCESS);

  std::string text = ReadText(Path("Marsolt.tmp"));
  std::string config = ReadText(SamplePath("tavik_v1.dev"));
  // Title line, then the configuration as the meter writes it: the sample file's six trace lines.
  size_t start = text.find('\n') + 1;
  EXPECT_EQ(text.substr(start, config.size()), config);
  // The whole remainder is compared, not just a prefix, so anything written after the single
  // record would fail the test.
  EXPECT_EQ(text.substr(start + config.size()),
            "1\t\t\t; acquisition binsize\n1500\t0.00000\t0.25000\t0.50000\t0.75000\t1.00000\t1.25000\n");
  meter->Close();
}

// Every text put on the main panel's status line, where the debug trace goes.
class StatusLineWatch : public HeadlessBackend {
 public:
  std::vector<std::string> lines;
  // Records the value, then passes the call on so that the headless panel still behaves as usual.
  int SetCtrlValText(int panel, int control, const std::string& value) override {
    if (panel == MainPanelID && control == PANEL_STATUS) lines.push_back(value);
    return HeadlessBackend::SetCtrlValText(panel, control, value);
  }
};

TEST(MeterModelsTrace, OnlyTheNineWavelengthMeterTracesItsConstruction) {
  ScratchProgramDir dir;
  // LoadPanel below names the file without a directory, so a copy must be in the scratch program
  // directory first.
  std::filesystem::copy_file(SamplePath("marsolt.uir"), dir.Path() / "marsolt.uir");
  auto backend = std::make_unique<StatusLineWatch>();
  // The pointer is taken before the move, which leaves backend empty; it is how the test still
  // reaches the recorded lines.
  StatusLineWatch* watch = backend.get();
  SetUiBackend(std::move(backend));
  MainPanelID = LoadPanel(0, "marsolt.uir", PANEL);
  ASSERT_GT(MainPanelID, 0);
  debugflag = 1;

  std::unique_ptr<Meter> meter;
  ASSERT_EQ(TavikMeter::New(meter, SamplePath("tavik_v1.dev").string(), ""), SUCCESS);
  // Tracing is already on here, so the empty list shows that this model is silent.
  EXPECT_TRUE(watch->lines.empty());

  std::string raw = (dir.Path() / "capture.raw").string();
  WriteBytes(raw, PlainFrame(18, 0x0C0004D2));
  ASSERT_EQ(QuorlMeter::New(meter, SamplePath("quorl_v1.dev").string(), raw), SUCCESS);
  EXPECT_EQ(watch->lines, (std::vector<std::string>{"quorl new", "quorl new end"}));
  ASSERT_EQ(meter->Open(), SUCCESS);
  // The list accumulates, so the two added lines come from Open and not from New.
  EXPECT_EQ(watch->lines, (std::vector<std::string>{"quorl new", "quorl new end", "quorl new buffer",
                                                    "quorl end new buffer"}));
  meter->Close();

  // Both are globals that outlive this test; left set, they would keep tracing on for later tests
  // in the same process.
  debugflag = 0;
  MainPanelID = 0;
}

}  // namespace
