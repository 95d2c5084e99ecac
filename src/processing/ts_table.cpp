/*
 * Reads a coefficient table from text into rows sorted by wavelength and interpolates between
 * neighbouring rows. Parse refuses tables that are too short or not strictly rising, and At relies
 * on that order for its binary search and for a bracket of non-zero width.
 */
#include "processing/ts_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "processing/corrections.h"
#include "water_ts_coefficients.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

bool ReadNumber(const std::string& word, double* value) {
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  *value = std::strtod(word.c_str(), &end);
  // The end check refuses trailing text such as "1.5x"; isfinite refuses "nan" and "inf", which
  // strtod accepts.
  return !word.empty() && *end == '\0' && errno != ERANGE && std::isfinite(*value);
}

std::string Nm(double wavelength) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f nm", wavelength);
  return text;
}

// "a b  c" from the comment text, blanks run together.
std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      // A blank is added only after a non-blank, which also drops leading blanks.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// Everything is gathered in a local table and moved out at the end, so a failed parse leaves the
// caller's table as it was.
bool TsTable::Parse(const std::string& text, const std::string& name, TsTable* table, std::string* error) {
  TsTable made;
  made.name_ = name;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool describing = true;
  std::string description;
  // Position of each needed column among a line's words. For the header "psi_T wavelength_nm
  // psi_S_c psi_S_a" this becomes 1, 0, 2, 3, so the values read below are in fixed order whatever
  // the file's order.
  int columns[4] = {-1, -1, -1, -1};  // wavelength_nm, psi_T, psi_S_c, psi_S_a
  std::size_t width = 0;
  bool haveHeader = false;
  const auto fail = [&](const std::string& why) {
    *error = name + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    // Comment and blank lines count too, so an error gives the line's number in the text.
    ++number;
    // Text with CRLF line ends keeps the '\r' after getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') {
      // The description runs up to the column list, which the header line says again.
      const std::string comment = line.substr(1);
      // Once the column list is met, this and all later comment lines stay out of the description.
      if (Collapsed(comment).rfind("Columns", 0) == 0) describing = false;
      if (describing) description += comment + " ";
      continue;
    }
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (!haveHeader) {
      const char* names[4] = {"wavelength_nm", "psi_T", "psi_S_c", "psi_S_a"};
      for (int k = 0; k < 4; ++k) {
        const auto found = std::find(words.begin(), words.end(), names[k]);
        if (found == words.end()) return fail(std::string("no column \"") + names[k] + "\" in the header line");
        columns[k] = static_cast<int>(found - words.begin());
      }
      width = words.size();
      haveHeader = true;
      continue;
    }
    // Ignored columns count too: words are found by position, so a left-out field would shift
    // those after it.
    if (words.size() != width) {
      return fail(std::to_string(words.size()) + " fields where the header names " + std::to_string(width));
    }
    double values[4];
    for (int k = 0; k < 4; ++k) {
      if (!ReadNumber(words[static_cast<std::size_t>(columns[k])], &values[k])) {
        return fail("\"" + words[static_cast<std::size_t>(columns[k])] + "\" is not a number");
      }
    }
    // Equal wavelengths are refused as well; two equal neighbours would leave At nothing to
    // interpolate over.
    if (!made.wavelengths_.empty() && values[0] <= made.wavelengths_.back()) {
      return fail("the wavelengths must rise from line to line");
    }
    made.wavelengths_.push_back(values[0]);
    made.rows_.push_back({values[1], values[2], values[3]});
  }
  if (!haveHeader) {
    *error = name + ": no header line naming the columns wavelength_nm, psi_T, psi_S_c and psi_S_a";
    return false;
  }
  if (made.wavelengths_.size() < 2) {
    *error = name + ": fewer than two wavelengths";
    return false;
  }
  made.source_ = Collapsed(description);
  *table = std::move(made);
  return true;
}

const TsTable& TsTable::Shipped() {
  // Parsed at the first call and kept until the program ends, so the returned reference stays
  // valid; the language runs this initialisation once even when threads race.
  static const TsTable table = [] {
    TsTable shipped;
    std::string error;
    // The text is part of the build and read by the tests; it cannot fail here.
    Parse(kWaterTsCoefficients, "water_ts_coefficients.tsv", &shipped, &error);
    return shipped;
  }();
  return table;
}

bool TsTable::At(double wavelength, TsCoefficients* out, std::string* error) const {
  // The size test comes first because front() and back() need a filled table. The range test is
  // written negated so that a NaN wavelength, which fails every comparison, is refused too.
  if (wavelengths_.size() < 2 || !(wavelength >= wavelengths_.front() && wavelength <= wavelengths_.back())) {
    if (error) {
      *error = "the wavelength " + Nm(wavelength) + " lies outside the coefficient table " + name_ + " (" +
               Nm(FirstWavelength()) + " to " + Nm(LastWavelength()) + ")";
    }
    return false;
  }
  // The first tabulated wavelength at or above the one asked for; the bracket below it.
  std::size_t hi = static_cast<std::size_t>(std::lower_bound(wavelengths_.begin(), wavelengths_.end(), wavelength) -
                                            wavelengths_.begin());
  // Only the first tabulated wavelength itself gives 0; it takes the first pair as its bracket.
  // With 400, 410 and 420 nm, asking for 412 gives hi = 2 and lo = 1, two tenths of the way from
  // 410 to 420.
  if (hi == 0) hi = 1;
  const std::size_t lo = hi - 1;
  const double x0 = wavelengths_[lo], x1 = wavelengths_[hi];
  const TsCoefficients& a = rows_[lo];
  const TsCoefficients& b = rows_[hi];
  out->psiT = InterpolateLinear(x0, a.psiT, x1, b.psiT, wavelength);
  out->psiSc = InterpolateLinear(x0, a.psiSc, x1, b.psiSc, wavelength);
  out->psiSa = InterpolateLinear(x0, a.psiSa, x1, b.psiSa, wavelength);
  return true;
}
