/*
 * Sends two rows through a writer and a reader and checks that they come back equal, including the
 * difference between a measured value and an empty one. The same file then serves the refusals:
 * opening it again as a new file, and reading on into an unfinished line added after the writer
 * has closed. Last come texts that are no row, where a failed Parse has to leave the row as it
 * was.
 */
#include "files/ancillary_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/status.h"
#include "files/ancillary_file_reader.h"
#include "files/ancillary_file_writer.h"
#include "platform/output_file.h"
#include "test_files_util.h"

namespace {

TEST(AncillaryFile, RowsReadBackAsWrittenAndACutLastLineIsNoRow) {
  test_files::ScratchDir scratch("ancillary-");
  const std::string path = (scratch.path() / "run.anc").string();
  AncillaryRow full;
  full.binTime = 170;
  full.clockUtc = 1797563692.125;
  full.utc = 1797563692.0;
  full.latitude = -43.5;
  full.longitude = 9.25;
  full.positionAge = 0.5;
  full.temperature = 15.125;
  full.salinity = 35.0;
  full.conductivity = 3.5;
  full.waterAge = 0.25;
  full.missing = 0;
  // Only the times are set. The position and water values keep their defaults, which must come
  // back as NaN and not as a measured 0.
  AncillaryRow empty;
  empty.binTime = 330;
  empty.clockUtc = 1797563693.0;
  empty.utc = 1797563693.0;

  AncillaryHeader header;
  header.Set("recording", "12-18-2026 03:14:45");
  header.Set("gps", "COM2\nx");
  AncillaryFileWriter writer;
  ASSERT_EQ(writer.Open(path, OutputMode::New, header), SUCCESS);
  ASSERT_EQ(writer.Write(full), SUCCESS);
  ASSERT_EQ(writer.Write(empty), SUCCESS);
  ASSERT_EQ(writer.Sync(), SUCCESS);
  ASSERT_EQ(writer.Close(), SUCCESS);
  // A new file is never written over.
  AncillaryFileWriter again;
  EXPECT_NE(again.Open(path, OutputMode::New, header), SUCCESS);
  {
    // Appending keeps both good rows; the added text has two fields and no newline, like a
    // recording stopped in mid-line.
    std::ofstream cut(path, std::ios::app);
    cut << "490\t2026-12-18";
  }

  AncillaryFileReader reader;
  ASSERT_EQ(reader.Open(path), SUCCESS);
  EXPECT_EQ(reader.Header().Get("recording"), "12-18-2026 03:14:45");
  // A line break in a value stays on its line.
  EXPECT_EQ(reader.Header().Get("gps"), "COM2?x");
  AncillaryRow row;
  ASSERT_EQ(reader.Next(&row), SUCCESS);
  EXPECT_EQ(row.Text(), full.Text());
  EXPECT_EQ(row.missing, 0);
  EXPECT_DOUBLE_EQ(row.latitude, -43.5);
  EXPECT_DOUBLE_EQ(row.temperature, 15.125);
  EXPECT_NEAR(row.clockUtc, full.clockUtc, 1e-3);
  ASSERT_EQ(reader.Next(&row), SUCCESS);
  EXPECT_EQ(row.binTime, 330);
  EXPECT_FALSE(row.HasPosition());
  EXPECT_FALSE(row.HasWater());
  EXPECT_TRUE(std::isnan(row.latitude) && std::isnan(row.temperature));
  EXPECT_EQ(reader.Next(&row), ERR_UNEXPECTED_EOF);

  // In turn: nothing at all, a bin time that is no number, a time that cannot be parsed, and too
  // few fields.
  const char* notRows[] = {"", "x\t\t\t\t\t\t\t\t\t\t0", "170\tnot a time\t\t\t\t\t\t\t\t\t7", "170\t1\t2"};
  for (const char* line : notRows) {
    SCOPED_TRACE(line);
    AncillaryRow kept = full;
    EXPECT_FALSE(kept.Parse(line));
    EXPECT_EQ(kept.Text(), full.Text());
  }
  EXPECT_EQ(UtcText(0.0), "1970-01-01T00:00:00.000Z");
  EXPECT_DOUBLE_EQ(ParseUtcText("2026-12-18T03:14:45.250Z"), 1797563685.25);
  EXPECT_TRUE(std::isnan(ParseUtcText("yesterday")));
}

}  // namespace
