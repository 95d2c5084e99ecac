/*
 * Hands the file and port names on to FrameMeter unchanged.
 */
#include "input/tavik_meter.h"

TavikMeter::TavikMeter(const std::string& filename, const std::string& portname)
    : FrameMeter(filename, portname) {}
