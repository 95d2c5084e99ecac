// One decoded data record (one sample) of a meter frame.
#pragma once

#include <cstdint>

#include "core/status.h"
#include "input/ref_record.h"

struct DataRecord {
  // SUCCESS when decoded; ERR_RECORD_LOST when the frame that should have held it was rejected.
  int32_t status = ERR_RECORD_LOST;
  int32_t counter = 0;  // the meter's 16-bit record counter
  double values[MAX_RECORD_VALUES] = {};  // signal detector values, first valueCount used
};
