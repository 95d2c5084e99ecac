#include "files/trace_table_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config_test_util.h"

namespace {

using config_test::ScratchDirTest;

class ScanWordTest : public ScratchDirTest {};

// One word read into a 6-byte buffer (at most 5 characters): the result, what is stored, and the
// character the stream stands at afterwards (the rest of a word too long is consumed).
TEST_F(ScanWordTest, ReadsOneWordAndTellsWhatDoesNotFit) {
  struct Case {
    const char* what;
    std::string text;
    NulBytes nul;
    int result;
    std::string stored;
    int next;
  };
  const Case cases[] = {
      {"word after blanks", "  \t\nabc def", NulBytes::Refuse, 1, "abc", ' '},
      {"word of exactly five", "abcde\n", NulBytes::Refuse, 1, "abcde", '\n'},
      {"word too long", "abcdefgh xy", NulBytes::Refuse, -1, "abcde", ' '},
      {"only blanks", " \t\n ", NulBytes::Refuse, 0, "", EOF},
      {"word up to the end", "ab", NulBytes::Refuse, 1, "ab", EOF},
      {"NUL refused", std::string("a\0b c", 5), NulBytes::Refuse, -1, "ab", ' '},
      {"NUL kept", std::string("a\0b c", 5), NulBytes::Keep, 1, std::string("a\0b", 3), ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FILE* file = OpenText(c.text);
    ASSERT_NE(file, nullptr);
    char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(ScanWord(file, buffer, sizeof buffer, c.nul), c.result);
    if (c.result != 0) {
      EXPECT_EQ(std::string(buffer, c.stored.size() + 1), c.stored + '\0');
    }
    EXPECT_EQ(std::getc(file), c.next);
    std::fclose(file);
  }
}

}  // namespace
