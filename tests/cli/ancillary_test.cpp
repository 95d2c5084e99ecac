// marsolt-cli acquire with a GPS and a thermosalinograph: the simulated meter on one pseudo-terminal,
// simulate-nmea's ship on two others, and the recording's ancillary file read back row by row.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <thread>
#include <utility>

#include "cli/cli_test.h"
#include "core/status.h"
#include "files/ancillary_file.h"
#include "files/ancillary_file_reader.h"
#include "platform/udp.h"

namespace cli_test {
namespace {

constexpr double kLag = 3.0;
constexpr double kTolerance = 2.0;
// Text times in the file keep milliseconds.
constexpr double kRounding = 0.002;

// The UTC second simulate-nmea said a moment happened ("temperature step sent at 1797563692.112").
double Said(const std::string& err, const std::string& what) {
  std::smatch match;
  const std::regex line(what + R"( at (\d+\.\d+)\n)");
  return std::regex_search(err, match, line) ? std::stod(match[1]) : NAN;
}

// Two different UDP ports of the loopback address that no one is bound to now.
std::pair<int, int> FreeUdpPorts() {
  std::string reason;
  const int first = UdpOpenReceiver("127.0.0.1", 0, &reason);
  const int second = UdpOpenReceiver("127.0.0.1", 0, &reason);
  const std::pair<int, int> ports = {UdpLocalPort(first), UdpLocalPort(second)};
  UdpClose(first);
  UdpClose(second);
  return ports;
}

long Count(const std::string& text, const std::string& part) {
  long count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class AncillaryAcquire : public CliTest {
 protected:
  void TearDown() override {
    for (ChildProcess* child : {&meter_, &ship_}) {
      if (child->Running()) {
        child->Signal(SIGINT);
        child->Wait(10.0);
      }
    }
    CliTest::TearDown();
  }

  // Waits for a simulator's link to appear (at most 20 s).
  bool Appears(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::filesystem::exists(path);
  }

  ChildProcess meter_;
  ChildProcess ship_;
};

// A temperature step shows in the file exactly the lag after it arrived; a GPS stopped for 6 s gives
// rows without a position, said once on standard error each way, while every bin of the meter is
// logged with its row.
TEST_F(AncillaryAcquire, EveryBinGetsItsPositionAndWaterAfterTheLag) {
  ASSERT_TRUE(
      meter_.Start({kCli, "simulate", "--device", Sample("quorl_v2.dev"), "--pty", Path("meter"), "--seconds", "90"}));
  ASSERT_TRUE(ship_.Start({kCli, "simulate-nmea", "--gps-pty", Path("gps"), "--tsg-pty", Path("tsg"), "--seconds", "90",
                           "--step", "2", "--step-at", "6", "--gps-stop-at", "10", "--gps-stop-for", "6"}));
  ASSERT_TRUE(Appears(Path("meter")) && Appears(Path("gps")) && Appears(Path("tsg")));
  const ProcessResult run = Cli({"acquire",
                                 "--device",
                                 Sample("quorl_v2.dev"),
                                 "--port",
                                 Path("meter"),
                                 "--output",
                                 Path("run.dat"),
                                 "--gps",
                                 Path("gps"),
                                 "--tsg",
                                 Path("tsg"),
                                 "--tsg-fields",
                                 "1,2,3",
                                 "--tsg-delimiter",
                                 ",",
                                 "--lag",
                                 "3",
                                 "--tolerance",
                                 "2",
                                 "--seconds",
                                 "24",
                                 "--home",
                                 dir_.string()},
                                90.0);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ship_.Signal(SIGINT);
  const ProcessResult ship = ship_.Wait(10.0);
  const double step = Said(ship.err, "temperature step sent");
  const double stopped = Said(ship.err, "GPS stopped");
  ASSERT_TRUE(std::isfinite(step) && std::isfinite(stopped)) << ship.err;

  // Every bin logged, and said once each way.
  EXPECT_NE(run.err.find(" bins written, 0 records lost, 0 resynchronisations\n"), std::string::npos) << run.err;
  EXPECT_EQ(Count(run.err, "GPS on " + Path("gps") + " went silent"), 1) << run.err;
  EXPECT_EQ(Count(run.err, "GPS on " + Path("gps") + " is back"), 1) << run.err;
  EXPECT_EQ(Count(run.err, "thermosalinograph on " + Path("tsg") + " went silent"), 0) << run.err;

  const std::vector<std::string> records = RecordLines(ReadText(Path("run.dat")));
  AncillaryFileReader reader;
  ASSERT_EQ(reader.Open(Path("run.anc")), SUCCESS);
  EXPECT_EQ(reader.Header().Get("lag_seconds"), "3.000");
  std::vector<AncillaryRow> rows;
  AncillaryRow row;
  while (reader.Next(&row) == SUCCESS) rows.push_back(row);
  EXPECT_EQ(reader.BadRows(), 0);
  ASSERT_EQ(rows.size(), records.size());
  ASSERT_GT(rows.size(), 20u);

  long withoutPosition = 0;
  long withoutWater = 0;
  const AncillaryRow* lastCold = nullptr;
  const AncillaryRow* firstWarm = nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AncillaryRow& r = rows[i];
    SCOPED_TRACE(r.Text());
    EXPECT_EQ(r.binTime, ParseRecord(records[i], 18).time);
    if (r.HasPosition()) {
      EXPECT_NEAR(r.latitude, 43.5, 1e-6);
      EXPECT_LE(r.positionAge, kTolerance + kRounding);
    } else {
      ++withoutPosition;
      EXPECT_TRUE(std::isnan(r.latitude) && std::isnan(r.longitude));
      // The last fix before the stop was sent at most a second before it.
      EXPECT_GT(r.clockUtc, stopped - 1.0 + kTolerance - kRounding);
    }
    // GPS time and the computer's clock agree here: the clock's offset is measured from the fixes.
    if ((r.missing & ancillary_file::kClockOnly) == 0) {
      EXPECT_LT(std::fabs(r.utc - r.clockUtc), 0.5);
    }
    if (!r.HasWater()) ++withoutWater;
    if (r.HasWater()) {
      if (r.temperature > 16.5) {
        if (!firstWarm) firstWarm = &r;
      } else {
        EXPECT_EQ(firstWarm, nullptr) << "the water went back before the step";
        lastCold = &r;
      }
    }
  }
  EXPECT_GT(withoutPosition, 0);
  ASSERT_TRUE(lastCold && firstWarm);
  // The moment the step's line arrived, as the first warm row says it; the rows switch exactly the lag
  // after it.
  const double arrived = firstWarm->clockUtc - kLag - firstWarm->waterAge;
  EXPECT_GE(arrived, step - kRounding);
  EXPECT_LT(lastCold->clockUtc - kLag, arrived + kRounding);
  EXPECT_GE(firstWarm->clockUtc - kLag, arrived - kRounding);
  // The data file is the recording alone: no ancillary value in it.
  EXPECT_EQ(ReadText(Path("run.dat")).find("43.5"), std::string::npos);

  // process takes the water from the ancillary file, each record its own row: those without water
  // are missing, not given a neighbour's.
  const ProcessResult processed =
      Cli({"process", Path("run.dat"), "--output", Path("run.csv"), "--ancillary", Path("run.anc"), "--tref", "20"});
  ASSERT_EQ(processed.exitCode, 0) << processed.err;
  EXPECT_NE(processed.err.find(std::to_string(rows.size()) + " records: "), std::string::npos) << processed.err;
  EXPECT_NE(processed.err.find(", " + std::to_string(withoutWater) + " missing\n"), std::string::npos) << processed.err;
}

// A port that cannot be opened is said, tried again, and the meter is logged; wrong options are usage
// errors.
TEST_F(AncillaryAcquire, AMissingGpsNeverStopsTheMeter) {
  ASSERT_TRUE(
      meter_.Start({kCli, "simulate", "--device", Sample("quorl_v2.dev"), "--pty", Path("meter"), "--seconds", "60"}));
  ASSERT_TRUE(Appears(Path("meter")));
  const ProcessResult run =
      Cli({"acquire", "--device", Sample("quorl_v2.dev"), "--port", Path("meter"), "--output", Path("run.dat"), "--gps",
           Path("no-such-gps"), "--seconds", "5", "--home", dir_.string()},
          60.0);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("GPS on " + Path("no-such-gps") + " cannot be opened"), std::string::npos) << run.err;
  const std::size_t bins = RecordLines(ReadText(Path("run.dat"))).size();
  ASSERT_GT(bins, 0u);
  AncillaryFileReader reader;
  ASSERT_EQ(reader.Open(Path("run.anc")), SUCCESS);
  AncillaryRow row;
  std::size_t rows = 0;
  while (reader.Next(&row) == SUCCESS) {
    ++rows;
    EXPECT_EQ(row.missing, ancillary_file::kNoPosition | ancillary_file::kNoWater | ancillary_file::kClockOnly);
  }
  EXPECT_EQ(rows, bins);

