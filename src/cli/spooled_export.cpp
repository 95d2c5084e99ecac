#include "cli/spooled_export.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "cli/cli_options.h"
#include "core/status.h"

SpooledExport::SpooledExport(ExportLayout layout, std::string path)
    : ExportWriter(std::move(layout)), path_(std::move(path)) {}

SpooledExport::~SpooledExport() {
  if (out_) std::fclose(out_);
  if (rows_) std::fclose(rows_);
}

int SpooledExport::Open(OutputMode mode) {
  int error = 0;
  out_ = OpenOutputFile(path_, mode, &error);
  if (!out_) {
    SayReason(path_, OutputFileReason(error));
    return ERR_CANT_OPEN_FILE;
  }
  // Beside the output, on the same disk: a small /tmp cannot cut a large export short.
  const std::size_t slash = path_.find_last_of('/');
  std::string name =
      (slash == std::string::npos ? std::string(".") : path_.substr(0, slash)) + "/.marsolt-export-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    SayErrno(name, errno);
    return ERR_CANT_OPEN_FILE;
  }
  unlink(name.c_str());
  rows_ = fdopen(fd, "w+");
  if (!rows_) {
    SayErrno(name, errno);
    close(fd);
    return ERR_CANT_OPEN_FILE;
  }
  return SUCCESS;
}

int SpooledExport::WriteTail(FILE*) { return SUCCESS; }

int SpooledExport::Close(const ExportCoverage& coverage) {
  int status = WriteHead(out_, coverage);
  if (status == SUCCESS && (std::fflush(rows_) != 0 || std::ferror(rows_) || std::fseek(rows_, 0, SEEK_SET) != 0)) {
    status = ERR_WRITE_FAILED;
  }
  static char buffer[1 << 16];
  std::size_t got = 0;
  while (status == SUCCESS && (got = std::fread(buffer, 1, sizeof buffer, rows_)) > 0) {
    if (std::fwrite(buffer, 1, got, out_) != got) status = ERR_WRITE_FAILED;
  }
  if (status == SUCCESS && std::ferror(rows_)) status = ERR_WRITE_FAILED;
  if (status == SUCCESS) status = WriteTail(out_);
  if (status == SUCCESS && std::ferror(out_)) status = ERR_WRITE_FAILED;
  const int error = errno;
  std::fclose(rows_);
  rows_ = nullptr;
  const bool closed = std::fclose(out_) == 0;
  out_ = nullptr;
  if (status == SUCCESS && !closed) status = ERR_WRITE_FAILED;
  if (status == ERR_WRITE_FAILED) SayErrno(path_, closed ? error : errno);
  return status;
}
