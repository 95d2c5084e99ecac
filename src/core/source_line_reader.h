// SourceLineReader: record lines of a data file read in large blocks, parsed in memory.
//
// It accepts exactly what SourceLine_Read(FILE*, ...) accepts with fscanf (blank lines, blanks and
// tabs, exponents, "nan", "inf", hexadecimal numbers, a line that is not numbers), reads each value
// with std::from_chars where the text allows and keeps the same place in the text after a damaged
// line. It reads ahead of its stream: once records are read through it the stream's own position
// means nothing; after moving the stream (rewind), Attach it again.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "core/source_line.h"

class SourceLineReader {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 18;

  // `blockSize` is for tests, which cut the text at every place.
  explicit SourceLineReader(std::size_t blockSize = kBlockSize);
  ~SourceLineReader();
  SourceLineReader(const SourceLineReader&) = delete;
  SourceLineReader& operator=(const SourceLineReader&) = delete;

  // Reads `file` (not owned; null for none) from its current position on, which is the start of line
  // `firstLine` of the file (counted from 1); what was read ahead is dropped.
  void Attach(FILE* file, long firstLine = 1);
  // True when nothing is left: nothing read ahead and nothing more in the stream.
  bool AtEnd();
  // A read error of the stream.
  bool Failed() const;
  // The number of the line the next character belongs to (after a damaged record line: the line in
  // which the damage was found).
  long Line() const;
  // Drops the rest of the current line, its line feed included (after a damaged record line, so that
  // reading can go on with the next one); false when the stream ended or failed first.
  bool SkipLine();

  // The next character or EOF; Unget puts back the one just taken (never EOF).
  int Get() {
    if (pos == end && !Fill()) return EOF;
    return static_cast<unsigned char>(*pos++);
  }
  void Unget() { --pos; }
  // The characters read ahead and not yet taken.
  const char* Pos() const { return pos; }
  const char* End() const { return end; }
  void Skip(const char* to) { pos = to; }
  // The scratch text of a number that the fast path cannot take.
  std::string& Token() { return token; }

 private:
  // Reads the next block; false at the end of the stream or on an error.
  bool Fill();

  FILE* file = nullptr;
  // Line feeds in the blocks already used up, plus the number of the line the stream started on.
  long linesBefore = 1;
  std::size_t blockSize;
  std::unique_ptr<char[]> block;
  const char* pos = nullptr;
  const char* end = nullptr;
  std::string token;
};

// The next record line, as SourceLine_Read(FILE*, ...): 1; ERR_UNEXPECTED_EOF when only blanks remain;
// ERR_READ_FAILED for a damaged line or a failed stream; ERR_BAD_ARGUMENT when `line.count` exceeds
// its room.
int SourceLine_Read(SourceLineReader& reader, SourceLine& line);
