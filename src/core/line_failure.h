// What a live logger makes of a read that failed: the failures a resynchronisation mends (noise,
// silence, a line that went away) and the ones that end the run.
#pragma once

// Failures of the line itself (the device went away, the far end hung up): the port is opened again.
// Noise and silence only need the frames found again.
bool LineFailureNeedsReopen(int status);
// Failures that no resynchronisation mends: the configuration does not describe the meter on the
// line, or the file or memory gave out.
bool LineFailureLasts(int status);
