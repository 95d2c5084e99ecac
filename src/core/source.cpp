/*
 * Supplies the default answers of a data source, mostly refusals by error code, and the binning
 * that averages several records into one. Open sizes two working records by GetTraceCount, and
 * Close releases them. Read pulls each record through DataAvailable and ReadData; with a bin size
 * of 1 it goes straight to the caller, otherwise it passes through readLine into the sums in
 * binLine, whose mean is delivered once binsize good records are in. binCount carries a
 * part-filled bin from one Read to the next, and Open, Reset and SetBinsize throw it away.
 */
#include "core/source.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/status.h"

namespace {
// Keeps at most size - 1 characters: a size of 8 keeps 7. The size must be at least 1, since 0
// would become a huge unsigned limit and cut nothing.
std::string Cut(const std::string& text, int size) {
  return text.substr(0, std::min(text.size(), static_cast<std::size_t>(size - 1)));
}
}  // namespace

Source::Source(const std::string& filename, const std::string& portname)
    : filename(Cut(filename, kFilenameSize)), portname(Cut(portname, kPortnameSize)) {}

Source::~Source() = default;

void Source::SetFilename(const std::string& name) { filename = Cut(name, kFilenameSize); }
void Source::SetPortname(const std::string& name) { portname = Cut(name, kPortnameSize); }

int Source::CanRead() { return SOURCE_ERR_CAN_READ; }
int Source::MustRead() { return SOURCE_ERR_MUST_READ; }
int Source::NewDataFile(std::unique_ptr<DataFile>&, const std::string&) { return SOURCE_ERR_NEW_DATA_FILE; }
int Source::GetTraceCount() { return SOURCE_ERR_TRACE_COUNT; }
int Source::GetInTraceCount() { return SOURCE_ERR_IN_TRACE_COUNT; }
int Source::GetPortType() { return SOURCE_ERR_PORT_TYPE; }

int Source::GetHeading(int, std::string& text) {
  text = "unknown";
  return ERR_NO_SUCH_HEADING;
}

int Source::GetColors(int*) { return SOURCE_ERR_COLORS; }
int Source::GetWavelengths(double*) { return SOURCE_ERR_COLORS; }

int Source::Open() {
  // A source without a trace count cannot be binned; its failure code is passed on.
  int traces = GetTraceCount();
  if (traces < 0) return traces;
  binLine = SourceLine_New(traces);
  readLine = SourceLine_New(traces);
  // Both records or neither: when one allocation fails the other is released too, so a failed Open
  // leaves the source as Close does.
  if (!binLine || !readLine) {
    binLine.reset();
    readLine.reset();
    return ERR_OUT_OF_MEMORY;
  }
  ResetBin();
  return SUCCESS;
}

int Source::Close() {
  binLine.reset();
  readLine.reset();
  return SUCCESS;
}

int Source::Save() { return SUCCESS; }

// The lost count goes back to zero here; Open and Close leave it as it is.
int Source::Reset() {
  ResetBin();
  lostCount = 0;
  return SUCCESS;
}

int Source::WriteConfig(FILE*) { return SOURCE_ERR_WRITE_CONFIG; }
int Source::ReadConfig(FILE*) { return SOURCE_ERR_READ_CONFIG; }
int Source::EditConfig(int&) { return SOURCE_ERR_EDIT_CONFIG; }
int Source::SaveConfig() { return SOURCE_ERR_SAVE_CONFIG; }
int Source::DataAvailable() { return 0; }
int Source::BufNearFull() { return 0; }
int Source::ReadData(SourceLine&) { return SOURCE_ERR_READ_DATA; }
int Source::ReadUnCorrData(SourceLine&) { return SOURCE_ERR_READ_DATA; }
int Source::GetSamplesPerRec() { return SOURCE_ERR_SAMPLES_PER_REC; }
int Source::SetOrigBinsize(int) { return SOURCE_ERR_SET_ORIG_BINSIZE; }
int Source::GetOrigBinsize() { return SOURCE_ERR_GET_ORIG_BINSIZE; }

int Source::GetDate(std::string& date, std::string& time) {
  date.clear();
  time.clear();
  return SOURCE_ERR_GET_DATE;
}

uint32_t Source::GetSerialnum() { return 0; }
double Source::GetSampleRate() { return 0.0; }
int Source::HasDepth() { return 0; }
double Source::GetDepth() { return 0.0; }

int Source::GetID(std::string& text) {
  text = "NoCanDo";
  return SOURCE_ERR_GET_ID;
}

int Source::GetDevType(const std::string&, std::string&) { return SOURCE_ERR_SAMPLES_PER_REC & 0xFFFF; }
int Source::GetTraceMap(int*) { return SOURCE_ERR_READ_CONFIG; }
int Source::GetConfigInfo(int*) { return SOURCE_ERR_NEW_DATA_FILE; }
int Source::PromptForDescr(std::string*, std::string*) { return SOURCE_ERR_PROMPT_FOR_DESCR; }

int Source::GetFilename(std::string& text) {
  text = filename;
  return SUCCESS;
}

int Source::GetPortname(std::string& text) {
  text = portname;
  return SUCCESS;
}

int Source::GetPort(DPort*& port) {
  port = nullptr;
  return SOURCE_ERR_GET_PORT;
}

int Source::SetPort(std::unique_ptr<DPort>&) { return SOURCE_ERR_SET_PORT; }

