// The display settings file (".RTC") of a source, read when the source is attached: graph choice, bin
// sizes, selected traces and each graph's own lines. The settings read are then used as a run uses
// them (the run prepared, a few bins plotted) and written back; a file so written must read back and
// be written again to the same text.
//
// Input: the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "display/display.h"
#include "fuzz_util.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

struct World {
  std::unique_ptr<Display> display;
  HeadlessBackend* ui = nullptr;
  std::string settings;
  World() {
    // The run's scratch recording goes to the working directory.
    if (chdir(fuzz::ScratchDir().c_str()) != 0) std::abort();
    ui = HeadlessBackend::InstallHeadless();
    const std::string uir = fuzz::SourcePath("resources/marsolt.uir");
    MainPanelID = LoadPanel(0, uir, PANEL);
    MainMenuBarID = LoadMenuBar(MainPanelID, uir, MENUBAR);
    if (MainPanelID <= 0 || MainMenuBarID <= 0 || Display::New(display) != SUCCESS) std::abort();
    // A nine-wavelength meter (18 traces) on an empty capture: its settings are meter.RTC.
    fuzz::WriteFile(fuzz::ScratchPath("meter.dev"), fuzz::ReadWholeFile(fuzz::SourcePath("resources/quorl_v2.dev")));
    fuzz::WriteFile(fuzz::ScratchPath("meter.raw"), "");
    settings = fuzz::ScratchPath("meter.RTC");
    std::unique_ptr<Source> meter;
    if (NewSource(meter, SOURCE_DEVICE, fuzz::ScratchPath("meter.dev"), fuzz::ScratchPath("meter.raw")) != SUCCESS ||
        meter->Open() != SUCCESS) {
      std::abort();
    }
    display->Attach(std::move(meter));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static World world;
  Display& display = *world.display;
  world.ui->ClearPopups();
  fuzz::WriteFile(world.settings, data, size);
  display.SetDefaults();
  if (display.ReadConfig() != SUCCESS) return 0;

  display.InitPlot();
  auto line = SourceLine_New(display.source->GetTraceCount());
  line->status = SUCCESS;
  for (int bin = 0; bin < 4; ++bin) {
    line->time = 250 * bin;
    for (int i = 0; i < line->count; ++i) line->values[i] = 0.1 * (i + 1) + 0.01 * bin;
    display.Plot(line.get());
  }
  // Each graph as the menu shows it.
  for (int type = 1; type <= Display::kGraphs; ++type) display.ShowGraph(type);

  // The file keeps five decimals: a range read at a finer grain may be written as an empty one,
  // which the next reading replaces by the defaults. So the comparison starts from a written file.
  if (display.WriteConfig() != SUCCESS) __builtin_trap();
  if (display.ReadConfig() != SUCCESS) __builtin_trap();
  if (display.WriteConfig() != SUCCESS) __builtin_trap();
  const std::string first = fuzz::ReadWholeFile(world.settings);
  if (display.ReadConfig() != SUCCESS) __builtin_trap();
  if (display.WriteConfig() != SUCCESS) __builtin_trap();
  const std::string second = fuzz::ReadWholeFile(world.settings);
  if (second != first) fuzz::Mismatch("written, read back and written again", first, second);
  return 0;
}
