// The pieces of a self-check report (*.rpt), shared by the meters' reports: choosing the file, the
// per-wavelength sections, the saturation line and the sensor lines. Texts are the report's own and
// must not change: cruise logs are compared by them.
#pragma once

#include <cstdio>
#include <string>

struct DiagData;

// Asks for the report file in the directory remembered as "ReportDirectory" and remembers the one
// chosen; an existing file is replaced only after "This file exists. Do you want to overwrite it?".
// 1 with the path, ERR_CANCELLED (nothing chosen, overwrite refused) or ERR_CANT_DELETE_FILE.
int DiagReportChooseFile(std::string* path);

// Replaces `path` with the report `write` produces: 1, ERR_CANT_OPEN_FILE when the file cannot be
// made or written.
template <class Write>
int DiagReportWriteFile(const std::string& path, Write write) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return -1002;  // ERR_CANT_OPEN_FILE
  write(file);
  bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0) failed = true;
  return failed ? -1002 : 1;
}

// One section: the heading, then "Passed." or the intro and the failing wavelengths (itemFormat, ten
// to a line), then a line end. An entry fails above its limit when isMaximum, else below it.
void DiagReportOne(FILE* file, const char* heading, const char* intro, const char* itemFormat, const double* limits,
                   const double* values, const double* wavelengths, int n, int isMaximum);
// The question after a raw-counts section when more than `atMost` wavelengths share the largest
// maximum (three for the nine-wavelength meter).
void DiagReportSaturation(FILE* file, const double* maxima, int n, int atMost = 3);
// The depth sensor (only with a depth sensor) and the temperature sensor lines.
void DiagReportSensors(FILE* file, const DiagData& data, int hasDepth, double maxTempSdev, double maxDepthSdev);
// "\t<label><value>\n" for one limit, the value in `format` ("%lf" unless told).
void DiagReportLimit(FILE* file, const char* label, double value, const char* format = "%lf");
