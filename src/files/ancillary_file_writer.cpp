#include "files/ancillary_file_writer.h"

#include <unistd.h>

#include <cerrno>

#include "core/status.h"

AncillaryFileWriter::~AncillaryFileWriter() { Close(); }

int AncillaryFileWriter::Open(const std::string& path, OutputMode mode, const AncillaryHeader& header) {
  Close();
  path_ = path;
  rows_ = 0;
  whole_ = 0;
  error_ = 0;
  failed_ = false;
  stream_ = OpenOutputFile(path, mode, &error_);
  if (!stream_) return ERR_CANT_OPEN_FILE;
  // Unbuffered: every row goes to the system in one write as it is made, and nothing is left in the
  // stream to be written after a cut.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  const std::string text = header.Text();
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() || std::fflush(stream_) != 0) {
    Fail();
    return ERR_WRITE_FAILED;
  }
  whole_ = static_cast<long long>(text.size());
  return SUCCESS;
}

void AncillaryFileWriter::Fail() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  failed_ = true;
}

int AncillaryFileWriter::Write(const AncillaryRow& row) {
  if (!stream_) return ERR_NOT_CONNECTED;
  if (failed_) return ERR_WRITE_FAILED;
  errno = 0;
  const std::string text = row.Text() + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() || std::fflush(stream_) != 0) {
    Fail();
    return ERR_WRITE_FAILED;
  }
  whole_ += static_cast<long long>(text.size());
  ++rows_;
  return SUCCESS;
}

int AncillaryFileWriter::Sync() {
  if (!stream_) return ERR_NOT_CONNECTED;
  if (failed_) return ERR_WRITE_FAILED;
  errno = 0;
  if (std::fflush(stream_) != 0 || ::fsync(fileno(stream_)) != 0) {
    Fail();
    return ERR_WRITE_FAILED;
  }
  return SUCCESS;
}

int AncillaryFileWriter::Close() {
  if (!stream_) return failed_ ? ERR_WRITE_FAILED : SUCCESS;
  if (failed_) {
    // Part of a row may have reached the file before the failure: it goes, as a crash's would.
    std::clearerr(stream_);
    if (::ftruncate(fileno(stream_), static_cast<off_t>(whole_)) == 0) ::fsync(fileno(stream_));
  } else if (std::fflush(stream_) != 0 || ::fsync(fileno(stream_)) != 0) {
    Fail();
  }
  if (std::fclose(stream_) != 0 && !failed_) Fail();
  stream_ = nullptr;
  return failed_ ? ERR_WRITE_FAILED : SUCCESS;
}
