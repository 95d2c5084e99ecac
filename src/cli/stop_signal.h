// SIGINT and SIGTERM end a long-running command cleanly: they only set a flag that its loop checks.
#pragma once

void InstallStopSignals();
bool StopRequested();
