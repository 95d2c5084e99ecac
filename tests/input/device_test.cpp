/*
 * Checks how a device's type is read from its configuration file and how the user is led to choose
 * such a file and a port. The type tests write small files and compare the returned number. The
 * prompt tests run against a headless user interface with scripted answers: a file choice is
 * queued, and a port button is pressed once the port dialog loads. Both answers must be set up
 * before the prompt is called, since it runs to its end within that call. The results are then
 * read from the returned code, the output strings, the recorded popups and the startup file.
 */
#include "input/device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/main_panel.h"
#include "core/status.h"
#include "input/hw_port.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "pty_pair.h"

namespace {

TEST(DeviceDevType, TopByteOfTheSerialNumberOrTheLow16BitsOfTheFailure) {
  ScratchProgramDir dir;
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is returned.
  auto write = [&](const std::string& name, const std::string& text) {
    std::string path = (dir.Path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  // The serial number is hexadecimal and its top byte is the type: 0C001234 gives 0x0C = 12, and
  // F1000001 gives 241 rather than a negative number. Blanks after the id are dropped, as the
  // second file shows.
  const struct {
    std::string path;
    int type;
    const char* id;
  } cases[] = {
      {write("q.dev", "Quorl unit 4660\n0C001234\t\t; Serial number\n"), 12, "Quorl unit 4660"},
      {write("z.dev", "Hyperspectral  \nF1000001\n"), 241, "Hyperspectral"},
      {write("low.dev", "Tiny\n00000007\n"), 0, "Tiny"},
      {(dir.Path() / "absent.dev").string(), ERR_CANT_OPEN_FILE & 0xFFFF, ""},
      {write("empty.dev", ""), ERR_CFG_PREMATURE_EOF & 0xFFFF, ""},
      {write("noserial.dev", "Just an id line\nnot a number\n"), ERR_BAD_CONFIG_FORMAT & 0xFFFF, "Just an id line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string id = "stale";
    EXPECT_EQ(Device_GetDevType(c.path, id), c.type);
    // A top byte is at most 255, so this picks the files that were read successfully; after a
    // failure the id is not compared.
    if (c.type < 256) {
      EXPECT_EQ(id, c.id);
    }
  }
  // The same through any device object.
  Device device("unused.dev", "");
  std::string id;
  EXPECT_EQ(device.GetDevType(cases[0].path, id), 12);
}

// A user who answers the port-selection dialog with one button as soon as it appears.
class PortChoosingUser : public HeadlessBackend {
 public:
  // Control pressed when the port dialog loads; with 0 the dialog is only counted.
  int button = 0;
  int dialogs = 0;
  int LoadPanel(int parent, const std::string& file, int id) override {
    int panel = HeadlessBackend::LoadPanel(parent, file, id);
    if (panel > 0 && id == PORTPANEL) ++dialogs;
    // The event is queued while the panel is still loading, so it is already waiting when the
    // dialog starts to look for input.
    if (panel > 0 && id == PORTPANEL && button) PushControlEvent(panel, button);
    return panel;
  }
};

// Gives each test its own program directory with the panel resource file, a loaded main panel and
// four free ports.
class DevicePrompt : public ::testing::Test {
 protected:
  DevicePrompt() {
    std::filesystem::copy_file(std::filesystem::path(MARSOLT_SOURCE_DIR) / "resources" / "marsolt.uir",
                               dir_.Path() / "marsolt.uir");
    std::filesystem::create_directory(dir_.Path() / "meters");
    auto backend = std::make_unique<PortChoosingUser>();
    // The pointer is taken before ownership moves to the user interface layer; it is only borrowed
    // here.
    user_ = backend.get();
    SetUiBackend(std::move(backend));
    // Needs both the copied resource file and the new backend, so it comes after them.
    MainPanelID = LoadPanel(0, "marsolt.uir", PANEL);
    // A set bit marks a port as not available: 0xE1 is 1110 0001, which leaves bits 1 to 4 clear.
    HWPort_SetMap(0xFFFFFFE1u);  // ports 1 to 4 free
  }
  ~DevicePrompt() override {
    // The panel number and the port map are global, so they are put back to keep later tests from
    // inheriting them.
    MainPanelID = 0;
    HWPort_SetMap(0xFFFFFFFFu);
  }

  // Writes the two lines the type is read from, the id and then the serial number, whose first two
  // digits decide the type.
  std::string Config(const std::string& name, const std::string& serial) {
    std::string path = (dir_.Path() / "meters" / name).string();
    std::ofstream(path) << "Meter " << name << "\n" << serial << "\t\t; Serial number\n";
    return path;
  }
  // Gives "(none)" as long as no directory has been stored, which the tests use to show that
  // nothing was remembered.
  std::string DeviceDirectory() {
    char value[512];
    GetPrivateProfileStringA("General", "DeviceDirectory", "(none)", value, sizeof value,
                             StartupFilePath().c_str());
    return value;
  }
  // Error boxes shown, as their texts.
  std::vector<std::string> ErrorBoxes() {
    std::vector<std::string> texts;
    for (const auto& popup : user_->Popups())
      if (popup.kind == HeadlessBackend::PopupKind::Message) texts.push_back(popup.text);
    return texts;
  }
  // Finds the first file chooser shown, or null if there was none, so callers check the pointer
  // before they read the request.
  const HeadlessBackend::PopupRecord* FileChooser() {
    for (const auto& popup : user_->Popups())
      if (popup.kind == HeadlessBackend::PopupKind::FileSelect) return &popup;
    return nullptr;
  }

  ScratchProgramDir dir_;
  PortChoosingUser* user_ = nullptr;
};

TEST_F(DevicePrompt, AConfigurationAndAPortAreChosen) {
  std::string dev = Config("quorl.dev", "0C001234");
  user_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, dev);
  user_->button = PORTPANEL_COM2;
  std::string path, port;
  EXPECT_EQ(Device_PromptForDescr(&path, &port), SUCCESS);
  EXPECT_EQ(path, dev);
  EXPECT_EQ(port, "COM2");
  // What is remembered is the chosen file's directory, with a slash at the end.
  EXPECT_EQ(DeviceDirectory(), (dir_.Path() / "meters").string() + "/");

  const HeadlessBackend::PopupRecord* chooser = FileChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->request.directory, dir_.Path().string());  // the program's directory at first
  EXPECT_EQ(chooser->request.pattern, "*.dev");
  EXPECT_EQ(chooser->request.title, "Device to use:");
  EXPECT_EQ(chooser->request.buttonLabel, VAL_SELECT_BUTTON);
  EXPECT_TRUE(chooser->request.allowCancel);
  EXPECT_FALSE(chooser->request.allowMakeDirectory);
  EXPECT_EQ(user_->dialogs, 1);
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(DevicePrompt, TheRememberedDirectoryIsOfferedNextTime) {
  // The directory does not exist; the stored text has to reach the chooser unchanged, including
  // its final slash.
  WritePrivateProfileStringA("General", "DeviceDirectory", "/somewhere/else/", StartupFilePath().c_str());
  user_->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
  std::string path, port;
  EXPECT_EQ(Device_PromptForDescr(&path, &port), ERR_CANCELLED);
  ASSERT_NE(FileChooser(), nullptr);
  EXPECT_EQ(FileChooser()->request.directory, "/somewhere/else/");
}

TEST_F(DevicePrompt, CancelledOrMissingFileChoices) {
  // Preset texts show that neither failure touches the outputs.
  std::string path = "unchanged", port = "unchanged";
  user_->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
  EXPECT_EQ(Device_PromptForDescr(&path, &port), ERR_CANCELLED);
  // A name that was typed in but has no file is a different failure from cancelling, and neither
  // brings up an error box.
  user_->QueueFileSelect(VAL_NEW_FILE_SELECTED, (dir_.Path() / "typo.dev").string());
  EXPECT_EQ(Device_PromptForDescr(&path, &port), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(port, "unchanged");
  EXPECT_EQ(DeviceDirectory(), "(none)");
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(DevicePrompt, AFileOfNoKnownTypeIsReported) {
  // Type 5 is refused with one message box, and the file's directory is not remembered.
  user_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, Config("odd.dev", "05000001"));
  std::string path, port;
  EXPECT_EQ(Device_PromptForDescr(&path, &port), ERR_CFG_DEVICE_TYPE);
  EXPECT_EQ(DeviceDirectory(), "(none)");
  ASSERT_EQ(ErrorBoxes().size(), 1u);
  EXPECT_EQ(ErrorBoxes()[0], Error_Text(ERR_CFG_DEVICE_TYPE));
}

TEST_F(DevicePrompt, ACancelledPortChoiceShowsNothing) {
  user_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, Config("a.dev", "06000001"));
  // The file choice succeeds, so the cancellation comes from the port dialog; it returns the same
  // code as a cancelled file choice.
  user_->button = PORTPANEL_CANCEL;
  std::string path, port;
  EXPECT_EQ(Device_PromptForDescr(&path, &port), ERR_CANCELLED);
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(DevicePrompt, WithoutAPortBufferOnlyTheFileIsChosen) {
  std::string dev = Config("c.dev", "07000001");
  user_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, dev);
  // The answer is ready, so a dialog count of 0 shows that the port dialog was not even loaded.
  user_->button = PORTPANEL_COM1;
  std::string path;
  EXPECT_EQ(Device_PromptForDescr(&path, nullptr), SUCCESS);
  EXPECT_EQ(path, dev);
  // Neither the port dialog nor the remembered directory: those come with the port choice.
  EXPECT_EQ(DeviceDirectory(), "(none)");
  EXPECT_EQ(user_->dialogs, 0);
}

}  // namespace
