// LineSplitter: bytes from a serial line or from datagrams cut into text lines. A line ends at a line
// feed (a carriage return before it goes); a datagram's end also ends its last line, since a sender
// may leave the line feed out. A line longer than the limit is not kept: it is counted, and what
// follows it up to the next line feed is thrown away with it, so that a line that never ends costs
// no memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t maxLength) : maxLength_(maxLength) {}

  // Adds bytes; every line they end goes to *lines.
  void Feed(const char* bytes, std::size_t count, std::vector<std::string>* lines);
  // Ends the line under way, if any (the end of a datagram).
  void EndOfDatagram(std::vector<std::string>* lines);
  // Forgets a line under way (a port reopened: its start is gone).
  void Clear();

  long TooLong() const { return tooLong_; }

 private:
  void Finish(std::vector<std::string>* lines);

  const std::size_t maxLength_;
  std::string line_;
  bool discarding_ = false;
  long tooLong_ = 0;
};
