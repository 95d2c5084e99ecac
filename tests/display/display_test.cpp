// The Display on the headless backend with a real meter: an absorption meter replaying a capture made
// of hand-built frames, so that attaching, the settings file, a run's preparation and plotting all go
// through the real source, data file and graphs.
#include "display/display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "display/xy_graph.h"
#include "files/data_file.h"
#include "input/meter_test_util.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

using meter_test::AFrame;
using meter_test::AMeterConfig;
using test_files::ReadText;
using test_files::WriteText;

// Drives a Display through its whole life on the headless backend: creation, attaching a source,
// the settings file, preparing a run and plotting its bins. The fixture builds panel, menu bar and
// Display anew for each test, with the scratch directory as working directory. Meter writes a
// device file and a capture there and returns an opened source, which Display::Attach takes over.
// InitPlot has to succeed before bins go to Plot, either read from the source or made by Line.
// Results are read back from the controls, the menu check marks, the files and the Display's
// public fields.
const std::string kResources = std::string(MARSOLT_SOURCE_DIR) + "/resources/marsolt.uir";

// The graph lines of a settings file holding every graph's defaults.
const std::string kDefaultGraphLines =
    "0.00000\t5.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n"
    "0.00000\t7.00000\t30\t; strip chart state\n"
    "0.00000\t35.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n"
    "0.00000\t20.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n"
    "0.00000\t5.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n"
    "0.00000\t5.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n";

class DisplayTest : public meter_test::ScratchDirTest {
 protected:
  // The order matters: the working directory changes before anything can create the scratch
  // recording, and panel and menu bar exist before Display::New, which already leaves a title and
  // a check mark on them. A failed ASSERT ends only this method, and TearDown still runs.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // the scratch recording "Marsolt.tmp" goes here
    ui_ = HeadlessBackend::InstallHeadless();
    MainPanelID = LoadPanel(0, kResources, PANEL);
    ASSERT_GT(MainPanelID, 0);
    MainMenuBarID = LoadMenuBar(MainPanelID, kResources, MENUBAR);
    ASSERT_GT(MainMenuBarID, 0);
    ASSERT_EQ(Display::New(display_), SUCCESS);
  }

  void TearDown() override {
    // The Display goes first, while its panel ids are still set and the working directory is still
    // the scratch one. Restoring the directory last keeps later tests from running inside this
    // test's files.
    display_.reset();
    MainPanelID = 0;
    MainMenuBarID = 0;
    std::filesystem::current_path(previous_);
  }

  // An absorption meter (3 traces) on a capture of `frames` frames; with depth or without.
  std::unique_ptr<Source> Meter(bool depth = true, int frames = 4) {
    // Each call overwrites the same meter.dev, so successive meters in one test share the settings
    // file meter.RTC. That is how a later Attach finds what an earlier one saved.
    WriteText(dir / "meter.dev", depth ? AMeterConfig() : AMeterConfig("0.000000\t0.000000"));
    std::vector<uint8_t> bytes;
    // Frame f is built from f and 10 * f, so with the default four frames the second argument runs
    // 0, 10, 20, 30 and the frames differ from each other.
    for (int f = 0; f < frames; ++f) meter_test::Append(bytes, EncodeFrame(AFrame(f, static_cast<uint16_t>(10 * f))));
    meter_test::WriteBytes(dir / "meter.raw", bytes);
    std::unique_ptr<Source> meter;
    EXPECT_EQ(NewSource(meter, SOURCE_DEVICE, Path("meter.dev"), Path("meter.raw")), SUCCESS);
    EXPECT_EQ(meter->Open(), SUCCESS);
    return meter;
  }

  std::string Text(int control) {
    std::string text;
    GetCtrlVal(MainPanelID, control, &text);
    return text;
  }

  bool Checked(int item) {
    const auto* entry = ui_->FindMenuItem(MainMenuBarID, item);
    // An item that isn't found reads as unchecked, so a false result alone doesn't prove that the
    // item exists.
    return entry && entry->checked;
  }

  // Every channel value text that is not empty.
  std::vector<std::string> ValueTexts() {
    std::vector<std::string> texts;
    // Walks the control ids as a range, which relies on PANEL_VAL1 to PANEL_VAL20 being
    // consecutive in the resource header.
    for (int c = PANEL_VAL1; c <= PANEL_VAL20; ++c) {
      if (!Text(c).empty()) texts.push_back(Text(c));
    }
    return texts;
  }

  // Makes a good three-value record without reading a source: base 4.0 gives 4.0, 5.0 and 6.0. The
  // time is in milliseconds, so 1000 is one second into the record.
  static std::unique_ptr<SourceLine> Line(int time, double base) {
    auto line = SourceLine_New(3);
    line->status = SUCCESS;
    line->count = 3;
    line->time = time;
    for (int i = 0; i < 3; ++i) line->values[i] = base + i;
    return line;
  }

  // Borrowed from InstallHeadless, so the fixture doesn't delete it.
  HeadlessBackend* ui_ = nullptr;
  std::unique_ptr<Display> display_;
  std::filesystem::path previous_;
};

