// The graph-state file (".gph") as the headless backend (marsolt-cli, tests) recalls it onto the main
// panel. A state that recalls must save and recall again to the same file.
//
// Input: the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/main_panel.h"
#include "fuzz_util.h"
#include "panel_state_round_trip.h"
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
  fuzz::CheckPanelStateRoundTrip(panel, data, size);
  return 0;
}
