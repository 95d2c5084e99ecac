/*
 * Reads an ancillary file front to back through one stream. Open must succeed before Next can give
 * rows: it checks the first line, collects the key lines and leaves the stream at the first row.
 * Both take their text from Line.
 */
#include "files/ancillary_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/status.h"

namespace {

// No line this program writes is near this long; a longer one is read to its end and refused.
constexpr std::size_t kLongestLine = 4096;

}  // namespace

AncillaryFileReader::~AncillaryFileReader() { Close(); }

void AncillaryFileReader::Close() {
  if (in_) std::fclose(in_);
  // Makes a second Close harmless and lets Next report the end.
  in_ = nullptr;
}

bool AncillaryFileReader::Line(std::string* line) {
  line->clear();
  bool tooLong = false;
  for (int c = std::fgetc(in_); c != EOF; c = std::fgetc(in_)) {
    if (c == '\n') {
      // An empty line never parses as a row, so Next counts it as bad and stays in step with the
      // data file.
      if (tooLong) line->clear();
      return true;
    }
    if (line->size() < kLongestLine) {
      line->push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
  return false;
}

int AncillaryFileReader::Open(const std::string& path) {
  Close();
  header_ = AncillaryHeader();
  badRows_ = 0;
  // Never through a link planted in its place, as the recording itself is opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return ERR_CANT_OPEN_FILE;
  in_ = ::fdopen(fd, "r");
  if (!in_) {
    ::close(fd);
    return ERR_CANT_OPEN_FILE;
  }
  std::string line;
  if (!Line(&line) || line != ancillary_file::kFirstLine) {
    Close();
    return ERR_UNRECOGNIZED_DATA;
  }
  while (Line(&line)) {
    if (line == ancillary_file::kColumns) return SUCCESS;
    if (line.compare(0, 2, "# ") != 0) break;
    const std::size_t equals = line.find(" = ");
    if (equals == std::string::npos) {
      header_.Set(line.substr(2), "");
    } else {
      // For "# gps = 1", equals is 5: the key is the 3 characters from 2, the value starts at 8.
      header_.Set(line.substr(2, equals - 2), line.substr(equals + 3));
    }
  }
  Close();
  return ERR_UNRECOGNIZED_DATA;
}

int AncillaryFileReader::Next(AncillaryRow* row) {
  if (!in_) return ERR_UNEXPECTED_EOF;
  std::string line;
  if (!Line(&line)) return ERR_UNEXPECTED_EOF;
  if (row->Parse(line)) return SUCCESS;
  ++badRows_;
  *row = AncillaryRow();
  return ERR_READ_FAILED;
}
