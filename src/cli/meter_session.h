// A meter logging into a data file, the way an acquisition run drives them: the meter is made from its
// configuration file by the factory, opened on its port and reset (a serial-number mismatch is a
// warning and the run goes on); the model's data file is opened for writing with the bin size; then
// every bin read through the binning read is written (lost bins are dropped by the writer).
//
// The data file holds whole record lines only: when writing fails (a full disk, a file-size limit),
// the file is cut back after its last whole line once it is closed, and the bins counted are those
// whose lines are in the file.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "cli/output_target.h"

class DataFile;
class Meter;
class RawCopy;
class Source;
struct SourceLine;

// The warning for a configuration's path length that spoils every value (0, below 0, not a number,
// infinite), saying what the values become; empty for a good one.
std::string PathLengthWarning(double pathLength);

class MeterSession {
 public:
  MeterSession();
  ~MeterSession();

  // OpenMeter, ResetMeter, OpenOutput: SUCCESS, or the status that stopped the start (the meter and
  // file are released again).
  int Start(const std::string& device, const std::string& port, const OutputTarget& output, int binsize);

  // Makes the meter from its configuration file and opens it on `port` (again after CloseMeter).
  int OpenMeter(const std::string& device, const std::string& port);
  // Resets the open meter: its queue emptied and the first frame's header read (this waits for it).
  // A serial-number mismatch is a warning, given once.
  int ResetMeter();
  void CloseMeter();
  // Starts the data file, opened as `output` says (output_target.h): header written and handed to
  // the system, so that it is on disk when the recording starts (with Sync).
  int OpenOutput(const OutputTarget& output, int binsize);
  // Writes the recording's metadata file beside the data file just opened (recording_metadata.h):
  // the moment of its title line in UTC, the port the meter is read from and its configuration. A
  // metadata file that cannot be written is a warning naming it; the recording goes on without it.
  void WriteMetadata(const std::string& port, OutputMode mode);
  // Keeps the meter's raw bytes (raw_copy.h) in `target` from now on: every byte read from serial port
  // `port`, written as the bins are and put on the disk with the data file, before it. SUCCESS, or
  // ERR_CANT_OPEN_FILE after a line naming the file and the reason. A copy whose writing fails later
  // is told once and ends; the logging goes on.
  int OpenRaw(const OutputTarget& target, int port);
  // Closes the data file (and the raw copy), each put on the disk whole, and goes on in `output` (and
  // `raw`, when the bytes are kept) as OpenOutput starts it. The bytes of the bin being written go
  // with it into the new files. SUCCESS, or the status that ends the run after a line that says so.
  int NextOutput(const OutputTarget& output, const OutputTarget* raw, int binsize);

  // Reads once: SUCCESS when a bin was read (and written unless lost), ERR_NO_DATA when none is
  // waiting, else the status that ends the run (a write failure is ERR_WRITE_FAILED). With `flush`, a
  // bin written goes to the operating system at once (live logging: nothing is lost if the program
  // dies).
  int Step(bool flush = false);
  // Called with every bin about to be written (a logger sets its time across a gap, or moves on to the
  // next file); a status other than SUCCESS ends the step with it and the bin is not written.
  void SetBinHook(std::function<int(SourceLine&)> hook) { binHook_ = std::move(hook); }
  // Checks that the file being written is still the file on disk under its name, then puts what was
  // written on the disk itself (fsync). A file deleted (or its folder removed) or moved away while it
  // is written ends the recording with ERR_WRITE_FAILED after a line that says so; the bins counted
  // are then those on disk.
  int Sync();
  // Closes the data file and the meter; the data file's close status.
  int Finish();

  long BinsWritten() const { return binsWritten_; }
  // Records lost by the meter (damaged frames) over every reset, and records missing from gaps.
  long RecordsLost() const;
  // Time of the last bin written, in the data file's units (milliseconds of the meter's clock); -1
  // before the first.
  int64_t LastTime() const { return lastTime_; }
  // Milliseconds between two records of the meter: from the sample rate its frames carry, else (a
  // meter whose frames carry none) the shortest step between two bins written, over the bin size;
  // 0 while not known.
  double RecordPeriod() const { return recordPeriod_; }
  // Adds records found missing across a gap (the meter's counter jumped).
  void AddGapRecords(long records) { gapRecords_ += records; }
  bool MeterOpen() const { return meterOpen_; }
  // The meter being read, when it is one of the frame meters (null otherwise).
  Meter* GetMeter() const;

 private:
  // After a failed write: closes the file, cuts it after its last whole line, and counts the bins
  // whose lines are in it.
  void KeepWholeLines();
  // Follows the meter's pace from the bin just written (see RecordPeriod).
  void NotePace();
  // Writes the raw bytes read so far; a failure is told and ends the copy.
  void CommitRaw(bool flush);
  void RawFailed();
  // The data file's size on disk now, or -1.
  long long SizeOnDisk() const;
  // SUCCESS while the file written is the file under its name; else the line that says what became
  // of it, and ERR_WRITE_FAILED.
  int CheckOnDisk();

  std::unique_ptr<Source> meter_;
  std::unique_ptr<DataFile> file_;
  std::unique_ptr<SourceLine> line_;
  std::string device_;
  std::string output_;
  std::function<int(SourceLine&)> binHook_;
  std::unique_ptr<RawCopy> raw_;
  // The file being written, watched: deleted, its link count drops to 0; moved, its name leads elsewhere.
  int watchFd_ = -1;
  // The file is no longer under its name: nothing may be done to the name any more.
  bool gone_ = false;
  long binsWritten_ = 0;
  // Size of the file and bins in it when everything written had last reached the system.
  long long goodSize_ = -1;
  long binsAtGoodSize_ = 0;
  // Bins written into the files before the one being written.
  long binsBeforeFile_ = 0;
  long lostBefore_ = 0;
  long gapRecords_ = 0;
  int64_t lastTime_ = -1;
  std::time_t openedAt_ = 0;  // the computer's clock just before the data file was opened
  double recordPeriod_ = 0.0;
  double shortestStep_ = 0.0;
  bool meterOpen_ = false;
  bool warnedSerial_ = false;
  bool warnedPath_ = false;
  bool writeFailed_ = false;
};
