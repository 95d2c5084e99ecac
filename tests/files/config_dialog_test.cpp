// What both configuration editors share, on every sample configuration: OK without an edit changes
// nothing, and OK refuses a path length of 0 as it refuses a wrong trace count. Driven through the
// headless backend.
#include "files/config_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "pty_pair.h"
#include "test_files_util.h"

namespace {

// The controls of either editor that these tests touch.
struct Editor {
  int panel;
  int pathLength;
  int ok;
};
constexpr Editor kEditors[] = {{CONFIGPANEL, CONFIGPANEL_PATHLENGTH, CONFIGPANEL_OK},
                               {ZCONFIGPANEL, ZCONFIGPANEL_PATHLENGTH, ZCONFIGPANEL_OK}};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = HeadlessBackend::InstallHeadless();
    std::filesystem::copy_file(test_files::SamplePath("marsolt.uir"), dir_.Path() / "marsolt.uir");
    MainPanelID = 0;
  }
  void TearDown() override { ui_->SetIdleHook({}); }

  // The meter of configuration text `text`, open without a port (for its configuration only).
  std::unique_ptr<Source> OpenText(const std::string& name, const std::string& text) {
    const auto path = dir_.Path() / name;
    test_files::WriteText(path, text);
    std::unique_ptr<Source> source;
    EXPECT_EQ(NewMeter(source, path.string(), ""), SUCCESS);
    EXPECT_EQ(source->Open(), SUCCESS);
    return source;
  }

  // The user's steps, one each time an editor waits with nothing to do; each step gets the panel and
  // its controls.
  void Script(std::vector<std::function<void(int panel, const Editor& editor)>> steps) {
    auto next = std::make_shared<std::size_t>(0);
    ui_->SetIdleHook([steps, next](HeadlessBackend& ui) {
      if (*next >= steps.size() || ui.PopupStack().empty()) return;
      const int panel = ui.PopupStack().back();
      for (const Editor& editor : kEditors) {
        if (ui.PanelResourceId(panel) == editor.panel) steps[(*next)++](panel, editor);
      }
    });
  }

  static std::string ConfigText(Source& source) {
    return test_files::Written([&](FILE* stream) { source.WriteConfig(stream); });
  }

  ScratchProgramDir dir_;
  HeadlessBackend* ui_ = nullptr;
};

// Every sample configuration, and two with what the dialog cannot show exactly: colour numbers that
// share their RGB value with a lower number (127 and 255), and serial-number bits between the type code
// and the unit number of the a/c meters.
TEST_F(ConfigDialogTest, OkWithoutAnEditChangesNothing) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(test_files::SamplePath(""))) {
    if (entry.path().extension() == ".dev") {
      files.emplace_back(entry.path().filename().string(), test_files::ReadText(entry.path()));
    }
  }
  ASSERT_EQ(files.size(), 16u);
  const std::string quorl = test_files::ReadText(test_files::SamplePath("quorl_v2.dev"));
  files.emplace_back("quorl_shades.dev",
                     Replaced(Replaced(Replaced(quorl, "0C0004D2", "0C5A04D2"), "a412\tLtMagenta", "a412\t127"),
                              "a440\tLtBlue", "a440\t255"));
  const std::string zephyl = test_files::ReadText(test_files::SamplePath("zephyl_skip1.dev"));
  files.emplace_back("zephyl_shades.dev",
                     Replaced(Replaced(zephyl, "x400.0\tLtMagenta", "x400.0\t127"), "x403.3\t1\t", "x403.3\t255\t"));
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    auto source = OpenText(name, text);
    const std::string before = ConfigText(*source);
    Script({[this](int panel, const Editor& editor) { ui_->PushControlEvent(panel, editor.ok); }});
    int changed = 7;
    EXPECT_EQ(source->EditConfig(changed), SUCCESS);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(ConfigText(*source), before);
    EXPECT_TRUE(ui_->Popups().empty());
    source->Close();
  }
}

// Every value is divided by the path length: OK with 0 says so and keeps the dialog up, and the path
// length typed next is taken.
TEST_F(ConfigDialogTest, OkRefusesAPathLengthOfZero) {
  for (const char* name : {"quorl_v2.dev", "tavik_v0.dev", "zephyl_skip2.dev"}) {
    SCOPED_TRACE(name);
    ui_->ClearPopups();
    auto source = OpenText(name, test_files::ReadText(test_files::SamplePath(name)));
    Script({
        [this](int panel, const Editor& editor) {
          SetCtrlVal(panel, editor.pathLength, 0.0);
          ui_->PushControlEvent(panel, editor.ok);
        },
        [this](int panel, const Editor& editor) {
          SetCtrlVal(panel, editor.pathLength, 0.1);
          ui_->PushControlEvent(panel, editor.ok);
        },
    });
    int changed = 0;
    EXPECT_EQ(source->EditConfig(changed), SUCCESS);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(ui_->Popups().size(), 1u);
    EXPECT_EQ(ui_->Popups()[0].text, kPathLengthRefused);
    EXPECT_NE(ConfigText(*source).find("0.100000\t\t\t; Path length (meters)\n"), std::string::npos);
    source->Close();
  }
}

}  // namespace
