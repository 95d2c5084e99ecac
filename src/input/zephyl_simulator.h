// The hyperspectral meter simulator: the byte stream of a Zephyl meter as the instrument described by
// a configuration would send it in water (frame layout in zephyl_codec.h): absorption and attenuation
// spectra that drift slowly with a little noise, a thermistor warming towards its working value, a slow
// depth profile and a millisecond time counter that passes 2^32 early in a run. With damage every k-th
// frame is spoiled in turn with a wrong checksum, a wrong length field, or foreign bytes in front.
//
// It also plays the meter's side of the command exchange: every valid command packet is answered with
// a reply (the packet echoed); 0x0808 pauses the frames until 0x0707 (or until a few seconds pass
// without a command), 0x0F0F sets the skip of the frames that follow and 0x0404 the line speed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

class ZephylMeterConfig;

class ZephylSimulator {
 public:
  static constexpr double kFrameRate = 4.0;  // frames per second
  // Seconds in command mode without a command after which the meter streams again.
  static constexpr double kCommandPause = 5.0;

  // `config` gives the serial number, path length, offsets, wavelengths and depth calibration; `skip`
  // (1 to 4) the wavelengths sent.
  ZephylSimulator(const ZephylMeterConfig& config, int skip, uint64_t seed, int damageEvery);

  // A meter on the bench in clean water at the surface, for calibration and self-check runs: every
  // wavelength of both channels reads its calibrated zero plus `drift` (1/m, the drift since the last
  // calibration) with noise of deviation `noise` (1/m); the temperature is steady and the depth 0. Most
  // of that noise is shared by all wavelengths of a channel in one frame (lamp and detector), a tenth of
  // it is each wavelength's own. With `saturate` every signal detector sits at the top of its range.
  void SetCleanWater(double noise, double drift, bool saturate);

  // The bytes of the next frame (with any foreign bytes that precede it).
  std::vector<uint8_t> NextFrame();
  double FramePeriod() const { return 1.0 / kFrameRate; }
  int FramesMade() const { return frames_; }

  // Takes bytes that came from the program at time `now` (seconds, any clock) and returns the replies
  // to send back.
  std::vector<uint8_t> Receive(const uint8_t* bytes, size_t count, double now);
  // False while the meter is in command mode at time `now`: no frames are sent then.
  bool Streaming(double now);

  int Skip() const { return skip_; }
  int32_t LineSpeed() const { return lineSpeed_; }
  int CommandsAnswered() const { return answered_; }

 private:
  double Uniform();
  double Gaussian();

  uint32_t serial_;
  double pathLength_;
  double depthOffset_;
  double depthScale_;
  int skip_;
  int damageEvery_;
  std::vector<double> wavelengths_;
  std::vector<double> cOffsets_;
  std::vector<double> aOffsets_;
  std::mt19937_64 rng_;
  uint32_t timeCounter_;
  int frames_ = 0;
  int damaged_ = 0;
  int32_t lineSpeed_ = 0;
  int answered_ = 0;
  bool commandMode_ = false;
  bool clean_ = false;
  bool saturate_ = false;
  double noise_ = 0.0;
  double drift_ = 0.0;
  double lastCommand_ = 0.0;
  std::vector<uint8_t> input_;
};
