#include "files/data_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core/error.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "files/recording_companions.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr const char* kOverwriteQuestion = "This file exists. Do you want to overwrite it?";

// Copies at most size - 1 characters and terminates.
void CopyText(char* to, int size, const char* from) { std::snprintf(to, static_cast<std::size_t>(size), "%s", from); }

}  // namespace

DataFile::DataFile(const std::string& path, const std::string& portname) : Source(path, portname) {}

DataFile::~DataFile() {
  // A recording still open goes onto the disk before the program lets go of it.
  if (writing && stream) Sync();
  CloseStream();
  ReleaseRecording();
}

int DataFile::CloseStream() {
  reader.Attach(nullptr);
  if (!stream) return 0;
  bool failed = std::ferror(stream) != 0;
#ifndef _WIN32
  // The recording stays locked until it is saved or let go (see HoldsRecording).
  if (writing && holdFd < 0) holdFd = ::dup(fileno(stream));
#endif
  // Lines still buffered are lost when the final flush fails, so that counts as an error too.
  if (std::fclose(stream) != 0) {
    failed = true;
    if (writing && writeError == 0) writeError = errno;
  }
  stream = nullptr;
  writing = false;
  return failed ? EOF : 0;
}

void DataFile::ReleaseRecording() {
#ifndef _WIN32
  if (holdFd >= 0) ::close(holdFd);
#endif
  holdFd = -1;
}

void DataFile::OpenStream(const char* mode) {
  constexpr std::size_t kStreamBufferSize = std::size_t{1} << 18;
  writing = mode[0] == 'w';
  openError = 0;
  stream = writing ? OpenOutputFile(filename, outputMode, &openError) : std::fopen(filename.c_str(), mode);
  if (!stream) {
    writing = false;
    return;
  }
  if (!streamBuffer) streamBuffer.reset(new (std::nothrow) char[kStreamBufferSize]);
  // Without the memory the stream keeps stdio's own buffer.
  if (streamBuffer) std::setvbuf(stream, streamBuffer.get(), _IOFBF, kStreamBufferSize);
}

int DataFile::CanRead() { return DataAvailable(); }
int DataFile::MustRead() { return BufNearFull(); }

int DataFile::NewDataFile(std::unique_ptr<DataFile>& file, const std::string&) {
  file.reset();
  return SUCCESS;
}

int DataFile::GetTraceCount() { return DATAFILE_ERR_TRACE_COUNT; }
int DataFile::GetInTraceCount() { return DATAFILE_ERR_IN_TRACE_COUNT; }

int DataFile::GetHeading(int, std::string& text) {
  text = "unknown";
  return ERR_NO_SUCH_HEADING;
}

int DataFile::GetColors(int*) { return DATAFILE_ERR_COLORS; }
int DataFile::GetWavelengths(double*) { return DATAFILE_ERR_COLORS; }

int DataFile::Open() {
  if (isOpen || stream) {
    CloseStream();
    isOpen = 0;
  }
  pollCount = 0;
  int status = Source::Open();
  if (status != SUCCESS) return status;
  OpenStream("r");
  if (!stream) return ERR_CANT_OPEN_FILE;
  isOpen = 1;
  status = ReadTitle(stream);
  if (status == SUCCESS) status = ReadConfig(stream);
  AttachReader();
  return status;
}

void DataFile::AttachReader() {
  // Line numbers of damaged record lines count from the top of the file: count the header's lines.
  long line = 1;
  const long offset = stream ? std::ftell(stream) : -1;
  if (offset > 0) {
    if (FILE* header = std::fopen(filename.c_str(), "rb")) {
      char block[4096];
      long left = offset;
      while (left > 0) {
        const std::size_t got =
            std::fread(block, 1, std::min<std::size_t>(sizeof block, static_cast<std::size_t>(left)), header);
        if (got == 0) break;
        line += static_cast<long>(std::count(block, block + got, '\n'));
        left -= static_cast<long>(got);
      }
      std::fclose(header);
    }
  }
  reader.Attach(stream, line);
}

int DataFile::OpenWrite(Source* source) {
  if (isOpen || stream) {
    CloseStream();
    isOpen = 0;
  }
  writer = source;
  // A new recording: the lock of the last one (saved or set aside by now) goes.
  ReleaseRecording();
  writeError = 0;
  OpenStream("w");
  if (!stream) return ERR_CANT_OPEN_FILE;
  CopyText(recDate, kDateSize, DateStr().c_str());
  CopyText(recTime, kTimeSize, TimeStr().c_str());
  if (!std::ferror(stream)) {
    WriteTitle(stream);
    isOpen = 1;
  }
  int status = std::ferror(stream) ? ERR_CANT_OPEN_FILE : WriteConfig(stream);
  if (std::ferror(stream)) status = ERR_CANT_OPEN_FILE;
  if (status != SUCCESS) {
    // Records after a missing configuration block could never be read back: record nothing.
    CloseStream();
    isOpen = 0;
  }
  return status;
}

