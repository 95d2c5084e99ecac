#include "input/meter_simulator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "files/meter_config.h"
#include "input/frame_encoder.h"

MeterSimulator::MeterSimulator(const MeterConfig& config, int valueCount, uint64_t seed, int damageEvery)
    : valueCount_(valueCount),
      serial_(config.serialNum),
      pathLength_(config.pathLength > 0.0 ? config.pathLength : 0.25),
      depthOffset_(config.depthOffset),
      depthScale_(config.depthScale),
      damageEvery_(damageEvery),
      rng_(seed) {
  offsets_.assign(valueCount_, 0.0);
  baseValues_.assign(valueCount_, 0.0);
  for (int k = 0; k < valueCount_; ++k) {
    double wavelength = 550.0;
    bool attenuation = false;
    if (config.traces && k < config.traceCount) {
      offsets_[k] = config.traces[k].offset;
      if (config.traces[k].wavelength > 0.0) wavelength = config.traces[k].wavelength;
      attenuation = std::tolower(static_cast<unsigned char>(config.traces[k].name[0])) == 'c';
    }
    // Coastal water: absorption falls from blue to red, attenuation adds scattering on top.
    double a = 0.08 + 0.5 * std::exp(-(wavelength - 400.0) / 80.0);
    baseValues_[k] = attenuation ? a + 0.6 * std::pow(550.0 / wavelength, 1.2) : a;
  }
  // Start close to the wrap so that replays and demonstrations meet it early: 25 to 224 samples in.
  const auto samplesBeforeWrap = static_cast<int64_t>(25 + seed % 200);
  firstCounter_ = static_cast<uint16_t>(0x10000 - RecordCounterAt(0, samplesBeforeWrap, kSampleRate));
}

void MeterSimulator::SetCleanWater(double noise, double drift, bool saturate) {
  clean_ = true;
  noise_ = noise;
  drift_ = drift;
  saturate_ = saturate;
}

double MeterSimulator::Uniform() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

double MeterSimulator::Gaussian() {
  // Box-Muller on our own uniform numbers keeps captures identical for one seed on every platform.
  double u1 = Uniform();
  double u2 = Uniform();
  if (u1 < 1e-300) u1 = 1e-300;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

std::vector<uint8_t> MeterSimulator::NextFrame() {
  const double t = frames_ * FramePeriod();
  FrameContent content;
  content.header.serial = serial_;
  content.header.statusWord = 0;
  content.header.periodCount = PeriodCountForRate(kSampleRate);
  // A cast to 60 m and back every ten minutes.
  double depth = clean_ ? 0.0 : 30.0 - 30.0 * std::cos(2.0 * M_PI * t / 600.0);
  // The counts that the configuration's depth calibration turns back into this depth.
  double counts = depthScale_ != 0.0 ? (depth - depthOffset_) / depthScale_ : 0.0;
  content.header.depthCounts = static_cast<int16_t>(std::lround(std::clamp(counts, -32768.0, 32767.0)));
  content.header.extTempHundredths = static_cast<int16_t>(std::lround((12.0 - depth * 0.05) * 100.0));
  double intTemp = clean_ ? 20.0 + 0.01 * Gaussian() : 22.0 - 6.0 * std::exp(-t / 300.0) + 0.05 * Gaussian();
  content.header.intTempCount = TempToCount(intTemp);

  // Reference detectors sit near mid-scale; a signal detector sees the reference attenuated by the
  // water over the path (the offset is what the calibration adds back).
  content.refValues.resize(valueCount_);
  // On the bench the reference is steadier than in a cast, so that a saturated signal detector shows
  // as saturation and not as noise.
  const double refNoise = clean_ ? 0.0002 : 0.002;
  for (int k = 0; k < valueCount_; ++k) content.refValues[k] = 0.55 + refNoise * Gaussian();
  const double drift = 0.05 * std::sin(2.0 * M_PI * t / 120.0);
  content.records.resize(kRecordsPerFrame);
  for (auto& record : content.records) {
    record.counter = RecordCounterAt(firstCounter_, samples_++, kSampleRate);
    record.values.resize(valueCount_);
    for (int k = 0; k < valueCount_; ++k) {
      double value = clean_ ? drift_ + noise_ * Gaussian() : baseValues_[k] * (1.0 + drift) + 0.003 * Gaussian();
      double ratio = std::exp(-(value - offsets_[k]) * pathLength_);
      double signal = saturate_ ? 1.0 : content.refValues[k] * ratio;
      record.values[k] = std::clamp(signal, 1e-6, 0.999);
    }
  }
  ++frames_;

  FrameDamage damage;
  std::vector<uint8_t> foreign;
  if (damageEvery_ > 0 && frames_ % damageEvery_ == 0) {
    switch (damaged_++ % 3) {
      case 0:
        damage.checksumDelta = 1;
        break;
      case 1:
        damage.lengthFieldDelta = -1;
        break;
      default:
        // Line noise before the frame: never a zero byte, so it cannot form a sync pattern.
        foreign.resize(17);
        for (auto& b : foreign) b = static_cast<uint8_t>(1 + rng_() % 254);
        break;
    }
  }
  std::vector<uint8_t> bytes = EncodeFrame(content, damage);
  foreign.insert(foreign.end(), bytes.begin(), bytes.end());
  return foreign;
}
