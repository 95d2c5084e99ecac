// marsolt-cli diagnose: the meter's self-check on a raw capture, as if the capture arrived on the line:
// the reset, then one sample after another as the live self-check takes them, until the capture ends
// or fails (or N good samples were taken, when asked); then the report over the newest 30 samples,
// written without asking for a file.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "core/device_types.h"
#include "core/source.h"
#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "diagnostics/diag_report.h"
#include "input/quorl_meter.h"
#include "input/zephyl_meter.h"

namespace {

int RunDiagnose(const CliOptions& options) {
  auto device = options.Get("device");
  auto raw = options.Get("raw");
  auto report = options.Get("report");
  int status = CheckReadable(*device);
  if (status == SUCCESS) status = CheckReadable(*raw);
  if (status != SUCCESS) return FailWith(status);
  std::unique_ptr<Source> source;
  status = NewSource(source, SOURCE_DEVICE, *device, *raw);
  if (status != SUCCESS) return FailWith(status);
  status = source->Open();
  if (status != SUCCESS) return FailWith(status);

  // The meters with a self-check share its steps: the reset, one sample after another, the report.
  auto diagnose = [&](auto* meter) {
    if (!source->HasDiagnostics()) {
      source->Close();
      SayReason(*device,
                "the configuration does not enable the self-check (structure version below 2 or minRCounts 0)");
      return FailWith(ERR_BAD_CONFIG_FORMAT);
    }
    std::unique_ptr<DiagData> data = DiagData_New();
    if (!data) {
      source->Close();
      return FailWith(ERR_OUT_OF_MEMORY);
    }
    int result = meter->StartDiagnostics(*data);
    if (result == ERR_SERIAL_MISMATCH) {
      char text[120];
      std::snprintf(text, sizeof text, "the meter's serial number %08lX differs from the configuration file's",
                    static_cast<unsigned long>(meter->GetSerialnum()));
      Warn(text);
    } else if (result != SUCCESS) {
      source->Close();
      return FailWith(result);
    }

    // The capture always has bytes waiting, so every pass takes a sample, as a live run does while the
    // meter sends; and as the live run goes on until the user is done, this one goes on until the
    // capture is used up, unless told how many samples to take.
    const bool counted = options.Has("samples");
    const long wanted = options.Whole("samples", 0);
    int slot = 0;
    int taken = 0;
    result = SUCCESS;
    while ((!counted || taken < wanted) && (result == SUCCESS || result == ERR_NO_DATA)) {
      result = meter->RefreshDiagnostics(*data, 0, slot, taken + 1);
      if (result == SUCCESS) ++taken;
    }
    int written = DiagReportWriteFile(*report, [&](FILE* file) { meter->WriteDiagReport(file, *data); });
    source->Close();
    if (written != SUCCESS) return FailWith(written);
    std::fprintf(stderr, "%d samples taken\n", taken);
    return EXIT_OK;
  };
  if (auto* quorl = dynamic_cast<QuorlMeter*>(source.get())) return diagnose(quorl);
  if (auto* zephyl = dynamic_cast<ZephylMeter*>(source.get())) return diagnose(zephyl);
  source->Close();
  SayReason(*device, "the meter it describes has no self-check");
  return FailWith(ERR_BAD_DEVICE_TYPE);
}

}  // namespace

CommandSpec DiagnoseCommand() {
  return {"diagnose",
          "--device DEV --raw RAW --report RPT [--samples N]",
          "Runs the self-check of the meter DEV describes on raw capture RAW, as if it arrived on the line, "
          "until the capture ends (or N good samples were taken, with --samples), and writes the report on the "
          "newest 30 samples to RPT (replaced if it exists).",
          {},
          {Text("device", "DEV", "the meter's configuration file", true), Text("raw", "RAW", "the raw capture", true),
           Text("report", "RPT", "the report file (replaces RPT)", true),
           Whole("samples", "N", "good samples to take; by default every sample of the capture", 1)},
          RunDiagnose};
}
