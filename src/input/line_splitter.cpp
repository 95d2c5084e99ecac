/*
 * Collects bytes into lines across Feed calls, with one flag marking the rest of an overlong line
 * for dropping.
 */
#include "input/line_splitter.h"

void LineSplitter::Finish(std::vector<std::string>* lines) {
  if (!discarding_) {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    lines->push_back(line_);
  }
  line_.clear();
  discarding_ = false;
}

void LineSplitter::Feed(const char* bytes, std::size_t count, std::vector<std::string>* lines) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      Finish(lines);
      continue;
    }
    if (discarding_) continue;
    // One more than the limit: the carriage return that a line of the limit's length ends with.
    if (line_.size() > maxLength_) {
      // Counted once per line, because later bytes stop at the discarding_ test.
      ++tooLong_;
      discarding_ = true;
      line_.clear();
      continue;
    }
    line_.push_back(c);
  }
}

void LineSplitter::EndOfDatagram(std::vector<std::string>* lines) {
  // Without this test, a datagram ending in a line feed would add an empty line.
  if (!line_.empty() || discarding_) Finish(lines);
}

void LineSplitter::Clear() {
  line_.clear();
  discarding_ = false;
}
