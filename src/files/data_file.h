// DataFile: a recorded acquisition, replayed as a source and written while a meter records.
//
// A data file (".dat") is text; every line ends in a line feed:
//   1     title line "%s\t%s\t%s\n": "Marsolt ver 5.0a", the date "MM-DD-YYYY", the time "HH:MM:SS".
//         On reading only the product word ("Marsolt", the first seven characters) is checked, so
//         files of older versions open too.
//   2...  configuration block: the recording meter's configuration in the ".dev" text form
//         (written and read by the model classes, see meter_file.h)
//   next  bin size of the acquisition "%d\t\t\t; acquisition binsize\n"
//   rest  one line per record in the text form of source_line.h
//
// Recording always goes to the scratch file "Marsolt.tmp" in the current directory; Save asks the
// user for the final name and renames it. DataFile itself knows only the frame (title, bin-size
// line, open, close, save); the configuration block and the record lines belong to MeterFile.
#pragma once

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/source.h"
#include "core/source_line_reader.h"
#include "core/status.h"
#include "platform/output_file.h"

// Internal codes of the operations that the model classes must provide.
constexpr int DATAFILE_ERR_TRACE_COUNT = -10601;
constexpr int DATAFILE_ERR_IN_TRACE_COUNT = -10602;
constexpr int DATAFILE_ERR_READ_DATA = -10603;
constexpr int DATAFILE_ERR_WRITE_DATA = -10604;
constexpr int DATAFILE_ERR_COLORS = -10605;  // GetColors, GetWavelengths, GetTraceMap
constexpr int DATAFILE_ERR_GET_ID = -10606;

// The scratch recording, relative to the current directory.
constexpr const char* kDataFileScratchName = "Marsolt.tmp";
// The title every recording is written with; only its first seven characters are checked on reading.
constexpr const char* kDataFileTitle = "Marsolt ver 5.0a";

class DataFile : public Source {
 public:
  static constexpr int kTitleSize = 64;  // at most 63 characters kept
  static constexpr int kDateSize = 32;   // at most 31 characters kept
  static constexpr int kTimeSize = 32;
  static constexpr int kDirectorySize = 261;  // "DataDirectory": at most 260 characters

  explicit DataFile(const std::string& path, const std::string& portname = "");
  // Closes a stream that the owner left open.
  ~DataFile() override;

  // A data file object for `path` with an empty port name, not open. The owner may be a
  // std::unique_ptr of DataFile or of Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& file, const std::string& path);