int DataFile::Close() {
  if (!isOpen) return ERR_NOT_CONNECTED;
  int failed = CloseStream();
  isOpen = 0;
  // The working records go in either case; only the result tells of the failed stream.
  int status = Source::Close();
  return failed ? ERR_CANT_CLOSE_FILE : status;
}

int DataFile::Reset() {
  if (!isOpen || !stream) return ERR_NOT_CONNECTED;
  int status = Source::Reset();
  if (status != SUCCESS || !reader.AtEnd()) return status;
  std::rewind(stream);
  status = ReadTitle(stream);
  if (status == SUCCESS) status = ReadConfig(stream);
  AttachReader();
  return status;
}

int DataFile::WriteConfig(FILE* out) {
  if (!out) return ERR_CANT_WRITE_CONFIG;
  if (std::fprintf(out, "%d\t\t\t; acquisition binsize\n", origBinsize) < 0 || std::ferror(out)) {
    return ERR_CANT_WRITE_CONFIG;
  }
  return SUCCESS;
}

int DataFile::ReadConfig(FILE* in) {
  if (!in) return ERR_CFG_BIN_SIZE;
  int binsizeRead = 0;
  if (std::fscanf(in, "%d", &binsizeRead) == 1) origBinsize = binsizeRead;
  eatComment(in);
  return std::ferror(in) ? ERR_CFG_BIN_SIZE : SUCCESS;
}

int DataFile::DataAvailable() {
  int before = pollCount;
  // Wraps on a multiple of five so the rhythm goes on unbroken.
  pollCount = before >= INT_MAX - 5 ? (before + 1) % 5 : before + 1;
  return before % 5 < 3 ? 1 : 0;
}

int DataFile::BufNearFull() { return 0; }
int DataFile::ReadData(SourceLine&) { return DATAFILE_ERR_READ_DATA; }
int DataFile::WriteData(const SourceLine&) { return DATAFILE_ERR_WRITE_DATA; }

int DataFile::SetOrigBinsize(int size) {
  if (size < 1) return ERR_BAD_ARGUMENT;
  origBinsize = size;
  return SUCCESS;
}

int DataFile::GetOrigBinsize() { return origBinsize; }

int DataFile::GetDate(std::string& date, std::string& time) {
  date = recDate;
  time = recTime;
  return SUCCESS;
}

uint32_t DataFile::GetSerialnum() { return 0; }
double DataFile::GetSampleRate() { return 0.0; }
int DataFile::HasDepth() { return 0; }
double DataFile::GetDepth() { return 0.0; }

int DataFile::GetID(std::string& text) {
  text = "NoCanDo";
  return DATAFILE_ERR_GET_ID;
}

int DataFile::GetDevType(const std::string& path, std::string& text) { return FileDevType(path, text); }
int DataFile::GetTraceMap(int*) { return DATAFILE_ERR_COLORS; }

int DataFile::PromptForDescr(std::string* path, std::string* portname) { return PromptForFile(path, portname); }

int DataFile::GetStatus() { return 0; }

int DataFile::WriteTitle(FILE* out) {
  if (!out) return ERR_WRITE_FAILED;
  std::fprintf(out, "%s\t%s\t%s\n", kDataFileTitle, recDate, recTime);
  return std::ferror(out) ? ERR_WRITE_FAILED : SUCCESS;
}

int DataFile::ReadTitle(FILE* in) {
  if (!in) return ERR_UNRECOGNIZED_DATA;
  char timeField[kTimeSize] = {};
  int titleLength = fgetstring(in, title, kTitleSize, '\t');
  if (std::feof(in)) return ERR_UNEXPECTED_EOF;
  if (titleLength > 0 && fgetstring(in, recDate, kDateSize, '\t') > 0) {
    fgetstring(in, timeField, kTimeSize, '\n');
  }
  static const std::size_t kWordLength = std::strlen("Marsolt");
  if (std::ferror(in) || std::strncmp(title, kDataFileTitle, kWordLength) != 0) return ERR_UNRECOGNIZED_DATA;
  std::size_t length = std::strlen(timeField);
  while (length > 0 && static_cast<unsigned char>(timeField[length - 1]) <= ' ') timeField[--length] = '\0';
  CopyText(recTime, kTimeSize, timeField);
  return SUCCESS;
}

