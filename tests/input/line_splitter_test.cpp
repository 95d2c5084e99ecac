/*
 * A LineSplitter with a limit of 10 gets text in pieces, and its output is appended to one growing
 * vector.
 */
#include "input/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LineSplitter, CutsLinesAcrossReadsAndDropsTooLongOnes) {
  LineSplitter splitter(10);
  std::vector<std::string> lines;
  const std::string first = "abc\r\nde";
  splitter.Feed(first.data(), first.size(), &lines);
  EXPECT_EQ(lines, std::vector<std::string>({"abc"}));
  // The held "de" joins "f" as "def"; the 25 x's count as one dropped line.
  const std::string second = "f\n" + std::string(25, 'x') + "\nok\n";
  splitter.Feed(second.data(), second.size(), &lines);
  EXPECT_EQ(lines, std::vector<std::string>({"abc", "def", "ok"}));
  EXPECT_EQ(splitter.TooLong(), 1);
  const std::string unended = "last";
  splitter.Feed(unended.data(), unended.size(), &lines);
  splitter.EndOfDatagram(&lines);
  EXPECT_EQ(lines.back(), "last");
}

}  // namespace
