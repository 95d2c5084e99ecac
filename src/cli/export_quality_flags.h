// The quality flags of processed records (marsolt-cli process) in the layout of export: each trace
// variable (a, c, any other trace) gets a byte variable on its own axes, named after it with "_qc",
// that its ancillary_variables attribute names; the flag variable carries CF's flag_values and
// flag_meanings and, where the values have a standard name, that name with the status_flag modifier.
// "qc" holds each record's summary flag (aggregate_quality_flag). The values become corrected ones:
// their names, comments and the file's processing level say so.
#pragma once

#include <string>
#include <vector>

#include "cli/export_layout.h"

// `flagValues` and `flagMeanings` (blank-separated, one per value) are the flags the processing gives.
void AddQualityFlags(const std::vector<int>& flagValues, const std::string& flagMeanings, ExportLayout* layout);
