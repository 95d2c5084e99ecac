/*
 * Constructs the object by passing the path and port name on to FrameFile.
 */
#include "files/c_file.h"

CFile::CFile(const std::string& path, const std::string& portname) : FrameFile(path, portname) {}
