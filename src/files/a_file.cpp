/*
 * Passes both constructor arguments unchanged to the shared FrameFile base.
 */
#include "files/a_file.h"

AFile::AFile(const std::string& path, const std::string& portname) : FrameFile(path, portname) {}
