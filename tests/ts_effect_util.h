// Data files whose values are a known particulate spectrum plus the water's own temperature-salinity
// effect, for the end-to-end tests of the corrections (marsolt-cli process and the window's corrected
// view). The water's effect comes from the shipped coefficient table read here on its own, an oracle
// independent of the program's table code.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_files_util.h"

namespace ts_effect {

// The water's state the files are made for: 25 degrees C, calibrated at 20, 35 PSU.
constexpr double kT = 25.0, kTref = 20.0, kS = 35.0;

// The published coefficients read here on their own from the shipped file, linearly interpolated: the
// oracle the program's table is checked against.
struct Published {
  double psiT, psiSc, psiSa;
};

inline Published PublishedAt(double wavelength) {
  static const std::map<double, Published> rows = [] {
    std::map<double, Published> read;
    std::ifstream in(test_files::SamplePath("water_ts_coefficients.tsv"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#' || line[0] == 'w') continue;
      std::istringstream fields(line);
      double nm, psiT, sT, psiSc, sSc, psiSa;
      fields >> nm >> psiT >> sT >> psiSc >> sSc >> psiSa;
      read[nm] = {psiT, psiSc, psiSa};
    }
    return read;
  }();
  auto high = rows.lower_bound(wavelength);
  if (high->first == wavelength) return high->second;
  auto low = std::prev(high);
  const double f = (wavelength - low->first) / (high->first - low->first);
  return {low->second.psiT + f * (high->second.psiT - low->second.psiT),
          low->second.psiSc + f * (high->second.psiSc - low->second.psiSc),
          low->second.psiSa + f * (high->second.psiSa - low->second.psiSa)};
}

// The water's own effect at T = 25, T_ref = 20, S = 35 on an a or c value at `wavelength`.
inline double WaterEffect(double wavelength, bool absorption) {
  const Published p = PublishedAt(wavelength);
  return p.psiT * (kT - kTref) + (absorption ? p.psiSa : p.psiSc) * kS;
}

// A particulate spectrum, slightly different in every record so that no flat line shows.
inline double Particulate(double wavelength, bool absorption, int record) {
  const double a = 0.05 + 0.3 * std::exp(-0.014 * (wavelength - 412.0));
  const double value = absorption ? a : a + 0.4 * 532.0 / wavelength;
  return value * (1.0 + 0.002 * record);
}

struct Trace {
  std::string name;
  double wavelength;
  bool absorption;
  bool measured;
};

// The nine-wavelength meter's traces, in the order of quorl_v2.dev.
inline std::vector<Trace> QuorlTraces() {
  std::vector<Trace> traces;
  for (const char* group :
       {"a412 a440 a488 c412 c440 c488", "a510 a532 a555 c510 c532 c555", "a650 a676 a715 c650 c676 c715"}) {
    std::istringstream names(group);
    std::string name;
    while (names >> name) traces.push_back({name, std::stod(name.substr(1)), name[0] == 'a', true});
  }
  return traces;
}

// The hyperspectral meter's traces at skip 2: the c channel then the a channel, every other wavelength
// measured.
inline std::vector<Trace> ZephylTraces(const std::string& device) {
  std::vector<std::string> names;
  std::istringstream lines(test_files::ReadText(test_files::SamplePath(device)));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == 'x') names.push_back(line.substr(1, line.find('\t') - 1));
  }
  EXPECT_EQ(names.size(), 100u);
  std::vector<Trace> traces;
  for (char channel : {'c', 'a'}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      traces.push_back({std::string(1, channel) + names[i], std::stod(names[i]), channel == 'a', i % 2 == 0});
    }
  }
  return traces;
}

inline std::string Fixed5(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f", value);
  return text;
}

// A data file as the recording program writes one: title line, the configuration `device`, bin-size
// line, the heading line of a hyperspectral file, then `records` record lines of the measured traces'
// values (calibrated values: the particulate spectrum plus the water's effect, plus `extra` per trace).
inline void WriteDataFile(const std::string& path, const std::string& device, const std::vector<Trace>& traces,
                          int records, bool hyperspectral,
                          const std::function<double(const Trace&, int)>& extra = nullptr) {
  std::string text = "Marsolt ver 5.0a\t05-01-2024\t12:00:00\n" + test_files::ReadText(test_files::SamplePath(device)) +
                     "1\t\t\t; acquisition binsize\n";
  if (hyperspectral) {
    for (const Trace& trace : traces) text += "\t" + trace.name;
    text += "\n";
  }
  for (int r = 0; r < records; ++r) {
    text += std::to_string(r * 250);
    for (const Trace& trace : traces) {
      if (!trace.measured) continue;
      double value =
          Particulate(trace.wavelength, trace.absorption, r) + WaterEffect(trace.wavelength, trace.absorption);
      if (extra) value += extra(trace, r);
      text += "\t" + Fixed5(value);
    }
    // Internal temperature, sample rate, depth, external temperature.
    text += "\t20.00\t4.0\t1.50\t12.00\n";
  }
  test_files::WriteText(path, text);
}

}  // namespace ts_effect
