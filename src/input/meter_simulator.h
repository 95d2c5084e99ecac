// The meter simulator: the byte stream of an a/c meter, frame after frame, as the instrument described
// by a configuration file would send it in water: slowly drifting absorption and attenuation with a
// little noise, an internal temperature warming towards its working value, a slow depth profile, and
// record counters that keep the meter's time (10 ms units, 16 or 17 a sample at six samples a second)
// and wrap at 65536, so that record times follow the wall clock of a line played in real time. With
// damage every k-th frame is spoiled the way a noisy line spoils frames (a wrong checksum, a wrong
// length field, or foreign bytes in front of it), in turn.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class MeterConfig;

class MeterSimulator {
 public:
  static constexpr double kSampleRate = 6.0;  // samples per second
  static constexpr int kRecordsPerFrame = 10;

  // `config` gives the serial number, the path length and, through the trace names, which values are
  // absorption ('a') and which attenuation ('c'). `valueCount` is the model's input trace count.
  MeterSimulator(const MeterConfig& config, int valueCount, uint64_t seed, int damageEvery);

  // A meter on the bench in clean water at the surface, for calibration and self-check runs: every
  // value reads the calibrated zero plus `drift` (1/m, the drift since the last calibration) with
  // Gaussian noise of deviation `noise` (1/m); the temperature is steady and the depth 0. With
  // `saturate` every signal detector sits at the top of its range.
  void SetCleanWater(double noise, double drift, bool saturate);

  // The bytes of the next frame (with any foreign bytes that precede it).
  std::vector<uint8_t> NextFrame();
  // Seconds between two frames on the line.
  double FramePeriod() const { return kRecordsPerFrame / kSampleRate; }
  int FramesMade() const { return frames_; }

 private:
  double Uniform();   // [0, 1)
  double Gaussian();  // mean 0, deviation 1

  int valueCount_;
  uint32_t serial_;
  double pathLength_;
  double depthOffset_;
  double depthScale_;
  int damageEvery_;
  std::vector<double> offsets_;
  std::vector<double> baseValues_;  // a or c of the water per trace, 1/m
  std::mt19937_64 rng_;
  uint16_t firstCounter_;
  int64_t samples_ = 0;  // records made so far
  int frames_ = 0;
  bool clean_ = false;
  bool saturate_ = false;
  double noise_ = 0.0;
  double drift_ = 0.0;
  int damaged_ = 0;
};
