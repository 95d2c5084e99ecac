// ZephylFile: the data file of the hyperspectral a/c meter. Its configuration block is a
// ZephylMeterConfig (zephyl_meter_config.h); after the bin-size line comes a heading line, a tab and
// the 200 column names ("\tc400.0\tc403.3...\ta400.0..."), whatever the skip; then the record lines.
// A record line holds only the traces the skip keeps: 200 / skip values (200, 100, 66, 50), c values
// first; replay spreads them back over their 200 places, 0.0 elsewhere.
#pragma once

#include <memory>
#include <string>

#include "core/source_line.h"
#include "files/meter_file.h"

class ZephylMeterConfig;

class ZephylFile : public MeterFile {
 public:
  static constexpr int kTraceCount = 200;
  static constexpr int kInTraceCount = 100;

  // The owner may be a std::unique_ptr of ZephylFile, MeterFile, DataFile or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname = "") {
    file.reset();
    std::unique_ptr<ZephylFile> made;
    int status = Create<ZephylFile>(made, path, portname);
    if (status != SUCCESS) return status;
    made->scratch = SourceLine_New(kMaxTraces);
    if (!made->scratch) return ERR_OUT_OF_MEMORY;
    file = std::move(made);
    return SUCCESS;
  }

  int GetTraceCount() override { return kTraceCount; }
  int GetInTraceCount() override { return kInTraceCount; }
  int NewConfig() override;
  // From the configuration's skip: 5 at every skip-th c trace, 3 at every skip-th a trace, 0 elsewhere
  // (with skip 3 also at 99 and 199). 200.
  int GetTraceMap(int* map) override;
  // MeterFile's configuration block and bin-size line, then past the heading line.
  int ReadConfig(FILE* stream) override;
  // The kept values spread back over the line's 200 places.
  int ReadData(SourceLine& line) override;
  // Only the values the skip keeps; a lost record is not written.
  int WriteData(const SourceLine& line) override;
  // DataFile's start of a recording, then the writer's configuration copied and the heading line.
  int OpenWrite(Source* writer) override;

  ZephylMeterConfig* GetZephylConfig();

 protected:
  friend class MeterFile;
  ZephylFile(const std::string& path, const std::string& portname);

 private:
  int Skip();

  std::unique_ptr<SourceLine> scratch;  // room for kMaxTraces values
};

// The hyperspectral trace map of `skip` over 2n entries (n wavelengths): 5 at every skip-th c trace
// (0, skip, 2 skip, ... below n), 3 at every skip-th a trace (n, n + skip, ... below 2n), 0 elsewhere;
// with skip 3 also 0 at n - 1 and 2n - 1. A skip below 1 marks nothing.
void ZephylTraceMap(int skip, int n, int* map);
