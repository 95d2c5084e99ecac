// Shared by the tests that read NetCDF files back with an independent reader: Debian's python3-netcdf4,
// printing what a file holds as lines this side parses.
#pragma once

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_test.h"

namespace cli_test {

// Debian's Python, which python3-netcdf4 installs into.
inline const std::string kPython = "/usr/bin/python3";

// Prints what a NetCDF file holds, one tab-separated item per line: "global NAME VALUE", "dims VAR
// DIM,DIM", "attr VAR NAME VALUE", "scalar VAR VALUE", "value VAR ROW COLUMN VALUE" and, from the time
// variable's units and calendar, "time ROW ISO". Numbers are Python's repr (they read back exactly);
// line breaks and tabs in texts are escaped.
inline const char* const kReadNetCdf = R"(import sys
import netCDF4
ds = netCDF4.Dataset(sys.argv[1])
def text(value):
    if isinstance(value, str):
        return value.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t')
    if hasattr(value, 'flat'):
        return ','.join(repr(float(x)) for x in value.flat)
    return repr(float(value))
for name in ds.ncattrs():
    print('global\t%s\t%s' % (name, text(ds.getncattr(name))))
for name, var in ds.variables.items():
    print('dims\t%s\t%s' % (name, ','.join(var.dimensions)))
    for att in var.ncattrs():
        print('attr\t%s\t%s\t%s' % (name, att, text(var.getncattr(att))))
    var.set_auto_mask(False)
    data = var[...]
    if var.dtype == str:
        print('scalar\t%s\t%s' % (name, text(str(data))))
    elif var.ndim == 0:
        print('scalar\t%s\t%s' % (name, repr(float(data))))
    elif var.ndim == 1:
        for i, x in enumerate(data):
            print('value\t%s\t%d\t0\t%s' % (name, i, repr(float(x))))
    else:
        for i, row in enumerate(data):
            for j, x in enumerate(row):
                print('value\t%s\t%d\t%d\t%s' % (name, i, j, repr(float(x))))
t = ds.variables['time']
dates = netCDF4.num2date(t[:], t.units, calendar=t.calendar, only_use_cftime_datetimes=False,
                         only_use_python_datetimes=True)
for i, d in enumerate(dates):
    print('time\t%d\t%s' % (i, d.isoformat(timespec='milliseconds')))
)";

struct NetCdfContent {
  std::map<std::string, std::string> globals;
  std::map<std::string, std::map<std::string, std::string>> attributes;
  std::map<std::string, std::string> dims;
  std::map<std::string, std::string> scalars;
  std::map<std::string, std::vector<std::vector<double>>> values;  // [row][column]
  std::vector<std::string> times;                                  // ISO, from num2date
};

inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

// A number as Python or NCCSV wrote it, exactly.
inline double Exact(const std::string& text) {
  return text == "NaN" || text == "nan" ? NAN : std::strtod(text.c_str(), nullptr);
}

// Equal to the bit, NaN equal to NaN.
inline bool Same(double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; }

// What the NetCDF file at `path` holds, read by python3-netcdf4 with the script written to `script`.
inline NetCdfContent ReadNetCdfFile(const std::string& path, const std::string& script) {
  WriteText(script, kReadNetCdf);
  ProcessResult run = RunProcess({kPython, script, path});
  EXPECT_EQ(run.exitCode, 0) << "reading " << path << " with " << kPython << " and Debian's python3-netcdf4:\n"
                             << run.err;
  NetCdfContent content;
  for (const std::string& line : Lines(run.out)) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f[0] == "global" && f.size() == 3) content.globals[f[1]] = f[2];
    if (f[0] == "dims" && f.size() == 3) content.dims[f[1]] = f[2];
    if (f[0] == "attr" && f.size() == 4) content.attributes[f[1]][f[2]] = f[3];
    if (f[0] == "scalar" && f.size() == 3) content.scalars[f[1]] = f[2];
    if (f[0] == "time" && f.size() == 3) content.times.push_back(f[2]);
    if (f[0] == "value" && f.size() == 5) {
      auto& rows = content.values[f[1]];
      const std::size_t row = std::stoul(f[2]), column = std::stoul(f[3]);
      if (rows.size() <= row) rows.resize(row + 1);
      if (rows[row].size() <= column) rows[row].resize(column + 1);
      rows[row][column] = Exact(f[4]);
    }
  }
  return content;
}

}  // namespace cli_test
