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

int SpooledExport::Open(OutputMode mode, bool* made) {
  int error = 0;
  out_ = OpenOutputFile(path_, mode, &error);
  if (!out_) {
    SayReason(Shown(path_), OutputFileReason(error));
    return ERR_CANT_OPEN_FILE;
  }
  *made = true;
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
  int error = status == SUCCESS ? 0 : errno;
  auto failed = [&](bool bad) {
    if (bad && status == SUCCESS) {
      status = ERR_WRITE_FAILED;
      error = errno;
    }
  };
  failed(std::fflush(rows_) != 0 || std::ferror(rows_) || std::fseek(rows_, 0, SEEK_SET) != 0);
  static char buffer[1 << 16];
  std::size_t got = 0;
  while (status == SUCCESS && (got = std::fread(buffer, 1, sizeof buffer, rows_)) > 0) {
    failed(std::fwrite(buffer, 1, got, out_) != got);
  }
  failed(std::ferror(rows_) != 0);
  if (status == SUCCESS) status = WriteTail(out_);
  failed(std::fflush(out_) != 0 || std::ferror(out_) != 0);
  std::fclose(rows_);
  rows_ = nullptr;
  failed(std::fclose(out_) != 0);
  out_ = nullptr;
  if (status != SUCCESS) SayErrno(Shown(path_), error ? error : EIO);
  return status;
}
