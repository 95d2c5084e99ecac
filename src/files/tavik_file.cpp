/*
 * Passes path and port name on to the FrameFile base.
 */
#include "files/tavik_file.h"

TavikFile::TavikFile(const std::string& path, const std::string& portname) : FrameFile(path, portname) {}
