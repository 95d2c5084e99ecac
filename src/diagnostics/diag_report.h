// The pieces of a self-check report (*.rpt), shared by the meters' reports: choosing the file, the
// header and limit lines, the per-wavelength sections, the saturation line and the sensor lines.
// Texts are the report's own and must not change: cruise logs are compared by them.
#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

class Source;
struct DiagData;

// Asks for the report file in the directory remembered as "ReportDirectory" and remembers the one
// chosen; an existing file is replaced only after "This file exists. Do you want to overwrite it?".
// 1 with the path, or ERR_CANCELLED (nothing chosen, overwrite refused). The old file is not touched.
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

// Asks for the report file (DiagReportChooseFile) and replaces it with the report `write` produces,
// the old report only once the new one is whole on the disk. A report that cannot be written is
// reported here (the file and the system's reason): ERR_CANT_OPEN_FILE.
int DiagReportSave(const std::function<void(FILE* file)>& write);

// The report's first lines: the meter's name and serial number, the time and date of the run.
void DiagReportHeader(FILE* file, Source& meter);

// One limit of the configuration as the report lists it, the value in `format`.
struct DiagLimit {
  const char* label;
  double value;
  const char* format = "%lf";
};
// "The following limits were used:" and a line for each limit (DiagReportLimit).
void DiagReportLimits(FILE* file, std::initializer_list<DiagLimit> limits);

// How a meter's record is judged.
struct DiagChecks {
  // Only the positions in use (refMask), each labelled with the reference's wavelength, as for a
  // meter whose channels share one wavelength per position; else all n positions, each channel at
  // its own wavelengths.
  bool inUseOnly = false;
  // More than this many wavelengths at the largest maximum raise the saturation question.
  int saturatedAtMost = 3;
  // The nonconformity sections, between the raw counts and the noise.
  bool nonConformity = false;
  int hasDepth = 0;
  double maxTempSdev = 0.0;
  double maxDepthSdev = 0.0;
};
// The report's checks: calibration, raw counts (each channel followed by the saturation question),
// nonconformity where asked, noise, then the sensors. Without a good sample there is nothing to
// judge: one line says so instead of failing every check on empty statistics.
void DiagReportChecks(FILE* file, const DiagData& data, const DiagChecks& checks);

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
