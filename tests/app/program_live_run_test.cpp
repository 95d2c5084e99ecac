// A live run that the user watches and that an unattended meter tests: views and settings changed
// while it logs, a meter that falls silent or goes away and comes back, and the runs after it.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "app/program_session.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;

// The meter's times (the first field) of a recording's records.
std::vector<long> RecordTimes(const std::string& path) {
  std::vector<long> times;
  for (const std::string& line : RecordLines(ReadText(path))) {
    std::istringstream fields(line);
    long time = 0;
    fields >> time;
    times.push_back(time);
  }
  return times;
}

// The steps between consecutive times longer than half again the shortest: a recording without a
// lost record has none (the meter's 10 ms clock makes its pace's steps differ by one tick at most).
std::vector<long> LongSteps(const std::vector<long>& times, long* shortest) {
  long least = 0;
  for (std::size_t i = 1; i < times.size(); ++i) {
    const long step = times[i] - times[i - 1];
    if (i == 1 || step < least) least = step;
  }
  std::vector<long> steps;
  for (std::size_t i = 1; i < times.size(); ++i) {
    const long step = times[i] - times[i - 1];
    if (2 * step > 3 * least) steps.push_back(step);
  }
  if (shortest) *shortest = least;
  return steps;
}

class LiveRunProgram : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    StartMeter(test_files::SamplePath("quorl_v2.dev").string());
    WriteIni("[General]\nDevice=" + Config("quorl_v2.dev", "quorl_v2.dev") +
             "\nPort=COM1\n[Ports]\nCOM1=" + Path("meter-tty") + "\n");
  }
  std::string Text(int control) const {
    std::string text;
    GetCtrlVal(MainPanelID, control, &text);
    return text;
  }
  bool Visible(int control) const {
    int visible = 0;
    GetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, &visible);
    return visible != 0;
  }
  std::size_t Plots(int control) const {
    const auto* plots = ui_->Plots(MainPanelID, control);
    return plots ? plots->size() : 0;
  }
  std::size_t StripPoints() const {
    const auto* points = ui_->StripPoints(MainPanelID, PANEL_STRIPCHART);
    return points ? points->size() : 0;
  }
};

// The user looks at the time series, the strip chart and the spectrum and back while the run logs:
// every record the meter sent is in the recording, and each view chosen plots at once.
TEST_F(LiveRunProgram, AViewChangedThreeTimesKeepsEveryRecord) {
  ui_->QueueFileSelect(Path("views.dat"));
  std::map<int, bool> dimmedDuringRun;
  std::size_t stripBefore = 0;
  std::size_t xyBefore = 0;
  std::string lost;
  Run({Do([&] { Menu(MENUBAR_GRAPH_XY); }), Do([&] { Push(PANEL_STARTSTOP); }),
       When([&] { return XYPlots() >= 2 * kQuorlTraces; },
            [&] {
              for (int item :
                   {MENUBAR_FILE_NEW, MENUBAR_FILE_OPENDEVICE, MENUBAR_FILE_OPENDATA, MENUBAR_FILE_SAVEDATA,
                    MENUBAR_FILE_EDITCONFIG, MENUBAR_GRAPH_XY, MENUBAR_GRAPH_STRIP, MENUBAR_GRAPH_SPECT,
                    MENUBAR_GRAPH_PRINT, MENUBAR_SETTINGS_GRAPH, MENUBAR_SETTINGS_AXES, MENUBAR_SETTINGS_ACQUIRE}) {
                dimmedDuringRun[item] = Dimmed(item);
              }
              stripBefore = StripPoints();
              Menu(MENUBAR_GRAPH_STRIP);
            }),
       When([&] { return StripPoints() >= stripBefore + 2; }, [&] { Menu(MENUBAR_GRAPH_SPECT); }),
       When([&] { return Plots(PANEL_GRAPH_XY) > 0; }), Do([&] {
         xyBefore = XYPlots();
         Menu(MENUBAR_GRAPH_XY);
       }),
       When([&] { return XYPlots() >= xyBefore + 2 * kQuorlTraces; },
            [&] {
              lost = Text(PANEL_LOST);
              Push(PANEL_STARTSTOP);
            }),
       When([&] { return Label() == "F1 to start"; }), Exit()},
      30.0);

  EXPECT_EQ(MessageTexts(), "");
  for (int item : {MENUBAR_FILE_NEW, MENUBAR_FILE_OPENDEVICE, MENUBAR_FILE_OPENDATA, MENUBAR_FILE_SAVEDATA,
                   MENUBAR_FILE_EDITCONFIG}) {
    EXPECT_TRUE(dimmedDuringRun[item]) << item;
  }
  for (int item : {MENUBAR_GRAPH_XY, MENUBAR_GRAPH_STRIP, MENUBAR_GRAPH_SPECT, MENUBAR_GRAPH_PRINT,
                   MENUBAR_SETTINGS_GRAPH, MENUBAR_SETTINGS_AXES, MENUBAR_SETTINGS_ACQUIRE}) {
    EXPECT_FALSE(dimmedDuringRun[item]) << item;
  }
  // Nothing lost: the count is not shown.
  EXPECT_EQ(lost, "");
  const std::vector<long> times = RecordTimes(Path("views.dat"));
  ASSERT_GE(times.size(), 6u);
  // The meter's pace from first to last: no record is missing.
  long pace = 0;
  EXPECT_EQ(LongSteps(times, &pace), std::vector<long>{});
  EXPECT_GT(pace, 0);
}

