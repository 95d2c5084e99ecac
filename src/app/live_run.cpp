#include "app/live_run.h"

#include <algorithm>
#include <limits>

#include "app/ancillary_run.h"
#include "core/line_failure.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "display/display.h"
#include "files/data_file.h"
#include "files/raw_copy.h"
#include "input/meter.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

// Most bins one pass takes: a backlog is worked off over several passes, so that the user is looked
// at in between.
constexpr int kMostBinsPerPass = 64;
// A silence is shown once it lasts this many frames of the meter, when its frames come slowly.
constexpr double kSilentFrames = 1.25;
// The clock texts are kept going by the run when no bin has set them for this long.
constexpr double kClockEvery = 1.0;

}  // namespace

LiveRun::LiveRun(Display& display, Source& source, DataFile* output)
    : display_(display),
      source_(source),
      output_(output),
      meter_(dynamic_cast<Meter*>(&source)),
      record_(SourceLine_New(source.GetTraceCount())),
      failure_(record_ ? SUCCESS : ERR_OUT_OF_MEMORY),
      lastFrame_(Timer()),
      lastFrameClock_(TimeStr()),
      lastSync_(Timer()) {
  status_.Start(output ? output->Recording() : std::string(), Timer());
  ancillary_ = std::make_unique<AncillaryRun>(display);
  std::string port;
  source.GetPortname(port);
  ancillary_->Start(port, output && output->IsOpen() ? output->Recording() : std::string());
}

LiveRun::~LiveRun() = default;

int LiveRun::Pass() {
  if (passing_ || failure_ != SUCCESS) return failure_;
  passing_ = true;
  // What the GPS and the thermosalinograph sent before these bins arrived is theirs.
  ancillary_->Poll(Timer());
  for (int n = 0; n < kMostBinsPerPass && failure_ == SUCCESS; ++n) {
    if (lineDown_) {
      TryReopen(Timer());
      if (lineDown_) break;
    }
    int result = source_.CanRead() == 0 ? ERR_NO_DATA : source_.Read(*record_);
    if (result == SUCCESS) {
      failure_ = Log();
      continue;
    }
    // A line that failed shows only as missing data: it is asked about.
    if (result == ERR_NO_DATA && meter_ && meter_->LineFailed()) result = RS232_ERR_GENERAL_IO;
    if (result == ERR_NO_DATA) break;
    if (LineFailureLasts(result)) {
      failure_ = result;
      break;
    }
    Glitch(result);
  }
  const double now = Timer();
  if (failure_ == SUCCESS && output_ && now - lastSync_ >= kSyncInterval) {
    // On a clock, whether or not bins arrive: the last records before a silence are not left in the
    // system's cache.
    lastSync_ = now;
    if (raw_) raw_->Sync();
    failure_ = output_->Sync();
    ancillary_->Sync();
  }
  if (failure_ == SUCCESS) Tend(now);
  passing_ = false;
  return failure_;
}

int LiveRun::Log() {
  const double now = Timer();
  SourceLine& record = *record_;
  if (record.status == SUCCESS) {
    const GapBridge::Crossing crossing = bridge_.OnBin(record, source_.GetBinsize(), source_.GetSamplesPerRec(),
                                                       source_.GetSampleRate(), source_.GetLostCount(), now);
    if (crossing.lost > 0)
      source_.AddLost(static_cast<int>(std::min<long>(crossing.lost, std::numeric_limits<int>::max())));
  }
  heard_ = true;
  lastFrame_ = now;
  lastFrameClock_ = TimeStr();
  if (bannerShown_) ShowBanner(false);
  int result = SUCCESS;
  // The bytes of the bin go ahead of its line.
  if (raw_) raw_->Commit(false);
  if (output_) result = output_->WriteRecord(record);
  if (result != SUCCESS) return result;
  // A lost bin gets no record line, and so no ancillary row.
  ancillary_->AddBin(record.time, now, output_ && record.status != ERR_RECORD_LOST);
  if (record.status == SUCCESS) ++bins_;
  // With the meter's input more than three quarters full, bins are logged but not plotted until it
  // drains.
  if (source_.MustRead() == 0) {
    result = display_.Plot(&record);
    lastClock_ = now;
  }
  return result;
}

void LiveRun::Glitch(int status) {
  bridge_.MarkGap(source_.GetLostCount());
  if (!LineFailureNeedsReopen(status) || !meter_) return;
  if (!lineDown_) {
    lineDown_ = true;
    pause_ = kFirstPause;
    // The first try comes at once: a line that only hiccuped is back without a pause.
    nextTry_ = Timer();
  }
}

void LiveRun::TryReopen(double now) {
  if (now < nextTry_) return;
  if (meter_->ReopenPort() == SUCCESS) {
    lineDown_ = false;
    return;
  }
  nextTry_ = now + pause_;
  pause_ = std::min(2.0 * pause_, kLongestPause);
}

double LiveRun::SilentAfter() const {
  const double period = bridge_.Pace().PeriodMs(source_.GetSampleRate());
  const double frame = period * std::max(1, source_.GetSamplesPerRec()) / 1000.0;
  return std::max(kSilentAfter, kSilentFrames * frame);
}

void LiveRun::Tend(double now) {
  if (!bannerShown_ && now - lastFrame_ > SilentAfter()) {
    bridge_.MarkGap(source_.GetLostCount());
    ShowBanner(true);
  }
  if (now - lastClock_ >= kClockEvery) {
    display_.TickClock();
    lastClock_ = now;
  }
  status_.Update(now, bins_, heard_, lastFrame_);
}

double LiveRun::QuietFor(double most) const {
  const double now = Timer();
  double quiet = most;
  if (!bannerShown_) quiet = std::min(quiet, lastFrame_ + SilentAfter() - now);
  if (lineDown_) quiet = std::min(quiet, nextTry_ - now);
  quiet = std::min(quiet, lastClock_ + kClockEvery - now);
  // A little past the moment, so that the next pass finds it due.
  return std::max(0.0, quiet) + 0.01;
}

void LiveRun::ShowBanner(bool shown) {
  bannerShown_ = shown;
  if (MainPanelID <= 0) return;
  if (shown) SetCtrlVal(MainPanelID, PANEL_NODATA, NoDataText(lastFrameClock_));
  SetCtrlAttribute(MainPanelID, PANEL_NODATA, ATTR_VISIBLE, shown ? 1 : 0);
}

void LiveRun::Finish() {
  ancillary_->Finish();
  ShowBanner(false);
  status_.Finish();
}
