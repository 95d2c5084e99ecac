/*
 * Passes the file and port names to FrameMeter and adds nothing.
 */
#include "input/c_meter.h"

CMeter::CMeter(const std::string& filename, const std::string& portname)
    : FrameMeter(filename, portname) {}
