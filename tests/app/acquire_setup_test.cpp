// Settings>Acquisition set-up on a replayed data file: the traces offered with their check marks,
// select all / none, bins per update and the bin size, kept in the display settings on OK and left
// alone on Cancel.
#include <set>

#include "app/program_session.h"

namespace program_test {
namespace {

class AcquisitionSetUp : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
    data_ = MakeData(device, MakeRaw(device, "cast.raw", 3), "cast.dat");
    ui_->QueueFileSelect(data_);
  }

  // Opens the data file, then the set-up popup; `inPopup` acts on it (its handle given).
  void Script(std::vector<Step>& steps, std::function<void(int)> inPopup) {
    steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDATA); }));
    steps.push_back(When([this] { return Label() == "F1 to start"; }, [this] { Menu(MENUBAR_SETTINGS_ACQUIRE); }));
    steps.push_back(When([this] { return TopPopupOf(ACQPANEL) != 0; }, [this, inPopup] { inPopup(TopPopupOf(ACQPANEL)); }));
  }

  std::vector<bool> Checks(int panel) const {
    std::vector<bool> checks;
    const auto* items = ui_->ListItems(panel, ACQPANEL_TRACES);
    if (items) {
      for (const auto& item : *items) checks.push_back(item.checked);
    }
    return checks;
  }

  std::string Settings() const { return ReadText(Path("cast.RTC")); }

  std::string data_;
};

TEST_F(AcquisitionSetUp, OkKeepsTheChoicesAndTheNextPopupShowsThem) {
  std::vector<bool> offered;
  std::vector<std::string> labels;
  std::vector<Step> steps;
  Script(steps, [&](int panel) {
    offered = Checks(panel);
    for (const auto& item : *ui_->ListItems(panel, ACQPANEL_TRACES)) labels.push_back(item.label);
    // The user keeps two traces, asks for bins of 5 samples shown 3 bins at a time, and says OK.
    for (int i = 0; i < 18; ++i) CheckListItem(panel, ACQPANEL_TRACES, i, i == 2 || i == 7 ? 1 : 0);
    SetCtrlVal(panel, ACQPANEL_BINSIZE, 5);
    SetCtrlVal(panel, ACQPANEL_UPDATE, 3);
    EXPECT_EQ(ui_->PushControlEvent(panel, ACQPANEL_OK), 0);
  });
  std::vector<bool> reopened;
  double binsize = 0, update = 0;
  steps.push_back(When([this] { return TopPopupOf(ACQPANEL) == 0; }, [this] { Menu(MENUBAR_SETTINGS_ACQUIRE); }));
  steps.push_back(When([this] { return TopPopupOf(ACQPANEL) != 0; }, [&] {
    const int panel = TopPopupOf(ACQPANEL);
    reopened = Checks(panel);
    GetCtrlVal(panel, ACQPANEL_BINSIZE, &binsize);
    GetCtrlVal(panel, ACQPANEL_UPDATE, &update);
    EXPECT_EQ(ui_->PushControlEvent(panel, ACQPANEL_CANCEL), 0);
  }));
  steps.push_back(When([this] { return TopPopupOf(ACQPANEL) == 0; }, [this] { Menu(MENUBAR_FILE_EXIT); }));
  Run(steps);

  EXPECT_EQ(offered, std::vector<bool>(18, true)) << "every trace of the nine-wavelength meter, all shown at first";
  EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), 18u) << "each trace under its own heading";
  std::vector<bool> expected(18, false);
  expected[2] = expected[7] = true;
  EXPECT_EQ(reopened, expected);
  EXPECT_EQ(binsize, 5);
  EXPECT_EQ(update, 3);
  const std::string settings = Settings();
  EXPECT_NE(settings.find("5\t\t\t\t; collect bin size\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("3\t\t\t\t; display bin size\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("2\t7\t\t; visible traces\n"), std::string::npos) << settings;
}

TEST_F(AcquisitionSetUp, SelectAllAndNoneThenCancelChangesNothing) {
  std::vector<bool> afterAll, afterNone;
  std::vector<Step> steps;
  Script(steps, [&](int panel) {
    CheckListItem(panel, ACQPANEL_TRACES, 4, 0);
    EXPECT_EQ(ui_->PushControlEvent(panel, ACQPANEL_ALL), 0);
  });
  steps.push_back(Do([&] {
    const int panel = TopPopupOf(ACQPANEL);
    afterAll = Checks(panel);
    EXPECT_EQ(ui_->PushControlEvent(panel, ACQPANEL_NONE), 0);
  }));
  steps.push_back(Do([&] {
    const int panel = TopPopupOf(ACQPANEL);
    afterNone = Checks(panel);
    SetCtrlVal(panel, ACQPANEL_BINSIZE, 9);
    EXPECT_EQ(ui_->PushControlEvent(panel, ACQPANEL_CANCEL), 0);
  }));
  steps.push_back(When([this] { return TopPopupOf(ACQPANEL) == 0; }, [this] { Menu(MENUBAR_FILE_EXIT); }));
  Run(steps);

  EXPECT_EQ(afterAll, std::vector<bool>(18, true));
  EXPECT_EQ(afterNone, std::vector<bool>(18, false));
  // Cancel leaves the choices as they were, which the settings file then records.
  const std::string settings = Settings();
  EXPECT_NE(settings.find("1\t\t\t\t; collect bin size\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\n0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t\t; visible traces\n"),
            std::string::npos)
      << settings;
}

}  // namespace
}  // namespace program_test