int Source::GetTemp(std::string& intText, std::string& extText) {
  auto format = [](double temp, std::string& text) {
    char buffer[64];
    // A temperature at or below the SOURCE_NO_TEMP mark gives an empty text, as does a source that
    // is not open; 21.46 gives "21.5".
    if (temp > SOURCE_NO_TEMP) {
      std::snprintf(buffer, sizeof buffer, "%.1lf", temp);
      text = buffer;
    } else {
      text.clear();
    }
  };
  format(binLine ? binLine->intTemp : SOURCE_NO_TEMP, intText);
  format(binLine ? binLine->extTemp : SOURCE_NO_TEMP, extText);
  return SUCCESS;
}

int Source::HasExtTemp() { return 0; }
int Source::GetStatus() { return SOURCE_ERR_GET_PORT; }
int Source::GetLostCount() { return lostCount; }

void Source::AddLost(int records) {
  // Comparing against the room left avoids overflowing the sum: at INT_MAX - 2, adding 5 stops at
  // INT_MAX. Zero and negative counts change nothing.
  if (records > 0) lostCount = records > INT_MAX - lostCount ? INT_MAX : lostCount + records;
}

int Source::GetBinsize() { return binsize; }

int Source::SetBinsize(int size) {
  // Read divides by the bin size, so it must be at least 1.
  if (size < 1) return ERR_BAD_ARGUMENT;
  binsize = size;
  // A part-filled bin is dropped, because its sums were gathered for the old size.
  ResetBin();
  return SUCCESS;
}

void Source::ResetBin() {
  binCount = 0;
  if (!binLine) return;
  std::fill(binLine->values.begin(), binLine->values.end(), 0.0);
  binLine->depth = 0.0;
  binLine->intTemp = SOURCE_NO_TEMP;
  binLine->extTemp = SOURCE_NO_TEMP;
  binLine->status = 0;
  binLine->text[0] = '\0';
}

int Source::Read(SourceLine& out) {
  // Tested before the working records, so a closed source with nothing waiting reports
  // ERR_NO_DATA.
  if (!DataAvailable()) return ERR_NO_DATA;
  // Reading before Open (or after Close) has no working records to bin into.
  if (!binLine || !readLine) return ERR_BAD_ARGUMENT;

  if (binsize == 1) {
    // Emptied first, so that a text left in the caller's record from an earlier read does not pass
    // for this one's.
    out.text[0] = '\0';
    int result = ReadData(out);
    // Only a record delivered counts: a read that found nothing leaves the status of the record
    // before it in `out`, and counting that again would count one lost record once per poll.
    if (result == SUCCESS && out.status == ERR_RECORD_LOST) ++lostCount;
    binLine->status = out.status;
    return result;
  }

  SourceLine& sum = *binLine;
  // Sums are cleared only when a bin begins; a bin cut short by missing data is continued. The
  // temperatures must start at 0 here, as the SOURCE_NO_TEMP set by ResetBin would be added into
  // the mean.
  if (binCount == 0) {
    sum.intTemp = 0.0;
    sum.extTemp = 0.0;
    sum.depth = 0.0;
    std::fill(sum.values.begin(), sum.values.end(), 0.0);
    sum.status = 0;
    sum.text[0] = '\0';
  }

  int result = SUCCESS;
  // With a bin size of 4 and three good records waiting, this ends with ERR_NO_DATA and binCount
  // 3; the next call needs one more.
  while (result == SUCCESS && binCount < binsize) {
    if (!DataAvailable()) {
      result = ERR_NO_DATA;
      break;
    }
    result = ReadData(*readLine);
    if (result == SUCCESS) {
      if (readLine->status == SUCCESS) {
        // The smallest of the three bounds keeps the index inside both value arrays.
        int n = std::min({readLine->count, readLine->Capacity(), sum.Capacity()});
        for (int i = 0; i < n; ++i) sum.values[i] += readLine->values[i];
        sum.intTemp += readLine->intTemp;
        sum.extTemp += readLine->extTemp;
        sum.depth += readLine->depth;
        // The last non-empty text in the bin wins; records without one leave it alone.
        if (readLine->text[0] != '\0') {
          std::memcpy(sum.text, readLine->text, sizeof sum.text);
          sum.text[sizeof sum.text - 1] = '\0';
        }
        // Only good records count towards the divisor, so a lost one makes the loop read further
        // instead of pulling the mean down.
        ++binCount;
      } else if (readLine->status == ERR_RECORD_LOST) {
        ++lostCount;
      }
    } else {
      out.status = readLine->status;
    }
    // Codes are merged bit by bit, so the bin's status can be a mixture and need not equal any
    // single code.
    sum.status |= readLine->status;
  }

  if (binCount == binsize) {
    // The bin takes the time of the record that completed it, while values are averaged: times
    // 100, 200, 300 with values 2, 4, 9 give time 300 and value 5.
    out.time = readLine->time;
    out.status = sum.status;
    out.intTemp = sum.intTemp / binsize;
    out.extTemp = sum.extTemp / binsize;
    out.depth = sum.depth / binsize;
    int n = std::min({sum.count, sum.Capacity(), out.Capacity()});
    for (int i = 0; i < n; ++i) out.values[i] = sum.values[i] / binsize;
    std::memcpy(out.text, sum.text, sizeof out.text);
    out.text[sizeof out.text - 1] = '\0';
    // Zero makes the next Read start a new bin.
    binCount = 0;
  }
  return result;
}

int Source::Diagnostics() { return SOURCE_ERR_DIAGNOSTICS; }
int Source::HasDiagnostics() { return 0; }

int Source_New(std::unique_ptr<Source>& source, const std::string& filename, const std::string& portname) {
  // The nothrow form yields null when the object's memory cannot be had, which becomes a status
  // code; the caller's previous source is gone in either case.
  source.reset(new (std::nothrow) Source(filename, portname));
  return source ? SUCCESS : ERR_OUT_OF_MEMORY;
}
