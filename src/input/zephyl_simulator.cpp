#include "input/zephyl_simulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "files/zephyl_meter_config.h"
#include "input/zephyl_codec.h"

namespace {
constexpr int16_t kDivider = 16000;
// Counts are kept inside 256 .. 0xFEFF: no two of them in a row can then form the sync pattern.
constexpr double kLowestCount = 256.0;
constexpr double kHighestCount = 65279.0;
}  // namespace

ZephylSimulator::ZephylSimulator(const ZephylMeterConfig& config, int skip, uint64_t seed, int damageEvery)
    : serial_(config.serialNum),
      pathLength_(config.pathLength > 0.0 ? config.pathLength : 0.25),
      depthOffset_(config.depthOffset),
      depthScale_(config.depthScale),
      skip_(skip >= 1 && skip <= ZEPHYL_MAX_SKIP ? skip : 1),
      damageEvery_(damageEvery),
      rng_(seed) {
  wavelengths_.assign(ZEPHYL_WAVELENGTHS, 0.0);
  cOffsets_.assign(ZEPHYL_WAVELENGTHS, 0.0);
  aOffsets_.assign(ZEPHYL_WAVELENGTHS, 0.0);
  for (int w = 0; w < ZEPHYL_WAVELENGTHS; ++w) {
    wavelengths_[w] = 400.0 + 3.3 * w;
    if (config.traces && w < config.inTraceCount) {
      if (config.traces[w].wavelength > 0.0) wavelengths_[w] = config.traces[w].wavelength;
      cOffsets_[w] = config.traces[w].cOffset;
      aOffsets_[w] = config.traces[w].aOffset;
    }
  }
  // A meter switched on about 49.7 days ago: the millisecond counter passes 2^32 within the first
  // minute, so replays and demonstrations meet it early.
  timeCounter_ = static_cast<uint32_t>(0xFFFFFFFFu - 30000u - 10u * static_cast<uint32_t>(seed % 1000));
}

void ZephylSimulator::SetCleanWater(double noise, double drift, bool saturate) {
  clean_ = true;
  noise_ = noise;
  drift_ = drift;
  saturate_ = saturate;
}

double ZephylSimulator::Uniform() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

