// The window with a GPS and a thermosalinograph beside the meter: Settings > Ancillary inputs...
// refusing a wrong value and saving the settings, then a live run of the simulated meter with
// simulate-nmea's ship on two more pseudo-terminals: the indicators fresh, then the GPS stopped and
// shown stale and said once on the notice line while the meter goes on logging, and the saved
// recording with its ancillary file (one row per record line, at the same times) and its metadata file.
#include <sstream>

#include "app/program_session.h"
#include "core/status.h"
#include "display/ancillary_indicators.h"
#include "files/ancillary_file_reader.h"
#include "files/recording_metadata.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;

class AncillaryProgram : public ProgramSession {
 protected:
  void TearDown() override {
    if (ship_.Running()) {
      ship_.Signal(SIGINT);
      ship_.Wait(10.0);
    }
    ProgramSession::TearDown();
  }

  // The ship's GPS and thermosalinograph at <scratch>/gps-tty and tsg-tty, five lines a second; the GPS
  // stops `stopAt` seconds after the start, for good.
  void StartShip(double stopAt) {
    ASSERT_TRUE(ship_.Start({kCli, "simulate-nmea", "--gps-pty", Path("gps-tty"), "--tsg-pty", Path("tsg-tty"),
                             "--rate", "5", "--gps-stop-at", std::to_string(stopAt), "--gps-stop-for", "1000"}));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(fs::exists(Path("gps-tty")) && fs::exists(Path("tsg-tty"))) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(Path("tsg-tty"))) << "simulate-nmea made no terminals";
  }

  int Dialog() const { return TopPopupOf(ANCPANEL); }
  void Type(int control, const std::string& text) { SetCtrlVal(Dialog(), control, text); }
  void Press(int control) { EXPECT_EQ(ui_->PushControlEvent(Dialog(), control), 0) << control; }

  static std::string Text(int control) {
    std::string text;
    GetCtrlVal(MainPanelID, control, &text);
    return text;
  }
  static int Color(int control) {
    int color = -1;
    GetCtrlAttribute(MainPanelID, control, ATTR_TEXT_COLOR, &color);
    return color;
  }
  static bool Visible(int control) {
    int visible = 0;
    GetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, &visible);
    return visible != 0;
  }

  ChildProcess ship_;
};

