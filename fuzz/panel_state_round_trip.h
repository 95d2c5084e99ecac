// The check both graph-state targets make, whatever backend holds the panel: a state file that recalls
// onto `panel` must save, recall and save again to the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_util.h"
#include "platform/platform.h"

namespace fuzz {

inline void CheckPanelStateRoundTrip(int panel, const uint8_t* data, std::size_t size) {
  const std::string recalled = ScratchPath("recalled.gph");
  const std::string saved = ScratchPath("saved.gph");
  WriteFile(recalled, data, size);
  if (RecallPanelState(panel, recalled, 1) != 0) return;
  std::remove(saved.c_str());
  if (SavePanelState(panel, saved, 1) != 0) __builtin_trap();
  const std::string first = ReadWholeFile(saved);
  if (RecallPanelState(panel, saved, 1) != 0) Mismatch("the saved state recalled", "", first);
  if (SavePanelState(panel, saved, 1) != 0) __builtin_trap();
  const std::string second = ReadWholeFile(saved);
  if (second != first) Mismatch("saved, recalled and saved again", first, second);
}

}  // namespace fuzz
