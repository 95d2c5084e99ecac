#include "app/acquire_metadata.h"

#include <string>

#include "app/status_line.h"
#include "core/device_types.h"
#include "core/source.h"
#include "files/data_file.h"
#include "files/recording_metadata.h"
#include "platform/serial.h"

void Acquire_WriteMetadata(Source& source, DataFile& output, std::time_t openedAt) {
  std::string port, configuration, date, time;
  source.GetPortname(port);
  source.GetFilename(configuration);
  output.GetDate(date, time);
  // The port as the user chose it and the device it stands for.
  if (IsPortName(port)) {
    const std::string device = ComDevicePath(port[3] - '0');
    if (!device.empty() && device != port) port += " (" + device + ")";
  }
  // The recording was made afresh for this run (a metadata file of an earlier one is replaced).
  const std::string problem = WriteRecordingMetadata(output.Recording(), date, time, openedAt, MARSOLT_VERSION, port,
                                                     configuration, OutputMode::New);
  if (!problem.empty()) ShowNotice(problem);
}
