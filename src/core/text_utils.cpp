#include "core/text_utils.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/fixed_format.h"
#include "core/status.h"

int nextNonwhite(FILE* file) {
  int c;
  while ((c = std::fgetc(file)) == ' ' || c == '\t') {
  }
  if (c == EOF) return 0;
  std::ungetc(c, file);
  return c;
}

void ignore(FILE* file, int stop) {
  int c;
  while ((c = std::fgetc(file)) != EOF && c != stop) {
  }
}

namespace {
// Consumes the rest of a line break whose first character `c` was just read: a carriage return may
// be followed by its line feed. A carriage return alone ends the line by itself, so that a stray one
// never takes the next line with it.
void FinishLineBreak(FILE* file, int c) {
  if (c != '\r') return;
  int next = std::fgetc(file);
  if (next != '\n' && next != EOF) std::ungetc(next, file);
}
}  // namespace

void eatComment(FILE* file) {
  for (;;) {
    int c = nextNonwhite(file);
    // Line feed, carriage return and both together are line breaks, so files with Windows (or old
    // Macintosh) line ends read alike.
    if (c != ';' && c != '\n' && c != '\r') return;
    while ((c = std::fgetc(file)) != EOF && c != '\n' && c != '\r') {
    }
    FinishLineBreak(file, c);
  }
}

char* fgetline(FILE* file, char* buffer, int size) {
  if (!file || !buffer || size < 1) return nullptr;
  if (!std::fgets(buffer, size, file)) return nullptr;
  std::size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] == '\n') {
    buffer[--length] = '\0';
    if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = '\0';
  }
  return buffer;
}

int fgetstring(FILE* file, char* buffer, int size, int delimiter) {
  if (!file || !buffer || size < 1) return 0;
  int stored = 0;
  int c;
  while ((c = std::fgetc(file)) != EOF && c != delimiter) {
    if (stored < size - 1) buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = '\0';
  if (c == EOF) return 0;
  return stored;
}

int ReadID(FILE* file, uint32_t* serial, char* text) {
  constexpr int kIdSize = 64;
  if (fgetstring(file, text, kIdSize, '\n') == 0) return ERR_CFG_PREMATURE_EOF;
  std::size_t length = std::strlen(text);
  while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 32) text[--length] = '\0';
  // A line of blanks (or one starting with a NUL) is as empty as an empty line: a file read with it
  // would be written back with an empty first line, which no reader takes.
  if (length == 0) return ERR_CFG_PREMATURE_EOF;
  // The serial number is a 32-bit field: a number of more than eight significant hexadecimal digits
  // is no serial number (fscanf's "%x" would not even say what it read).
  int c;
  while ((c = std::fgetc(file)) != EOF && std::isspace(c)) {
  }
  // An "0x" in front is taken, as "%x" takes it.
  if (c == '0') {
    int next = std::fgetc(file);
    if (next == 'x' || next == 'X') {
      int first = std::fgetc(file);
      if (std::isxdigit(first)) {
        c = first;
      } else {
        if (first != EOF) std::ungetc(first, file);
        if (serial) *serial = 0;
        return SUCCESS;
      }
    } else if (next != EOF) {
      std::ungetc(next, file);
    }
  }
  uint64_t number = 0;
  int digits = 0;
  for (; c != EOF && std::isxdigit(c); c = std::fgetc(file), ++digits) {
    number = (number << 4) | static_cast<uint64_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    if (number > 0xFFFFFFFFu) return ERR_BAD_CONFIG_FORMAT;
  }
  if (c != EOF) std::ungetc(c, file);
  if (digits == 0) return ERR_BAD_CONFIG_FORMAT;
  if (serial) *serial = static_cast<uint32_t>(number);
  return SUCCESS;
}

namespace {
// Position of the file-name part: after the last backslash, slash or colon.
std::size_t NameStart(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}
}  // namespace

void changeExt(std::string& path, const char* ext) {
  if (!ext) return;
  std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot >= NameStart(path)) {
    path.replace(dot + 1, std::string::npos, ext);
  } else {
    path += ext;
  }
}

void changeExt(char* path, const char* ext) {
  if (!path || !ext) return;
  std::string result = path;
  changeExt(result, ext);
  std::memcpy(path, result.c_str(), result.size() + 1);
}

uint16_t swapShort(const unsigned char* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t swapLong(const unsigned char* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

int min(int a, int b) { return a < b ? a : b; }

int stricmp(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (int i = 0; i < 255; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

char* AppendFixed(char* cursor, const char* end, double value, int decimals) {
  if (cursor >= end) return cursor;
  const auto room = static_cast<size_t>(end - cursor) - 1;
  if (room >= kFixedTextMax) {
    cursor = WriteFixed(cursor, value, decimals);
    *cursor = '\0';
    return cursor;
  }
  char number[kFixedTextMax];
  size_t length = static_cast<size_t>(WriteFixed(number, value, decimals) - number);
  if (length > room) length = room;
  std::memcpy(cursor, number, length);
  cursor[length] = '\0';
  return cursor + length;
}

char* AppendTab(char* cursor, const char* end) {
  if (end - cursor < 2) return cursor;
  *cursor++ = '\t';
  *cursor = '\0';
  return cursor;
}
