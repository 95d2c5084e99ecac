// AncillaryInputs: the GPS and the thermosalinograph read live beside the meter, each on its own port,
// their samples kept for the bins (AncillaryMerger) and the computer's clock checked against GPS time
// (GpsClock).
//
// Nothing here can stop the meter's logging. A port that cannot be opened, or that fails (a cable
// pulled, a USB adapter gone), is tried again with pauses growing to kLongestPause; bad lines are
// counted and passed over. An input is silent when it gave no usable sample (a fix, a reading) for
// longer than the tolerance: that is said once, with what came instead, and once more when it comes
// back, through the `say` function given.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/ancillary_merger.h"
#include "input/ancillary_port.h"
#include "input/ancillary_settings.h"
#include "input/gps_clock.h"
#include "input/nmea_parser.h"
#include "input/tsg_parser.h"

class AncillaryInputs {
 public:
  using Say = std::function<void(const std::string&)>;
  static constexpr double kFirstPause = 1.0;
  static constexpr double kLongestPause = 8.0;

  // What one input has given so far.
  struct Tally {
    long samples = 0;   // fixes, readings
    long unusable = 0;  // GPS: sentences without a fix
    long badChecksum = 0;
    long malformed = 0;  // lines that do not read, too long ones among them
    long ignored = 0;    // GPS: other sentences
    long refused = 0;    // datagrams from another sender
    long failures = 0;   // times the port could not be opened or failed
  };

  AncillaryInputs(const AncillarySettings& settings, Say say);
  ~AncillaryInputs();

  // Starts listening. `taken`: serial port numbers that are the meter's; a device path is read through
  // a free one. SUCCESS, or ERR_BAD_ARGUMENT with the reason said when the settings cannot work (they
  // name a port the meter uses, or no free port number is left). A port that cannot be opened now is
  // said and tried again later: that is no failure.
  int Open(const std::vector<int>& taken);
  void Close();

  // Takes every line that has arrived, at the computer's monotonic clock `clock` (Timer()) and UTC
  // clock `utc` (seconds since 1970); reopens ports whose time has come; tells of silences.
  void Poll(double clock, double utc);
  void Poll();

  // The descriptors to wait on for input.
  std::vector<int> Descriptors() const;

  // What a bin that arrived at `clock` gets.
  MergedValues At(double clock) const { return merger_.At(clock); }
  const GpsClock& Clock() const { return gpsClock_; }
  const AncillaryMerger& Merger() const { return merger_; }
  const AncillarySettings& Settings() const { return settings_; }

  bool HasGps() const { return gps_.port != nullptr; }
  bool HasTsg() const { return tsg_.port != nullptr; }
  bool GpsSilent() const { return gps_.silent; }
  bool TsgSilent() const { return tsg_.silent; }
  const Tally& GpsTally() const { return gps_.tally; }
  const Tally& TsgTally() const { return tsg_.tally; }
  // "GPS on COM2: 60 fixes, 0 without a fix, 1 with a bad checksum, 0 malformed" and the like; empty
  // for an input that is not read.
  std::string GpsSummary() const;
  std::string TsgSummary() const;

  // The current UTC by the computer's clock, seconds since 1970.
  static double UtcNow();

 private:
  struct Input {
    std::string name;   // "GPS on COM2"
    std::string what;   // "fix", "reading"
    std::string whats;  // "fixes", "readings"
    std::unique_ptr<AncillaryPort> port;
    double started = 0.0;
    double lastGood = 0.0;
    bool everGood = false;
    bool silent = false;
    double nextTry = 0.0;
    double pause = kFirstPause;
    std::string failure;  // why the port is not open, "" when it is
    Tally tally;
    Tally atLastGood;  // the tally when the last usable sample came, to say what came since
    long tooLongSeen = 0;
    long samplesWhenSilent = 0;
  };

  void TryOpen(Input& input, double clock);
  void Read(Input& input, double clock, double utc);
  void Take(Input& input, const std::string& line, double clock, double utc);
  void CheckSilence(Input& input, double clock);
  std::string Since(const Input& input) const;
  static std::string Summary(const Input& input, bool gps);

  AncillarySettings settings_;
  Say say_;
  Input gps_;
  Input tsg_;
  AncillaryMerger merger_;
  GpsClock gpsClock_;
  bool opened_ = false;
};
