/*
 * The constructor only hands its two names to the FrameMeter base.
 */
#include "input/a_meter.h"

AMeter::AMeter(const std::string& filename, const std::string& portname)
    : FrameMeter(filename, portname) {}
