// The commands of marsolt-cli. Each takes the arguments after its command word and returns the
// process exit code (EXIT_OK, EXIT_FAILED or EXIT_USAGE).
#pragma once

int RunConvert(int argc, char** argv);
int RunDump(int argc, char** argv);
int RunConfig(int argc, char** argv);
int RunSimulate(int argc, char** argv);
int RunAcquire(int argc, char** argv);
int RunDiagnose(int argc, char** argv);
