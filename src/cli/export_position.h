// Where the measurements of an export were made, as layout variables: a fixed station (its identifier
// and, when the metadata gives it, its position) or a moving platform's trajectory (its identifier and
// lat and lon at each record, from the recording's ancillary file).
#pragma once

#include "cli/export_layout.h"

// The station variable, and latitude and longitude when the layout has a station position.
void AddStation(const Recording& recording, const ExportMetadata& metadata, ExportLayout* layout);
// The trajectory variable (the metadata's trajectory or cruise, else the data file's name) and lat and lon.
void AddTrack(const Recording& recording, const ExportMetadata& metadata, ExportLayout* layout);
