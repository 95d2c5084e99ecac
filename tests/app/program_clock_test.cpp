// The simulated meter keeps time: a minute of a live run, the real simulator on a pseudo-terminal and
// the whole program, reads a minute on the elapsed clock.
#include <cstdio>

#include "app/program_session.h"

namespace program_test {
namespace {

class ClockProgram : public ProgramSession {};

// Seconds of the elapsed clock ("Elapsed HH:MM:SS"), -1 while it shows none.
long ElapsedSeconds(const std::string& text) {
  int hours = 0, minutes = 0, seconds = 0;
  if (std::sscanf(text.c_str(), "Elapsed %d:%d:%d", &hours, &minutes, &seconds) != 3) return -1;
  return 3600L * hours + 60L * minutes + seconds;
}

TEST_F(ClockProgram, AMinuteOfARunReadsAMinute) {
  constexpr double kWallSeconds = 60.0;
  StartMeter(test_files::SamplePath("quorl_v2.dev").string());
  WriteIni("[General]\nDevice=" + Config("quorl_v2.dev", "quorl_v2.dev") +
           "\nPort=COM1\n[Ports]\nCOM1=" + Path("meter-tty") + "\n");
  ui_->QueueFileSelect(Path("minute.dat"));

  auto elapsed = [] {
    std::string text;
    GetCtrlVal(MainPanelID, PANEL_ELAPSED, &text);
    return text;
  };
  // Both ends are read the moment the clock moves on (a frame came in), so that they lag the meter
  // alike.
  std::string seen;
  auto moved = [&] {
    const std::string now = elapsed();
    const bool changed = ElapsedSeconds(now) >= 0 && !seen.empty() && now != seen;
    seen = now;
    return changed;
  };
  Clock::time_point start, end;
  long first = -1, last = -1;
  Run({Do([&] { Push(PANEL_STARTSTOP); }),
       When(moved,
            [&] {
              start = Clock::now();
              first = ElapsedSeconds(seen);
            }),
       [&] {
         if (!moved() || Clock::now() - start < std::chrono::duration<double>(kWallSeconds)) return false;
         end = Clock::now();
         last = ElapsedSeconds(seen);
         Push(PANEL_STARTSTOP);
         return true;
       },
       When([&] { return Label() == "F1 to start"; }), Exit()},
      kWallSeconds + 30.0);

  ASSERT_GE(first, 0);
  ASSERT_GE(last, 0);
  const double wall = std::chrono::duration<double>(end - start).count();
  const double clock = static_cast<double>(last - first);
  RecordProperty("elapsed_clock_seconds", std::to_string(clock));
  RecordProperty("wall_clock_seconds", std::to_string(wall));
  EXPECT_NEAR(clock, wall, 0.05 * wall) << "elapsed " << first << " s to " << last << " s over " << wall
                                        << " s of wall clock";
  // The recording's times tell the same: six records a second.
  const std::vector<std::string> records = RecordLines(ReadText(Path("minute.dat")));
  ASSERT_GT(records.size(), 300u);
  long lastTime = 0;
  std::sscanf(records.back().c_str(), "%ld", &lastTime);
  EXPECT_NEAR(lastTime / 1000.0, (records.size() - 1) / 6.0, 0.2) << "the last record's time, in seconds";
}

}  // namespace
}  // namespace program_test
