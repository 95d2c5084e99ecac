#include "display/display.h"

#include "core/source.h"
#include "files/data_file.h"

Display::Display() = default;

Display::~Display() = default;
