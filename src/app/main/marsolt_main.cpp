// The program: starts the Qt platform and runs the program on it.
#include "app/program.h"
#include "marsolt_uir.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  QtPlatform platform;
  if (platform.Start(argc, argv, MENUBAR_FILE_EXIT) != 0) return -1;
  return Program_Run();
}
