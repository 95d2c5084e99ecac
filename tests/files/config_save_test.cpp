// SaveConfig through the headless user interface: the file popup, the remembered directory and the
// overwrite question.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config_test_util.h"
#include "core/status.h"
#include "files/meter_config.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"

namespace {

using config_test::ReadText;
using config_test::SamplePath;
using config_test::WriteText;

constexpr const char* kOverwriteQuestion = "This file exists. Do you want to overwrite it?";

// Gives each test a loaded six-trace configuration and a project directory of its own, so that the
// startup file with the remembered directory begins empty.
class SaveConfigTest : public config_test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // Saved ahead of the first ASSERT: TearDown runs even when SetUp fails and needs a valid
    // directory to put back, since the setting is shared by the whole process.
    previousProjectDir_ = GetProjectDir();
    SetProjectDir(dir_.string());
    ui_ = HeadlessBackend::InstallHeadless();
    sample_ = ReadText(SamplePath("tavik_v2.dev"));
    FILE* file = std::fopen(SamplePath("tavik_v2.dev").c_str(), "r");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(config_.ReadConfig(file), SUCCESS);
    std::fclose(file);
    std::filesystem::create_directories(dir_ / "meters");
  }
  void TearDown() override {
    SetProjectDir(previousProjectDir_);
    ScratchDirTest::TearDown();
  }

  std::string DeviceDirectory() {
    char value[Config::kDirectorySize];
    // The default "(none)" shows that no directory has been stored at all.
    GetPrivateProfileStringA("General", "DeviceDirectory", "(none)", value, sizeof value, StartupFilePath().c_str());
    return value;
  }
  int CountPopups(HeadlessBackend::PopupKind kind) {
    int count = 0;
    // The comparison adds 1 for a popup of the wanted kind and 0 for another.
    for (const auto& popup : ui_->Popups()) count += popup.kind == kind;
    return count;
  }

  std::string previousProjectDir_;
  HeadlessBackend* ui_ = nullptr;
  MeterConfig config_{6, 6};
  std::string sample_;
};

// Reading a sample and saving it must give the same text again. The stored directory ends in a
// slash, and it is where the next popup opens.
TEST_F(SaveConfigTest, WritesTheChosenFileAndRemembersItsDirectory) {
  const auto target = dir_ / "meters" / "saved.dev";
  ui_->QueueFileSelect(target.string());
  ASSERT_EQ(config_.SaveConfig(), SUCCESS);
  EXPECT_EQ(ReadText(target), sample_);
  EXPECT_EQ(DeviceDirectory(), (dir_ / "meters").string() + "/");

  ASSERT_EQ(ui_->Popups().size(), 1u);
  const auto& popup = ui_->Popups()[0];
  EXPECT_EQ(popup.kind, HeadlessBackend::PopupKind::FileSelect);
  EXPECT_EQ(popup.request.directory, dir_.string()) << "the program's directory before any choice";
  EXPECT_EQ(popup.request.pattern, "*.dev");
  EXPECT_EQ(popup.request.typeList, "");
  EXPECT_EQ(popup.request.title, "Save configuration to file:");
  EXPECT_EQ(popup.request.buttonLabel, VAL_OK_BUTTON);
  EXPECT_FALSE(popup.request.restrictDirectory);
  EXPECT_FALSE(popup.request.restrictExtension);
  EXPECT_TRUE(popup.request.allowCancel);
  EXPECT_FALSE(popup.request.allowMakeDirectory);

  // The next choice starts in the remembered directory.
  ui_->ClearPopups();
  ui_->QueueFileSelect((dir_ / "second.dev").string());
  ASSERT_EQ(config_.SaveConfig(), SUCCESS);
  ASSERT_EQ(ui_->Popups().size(), 1u);
  EXPECT_EQ(ui_->Popups()[0].request.directory, (dir_ / "meters").string() + "/");
  EXPECT_EQ(DeviceDirectory(), dir_.string() + "/");
}

// No answer is queued, which the headless backend takes as a cancelled popup. The startup file
// must not even be created.
TEST_F(SaveConfigTest, CancellingTheFilePopupWritesNothing) {
  EXPECT_EQ(config_.SaveConfig(), ERR_CANCELLED);
  EXPECT_EQ(CountPopups(HeadlessBackend::PopupKind::FileSelect), 1);
  EXPECT_EQ(DeviceDirectory(), "(none)");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Marsolt.ini"));
}

// The directory is stored as soon as a file is chosen, before the overwrite question, so a No
// keeps the old file but not the old directory.
TEST_F(SaveConfigTest, AnsweringNoToOverwriteKeepsTheFileButStoresTheDirectory) {
  const auto target = dir_ / "meters" / "existing.dev";
  WriteText(target, "old contents\n");
  ui_->QueueFileSelect(target.string());
  ui_->QueueConfirm(0);
  EXPECT_EQ(config_.SaveConfig(), ERR_CANCELLED);
  EXPECT_EQ(ReadText(target), "old contents\n");
  EXPECT_EQ(DeviceDirectory(), (dir_ / "meters").string() + "/");

  ASSERT_EQ(ui_->Popups().size(), 2u);
  EXPECT_EQ(ui_->Popups()[1].kind, HeadlessBackend::PopupKind::Confirm);
  EXPECT_EQ(ui_->Popups()[1].title, "");
  EXPECT_EQ(ui_->Popups()[1].text, kOverwriteQuestion);
  // Both queued answers were used, so no question was skipped.
  EXPECT_EQ(ui_->PendingAnswers(), 0u);
}

TEST_F(SaveConfigTest, AnsweringYesOverwrites) {
  const auto target = dir_ / "meters" / "existing.dev";
  WriteText(target, "old contents that are longer than nothing at all\n");
  ui_->QueueFileSelect(target.string());
  ui_->QueueConfirm(1);
  EXPECT_EQ(config_.SaveConfig(), SUCCESS);
  // Equal to the whole sample: nothing of the old contents is left before or after it.
  EXPECT_EQ(ReadText(target), sample_);
  EXPECT_EQ(CountPopups(HeadlessBackend::PopupKind::Confirm), 1);
}

TEST_F(SaveConfigTest, ANewFileIsWrittenWithoutQuestion) {
  ui_->QueueFileSelect((dir_ / "fresh.dev").string());
  EXPECT_EQ(config_.SaveConfig(), SUCCESS);
  EXPECT_EQ(CountPopups(HeadlessBackend::PopupKind::Confirm), 0);
}

// The parent directory does not exist, so creating the file fails. The choice is remembered all
// the same, because it is stored before the file is opened.
TEST_F(SaveConfigTest, AFileThatCannotBeCreatedGivesCantOpenFile) {
  const auto target = dir_ / "missing" / "meter.dev";
  ui_->QueueFileSelect(target.string());
  EXPECT_EQ(config_.SaveConfig(), ERR_CANT_OPEN_FILE);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(DeviceDirectory(), (dir_ / "missing").string() + "/");
}

}  // namespace
