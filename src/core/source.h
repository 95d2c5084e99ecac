// The abstract data source: a live instrument or a recorded data file. It holds the two names that
// identify the source, bins records (averages `binsize` consecutive valid records into one), counts
// lost records, and gives every operation a base behaviour. Subclasses override the virtual
// operations; an operation they must provide returns its internal code below when left to the base.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/source_line.h"

class DataFile;
class DPort;

// Internal codes of the base operations that a subclass must provide.
constexpr int SOURCE_ERR_COLORS = -10201;             // GetColors, GetWavelengths
constexpr int SOURCE_ERR_SET_ORIG_BINSIZE = -10202;
constexpr int SOURCE_ERR_GET_ORIG_BINSIZE = -10203;
constexpr int SOURCE_ERR_GET_DATE = -10204;
constexpr int SOURCE_ERR_GET_ID = -10205;
constexpr int SOURCE_ERR_READ_DATA = -10206;          // ReadData, ReadUnCorrData
constexpr int SOURCE_ERR_CAN_READ = -10207;
constexpr int SOURCE_ERR_MUST_READ = -10208;
constexpr int SOURCE_ERR_TRACE_COUNT = -10209;
constexpr int SOURCE_ERR_IN_TRACE_COUNT = -10210;
constexpr int SOURCE_ERR_WRITE_CONFIG = -10211;
constexpr int SOURCE_ERR_READ_CONFIG = -10212;        // ReadConfig, GetTraceMap
constexpr int SOURCE_ERR_NEW_DATA_FILE = -10213;      // NewDataFile, GetConfigInfo
constexpr int SOURCE_ERR_SET_PORT = -10214;
constexpr int SOURCE_ERR_GET_PORT = -10215;           // GetPort, GetStatus
constexpr int SOURCE_ERR_EDIT_CONFIG = -10216;
constexpr int SOURCE_ERR_PROMPT_FOR_DESCR = -10217;
constexpr int SOURCE_ERR_PORT_TYPE = -10218;
constexpr int SOURCE_ERR_SAVE_CONFIG = -10219;
constexpr int SOURCE_ERR_SAMPLES_PER_REC = -10220;    // GetSamplesPerRec; GetDevType gives its low 16 bits
constexpr int SOURCE_ERR_DIAGNOSTICS = -10221;

// The mark of "no temperature reading" in the bin accumulator.
constexpr double SOURCE_NO_TEMP = -100.0;

class Source {
 public:
  static constexpr int kFilenameSize = 1024;  // names are cut to size - 1 characters
  // A port name is also the path of a raw capture, so it has a path's room, not a serial name's.
  static constexpr int kPortnameSize = kFilenameSize;
  static constexpr int kMaxTraces = 256;

  Source(const std::string& filename, const std::string& portname);
  virtual ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Non-zero when a record can be read now.
  virtual int CanRead();
  // Non-zero when the source must be read without pause (its input is filling up).
  virtual int MustRead();
  // Makes the output data file that matches this source for the file `path`; `file` is left empty
  // when there is none (the caller passes it empty).
  virtual int NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path);
  virtual int GetTraceCount();
  virtual int GetInTraceCount();
  virtual int GetPortType();
  virtual int GetHeading(int index, std::string& text);
  // `colors` and `wavelengths` have room for GetTraceCount entries.
  virtual int GetColors(int* colors);
  virtual int GetWavelengths(double* wavelengths);
  virtual int Open();
  virtual int Close();
  virtual int Save();
  virtual int Reset();
  virtual int WriteConfig(FILE* file);
  virtual int ReadConfig(FILE* file);
  // `changed` is set non-zero when the configuration was changed; the base leaves it as it was.
  virtual int EditConfig(int& changed);
  virtual int SaveConfig();
  // Non-zero when an unread record is waiting.
  virtual int DataAvailable();
  virtual int BufNearFull();
  virtual int ReadData(SourceLine& line);
  // A record without the calibration corrections (calibration uses it).
  virtual int ReadUnCorrData(SourceLine& line);
  virtual int GetSamplesPerRec();
  virtual int SetOrigBinsize(int binsize);
  virtual int GetOrigBinsize();
  virtual int GetDate(std::string& date, std::string& time);
  virtual uint32_t GetSerialnum();
  virtual double GetSampleRate();
  virtual int HasDepth();
  virtual double GetDepth();
  virtual int GetID(std::string& text);
  // Device type code of the file at `path` (its identification text into `text`), or the low 16 bits
  // of a failure code.
  virtual int GetDevType(const std::string& path, std::string& text);
  // `map` has room for kMaxTraces entries; returns the number of traces.
  virtual int GetTraceMap(int* map);
  // `info` has room for 16 words.
  virtual int GetConfigInfo(int* info);
  // Lets the user choose what to open; `portname` may be null when no port is wanted.
  virtual int PromptForDescr(std::string* path, std::string* portname);
  int GetFilename(std::string& text);
  int GetPortname(std::string& text);
  // The port stays owned by the source.
  virtual int GetPort(DPort*& port);
  // On success the source takes the port out of `port`; otherwise `port` keeps it.
  virtual int SetPort(std::unique_ptr<DPort>& port);
  // The bin accumulator's temperatures as "%.1lf", empty where there is no reading.
  int GetTemp(std::string& intText, std::string& extText);
  virtual int HasExtTemp();
  virtual int GetStatus();
  int GetLostCount();
  // Counts `records` more as lost: records that never arrived (a gap in a live line), which no frame
  // reported. The count starts again with Reset.
  void AddLost(int records);
  int GetBinsize();
  // n below 1 gives ERR_BAD_ARGUMENT; otherwise the bin size becomes n and a partly filled bin is dropped.
  int SetBinsize(int binsize);
  // The binning read: 1 exactly when `out` received a record or a finished bin.
  int Read(SourceLine& out);
  virtual int Diagnostics();
  virtual int HasDiagnostics();

 protected:
  void SetFilename(const std::string& name);
  void SetPortname(const std::string& name);
  void ResetBin();

  std::string filename;
  std::string portname;
  int binsize = 1;
  int binCount = 0;
  std::unique_ptr<SourceLine> binLine;   // the bin accumulator: sums and OR-ed status
  std::unique_ptr<SourceLine> readLine;  // scratch record for single reads while binning
  int lostCount = 0;
};

// Makes a plain source with the two names; always 1.
int Source_New(std::unique_ptr<Source>& source, const std::string& filename, const std::string& portname);