TEST_F(AncillaryProgram, TheDialogSavesTheInputsAndARunRecordsThemBesideEveryBin) {
  StartMeter(test_files::SamplePath("quorl_v2.dev").string());
  StartShip(5.0);
  const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
  WriteIni("[General]\nDevice=" + device + "\nPort=COM1\n[Ports]\nCOM1=" + Path("meter-tty") +
           "\nCOM2=" + Path("gps-tty") + "\nCOM3=" + Path("tsg-tty") + "\n");
  ui_->QueueFileSelect(Path("cruise.dat"));

  std::string refusal;
  std::string freshLatitude, freshTemperature;
  int freshColor = -1;
  std::string notice;
  int staleLatitudeColor = -1, waterColorWhenGpsStale = -1;
  std::size_t linesWhenStale = 0;
  bool shownAfterRun = true;
  Run({Do([&] { Menu(MENUBAR_SETTINGS_ANCILLARY); }),
       When([&] { return Dialog() != 0; },
            [&] {
              Type(ANCPANEL_GPSPORT, "COM2");
              Type(ANCPANEL_TSGPORT, "COM3");
              Type(ANCPANEL_DELIMITER, ",");
              Type(ANCPANEL_TFIELD, "0");
              Press(ANCPANEL_OK);
            }),
       // Refused, the dialog still open: the field is mended and OK pressed again.
       When([&] { return !Popups(Kind::Message).empty() && Dialog() != 0; },
            [&] {
              refusal = Popups(Kind::Message).back().text;
              Type(ANCPANEL_TFIELD, "1");
              Type(ANCPANEL_SFIELD, "2");
              Type(ANCPANEL_CFIELD, "3");
              Type(ANCPANEL_TOLERANCE, "1");
              Press(ANCPANEL_OK);
            }),
       When([&] { return Dialog() == 0; }, [&] { Push(PANEL_STARTSTOP); }),
       When([&] { return Label() == "F2 to stop" && Text(PANEL_ANCLAT).find(" N ") != std::string::npos; },
            [&] {
              freshLatitude = Text(PANEL_ANCLAT);
              freshTemperature = Text(PANEL_ANCTEMP);
              freshColor = Color(PANEL_ANCLAT);
            }),
       When([&] { return Text(PANEL_NOTICE).find("GPS on COM2 went silent") != std::string::npos; },
            [&] {
              notice = Text(PANEL_NOTICE);
              staleLatitudeColor = Color(PANEL_ANCLAT);
              waterColorWhenGpsStale = Color(PANEL_ANCTEMP);
              linesWhenStale = RecordLines(ReadText(Path("Marsolt.tmp"))).size();
            }),
       // The meter goes on logging without the GPS: one more frame of ten records.
       When([&] { return RecordLines(ReadText(Path("Marsolt.tmp"))).size() >= linesWhenStale + 10; },
            [&] { Push(PANEL_STARTSTOP); }),
       When([&] { return Label() == "F1 to start"; }, [&] { shownAfterRun = Visible(PANEL_ANCLAT); }), Exit()},
      14.0);

  EXPECT_NE(refusal.find("the temperature field must be a number from 1 to 99"), std::string::npos) << refusal;
  const std::string ini = ReadText(Path("Marsolt.ini"));
  for (const char* line : {"GpsPort=COM2", "TsgPort=COM3", "TsgFields=1,2,3", "TsgDelimiter=,", "ToleranceSeconds=1"}) {
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  }

  EXPECT_NE(freshLatitude.find(" N "), std::string::npos) << freshLatitude;
  EXPECT_EQ(freshTemperature.rfind("T ", 0), 0u) << freshTemperature;
  EXPECT_EQ(freshColor, AncillaryIndicators::kFreshRGB);
  EXPECT_EQ(staleLatitudeColor, AncillaryIndicators::kStaleRGB) << notice;
  EXPECT_EQ(waterColorWhenGpsStale, AncillaryIndicators::kFreshRGB);
  EXPECT_FALSE(shownAfterRun) << "the readings are taken off when the run ends";

  // The recording and its companions, saved together.
  EXPECT_FALSE(fs::exists(Path("Marsolt.anc")));
  EXPECT_FALSE(fs::exists(Path("Marsolt.meta")));
  const std::vector<std::string> lines = RecordLines(ReadText(Path("cruise.dat")));
  ASSERT_GE(lines.size(), linesWhenStale + 10);
  AncillaryFileReader reader;
  ASSERT_EQ(reader.Open(Path("cruise.anc")), SUCCESS);
  EXPECT_EQ(reader.Header().Get("gps"), "COM2");
  EXPECT_EQ(reader.Header().Get("tsg_fields"), "1,2,3");
  std::size_t rows = 0, withPosition = 0, withoutPosition = 0, withWater = 0;
  AncillaryRow row;
  for (int status; (status = reader.Next(&row)) != ERR_UNEXPECTED_EOF; ++rows) {
    ASSERT_EQ(status, SUCCESS) << "row " << rows;
    ASSERT_LT(rows, lines.size());
    std::istringstream line(lines[rows]);
    int64_t time = -1;
    line >> time;
    EXPECT_EQ(row.binTime, time) << "row " << rows;
    (row.HasPosition() ? withPosition : withoutPosition) += 1;
    if (row.HasWater()) ++withWater;
  }
  EXPECT_EQ(rows, lines.size()) << "one row per record line";
  EXPECT_GT(withPosition, 0u);
  EXPECT_GT(withoutPosition, 0u) << "the bins after the GPS stopped have no position";
  EXPECT_GT(withWater, rows / 2);

  RecordingMetadata metadata;
  ASSERT_EQ(metadata.Read(Path("cruise.meta")), SUCCESS);
  EXPECT_EQ(metadata.port, "COM1 (" + Path("meter-tty") + ")");
  EXPECT_EQ(metadata.configuration, "quorl_v2.dev");
  EXPECT_EQ(metadata.configurationSha256.size(), 64u);
}

}  // namespace
}  // namespace program_test
