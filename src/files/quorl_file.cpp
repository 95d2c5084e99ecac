#include "files/quorl_file.h"

QuorlFile::QuorlFile(const std::string& path, const std::string& portname) : FrameFile(path, portname) {}
