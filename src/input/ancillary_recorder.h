// AncillaryRecorder: a recording's ancillary file (files/ancillary_file.h) made live. It reads the GPS
// and the thermosalinograph (AncillaryInputs) while the meter logs, and writes one row beside every
// record line the data file gets, at the moment that line was written: the position and water the
// bin's time merges to, its UTC time by GPS, and what is missing.
//
// The acquisition (marsolt-cli acquire, the window's run) calls Poll whenever it looks at its meter,
// AddBin after each record line, Sync when it syncs the data file and Finish at its end. A failure of
// the ancillary file is said once and ends only the ancillary file: the meter's logging goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/ancillary_file.h"
#include "files/ancillary_file_writer.h"
#include "input/ancillary_inputs.h"
#include "platform/output_file.h"

class AncillaryRecorder {
 public:
  AncillaryRecorder(const AncillarySettings& settings, AncillaryInputs::Say say);

  // Starts the inputs (see AncillaryInputs::Open for `taken`) and the ancillary file beside the data
  // file at `dataPath`, which must have its title line written already. SUCCESS; ERR_BAD_ARGUMENT
  // (settings that cannot work), ERR_CANT_OPEN_FILE or ERR_WRITE_FAILED with the file and reason said.
  int Start(const std::string& dataPath, OutputMode mode, const std::vector<int>& taken);
  void Poll() { inputs_.Poll(); }
  // The row of the record line just written with time `binTime`, the bin having arrived now.
  void AddBin(int64_t binTime);
  // The same at given clocks (Timer() and UTC seconds).
  void AddBin(int64_t binTime, double clock, double utc);
  void Sync();
  // Closes the ancillary file (put on the disk first) and starts the one beside the data file at
  // `dataPath` (its title line written), the inputs read on undisturbed: a recording cut into files
  // by the hour. SUCCESS, or the failure said as at Start (the logging goes on without the file).
  int NextFile(const std::string& dataPath, OutputMode mode);
  // Closes the ancillary file and the inputs; SUCCESS or ERR_WRITE_FAILED.
  int Finish();

  AncillaryInputs& Inputs() { return inputs_; }
  const AncillaryInputs& Inputs() const { return inputs_; }
  // The last row written (its missing flags all set before the first).
  const AncillaryRow& LastRow() const { return last_; }
  long Rows() const { return writer_.Rows(); }
  bool Failed() const { return failed_; }
  const std::string& Path() const { return writer_.Path(); }

  // The data file's title-line date and time, "MM-DD-YYYY HH:MM:SS", read from the file at `dataPath`;
  // empty when it has none.
  static std::string RecordingStamp(const std::string& dataPath);
  // The header of an ancillary file made with these settings for the recording `stamp`.
  static AncillaryHeader HeaderFor(const AncillarySettings& settings, const std::string& stamp);
  // The row of a bin from what the merger and the GPS clock give at its arrival.
  static AncillaryRow RowFor(int64_t binTime, double clockUtc, const MergedValues& values, const GpsClock& gps);

 private:
  void Fail(const std::string& what);

  AncillaryInputs inputs_;
  AncillaryInputs::Say say_;
  AncillaryFileWriter writer_;
  AncillaryRow last_;
  bool failed_ = false;
};
