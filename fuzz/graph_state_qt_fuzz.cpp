// The graph-state file (".gph") as the program's Qt backend recalls it onto the main panel, on Qt's
// offscreen platform. A state that recalls must save and recall again to the same file.
//
// Input: the file.
#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/main_panel.h"
#include "fuzz_util.h"
#include "panel_state_round_trip.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/qt/qt_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const int panel = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "graph_state_qt_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    SetUiBackend(std::make_unique<QtBackend>());
    const int loaded = LoadPanel(0, fuzz::SourcePath("resources/marsolt.uir"), PANEL);
    if (loaded <= 0) std::abort();
    return loaded;
  }();
  fuzz::CheckPanelStateRoundTrip(panel, data, size);
  return 0;
}