int DataFile::Save() {
  std::string directory = ReadStartupDirectory("DataDirectory");

  std::string path;
  int chosen = FileSelectPopup(directory.c_str(), "*.dat", "", "Save data in file:", VAL_OK_BUTTON, 0, 0, 1, 0, &path);
  if (chosen < 0) return chosen;
  if (chosen == VAL_NO_FILE_SELECTED || path.empty()) return ERR_CANCELLED;

  WriteStartupDirectory("DataDirectory", path);

  if (GetFileInfo(path, nullptr) == 1) {
    if (!ConfirmPopup("", kOverwriteQuestion)) return ERR_CANCELLED;
    // Choosing the scratch file itself keeps the recording where it is.
    if (SameFile(path, recording)) return SUCCESS;
    // Without a recording to put in its place the user's file is kept.
    if (GetFileInfo(recording, nullptr) != 1) {
      Error_NoteFile(recording, ENOENT);
      return ERR_CANT_RENAME_FILE;
    }
    if (DeleteFile(path) < 0) {
      Error_NoteFile(path, errno);
      return ERR_CANT_DELETE_FILE;
    }
    // The files that belonged to the recording written over go with it.
    RemoveCompanions(path);
  } else {
    // So do those of a recording deleted since: they belong to none.
    RemoveOrphanCompanions(path);
  }
  return SaveAs(path);
}

int DataFile::SaveAs(const std::string& path) {
  // The files beside the recording go first, and come back if the recording cannot follow them.
  if (const int moved = MoveCompanions(recording, path); moved != SUCCESS) return moved;
  const int failed = MoveFileSynced(recording, path);
  if (failed != 0) {
    MoveCompanionsBack(recording, path);
    // The recording stays where it was: name the file it could not become, and why.
    Error_NoteFile(path, failed);
    return ERR_CANT_RENAME_FILE;
  }
  ReleaseRecording();
  return SUCCESS;
}

int DataFile::Delete() {
  if (DeleteFile(recording) < 0) {
    Error_NoteFile(recording, errno);
    return ERR_CANT_DELETE_FILE;
  }
  RemoveCompanions(recording);
  ReleaseRecording();
  return SUCCESS;
}

int DataFile::WriteRecord(const SourceLine& line) {
  errno = 0;
  int status = WriteData(line);
  if (status != SUCCESS) {
    if (writeError == 0) writeError = errno != 0 ? errno : EIO;
    return status;
  }
  return Flush();
}

int DataFile::Flush() {
  if (!isOpen || !stream) return ERR_NOT_CONNECTED;
  if (std::fflush(stream) == 0) return SUCCESS;
  if (writeError == 0) writeError = errno;
  return ERR_WRITE_FAILED;
}

int DataFile::Sync() {
  const int status = Flush();
  if (status != SUCCESS) return status;
#ifdef _WIN32
  const bool synced = _commit(_fileno(stream)) == 0;
#else
  const bool synced = fsync(fileno(stream)) == 0;
#endif
  if (synced) return SUCCESS;
  if (writeError == 0) writeError = errno;
  return ERR_WRITE_FAILED;
}

int DataFile::FileDevType(const std::string& path, std::string& text) {
  FILE* in = std::fopen(path.c_str(), "r");
  if (!in) return ERR_CANT_OPEN_FILE & 0xFFFF;

  int status;
  {
    // The title reader needs an object; this one is never opened as a file.
    DataFile scratch("junk");
    status = scratch.ReadTitle(in);
  }
  if (status != SUCCESS) {
    std::fclose(in);
    return status & 0xFFFF;
  }

  uint32_t serial = 0;
  char id[64] = {};
  status = ReadID(in, &serial, id);
  std::fclose(in);
  if (status != SUCCESS) return status & 0xFFFF;
  text = id;
  return static_cast<int>(serial >> 24);
}

int DataFile::PromptForFile(std::string* path, std::string* portname) {
  if (portname) portname->clear();
  std::string directory = ReadStartupDirectory("DataDirectory");

  std::string chosenPath;
  int chosen =
      FileSelectPopup(directory.c_str(), "*.dat", "", "Data file to read:", VAL_SELECT_BUTTON, 0, 0, 1, 0, &chosenPath);
  if (chosen < 0) return chosen;
  if (chosen == VAL_NO_FILE_SELECTED || chosenPath.empty()) return ERR_CANCELLED;
  if (GetFileInfo(chosenPath, nullptr) != 1) {
    Error_NoteFile(chosenPath, ENOENT);
    return ERR_FILE_NOT_FOUND;
  }

  WriteStartupDirectory("DataDirectory", chosenPath);
  if (path) *path = chosenPath;
  return SUCCESS;
}