  int CanRead() override;
  int MustRead() override;
  // A replayed file is not recorded again: always 1 with no output file.
  int NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) override;
  int GetTraceCount() override;
  int GetInTraceCount() override;
  int GetHeading(int index, std::string& text) override;
  int GetColors(int* colors) override;
  int GetWavelengths(double* wavelengths) override;
  // Opens the file for reading and reads its header (title, then the object's ReadConfig).
  int Open() override;
  int Close() override;
  // Lets the user keep the scratch recording under a chosen name.
  int Save() override;
  // Rewinds and rereads the header only when the replay has reached the end of the file.
  int Reset() override;
  // The bin-size line.
  int WriteConfig(FILE* stream) override;
  // The bin-size line; no number leaves origBinsize as it was.
  int ReadConfig(FILE* stream) override;
  // 1, 1, 1, 0, 0, 1, 1, 1, 0, 0 ... from Open on, so that a replay leaves room for user events.
  int DataAvailable() override;
  int BufNearFull() override;
  int ReadData(SourceLine& line) override;
  int SetOrigBinsize(int binsize) override;
  int GetOrigBinsize() override;
  int GetDate(std::string& date, std::string& time) override;
  uint32_t GetSerialnum() override;
  double GetSampleRate() override;
  int HasDepth() override;
  double GetDepth() override;
  int GetID(std::string& text) override;
  // FileDevType for any path; the object itself is not used.
  int GetDevType(const std::string& path, std::string& text) override;
  int GetTraceMap(int* map) override;
  // PromptForFile; the object itself is not used.
  int PromptForDescr(std::string* path, std::string* portname) override;
  int GetStatus() override;

  // One record line; the model classes write it.
  virtual int WriteData(const SourceLine& line);
  // Starts a recording into `filename`: title line, configuration block of `writer` (not owned),
  // bin-size line. The file is opened as the output mode says (see output_file.h: never through a
  // link, never over a file another writer holds, locked while open); ERR_CANT_OPEN_FILE when it
  // cannot be, with the reason in OpenError().
  virtual int OpenWrite(Source* writer);
  // How OpenWrite treats an existing file: Replace (the default) or New.
  void SetOutputMode(OutputMode mode) { outputMode = mode; }
  // The errno of the last failed open for writing, 0 when it did not fail.
  int OpenError() const { return openError; }
  virtual int ReadTitle(FILE* stream);
  virtual int WriteTitle(FILE* stream);
  // Moves the scratch recording to `path` (across file systems too: copied, put on the disk, then
  // removed). A failure notes the file and the system's reason (Error_NoteFile).
  virtual int SaveAs(const std::string& path);
  // Deletes the scratch recording.
  virtual int Delete();
  // The file that Save, SaveAs and Delete move: the scratch recording "Marsolt.tmp" unless another
  // is set (a recording set aside earlier, offered again at start-up).
  void SetRecording(const std::string& path) { recording = path; }
  const std::string& Recording() const { return recording; }

  // The device type code of the data file at `path`, read from the configuration block without
  // opening the file as a source; its identification text goes to `text`. A failure gives the low
  // 16 bits of its status, which match no device type.
  static int FileDevType(const std::string& path, std::string& text);
  // Asks the user for a data file to replay. 1 with the path; ERR_CANCELLED; ERR_FILE_NOT_FOUND for a
  // name that does not exist. `portname` (may be null) is always emptied: data files have no port.
  static int PromptForFile(std::string* path, std::string* portname);

  int IsOpen() const { return isOpen; }
  // WriteData, then Flush: one record line handed to the operating system. On a failure the system's
  // reason is kept (WriteError).
  int WriteRecord(const SourceLine& line);
  // The errno of the last failed write, flush, sync or close of the recording; 0 when none failed.
  int WriteError() const { return writeError; }
  // A recording keeps its file locked from OpenWrite until it is saved, set aside or let go, also
  // after Close: another program in the same folder must not take it for a crash's leftover while it
  // waits to be saved. True while this object holds that lock.
  bool HoldsRecording() const { return holdFd >= 0; }
  void ReleaseRecording();
  // The number of the line a replay has reached (counted from 1, as the file's lines are): after a
  // read that failed on a damaged record line, the line the damage is in.
  long LineNumber() const { return reader.Line(); }
  // After a read that failed on a damaged record line: drops the rest of that line, so that the
  // replay can go on with the next one. False at the end of the file or when the stream failed.
  bool SkipDamagedLine() { return reader.SkipLine(); }
  // Hands the lines written so far to the operating system, so that a live log survives a crash of
  // the program: 1, ERR_NOT_CONNECTED when not open, ERR_WRITE_FAILED when the stream fails.
  int Flush();
  // Flush, then has the operating system put the lines on the disk itself, so that they survive a
  // power cut too: 1, ERR_NOT_CONNECTED, ERR_WRITE_FAILED.
  int Sync();
  const char* GetTitle() const { return title; }

 protected:
  FILE* stream = nullptr;
  int isOpen = 0;
  char title[kTitleSize] = {};
  char recDate[kDateSize] = {};
  char recTime[kTimeSize] = {};
  int pollCount = 0;
  int origBinsize = 1;
  Source* writer = nullptr;
  // The record lines of a replay, read in large blocks after the header; attached when the header has
  // been read, and again after every rewind.
  SourceLineReader reader;

 private:
  // Closes the stream, if any; 0, or EOF when the stream had an error or could not be flushed.
  int CloseStream();
  // Hands the record lines to `reader`, which starts after the header that has just been read.
  void AttachReader();
  // Opens `stream` on the file with a large buffer: a replay or a conversion moves the whole file
  // through it, and stdio's few kilobytes cost a system call every few dozen records.
  void OpenStream(const char* mode);

  std::unique_ptr<char[]> streamBuffer;  // the stream's buffer, kept until the stream is closed
  OutputMode outputMode = OutputMode::Replace;
  int openError = 0;
  int writeError = 0;
  bool writing = false;  // the stream is a recording being written
  int holdFd = -1;       // shares the recording's lock after its stream is closed
  std::string recording = kDataFileScratchName;
};

template <class Owner>
int DataFile::New(std::unique_ptr<Owner>& file, const std::string& path) {
  file.reset(new (std::nothrow) DataFile(path));
  return file ? SUCCESS : ERR_OUT_OF_MEMORY;
}
