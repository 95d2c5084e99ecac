// The metadata file of a live recording of the window (files/recording_metadata.h): written beside
// "Marsolt.tmp" as soon as its title line is, so that the recording knows the UTC time of its start,
// and following it when it is saved, set aside or discarded (files/recording_companions.h).
#pragma once

#include <ctime>

class DataFile;
class Source;

// Writes it for the recording `output` of `source`, opened at or after `openedAt`. A file that cannot
// be written is said on the notice line; the recording goes on without it.
void Acquire_WriteMetadata(Source& source, DataFile& output, std::time_t openedAt);