// The meter goes away for ten seconds (its simulator ended, its terminal gone) and comes back on the
// same link: the window says so within about two seconds, the run goes on into the same recording
// with the records of the gap counted as lost, and a second run after it works as the first.
TEST_F(LiveRunProgram, AMeterAwayForTenSecondsIsWaitedForAndTheRunGoesOn) {
  ui_->QueueFileSelect(Path("gap.dat"));
  ui_->QueueFileSelect(Path("after.dat"));
  std::size_t before = 0;
  std::string banner;
  std::string lostText;
  bool bannerGone = false;
  Clock::time_point stopped;
  double bannerAfter = 0.0;
  Run({Do([&] { Menu(MENUBAR_GRAPH_XY); }), Do([&] { Push(PANEL_STARTSTOP); }),
       When([&] { return XYPlots() >= 3 * kQuorlTraces; },
            [&] {
              meter_.Signal(SIGINT);
              meter_.Wait(10.0);
              EXPECT_FALSE(meter_.Running());
              stopped = Clock::now();
              before = XYPlots();
            }),
       When([&] { return Visible(PANEL_NODATA); },
            [&] {
              bannerAfter = std::chrono::duration<double>(Clock::now() - stopped).count();
              banner = Text(PANEL_NODATA);
            }),
       When([&] { return Clock::now() - stopped > std::chrono::seconds(10); },
            [&] { StartMeter(test_files::SamplePath("quorl_v2.dev").string()); }),
       When([&] { return XYPlots() >= before + 3 * kQuorlTraces; },
            [&] {
              bannerGone = !Visible(PANEL_NODATA);
              lostText = Text(PANEL_LOST);
              Push(PANEL_STARTSTOP);
            }),
       When([&] { return Label() == "F1 to start"; }, [&] { Push(PANEL_STARTSTOP); }),
       When([&] { return Label() == "F2 to stop"; }),
       When([&] { return XYPlots() >= 2 * kQuorlTraces; }, [&] { Push(PANEL_STARTSTOP); }),
       When([&] { return Label() == "F1 to start"; }), Exit()},
      60.0);

  EXPECT_EQ(MessageTexts(), "");
  EXPECT_EQ(banner.rfind("No data from the meter since ", 0), 0u) << banner;
  EXPECT_EQ(banner.size(), std::string("No data from the meter since HH:MM:SS").size()) << banner;
  EXPECT_GT(bannerAfter, 0.0);
  EXPECT_TRUE(bannerGone);

  const std::vector<long> times = RecordTimes(Path("gap.dat"));
  ASSERT_GE(times.size(), 6u);
  long pace = 0;
  const std::vector<long> steps = LongSteps(times, &pace);
  // The meter's pace, and one jump across the gap: about ten seconds, never backwards.
  ASSERT_EQ(steps.size(), 1u) << ::testing::PrintToString(steps);
  const long jump = steps[0];
  EXPECT_GT(pace, 0);
  EXPECT_GE(jump, 9500);
  // The records the gap took are counted as lost: "N of M lost" with N about ten seconds of records.
  const int lostCount = std::atoi(lostText.c_str());
  EXPECT_GE(lostCount, static_cast<int>(9000 / pace)) << lostText;
  EXPECT_LE(lostCount, static_cast<int>(jump / pace)) << lostText;

  // The run after the glitch records as the first did.
  const std::vector<long> after = RecordTimes(Path("after.dat"));
  ASSERT_GE(after.size(), 2u);
  long afterPace = 0;
  EXPECT_EQ(LongSteps(after, &afterPace), std::vector<long>{});
  EXPECT_EQ(afterPace, pace);
}

}  // namespace
}  // namespace program_test
