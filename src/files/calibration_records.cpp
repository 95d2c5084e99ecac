#include "files/calibration_records.h"

#include <cstdio>
#include <string>

#include "core/error.h"
#include "core/source_line.h"
#include "core/status.h"
#include "input/meter.h"
#include "platform/platform.h"

int ReadCalibrationRecords(Meter& meter, SourceLine& record, int sampleCount, WhileWaiting waiting,
                           const std::function<void()>& add) {
  std::string message = "\n   Reading data from meter...\n   Sample";
  Message_Show(message.c_str());
  int status = SUCCESS;
  int lost = 0;
  for (int i = 0; i < sampleCount; ++i) {
    char item[32];
    std::snprintf(item, sizeof item, "%s %d", i == 0 ? "" : ",", i);
    message += item;
    Message_Update(message.c_str());

    int read;
    do {
      read = meter.ReadUnCorrData(record);
      if (read == ERR_NO_DATA && waiting == WhileWaiting::ProcessEvents) ProcessSystemEvents();
    } while (read == ERR_NO_DATA);
    if (read != SUCCESS) {
      status = read;
      break;
    }
    if (record.status == ERR_RECORD_LOST && ++lost > kCalibrationMaxLost) {
      status = ERR_UNRECOGNIZED_DATA;
      break;
    }
    add();
  }
  Message_Hide();
  return status;
}
