// TavikMeter: the three-wavelength a/c meter: 6 values per record (three absorption, then
// three attenuation traces), ten records per frame (frame length 238). Its recordings are written by
// the nine-wavelength file class with the meter's own six-trace configuration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "input/meter.h"

class TavikMeter : public Meter {
 public:
  static constexpr const char* kClassName = "TavikMeter";
  static constexpr int kTraceCount = 6;
  static constexpr int kInTraceCount = 6;
  static constexpr int kSamplesPerRec = 10;
  static constexpr int kRefLineLen = 171;
  static constexpr int kDataLineLen = 148;
  // 3: absorption trace, 5: attenuation trace.
  static constexpr int32_t kTraceMap[kTraceCount] = {3, 3, 3, 5, 5, 5};

  // The owner may be a std::unique_ptr of TavikMeter, Meter, Device or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& meter, const std::string& filename, const std::string& portname) {
    return Create<TavikMeter>(meter, filename, portname);
  }

  int NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) override;
  void DisposeBuffer(std::unique_ptr<DataBuffer>& buffer) override;
  // A QuorlFile for `path` carrying a copy of this meter's configuration.
  int NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) override;
  int GetRefLineLen() override;
  int GetDataLineLen() override;
  int GetTraceCount() override;
  int GetInTraceCount() override;
  int GetSamplesPerRec() override;
  int GetTraceMap(int* map) override;

 protected:
  friend class Meter;
  TavikMeter(const std::string& filename, const std::string& portname);
};
