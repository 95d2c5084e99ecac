/*
 * Sorts failure codes by naming the exceptions: any code named in neither function asks for the
 * port to be reopened.
 */
#include "core/line_failure.h"

#include "core/status.h"

bool LineFailureNeedsReopen(int status) {
  return status != ERR_UNRECOGNIZED_DATA && status != ERR_TIMED_OUT && status != RS232_ERR_TIMEOUT &&
         !LineFailureLasts(status);
}

bool LineFailureLasts(int status) {
  return status == ERR_SKIP_MISMATCH || status == ERR_WRITE_FAILED || status == ERR_OUT_OF_MEMORY ||
         status == ERR_BAD_ARGUMENT;
}
