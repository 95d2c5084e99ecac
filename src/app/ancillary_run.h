// AncillaryRun: the GPS and the thermosalinograph of Settings > Ancillary inputs during one live run of
// the window, as `marsolt-cli acquire --gps/--tsg` reads them: the inputs are read whenever the run
// looks at its meter, each record line written to the recording gets its row in the ancillary file
// beside it (Marsolt.tmp -> Marsolt.anc, which follows the recording when it is saved, set aside or
// discarded), the indicators show the position and the water with their ages, and the corrected
// values take the water of each bin when the temperature comes from the thermosalinograph.
//
// Nothing here stops the meter's logging: an input that cannot be opened or falls silent, or an
// ancillary file that cannot be written, is said once on the notice line, and the run goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/ancillary_indicators.h"
#include "input/ancillary_settings.h"

class AncillaryRecorder;
class Display;

class AncillaryRun {
 public:
  // The indicators are brought up to date this often, and at once when an input goes silent or comes
  // back.
  static constexpr double kShowEvery = 1.0;

  // Reads the settings; a run without an input set does nothing at all.
  explicit AncillaryRun(Display& display);
  ~AncillaryRun();
  AncillaryRun(const AncillaryRun&) = delete;
  AncillaryRun& operator=(const AncillaryRun&) = delete;

  // Starts the inputs beside the meter read on `meterPort` ("COM1", which they may not take), and the
  // ancillary file beside the recording at `recording`, whose title line is written (empty: the run
  // records nothing, and the inputs only feed the indicators and the corrections).
  void Start(const std::string& meterPort, const std::string& recording);
  bool Active() const { return recorder_ != nullptr; }

  // Takes what the inputs have sent by `now` (Timer()); the indicators when their time has come.
  void Poll(double now);
  // The record line just written with time `binTime` (`written` false: the bin was not written, a lost
  // one or a run without a recording), the bin having arrived at `now`: its row, and its water for the
  // corrected values.
  void AddBin(int64_t binTime, double now, bool written);
  // The ancillary file onto the disk, with the recording.
  void Sync();
  // Closes the ancillary file and the inputs; the indicators go.
  void Finish();

 private:
  void Show(double now);

  Display& display_;
  AncillarySettings settings_;
  std::unique_ptr<AncillaryRecorder> recorder_;
  AncillaryIndicators indicators_;
  double nextShow_ = 0.0;
  bool gpsSilent_ = false;
  bool tsgSilent_ = false;
};
