// The coefficient table: the shipped one read from its file, interpolation at and between tabulated
// wavelengths, refusal outside the table, and tables that are not in the form.
#include "processing/ts_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Wide enough for rounding in the interpolation, yet far below the table's last digit of 0.00001,
// so a wrong row or weight still shows.
constexpr double kTight = 1e-9;

// The rows of resources/water_ts_coefficients.tsv read here on their own: wavelength -> psi_T, psi_S_c,
// psi_S_a (columns 2, 4, 6).
std::map<double, TsCoefficients> RowsOfTheShippedFile() {
  // If the file can't be opened, the loop never runs and the map comes back empty; the row count
  // asserted by the caller catches that.
  std::ifstream in(MARSOLT_SOURCE_DIR "/resources/water_ts_coefficients.tsv");
  std::map<double, TsCoefficients> rows;
  std::string line;
  while (std::getline(in, line)) {
    // rfind from position 0 can only match at the start of the line, so this is a prefix test for
    // the header.
    if (line.empty() || line[0] == '#' || line.rfind("wavelength_nm", 0) == 0) continue;
    std::istringstream fields(line);
    double wavelength, psiT, sigmaT, psiSc, sigmaSc, psiSa;
    // Fields are taken by position, so the two sigma columns must be read to reach the
    // coefficients behind them.
    fields >> wavelength >> psiT >> sigmaT >> psiSc >> sigmaSc >> psiSa;
    rows[wavelength] = {psiT, psiSc, psiSa};
  }
  return rows;
}

TEST(TsTable, TheShippedTableIsThePublishedFile) {
  const TsTable& table = TsTable::Shipped();
  const auto rows = RowsOfTheShippedFile();
  // Steps of 2 nm from 400 to 750 give 350 / 2 + 1 = 176 rows. This has to stop the test on a
  // mismatch, since the loop below would pass without checking anything on an empty map.
  ASSERT_EQ(rows.size(), 176u);
  EXPECT_EQ(table.Size(), rows.size());
  EXPECT_EQ(table.FirstWavelength(), 400.0);
  EXPECT_EQ(table.LastWavelength(), 750.0);
  EXPECT_NE(table.Source().find("Sullivan"), std::string::npos) << table.Source();
  EXPECT_NE(table.Source().find("Applied Optics 45(21)"), std::string::npos) << table.Source();
  // At every tabulated wavelength the table gives that row.
  for (const auto& [wavelength, row] : rows) {
    TsCoefficients at;
    std::string error;
    // The rows include 400 and 750, so both ends of the range must be accepted.
    ASSERT_TRUE(table.At(wavelength, &at, &error)) << wavelength << ": " << error;
    EXPECT_NEAR(at.psiT, row.psiT, kTight) << wavelength;
    EXPECT_NEAR(at.psiSc, row.psiSc, kTight) << wavelength;
    EXPECT_NEAR(at.psiSa, row.psiSa, kTight) << wavelength;
  }
}

TEST(TsTable, InterpolatesLinearlyBetweenTabulatedWavelengths) {
  const TsTable& table = TsTable::Shipped();
  // Worked for 715.5: the weight is 1.5 / 2 = 0.75, so psi_T is 0.0038 + 0.75 * 0.0007 = 0.004325
  // and psi_S_a is -0.00020 - 0.75 * 0.00001 = -0.0002075.
  const struct {
    double wavelength, psiT, psiSc, psiSa;
  } cases[] = {
      // Halfway between 714 (0.0038, -0.00023, -0.00020) and 716 (0.0045, -0.00023, -0.00021).
      {715.0, 0.00415, -0.00023, -0.000205},
      // A quarter of the way from 400 (0.0001, -0.00001, 0.00003) to 402 (0.0001, -0.00002, 0.00003).
      {400.5, 0.0001, -0.0000125, 0.00003},
      // Three quarters of the way from 714 to 716.
      {715.5, 0.004325, -0.00023, -0.0002075},
  };
  for (const auto& c : cases) {
    TsCoefficients at;
    std::string error;
    ASSERT_TRUE(table.At(c.wavelength, &at, &error)) << error;
    EXPECT_NEAR(at.psiT, c.psiT, kTight) << c.wavelength;
    EXPECT_NEAR(at.psiSc, c.psiSc, kTight) << c.wavelength;
    EXPECT_NEAR(at.psiSa, c.psiSa, kTight) << c.wavelength;
  }
}

TEST(TsTable, RefusesAWavelengthOutsideTheTableNamingIt) {
  const TsTable& table = TsTable::Shipped();
  // 750.25 is exact in binary, so printing one decimal is a tie that goes to the even digit:
  // "750.2", not "750.3".
  const struct {
    double wavelength;
    const char* named;
  } cases[] = {{399.9, "399.9 nm"}, {760.0, "760.0 nm"}, {750.25, "750.2 nm"}, {0.0, "0.0 nm"}};
  for (const auto& c : cases) {
    TsCoefficients at;
    std::string error;
    EXPECT_FALSE(table.At(c.wavelength, &at, &error)) << c.wavelength;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_NE(error.find("400.0 nm to 750.0 nm"), std::string::npos) << error;
  }
}

TEST(TsTable, ReadsAnotherTableWithItsColumnsInAnyOrder) {
  // The first comment line becomes the table's Source(). With psi_S_a ahead of the wavelength, a
  // reader going by position instead of header names would fail here.
  const std::string text =
      "# A table of our own\n# Columns: below\n"
      "psi_S_a\twavelength_nm\tpsi_T\tpsi_S_c\n"
      "0.001\t500\t0.01\t0.002\n"
      "0.003\t600\t0.03\t0.004\n";
  TsTable table;
  std::string error;
  ASSERT_TRUE(TsTable::Parse(text, "own.tsv", &table, &error)) << error;
  EXPECT_EQ(table.Source(), "A table of our own");
  TsCoefficients at;
  // 550 is halfway between the rows, and the three expected means differ, so swapped columns can't
  // go unnoticed.
  ASSERT_TRUE(table.At(550.0, &at, &error)) << error;
  EXPECT_NEAR(at.psiT, 0.02, kTight);
  EXPECT_NEAR(at.psiSc, 0.003, kTight);
  EXPECT_NEAR(at.psiSa, 0.002, kTight);
  // 412 nm lies inside the shipped table but below this one's first row at 500, so the limits must
  // come from the parsed text.
  EXPECT_FALSE(table.At(412.0, &at, &error));
  EXPECT_NE(error.find("own.tsv"), std::string::npos) << error;
}

TEST(TsTable, RefusesTextThatIsNotATable) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"wavelength_nm\tpsi_T\tpsi_S_c\n400\t0\t0\n402\t0\t0\n", "no column \"psi_S_a\""},
      {"wavelength_nm psi_T psi_S_c psi_S_a\n402 0 0 0\n400 0 0 0\n", "line 3: the wavelengths must rise"},
      {"wavelength_nm psi_T psi_S_c psi_S_a\n400 0 x 0\n402 0 0 0\n", "line 2: \"x\" is not a number"},
      {"wavelength_nm psi_T psi_S_c psi_S_a\n400 0 0\n", "line 2: 3 fields where the header names 4"},
      {"wavelength_nm psi_T psi_S_c psi_S_a\n400 0 0 0\n", "fewer than two wavelengths"},
      {"# only a comment\n", "no header line"},
  };
  for (const auto& c : cases) {
    TsTable table;
    std::string error;
    EXPECT_FALSE(TsTable::Parse(c.text, "t.tsv", &table, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
