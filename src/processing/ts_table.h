// TsTable: the water's temperature and salinity coefficients per wavelength, as a published table
// gives them, and their linear interpolation at a trace's wavelength.
//
// Table text (tab- or blank-separated, one wavelength per line, wavelengths rising):
//   lines starting with "#"       the table's description: where it was published (kept as its source)
//   the header line               column names; "wavelength_nm", "psi_T", "psi_S_c" and "psi_S_a" must
//                                 be among them, in any order (other columns are ignored)
//   one line per wavelength       numbers in the header's columns: nm, 1/m per degree C (a and c),
//                                 1/m per PSU for c, 1/m per PSU for a
// The program carries the table of resources/water_ts_coefficients.tsv compiled in (Shipped); a user
// may give another in the same form.
#pragma once

#include <string>
#include <vector>

struct TsCoefficients {
  double psiT = 0.0;   // 1/m per degree C, for a and for c
  double psiSc = 0.0;  // 1/m per PSU, for c
  double psiSa = 0.0;  // 1/m per PSU, for a
};

class TsTable {
 public:
  // Reads a table from its text; `name` says where it came from (a file name). False with the reason
  // in `error` ("line 12: ...").
  static bool Parse(const std::string& text, const std::string& name, TsTable* table, std::string* error);
  // The table shipped with the program.
  static const TsTable& Shipped();

  // The coefficients at `wavelength` (nm), linearly interpolated between the two tabulated
  // wavelengths around it. False outside the table, with a message naming the wavelength.
  bool At(double wavelength, TsCoefficients* out, std::string* error) const;

  const std::string& Name() const { return name_; }
  // The description of the table's comment lines up to its column list (the publication).
  const std::string& Source() const { return source_; }
  double FirstWavelength() const { return wavelengths_.empty() ? 0.0 : wavelengths_.front(); }
  double LastWavelength() const { return wavelengths_.empty() ? 0.0 : wavelengths_.back(); }
  std::size_t Size() const { return wavelengths_.size(); }

 private:
  std::string name_;
  std::string source_;
  std::vector<double> wavelengths_;
  std::vector<TsCoefficients> rows_;
};