// A source that opens but can make no output file for its recording.
class NoRecordingSource : public Source {
 public:
  NoRecordingSource() : Source("broken.dev", "COM1") {}
  // Leaves the pointer empty and reports an error, which makes an attach fail after the source
  // itself has been accepted.
  int NewDataFile(std::unique_ptr<DataFile>& file, const std::string&) override {
    file.reset();
    return ERR_OUT_OF_MEMORY;
  }
};

// Ordered by graph type, which starts at 1: the menu item of type t is entry t - 1.
const int kGraphMenus[] = {MENUBAR_GRAPH_XY,    MENUBAR_GRAPH_STRIP, MENUBAR_GRAPH_TEMP,
                           MENUBAR_GRAPH_DEPTH, MENUBAR_GRAPH_SPECT, MENUBAR_GRAPH_ACSPECT};

TEST_F(DisplayTest, StartsOnTheXYGraphWithoutASource) {
  EXPECT_EQ(display_->current->GetType(), GRAPH_XY);
  EXPECT_EQ(display_->source, nullptr);
  EXPECT_EQ(Text(PANEL_TITLE), "(no source)");
  EXPECT_TRUE(Checked(MENUBAR_GRAPH_XY));
  int visible = 0;
  GetCtrlAttribute(MainPanelID, PANEL_GRAPH_XY, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  GetCtrlAttribute(MainPanelID, PANEL_STRIPCHART, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);

  // With no source attached, each operation answers with an error code of its own instead of
  // touching the missing source.
  EXPECT_EQ(display_->InitPlot(), DISPLAY_ERR_INIT_PLOT);
  auto line = Line(0, 1.0);
  EXPECT_EQ(display_->Plot(line.get()), DISPLAY_ERR_PLOT);
  EXPECT_EQ(display_->WriteConfig(), DISPLAY_ERR_WRITE_CONFIG);
  EXPECT_EQ(display_->ReadConfig(), DISPLAY_ERR_READ_CONFIG);
}

TEST_F(DisplayTest, ShowGraphMovesTheCheckMarkAndRelabelsTheMoveButtons) {
  const char* labels[][2] = {{"Right", "Left"}, {"Up", "Down"}, {"Right", "Left"},
                             {"Right", "Left"}, {"Up", "Down"}, {"Up", "Down"}};
  const int controls[] = {PANEL_GRAPH_XY,    PANEL_STRIPCHART,  PANEL_GRAPH_TEMP,
                          PANEL_GRAPH_DEPTH, PANEL_GRAPH_SPECT, PANEL_GRAPH_ACSPECT};
  // All flags are set beforehand so that the check for 0 after the loop shows that a ShowGraph
  // call cleared them, not that they were 0 from the start.
  std::fill(std::begin(display_->shown), std::end(display_->shown), 1);
  for (int type = 1; type <= 6; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(display_->ShowGraph(type), SUCCESS);
    EXPECT_EQ(display_->current->GetType(), type);
    std::string move1, move2;
    GetCtrlAttribute(MainPanelID, PANEL_MOVE1, ATTR_LABEL_TEXT, &move1);
    GetCtrlAttribute(MainPanelID, PANEL_MOVE2, ATTR_LABEL_TEXT, &move2);
    EXPECT_EQ(move1, labels[type - 1][0]);
    EXPECT_EQ(move2, labels[type - 1][1]);
    // Checks all six graphs after each switch, so a graph left visible or a second check mark left
    // behind fails here, not just a missing new one.
    for (int other = 1; other <= 6; ++other) {
      EXPECT_EQ(Checked(kGraphMenus[other - 1]), other == type);
      int visible = -1;
      GetCtrlAttribute(MainPanelID, controls[other - 1], ATTR_VISIBLE, &visible);
      EXPECT_EQ(visible, other == type ? 1 : 0);
    }
  }
  // The a/c spectrum shows no channel values.
  EXPECT_EQ(display_->shown[0], 0);
  // An unknown type keeps the graph shown.
  EXPECT_EQ(display_->ShowGraph(7), SUCCESS);
  EXPECT_EQ(display_->current->GetType(), GRAPH_SPECT2);
}

TEST_F(DisplayTest, AttachingWithoutSettingsSelectsEveryDisplayableTrace) {
  // A value other than the default, so that the 1 expected below must have been set by Attach.
  display_->binsPerUpdate = 9;
  display_->Attach(Meter());
  ASSERT_NE(display_->source, nullptr);
  ASSERT_NE(display_->dataFile, nullptr);
  EXPECT_EQ(display_->binsPerUpdate, 1);
  // By default a flag takes the trace's traceMap entry rather than a plain 1, which is why later
  // checks of default selections compare with 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(display_->selected[i], display_->traceMap[i]) << i;
  EXPECT_NE(display_->selected[0], 0);
  EXPECT_EQ(display_->selected[3], 0);
  EXPECT_EQ(Text(PANEL_TITLE), "METER.DEV: Test absorption meter  (0600003A)");
  EXPECT_TRUE(Checked(MENUBAR_GRAPH_XY));

  display_->Attach(nullptr);
  EXPECT_EQ(Text(PANEL_TITLE), "(no source)");
  EXPECT_EQ(display_->selected[0], 0);
}

TEST_F(DisplayTest, SettingsFileIsWrittenAndReadBack) {
  display_->Attach(Meter());
  display_->ShowGraph(GRAPH_SPECT);
  display_->binsPerUpdate = 4;
  // Trace 1 is dropped so that the saved list has a gap: "0\t2" shows that indices are written,
  // not a count or a run of flags.
  display_->selected[1] = 0;
  ASSERT_EQ(display_->source->SetBinsize(3), SUCCESS);
  ASSERT_EQ(display_->WriteConfig(), SUCCESS);
  EXPECT_EQ(ReadText(dir / "meter.RTC"),
            "Test absorption meter\n"
            "600003a\n"
            "5\t\t\t\t; current display\n"
            "3\t\t\t\t; collect bin size\n"
            "4\t\t\t\t; display bin size\n"
            "0\t2\t\t; visible traces\n" +
                kDefaultGraphLines);

  // A fresh start: the new source gets the choices back from the file.
  display_->Attach(nullptr);
  // The file name comes from the same meter.dev, so this attach reads the file just written. Every
  // choice checked below differs from its default, so a skipped read would show.
  display_->Attach(Meter());
  EXPECT_EQ(display_->current->GetType(), GRAPH_SPECT);
  EXPECT_TRUE(Checked(MENUBAR_GRAPH_SPECT));
  EXPECT_FALSE(Checked(MENUBAR_GRAPH_XY));
  EXPECT_EQ(display_->binsPerUpdate, 4);
  EXPECT_EQ(display_->source->GetBinsize(), 3);
  // A trace listed in the file is set to exactly 1.
  EXPECT_EQ(display_->selected[0], 1);
  EXPECT_EQ(display_->selected[1], 0);
  EXPECT_EQ(display_->selected[2], 1);
}

TEST_F(DisplayTest, GraphCodeOfTheSettingsFile) {
  struct Case {
    const char* name;
    const char* code;
    bool depth;
    int result;
    int shown;
  };
  const Case cases[] = {
      {"depth graph with a depth sensor", "4", true, SUCCESS, GRAPH_DEPTH},
      {"depth graph without one", "4", false, SUCCESS, GRAPH_XY},
      {"strip chart", "2", false, SUCCESS, GRAPH_STRIP},
      {"a/c spectrum", "6", true, SUCCESS, GRAPH_SPECT2},
      {"code 0", "0", true, ERR_CFG_GRAPH_TYPE, GRAPH_XY},
      {"code 7", "7", true, ERR_CFG_GRAPH_TYPE, GRAPH_XY},
      {"no code", "x", true, ERR_CFG_GRAPH_TYPE, GRAPH_XY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Detaching and going back to the XY graph stops the previous case from leaking in; otherwise
    // the strip chart of one case could still be showing in the next. It also comes before the new
    // settings are written, so nothing done on detaching can overwrite them.
    display_->Attach(nullptr);
    display_->ShowGraph(GRAPH_XY);
    const std::string settings = std::string("Test absorption meter\n600003a\n") + c.code +
                                 "\t\t\t\t; current display\n2\t\t\t\t; collect bin size\n"
                                 "3\t\t\t\t; display bin size\n1\t\t; visible traces\n" +
                                 kDefaultGraphLines;
    WriteText(dir / "meter.RTC", settings);
    display_->Attach(Meter(c.depth));
    EXPECT_EQ(display_->current->GetType(), c.shown);
    // Attach has already used the file; reading it a second time makes the result code visible to
    // the test.
    EXPECT_EQ(display_->ReadConfig(), c.result);
    if (c.result != SUCCESS) {
      // Refused: the defaults are used, every displayable trace selected.
      EXPECT_EQ(display_->binsPerUpdate, 1);
      EXPECT_NE(display_->selected[0], 0);
      EXPECT_EQ(display_->source->GetBinsize(), 1);
    } else {
      // Also holds for the depth graph without a sensor: only the graph choice falls back to XY,
      // while the file's two bin sizes, 2 and 3, are still applied.
      EXPECT_EQ(display_->binsPerUpdate, 3);
      EXPECT_EQ(display_->source->GetBinsize(), 2);
    }
  }
}

TEST_F(DisplayTest, TraceIndicesOutOfRangeAreIgnored) {
  display_->Attach(Meter());
  // Cleared so that the check below can tell a trace left alone from one that ReadConfig switched
  // back on.
  display_->selected[0] = 0;
  // A display bin size below 1 would never complete a graph update: it is read as 1.
  WriteText(dir / "meter.RTC",
            "Test absorption meter\n600003a\n1\t; current display\n1\t; collect bin size\n"
            "0\t; display bin size\n2\t300\t-1\t\t; visible traces\n"
            "1.00000\t2.00000\t3.00000\t9.00000\t0\t0\t1\t1\t5\t5\t; graph state\n");
  // Of the listed 2, 300 and -1 only 2 is a usable index. The others are dropped without failing
  // the read, and the file may end after a single graph line.
  EXPECT_EQ(display_->ReadConfig(), SUCCESS);
  EXPECT_EQ(display_->binsPerUpdate, 1);
  EXPECT_EQ(display_->selected[0], 0);  // not listed: left as it was
  EXPECT_EQ(display_->selected[2], 1);
  for (int i = 3; i < Display::kMaxTraces; ++i) ASSERT_EQ(display_->selected[i], 0) << i;
  // The graph line after the list is still read.
  auto* xy = dynamic_cast<XYGraph*>(display_->GraphOfType(GRAPH_XY));
  ASSERT_NE(xy, nullptr);
  // The y range comes before the x range in a graph line: the first column, 1.0, lands in yMin and
  // the fourth, 9.0, in xMax.
  EXPECT_EQ(xy->xMax, 9.0);
  EXPECT_EQ(xy->yMin, 1.0);
}

TEST_F(DisplayTest, HugeBinSizesFromTheSettingsFileAreShownAndCountedWithoutOverflow) {
  // The largest bin size a settings file may hold, with bins per update whose product passes the int
  // range, and a sample count that passes it during the run.
  display_->Attach(Meter());
  WriteText(dir / "meter.RTC", std::string("Test absorption meter\n600003a\n1\t\t\t\t; current display\n"
                                           "10000\t\t\t\t; collect bin size\n"
                                           "400083\t\t\t\t; display bin size\n0\t1\t2\t\t; visible traces\n") +
                                   kDefaultGraphLines);
  // 10000 samples per bin times 400083 bins is 4000830000, above the int limit of 2147483647, so
  // neither ReadConfig nor InitPlot may form this product in an int.
  ASSERT_EQ(display_->ReadConfig(), SUCCESS);
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  EXPECT_EQ(Text(PANEL_BINSIZE), "Averaging 10000 samples / bin");
  EXPECT_EQ(Text(PANEL_UPDATESIZE), "Plotting 400083 bins / update");
  // Starts 3647 below the int limit, so the first bin of 10000 samples already passes it. Three
  // bins add 30000, giving 2147510000, which only a wider counter can hold.
  display_->samplesPlotted = 2147480000LL;
  auto line = Line(0, 1.0);
  for (int bin = 0; bin < 3; ++bin) ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
  EXPECT_EQ(display_->samplesPlotted, 2147510000LL);
}

TEST_F(DisplayTest, ABinSizeNoRunCouldFillIsRefused) {
  display_->Attach(Meter());
  const int before = display_->source->GetBinsize();
  // 10001 is one above the largest size accepted in the test before, and 0 and -3 lie below the
  // smallest useful one. Here a bad collect bin size fails the read, unlike a display bin size of
  // 0, which is read as 1.
  for (const char* size : {"2147483647", "10001", "0", "-3"}) {
    SCOPED_TRACE(size);
    WriteText(dir / "meter.RTC",
              std::string("Test absorption meter\n600003a\n1\t\t\t\t; current display\n") + size +
                  "\t\t\t\t; collect bin size\n1\t\t\t\t; display bin size\n0\t\t; visible traces\n" +
                  kDefaultGraphLines);
    EXPECT_EQ(display_->ReadConfig(), ERR_CFG_GRAPH_INFO);
    // The refusal must come before the source is changed, so its earlier bin size is still in
    // force.
    EXPECT_EQ(display_->source->GetBinsize(), before);
  }
}

TEST_F(DisplayTest, MissingOrUnwritableSettingsFile) {
  display_->Attach(Meter());
  // Makes sure no file is there, whatever Attach did; remove doesn't fail when there is nothing to
  // remove.
  std::filesystem::remove(dir / "meter.RTC");
  EXPECT_EQ(display_->ReadConfig(), ERR_CANT_OPEN_DISPLAY_CONFIG);
  // A directory under the file's name makes opening for writing fail without depending on file
  // permissions.
  std::filesystem::create_directory(dir / "meter.RTC");
  EXPECT_EQ(display_->WriteConfig(), ERR_CANT_WRITE_CONFIG);
}

TEST_F(DisplayTest, ARunIsPreparedAndItsBinsPlotted) {
  display_->Attach(Meter());
  display_->selected[1] = 0;
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  // Traces 0 and 2 remain; InitPlot counts them and carries the selection over into shown.
  EXPECT_EQ(display_->selectedCount, 2);
  EXPECT_NE(display_->shown[0], 0);
  EXPECT_EQ(display_->shown[1], 0);
  EXPECT_EQ(display_->infoGraph, display_->current);
  // The recording was started with its header.
  EXPECT_FALSE(ReadText(dir / "Marsolt.tmp").empty());

  auto line = SourceLine_New(display_->source->GetTraceCount());
  int bins = 0;
  std::vector<double> values0;
  // The same line is refilled by each Read, so the values needed later are copied out. The first
  // status other than SUCCESS ends the loop.
  while (display_->source->Read(*line) == SUCCESS) {
    ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
    values0.push_back(line->values[0]);
    ++bins;
  }
  // Guards the comparisons below against a capture that yields next to nothing; min_element on an
  // empty vector would have no element to point to.
  ASSERT_GT(bins, 10);
  // Equal only because the collect bin size is 1 here; with a larger one each bin would add that
  // many samples.
  EXPECT_EQ(display_->samplesPlotted, bins);
  EXPECT_EQ(display_->traceMin[0], *std::min_element(values0.begin(), values0.end()));
  EXPECT_EQ(display_->traceMax[0], *std::max_element(values0.begin(), values0.end()));
  EXPECT_GE(display_->allMax, display_->traceMax[0]);
  // The XY graph got one segment per visible trace per bin.
  const auto* plots = ui_->Plots(MainPanelID, PANEL_GRAPH_XY);
  ASSERT_NE(plots, nullptr);
  // Two traces are selected, so 20 bins, for example, would give 40 segments, the first bin
  // included.
  EXPECT_EQ(plots->size(), static_cast<std::size_t>(2 * bins));

  // With no trace selected every trace is shown in the channel indicators.
  std::fill(std::begin(display_->selected), std::end(display_->selected), 0);
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  EXPECT_EQ(display_->selectedCount, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NE(display_->shown[i], 0) << i;
}

TEST_F(DisplayTest, ARecordedRunReplaysWithoutBeingRecordedAgain) {
  // Record a run of the meter into the scratch file, then keep it as run.dat.
  display_->Attach(Meter());
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  auto line = SourceLine_New(display_->source->GetTraceCount());
  int recorded = 0;
  while (display_->source->Read(*line) == SUCCESS) {
    // Plot isn't used here: the test writes the records itself, so recorded is exactly the number
    // of records in the file.
    ASSERT_EQ(display_->dataFile->WriteData(*line), SUCCESS);
    ++recorded;
  }
  // Closed before the rename, so that buffered records reach the disk and no open handle blocks
  // the move on platforms that forbid it.
  ASSERT_EQ(display_->dataFile->Close(), SUCCESS);
  std::filesystem::rename(dir / "Marsolt.tmp", dir / "run.dat");

  std::unique_ptr<Source> file;
  ASSERT_EQ(NewSource(file, SOURCE_FILE, Path("run.dat"), ""), SUCCESS);
  ASSERT_EQ(file->Open(), SUCCESS);
  display_->Attach(std::move(file));
  ASSERT_NE(display_->source, nullptr);
  // Replaying a file source gives the Display no output file, which also means nobody may write
  // through dataFile after such an attach.
  EXPECT_EQ(display_->dataFile, nullptr);
  EXPECT_EQ(Text(PANEL_TITLE).rfind("RUN.DAT: ", 0), 0u) << Text(PANEL_TITLE);
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  int replayed = 0;
  // ERR_NO_DATA only means that this read brought no record, so it is skipped; the end of the file
  // is the sole normal way out. An unexpected status fails the assert, which also keeps the loop
  // from running on forever.
  for (int status; (status = display_->source->Read(*line)) != ERR_UNEXPECTED_EOF;) {
    if (status == ERR_NO_DATA) continue;
    ASSERT_EQ(status, SUCCESS);
    ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
    ++replayed;
  }
  EXPECT_EQ(replayed, recorded);
  // The rename took the old recording away, so a file of this name could only come from the
  // replay's InitPlot.
  EXPECT_FALSE(std::filesystem::exists(dir / "Marsolt.tmp"));
}

TEST_F(DisplayTest, ValuesChangeAtMostEveryHalfSecondOfRecordTime) {
  display_->Attach(Meter());
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  struct Step {
    int time;
    double base;
    bool updates;
  };
  // The limit is tested from both sides: 499 is too early and 500 updates; 999 is 499 after that
  // update and too early, 1000 updates again. Each step has its own base, so a write at the wrong
  // time changes the text.
  const Step steps[] = {{0, 1.0, false},   {100, 2.0, false}, {499, 3.0, false}, {500, 4.0, true},
                        {600, 5.0, false}, {999, 6.0, false}, {1000, 7.0, true}};
  std::vector<std::string> before = ValueTexts();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.time);
    auto line = Line(step.time, step.base);
    ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
    const std::vector<std::string> after = ValueTexts();
    if (step.updates) {
      char expected[32];
      // Width 8 pads on the left: base 4.0 becomes "  4.0000", and the spaces are part of the text
      // compared. Only the first of the three values is looked for.
      std::snprintf(expected, sizeof expected, "%8.4lf", step.base);
      EXPECT_NE(std::find(after.begin(), after.end(), expected), after.end());
    } else {
      EXPECT_EQ(after, before);
    }
    before = after;
  }
}

TEST_F(DisplayTest, ClockAndElapsedChangeAtMostOncePerSecond) {
  display_->Attach(Meter());
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  const int time = ((1 * 60 + 2) * 60 + 3) * 1000;  // 01:02:03
  auto line = Line(time, 1.0);
  // Just prepared: less than a second has passed.
  ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
  EXPECT_EQ(Text(PANEL_ELAPSED), "");
  // Moves the last update two seconds into the past, so the one-second limit has run out without
  // the test having to wait. The text shown comes from the record's time, not from this clock.
  display_->lastRateTime -= 2.0;
  ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
  EXPECT_EQ(Text(PANEL_ELAPSED), "Elapsed 01:02:03");
  // A lost record counts its samples but changes no value or statistic.
  line->status = ERR_RECORD_LOST;
  // So large that allMax would give it away if Plot used the values of a lost record.
  line->values[0] = 1e6;
  const int samples = display_->samplesPlotted;
  ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
  // One more, because the bin size is 1: the lost bin still took up its share of the run.
  EXPECT_EQ(display_->samplesPlotted, samples + 1);
  EXPECT_LT(display_->allMax, 1e6);
  EXPECT_EQ(display_->Plot(nullptr), DISPLAY_ERR_PLOT);
}

// An attach that fails leaves nothing attached, and nothing of the source that was closed on screen.
TEST_F(DisplayTest, AFailedAttachShowsNoSource) {
  display_->Attach(Meter());
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  // Fills title, elapsed time and rate first and asserts that they show something, since otherwise
  // the blank fields expected later would prove nothing.
  auto line = Line(((1 * 60 + 2) * 60 + 3) * 1000, 1.0);
  display_->lastRateTime -= 2.0;
  ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
  ASSERT_NE(Text(PANEL_TITLE), "(no source)");
  ASSERT_FALSE(Text(PANEL_ELAPSED).empty());
  int visible = 0;
  GetCtrlAttribute(MainPanelID, PANEL_RATE, ATTR_VISIBLE, &visible);
  ASSERT_EQ(visible, 1);

  // The first source is already closed when the new one fails, so the Display can't fall back to
  // it and must end with none.
  display_->Attach(std::make_unique<NoRecordingSource>());
  EXPECT_EQ(display_->source, nullptr);
  EXPECT_EQ(display_->dataFile, nullptr);
  EXPECT_EQ(Text(PANEL_TITLE), "(no source)");
  for (int control : {PANEL_DATE, PANEL_TIME, PANEL_ELAPSED, PANEL_STATUS}) EXPECT_EQ(Text(control), "") << control;
  for (int control : {PANEL_RATE, PANEL_TEMP, PANEL_BINSIZE, PANEL_CHAN20, PANEL_VAL20, PANEL_ALLCHAN}) {
    GetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0) << control;
  }
  EXPECT_EQ(display_->selected[0], 0);
  EXPECT_TRUE(Checked(MENUBAR_GRAPH_XY));
  // Exactly one popup: the failure is reported once, not again by each step of the clean-up.
  ASSERT_EQ(ui_->Popups().size(), 1u);
  EXPECT_NE(ui_->Popups()[0].text.find("Can't open file"), std::string::npos) << ui_->Popups()[0].text;
}

