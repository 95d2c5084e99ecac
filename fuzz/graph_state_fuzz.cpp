// The graph-state file (".gph") as the headless backend (marsolt-cli, tests) recalls it onto the main
// panel. A state that recalls must save and recall again to the same file.
//
// Input: the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/main_panel.h"
#include "fuzz_util.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const int panel = [] {
    HeadlessBackend::InstallHeadless();
    const int loaded = LoadPanel(0, fuzz::SourcePath("resources/marsolt.uir"), PANEL);
    if (loaded <= 0) std::abort();
    return loaded;
  }();
  const std::string recalled = fuzz::ScratchPath("recalled.gph");
  const std::string saved = fuzz::ScratchPath("saved.gph");
  fuzz::WriteFile(recalled, data, size);
  if (RecallPanelState(panel, recalled, 1) != 0) return 0;
  std::remove(saved.c_str());
  if (SavePanelState(panel, saved, 1) != 0) __builtin_trap();
  const std::string first = fuzz::ReadWholeFile(saved);
  if (RecallPanelState(panel, saved, 1) != 0) fuzz::Mismatch("the saved state recalled", "", first);
  if (SavePanelState(panel, saved, 1) != 0) __builtin_trap();
  const std::string second = fuzz::ReadWholeFile(saved);
  if (second != first) fuzz::Mismatch("saved, recalled and saved again", first, second);
  return 0;
}
