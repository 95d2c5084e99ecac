// Text form of a record: one line of a data file (after the file's header).
//
//   time "%ld", then one "\t%.5lf" per value, then "\t%s" with the auxiliary text when it is not
//   empty, then "\n". Example with three values and no text: "1500\t0.10000\t0.20000\t0.30000\n".
//
// A live meter's auxiliary text is internal temperature, sample rate, depth and external temperature,
// tab-separated, optionally followed by reference values; reading scans those four from the text.
// The text read back keeps the tab that separated it from the last value.
#include "core/source_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "core/fixed_format.h"
#include "core/status.h"

std::unique_ptr<SourceLine> SourceLine_New(int count) {
  if (count < 0) return nullptr;
  try {
    auto line = std::make_unique<SourceLine>();
    line->values.assign(static_cast<std::size_t>(count), 0.0);
    line->count = count;
    return line;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void SourceLine_Copy(const SourceLine& from, SourceLine& to) {
  if (&from == &to) return;
  int n = std::clamp(from.count, 0, std::min(from.Capacity(), to.Capacity()));
  to.status = from.status;
  to.count = n;
  to.time = from.time;
  to.intTemp = from.intTemp;
  to.extTemp = from.extTemp;
  to.sampleRate = from.sampleRate;
  to.depth = from.depth;
  std::memcpy(to.text, from.text, sizeof to.text);
  to.text[sizeof to.text - 1] = '\0';
  std::copy_n(from.values.begin(), n, to.values.begin());
}

namespace {
void WriteOut(const char* from, const char* to, FILE* file) {
  std::fwrite(from, 1, static_cast<std::size_t>(to - from), file);
}
}  // namespace

int SourceLine_Write(FILE* file, const SourceLine& line) {
  if (!file) return ERR_WRITE_FAILED;
  // The line is built in memory and handed to the stream in one piece (in pieces of a few kilobytes
  // for a very wide record): "%ld", then "\t%.5lf" per value, then "\t%s" with the text. WriteFixed
  // gives exactly printf's digits, many times faster, which matters when a month of records is converted.
  const int n = std::clamp(line.count, 0, line.Capacity());
  char text[8192];
  char* cursor = WriteInteger(text, static_cast<long>(line.time));
  const double* values = line.values.data();
  for (int written = 0; written < n;) {
    int done = 0;
    cursor = WriteFixedList(cursor, text + sizeof text, values + written, n - written, 5, '\t', &done);
    written += done;
    if (written < n) {
      WriteOut(text, cursor, file);
      cursor = text;
    }
  }
  const std::size_t textLength = line.text[0] != '\0' ? strnlen(line.text, SourceLine::kTextSize - 1) : 0;
  if (static_cast<std::size_t>(text + sizeof text - cursor) < textLength + 2) {
    WriteOut(text, cursor, file);
    cursor = text;
  }
  if (textLength > 0) {
    *cursor++ = '\t';
    std::memcpy(cursor, line.text, textLength);
    cursor += textLength;
  }
  *cursor++ = '\n';
  WriteOut(text, cursor, file);
  return std::ferror(file) ? ERR_WRITE_FAILED : SUCCESS;
}

namespace {
// Skips blanks and tabs, but not the line break: a record's values must be on its own line, or a
// short line would take its missing values from the next record.
int SkipBlanks(FILE* file) {
  int c;
  while ((c = std::fgetc(file)) == ' ' || c == '\t') {
  }
  if (c != EOF) std::ungetc(c, file);
  return c;
}
}  // namespace

int SourceLine_Read(FILE* file, SourceLine& line) {
  if (!file) return ERR_READ_FAILED;
  if (line.count < 0 || line.count > line.Capacity()) return ERR_BAD_ARGUMENT;

  int c;
  while ((c = std::fgetc(file)) != EOF && !std::isgraph(c)) {
  }
  if (c == EOF) return std::ferror(file) ? ERR_READ_FAILED : ERR_UNEXPECTED_EOF;
  std::ungetc(c, file);

  long time = 0;
  if (std::fscanf(file, "%ld", &time) != 1) return ERR_READ_FAILED;
  if (time < INT32_MIN || time > INT32_MAX) return ERR_READ_FAILED;
  line.time = static_cast<int32_t>(time);

  for (int i = 0; i < line.count; ++i) {
    int next = SkipBlanks(file);
    if (next == EOF || next == '\n' || next == '\r') return ERR_READ_FAILED;
    if (std::fscanf(file, "%lf", &line.values[i]) != 1) return ERR_READ_FAILED;
  }

  // The rest of the line; what passes 255 characters is read and dropped so that it cannot be
  // taken for the next record.
  std::size_t length = 0;
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
    if (length < sizeof line.text - 1) line.text[length++] = static_cast<char>(c);
  }
  if (length > 0 && line.text[length - 1] == '\r') --length;
  line.text[length] = '\0';

  [[maybe_unused]] int fields =
      std::sscanf(line.text, "%lf %lf %lf %lf", &line.intTemp, &line.sampleRate, &line.depth, &line.extTemp);

  if (std::ferror(file)) return ERR_READ_FAILED;
  line.status = SUCCESS;
  return SUCCESS;
}
