// What a live run does between its looks at the user, and while the user is in a dialog (through the
// platform's background work): the bins the meter has sent are read, carried across gaps in the line,
// written to the recording and plotted. The run rides through what an unattended meter meets: noise
// is skipped, a silence is shown over the graph ("No data from the meter since HH:MM:SS") and a line
// that failed (a pulled cable, a meter restarted on its pseudo-terminal) is opened again, with pauses
// growing to a few seconds; when frames return, the run goes on appending to the same recording,
// with the records the gap took counted as lost. Only Stop, or a failure that no resynchronisation
// mends (the recording cannot be written, the configuration does not fit the meter), ends it. The
// GPS and the thermosalinograph of Settings > Ancillary inputs are read beside the meter (AncillaryRun).
#pragma once

#include <memory>
#include <string>

#include "app/status_line.h"
#include "core/gap_bridge.h"

class AncillaryRun;
class DataFile;
class Display;
class Meter;
class RawCopy;
class Source;
struct SourceLine;

class LiveRun {
 public:
  // Silence after the last frame before it is shown: this long, or a little more than one frame of
  // the meter when its frames come more slowly.
  static constexpr double kSilentAfter = 2.0;
  // Pauses between tries to open a failed line again: doubled after each failed try, up to the longest.
  static constexpr double kFirstPause = 0.25;
  static constexpr double kLongestPause = 4.0;
  // The recording is forced onto the disk at least this often.
  static constexpr double kSyncInterval = 10.0;

  LiveRun(Display& display, Source& source, DataFile* output);
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // Reads and logs what the meter has sent, without waiting. SUCCESS while the run goes on, else the
  // status that ends it. Called again from within itself (a dialog opened while it works) it does
  // nothing.
  int Pass();
  // Seconds the run may sleep, at most `most`, before it has something to do of its own (the
  // silence to show, a line to open again, the status line).
  double QuietFor(double most) const;
  // Whether the meter has sent a frame in this run, or its silence is already shown.
  bool Heard() const { return heard_ || bannerShown_; }
  // Ends the run's marks on the window: the banner goes, the status line keeps the disk only.
  void Finish();
  // The meter's raw bytes kept beside the recording: written as each bin is, and put on the disk
  // before the recording at each sync. A copy that fails ends itself; the run goes on.
  void SetRawCopy(RawCopy* raw) { raw_ = raw; }

 private:
  // Logs one bin just read: carried across a gap, written, plotted.
  int Log();
  // A read failed in a way a resynchronisation mends: the gap is noted, and a failed line is to be
  // opened again.
  void Glitch(int status);
  void TryReopen(double now);
  // The silence banner, the clock and the status line.
  void Tend(double now);
  double SilentAfter() const;
  void ShowBanner(bool shown);

  Display& display_;
  Source& source_;
  DataFile* output_;
  RawCopy* raw_ = nullptr;
  Meter* meter_;
  std::unique_ptr<SourceLine> record_;
  GapBridge bridge_;
  StatusLine status_;
  // The GPS and the thermosalinograph beside the meter (nothing when none is set).
  std::unique_ptr<AncillaryRun> ancillary_;
  int failure_;
  bool passing_ = false;
  bool heard_ = false;
  double lastFrame_;
  std::string lastFrameClock_;
  bool bannerShown_ = false;
  bool lineDown_ = false;
  double nextTry_ = 0.0;
  double pause_ = kFirstPause;
  double lastSync_;
  double lastClock_ = 0.0;
  long bins_ = 0;
};