double ZephylSimulator::Gaussian() {
  // Box-Muller on our own uniform numbers keeps captures identical for one seed on every platform.
  double u1 = Uniform();
  double u2 = Uniform();
  if (u1 < 1e-300) u1 = 1e-300;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

std::vector<uint8_t> ZephylSimulator::NextFrame() {
  const double t = frames_ * FramePeriod();
  ZephylFrameFields fields;
  fields.config2 = 1;
  fields.skip = static_cast<uint8_t>(skip_);
  fields.serial = serial_;
  fields.statusWord = 0;
  // A cast to 60 m and back every ten minutes.
  const double depth = clean_ ? 0.0 : 30.0 - 30.0 * std::cos(2.0 * M_PI * t / 600.0);
  const double tenths = depthScale_ != 0.0 ? (depth - depthOffset_) / depthScale_ * 10.0 : 0.0;
  fields.depthTenths = static_cast<int16_t>(std::lround(std::clamp(tenths, -32768.0, 32767.0)));
  fields.divider = kDivider;
  const double temp = clean_ ? 20.0 + 0.01 * Gaussian() : 22.0 - 6.0 * std::exp(-t / 300.0) + 0.05 * Gaussian();
  fields.reading = ZephylReadingForTemp(temp, kDivider);
  fields.timeCounter = timeCounter_;
  timeCounter_ += static_cast<uint32_t>(std::lround(1000.0 * FramePeriod()));

  // The reference detector sits near 30000 counts; the signal detectors see it attenuated by the water
  // over the path (the offsets are what the calibration adds back).
  const double drift = 0.05 * std::sin(2.0 * M_PI * t / 120.0);
  auto count = [](double value) {
    return static_cast<uint16_t>(std::lround(std::clamp(value, kLowestCount, kHighestCount)));
  };
  const int sent = ZephylWavelengthsSent(skip_);
  const double aShared = noise_ * Gaussian();
  const double cShared = noise_ * Gaussian();
  for (int j = 0; j < sent; ++j) {
    const int w = j * skip_;
    const double lambda = wavelengths_[w];
    double a, c, reference;
    if (clean_) {
      a = drift_ + aShared + 0.1 * noise_ * Gaussian();
      c = drift_ + cShared + 0.1 * noise_ * Gaussian();
      // On the bench the reference is steady, so that a saturated signal shows as saturation.
      reference = 30000.0 + 2.0 * Gaussian();
    } else {
      a = (0.08 + 0.5 * std::exp(-(lambda - 400.0) / 80.0)) * (1.0 + drift) + 0.003 * Gaussian();
      c = a + 0.6 * std::pow(550.0 / lambda, 1.2) * (1.0 + drift) + 0.003 * Gaussian();
      reference = 30000.0 + 60.0 * Gaussian();
    }
    const double cSignal = saturate_ ? kHighestCount : reference * std::exp(-(c - cOffsets_[w]) * pathLength_);
    const double aSignal = saturate_ ? kHighestCount : reference * std::exp(-(a - aOffsets_[w]) * pathLength_);
    fields.triples.push_back({count(reference), count(cSignal), count(aSignal)});
  }
  ++frames_;

  int lengthDelta = 0;
  int checksumDelta = 0;
  std::vector<uint8_t> bytes;
  if (damageEvery_ > 0 && frames_ % damageEvery_ == 0) {
    switch (damaged_++ % 3) {
      case 0:
        checksumDelta = 1;
        break;
      case 1:
        lengthDelta = -1;
        break;
      default:
        // Line noise before the frame: never a zero byte, so it cannot form a sync pattern.
        bytes.resize(17);
        for (auto& b : bytes) b = static_cast<uint8_t>(1 + rng_() % 254);
        break;
    }
  }
  std::vector<uint8_t> frame = EncodeZephylFrame(fields, lengthDelta, checksumDelta);
  // A checksum of 0xFF00 followed by the next frame's sync would form a sync pattern two bytes early:
  // the meter's counts are never that exact, so nudge one.
  while (frame[frame.size() - 2] == 0xFF && frame[frame.size() - 1] == 0x00 && !fields.triples.empty()) {
    fields.triples[0][0] = static_cast<uint16_t>(fields.triples[0][0] + 1);
    frame = EncodeZephylFrame(fields, lengthDelta, checksumDelta);
  }
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  return bytes;
}

bool ZephylSimulator::Streaming(double now) {
  if (commandMode_ && now - lastCommand_ > kCommandPause) commandMode_ = false;
  return !commandMode_;
}

std::vector<uint8_t> ZephylSimulator::Receive(const uint8_t* bytes, size_t count, double now) {
  input_.insert(input_.end(), bytes, bytes + count);
  std::vector<uint8_t> replies;
  for (;;) {
    auto start =
        std::search(input_.begin(), input_.end(), std::begin(ZEPHYL_PACKET_HEADER), std::end(ZEPHYL_PACKET_HEADER));
    if (start == input_.end()) {
      // Keep what may be the beginning of a header that is still arriving.
      if (input_.size() > 3) input_.erase(input_.begin(), input_.end() - 3);
      break;
    }
    input_.erase(input_.begin(), start);
    if (input_.size() < static_cast<size_t>(ZEPHYL_PACKET_LENGTH)) break;
    if (!ZephylPacketValid(input_.data())) {
      // Not a packet after all: look for the next header past this one.
      input_.erase(input_.begin());
      continue;
    }
    const uint16_t code = ReadBE16(&input_[4]);
    const uint16_t first = ReadBE16(&input_[6]);
    if (code == ZEPHYL_CMD_HELLO) commandMode_ = true;
    if (code == ZEPHYL_CMD_SKIP && first >= 1 && first <= ZEPHYL_MAX_SKIP) skip_ = first;
    if (code == ZEPHYL_CMD_LINE_SPEED) lineSpeed_ = first;
    if (code == ZEPHYL_CMD_RESUME) commandMode_ = false;
    lastCommand_ = now;
    replies.insert(replies.end(), input_.begin(), input_.begin() + ZEPHYL_PACKET_LENGTH);
    input_.erase(input_.begin(), input_.begin() + ZEPHYL_PACKET_LENGTH);
    ++answered_;
  }
  return replies;
}
