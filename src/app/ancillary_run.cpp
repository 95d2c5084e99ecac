#include "app/ancillary_run.h"

#include "app/status_line.h"
#include "core/device_types.h"
#include "core/status.h"
#include "display/display.h"
#include "input/ancillary_recorder.h"

AncillaryRun::AncillaryRun(Display& display) : display_(display), settings_(AncillarySettings::ReadStartup()) {}

AncillaryRun::~AncillaryRun() { Finish(); }

void AncillaryRun::Start(const std::string& meterPort, const std::string& recording) {
  if (!settings_.Any()) return;
  recorder_ = std::make_unique<AncillaryRecorder>(settings_, [](const std::string& text) { ShowNotice(text); });
  std::vector<int> taken;
  if (IsPortName(meterPort)) taken.push_back(meterPort[3] - '0');
  int status = ERR_CANT_OPEN_FILE;
  if (!recording.empty()) {
    // The recording was made afresh for this run: its ancillary file is too.
    status = recorder_->Start(recording, OutputMode::New, taken);
  }
  // Without its file (none wanted, or it could not be made: said) the inputs still feed the window.
  if (status == ERR_CANT_OPEN_FILE || status == ERR_WRITE_FAILED) status = recorder_->Inputs().Open(taken);
  // Settings that cannot work have been said: the run goes on without the inputs.
  if (status != SUCCESS) recorder_.reset();
}

void AncillaryRun::Poll(double now) {
  if (!recorder_) return;
  AncillaryInputs& inputs = recorder_->Inputs();
  inputs.Poll(now, AncillaryInputs::UtcNow());
  // An input that went silent or came back is shown so at once, with what the notice line says.
  const bool changed = inputs.GpsSilent() != gpsSilent_ || inputs.TsgSilent() != tsgSilent_;
  gpsSilent_ = inputs.GpsSilent();
  tsgSilent_ = inputs.TsgSilent();
  if (changed || now >= nextShow_) Show(now);
}

void AncillaryRun::AddBin(int64_t binTime, double now, bool written) {
  if (!recorder_) return;
  const double utc = AncillaryInputs::UtcNow();
  if (written) {
    recorder_->AddBin(binTime, now, utc);
    const AncillaryRow& row = recorder_->LastRow();
    display_.correction.SetWater(row.HasWater(), row.temperature, row.salinity);
    return;
  }
  const MergedValues values = recorder_->Inputs().At(now);
  display_.correction.SetWater(values.water, values.sample.temperature, values.sample.salinity);
}

void AncillaryRun::Sync() {
  if (recorder_) recorder_->Sync();
}

void AncillaryRun::Finish() {
  if (!recorder_) return;
  // A failed ancillary file has been said; the meter's recording stands.
  recorder_->Finish();
  recorder_.reset();
  indicators_.Hide();
  display_.correction.SetWater(false, 0.0, 0.0);
}

void AncillaryRun::Show(double now) {
  nextShow_ = now + kShowEvery;
  const AncillaryInputs& inputs = recorder_->Inputs();
  AncillaryView view;
  view.tolerance = settings_.tolerance;
  view.gps = inputs.HasGps();
  view.tsg = inputs.HasTsg();
  PositionSample fix;
  if ((view.position = inputs.Merger().NewestPosition(&fix))) {
    view.latitude = fix.latitude;
    view.longitude = fix.longitude;
    view.positionAge = now - fix.clock;
  }
  WaterSample water;
  if ((view.water = inputs.Merger().NewestWater(&water))) {
    view.temperature = water.temperature;
    view.salinity = water.salinity;
    view.waterAge = now - water.clock;
  }
  indicators_.Show(view);
}
