/*
 * Calls the operations of the plain port class and checks that each is refused with its own
 * negative code, so the code alone tells which operation was asked for.
 */
#include "input/dport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A concrete port that provides nothing: every operation reports its own base code.
TEST(DPort, BaseOperationsReportTheirOwnCodes) {
  DPort port;
  char line[kLineBufferSize];
  unsigned char bytes[4] = {};
  std::string name;
  // The calls run in the order listed while the table is built, all on the same port.
  // PromptForPort needs no object and is called on the class.
  const struct {
    const char* operation;
    int result;
    int expected;
  } cases[] = {
      {"Reset", port.Reset(), -12001},
      {"Open", port.Open(9600), -12002},
      {"Close", port.Close(), -12003},
      {"ReadLine", port.ReadLine(line), -12004},
      {"BytesAvail", port.BytesAvail(), -12005},
      {"Sync", port.Sync(), -12006},
      {"Read", port.Read(bytes, 4), -12007},
      {"PromptForPort", DPort::PromptForPort("meter", &name), -12008},
      {"BufferSize", port.BufferSize(), -12009},
      {"SetName", port.SetName("COM1"), -12010},
      {"GetName", port.GetName(&name), -12011},
      {"Search", port.Search(bytes, 4, 8), -12012},
      {"Write", port.Write(bytes, 4), -12013},
  };
  for (const auto& test : cases) EXPECT_EQ(test.result, test.expected) << test.operation;
}

}  // namespace
