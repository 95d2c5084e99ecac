// SIGINT and SIGTERM end a long-running command cleanly: they set a flag that its loop checks, and
// wake every wait (the serial library's and WaitUnlessStopped) at once through a self-pipe.
#pragma once

void InstallStopSignals();
bool StopRequested();
// Waits `seconds` unless a stop comes first; false when stopped.
bool WaitUnlessStopped(double seconds);
