#include "cli/process_csv_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "cli/cli_options.h"
#include "cli/csv_field.h"
#include "core/fixed_format.h"
#include "core/source.h"
#include "core/status.h"
#include "platform/output_file.h"

namespace {

// Decimals of a corrected value: the data file keeps five, and a correction adds digits of its own.
constexpr int kValueDecimals = 6;

// One line of a comment: line breaks in a value become blanks.
std::string CommentLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

// A temperature or the depth as export writes it ("%.10g"). They change only with a frame's first
// record: the text of the last value is kept.
char* ProcessCsvWriter::Reading::Write(char* out, double value) {
  if (value != last || length == 0) {
    last = value;
    length = static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.10g", value));
  }
  std::memcpy(out, text, length);
  return out + length;
}

namespace {}  // namespace

std::string TraceColumnName(const std::string& name, TraceChannel channel) {
  return channel == TraceChannel::kOther ? name : name + " (1/m)";
}

ProcessCsvWriter::~ProcessCsvWriter() {
  if (out_) std::fclose(out_);
}

int ProcessCsvWriter::Failed() {
  SayErrno(shownName_, errno ? errno : EIO);
  return ERR_WRITE_FAILED;
}

int ProcessCsvWriter::Begin(const std::string& path, const std::string& shownName, const RecordingInfo& recording,
                            const TraceLayout& layout, const std::vector<MetadataEntry>& metadata) {
  shownName_ = shownName;
  int error = 0;
  out_ = OpenOutputFile(path, OutputMode::Replace, &error);
  if (!out_) {
    SayErrno(shownName, error);
    return ERR_CANT_OPEN_FILE;
  }
  buffer_.resize(1 << 18);
  std::setvbuf(out_, buffer_.data(), _IOFBF, buffer_.size());
  if (recording.dateKnown) clock_ = std::make_unique<IsoClock>(recording.start);
  traces_ = static_cast<std::size_t>(layout.Count());
  // Per trace a value and a flag; then time, temperatures, depth and the summary.
  row_.resize(traces_ * (kFixedTextMax + 8) + 4 * 64 + 64);

  std::string head;
  for (const MetadataEntry& entry : metadata) head += "# " + entry.key + ": " + CommentLine(entry.text) + "\n";
  head += recording.dateKnown ? "time" : "time (s)";
  for (std::size_t i = 0; i < traces_; ++i)
    head += "," + CsvField(TraceColumnName(layout.names[i], layout.channels[i]));
  head += ",internal temperature (degC),external temperature (degC),depth (m)";
  for (std::size_t i = 0; i < traces_; ++i) head += "," + CsvField(layout.names[i] + "_qc");
  head += ",qc\n";
  errno = 0;
  if (std::fputs(head.c_str(), out_) == EOF) return Failed();
  return SUCCESS;
}

int ProcessCsvWriter::Write(const ProcessedRecord& record) {
  char* p = row_.data();
  if (clock_) {
    p = clock_->Write(p, record.time);
  } else {
    p += std::snprintf(p, 32, "%.3f", record.time / 1000.0);
  }
  // Runs of present values in one go; a missing value is an empty field.
  const char* end = row_.data() + row_.size();
  for (std::size_t i = 0; i < traces_;) {
    std::size_t run = i;
    while (run < traces_ && std::isfinite(record.values[run])) ++run;
    int done = 0;
    p = WriteFixedList(p, end, record.values + i, static_cast<int>(run - i), kValueDecimals, ',', &done);
    i = run;
    if (i < traces_) {
      *p++ = ',';
      ++i;
    }
  }
  const double temps[2] = {record.intTemp, record.extTemp};
  for (int k = 0; k < 2; ++k) {
    *p++ = ',';
    if (temps[k] != SOURCE_NO_TEMP && std::isfinite(temps[k])) p = readings_[k].Write(p, temps[k]);
  }
  *p++ = ',';
  p = readings_[2].Write(p, record.depth);
  // Flags are single digits.
  for (std::size_t i = 0; i < traces_; ++i) {
    *p++ = ',';
    *p++ = static_cast<char>('0' + record.flags[i]);
  }
  *p++ = ',';
  *p++ = static_cast<char>('0' + record.summary);
  *p++ = '\n';
  const std::size_t length = static_cast<std::size_t>(p - row_.data());
  errno = 0;
  if (std::fwrite(row_.data(), 1, length, out_) != length) return Failed();
  return SUCCESS;
}

int ProcessCsvWriter::Finish() {
  if (!out_) return ERR_WRITE_FAILED;
  errno = 0;
  const bool good = std::fflush(out_) == 0 && !std::ferror(out_);
  const int savedErrno = errno;
  const bool closed = std::fclose(out_) == 0;
  out_ = nullptr;
  if (!good || !closed) {
    errno = savedErrno ? savedErrno : errno;
    return Failed();
  }
  return SUCCESS;
}