TEST_F(DisplayTest, TheElapsedTimeShowsItsSignOnce) {
  // -999 is cut to zero whole seconds and so has no sign, while -1000 is one full second. The last
  // case is the smallest int, which can't be negated in an int: -2147483 whole seconds are 596
  // hours, 31 minutes and 23 seconds. It is written as a difference because 2147483648 doesn't fit
  // an int literal.
  const struct {
    int time;
    const char* text;
  } cases[] = {
      {((1 * 60 + 2) * 60 + 3) * 1000, "Elapsed 01:02:03"},
      {-((1 * 60 + 2) * 60 + 3) * 1000, "Elapsed -01:02:03"},
      {-1000, "Elapsed -00:00:01"},
      {-999, "Elapsed 00:00:00"},
      {-2147483647 - 1, "Elapsed -596:31:23"},
  };
  display_->Attach(Meter());
  ASSERT_EQ(display_->InitPlot(), SUCCESS);
  for (const auto& c : cases) {
    auto line = Line(c.time, 1.0);
    // Needed in every pass, since the Plot of the pass before has just refreshed the display and
    // restarted the one-second limit.
    display_->lastRateTime -= 2.0;
    ASSERT_EQ(display_->Plot(line.get()), SUCCESS);
    EXPECT_EQ(Text(PANEL_ELAPSED), c.text) << c.time;
  }
}

}  // namespace