  struct Wrong {
    std::vector<std::string> args;
    const char* says;
  };
  const Wrong wrongs[] = {
      {{"--tsg-fields", "1,2"}, "--tsg-fields needs --tsg"},
      {{"--lag", "3"}, "--lag needs --gps or --tsg"},
      {{"--tsg", "COM2", "--tsg-fields", "1,1"}, "--tsg-fields: give the field numbers"},
      {{"--tsg", "COM2", "--tsg-delimiter", "x"}, "--tsg-delimiter: give one character"},
      {{"--gps", "COM2", "--tsg", "COM2"}, "cannot share the port COM2"},
      {{"--gps", "udp:99999"}, "GPS port udp:99999"},
  };
  for (const Wrong& wrong : wrongs) {
    std::vector<std::string> args = {"acquire",         "--device", Sample("quorl_v2.dev"),
                                     "--port",          "COM1",     "--output",
                                     Path("never.dat"), "--home",   dir_.string()};
    args.insert(args.end(), wrong.args.begin(), wrong.args.end());
    const ProcessResult result = Cli(args);
    SCOPED_TRACE(wrong.says);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find(wrong.says), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(Path("never.dat")));
  }
}

// The ship's GPS and thermosalinograph broadcast over UDP, as on a ship's network: every bin once the
// first fix has come has a position no older than a fix's period, and its water; only the GPS's
// datagrams from the named sender are taken.
TEST_F(AncillaryAcquire, PositionAndWaterOverUdp) {
  const auto [gpsPort, tsgPort] = FreeUdpPorts();
  ASSERT_GT(gpsPort, 0);
  ASSERT_GT(tsgPort, 0);
  ASSERT_TRUE(
      meter_.Start({kCli, "simulate", "--device", Sample("quorl_v2.dev"), "--pty", Path("meter"), "--seconds", "60"}));
  ASSERT_TRUE(ship_.Start({kCli, "simulate-nmea", "--gps-udp", "127.0.0.1:" + std::to_string(gpsPort), "--tsg-udp",
                           "localhost:" + std::to_string(tsgPort), "--rate", "5", "--seconds", "60"}));
  ASSERT_TRUE(Appears(Path("meter")));
  const std::string gps = "udp:127.0.0.1:" + std::to_string(gpsPort) + "@127.0.0.1";
  const std::string tsg = "udp:" + std::to_string(tsgPort);
  const ProcessResult run =
      Cli({"acquire", "--device", Sample("quorl_v2.dev"), "--port", Path("meter"), "--output", Path("run.dat"), "--gps",
           gps, "--tsg", tsg, "--tsg-fields", "1,2,3", "--seconds", "10", "--home", dir_.string()},
          60.0);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find(" bins written, 0 records lost, 0 resynchronisations\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("went silent"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("GPS on " + gps + ": "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("from another sender"), std::string::npos) << run.err;

  const std::vector<std::string> records = RecordLines(ReadText(Path("run.dat")));
  AncillaryFileReader reader;
  ASSERT_EQ(reader.Open(Path("run.anc")), SUCCESS);
  EXPECT_EQ(reader.Header().Get("gps"), gps);
  std::vector<AncillaryRow> rows;
  AncillaryRow row;
  while (reader.Next(&row) == SUCCESS) rows.push_back(row);
  ASSERT_EQ(rows.size(), records.size());
  ASSERT_GT(rows.size(), 30u);
  // Datagrams sent before acquire was listening are gone: the first bins, measured before the first
  // fix came, have none; from then on every bin has the newest fix, a fifth of a second old (and less than half a
  // second under load).
  std::size_t first = 0;
  while (first < rows.size() && !rows[first].HasPosition()) ++first;
  ASSERT_LT(first, rows.size());
  EXPECT_LT(rows[first].clockUtc - rows[0].clockUtc, 2.5);
  for (std::size_t i = first; i < rows.size(); ++i) {
    const AncillaryRow& r = rows[i];
    SCOPED_TRACE(r.Text());
    ASSERT_TRUE(r.HasPosition());
    EXPECT_NEAR(r.latitude, 43.5, 1e-6);
    EXPECT_LT(r.positionAge, 0.5);
    EXPECT_TRUE(r.HasWater());
    EXPECT_NEAR(r.temperature, 15.0, 0.1);
    EXPECT_EQ(r.missing, 0);
  }
  // Each bin at its own moment: the simulated meter keeps time with the computer, so the moment less
  // the bin's time stays put, though the bins come ten at a time (a frame: 1.5 s of records).
  double low = INFINITY;
  double high = -INFINITY;
  for (const AncillaryRow& r : rows) {
    low = std::min(low, r.clockUtc - r.binTime / 1000.0);
    high = std::max(high, r.clockUtc - r.binTime / 1000.0);
  }
  EXPECT_LT(high - low, 0.75);
  ship_.Signal(SIGINT);
  const ProcessResult ship = ship_.Wait(10.0);
  EXPECT_NE(ship.err.find("simulated GPS sent to 127.0.0.1:" + std::to_string(gpsPort) + " over UDP"),
            std::string::npos)
      << ship.err;
}

}  // namespace
}  // namespace cli_test
