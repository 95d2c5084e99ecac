// A meter logging into a data file, the way an acquisition run drives them: the meter is made from its
// configuration file by the factory, opened on its port and reset (a serial-number mismatch is a
// warning and the run goes on); the model's data file is opened for writing with the bin size; then
// every bin read through the binning read is written (lost bins are dropped by the writer).
#pragma once

#include <memory>
#include <string>

class DataFile;
class Source;
struct SourceLine;

class MeterSession {
 public:
  MeterSession();
  ~MeterSession();

  // SUCCESS, or the status that stopped the start (the meter and file are released again).
  int Start(const std::string& device, const std::string& port, const std::string& output, int binsize);
  // Reads once: SUCCESS when a bin was read (and written unless lost), ERR_NO_DATA when none is
  // waiting, else the status that ends the run. With `flush`, a bin written goes to the operating
  // system at once (live logging: nothing is lost if the program dies).
  int Step(bool flush = false);
  // Closes the data file and the meter; the data file's close status.
  int Finish();

  long BinsWritten() const { return binsWritten_; }
  int RecordsLost() const;

 private:
  std::unique_ptr<Source> meter_;
  std::unique_ptr<DataFile> file_;
  std::unique_ptr<SourceLine> line_;
  long binsWritten_ = 0;
  bool meterOpen_ = false;
};
