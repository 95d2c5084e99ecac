// The start-up settings file ("Marsolt.ini"): the private-profile reader that every setting goes
// through, and the start-up itself (window geometry, reopening the last device on its port).
//
// Every section and key the file holds is listed and read as text and as a number; writing a value
// back as it was read must leave every setting reading as before. Then the start-up reads the file.
// So that no input reaches the machine's own files or serial devices, the device and the ports may
// only name plain files in the scratch directory (the working directory), where a sample
// configuration and capture lie.
//
// Input: the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/acquire.h"
#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "display/display.h"
#include "fuzz_util.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

struct World {
  std::unique_ptr<Display> display;
  HeadlessBackend* ui = nullptr;
  World() {
    if (chdir(fuzz::ScratchDir().c_str()) != 0) std::abort();
    SetProjectDir(fuzz::ScratchDir().string());
    ui = HeadlessBackend::InstallHeadless();
    const std::string uir = fuzz::SourcePath("resources/marsolt.uir");
    MainPanelID = LoadPanel(0, uir, PANEL);
    MainMenuBarID = LoadMenuBar(MainPanelID, uir, MENUBAR);
    if (MainPanelID <= 0 || MainMenuBarID <= 0 || Display::New(display) != SUCCESS) std::abort();
    fuzz::WriteFile("meter.dev", fuzz::ReadWholeFile(fuzz::SourcePath("resources/ameter_v2.dev")));
    fuzz::WriteFile("meter.raw", "");
  }
};

// The names of a list answer: each ended by a NUL, the list by another.
std::vector<std::string> Names(const char* section, const std::string& file) {
  std::vector<char> buffer(1 << 16);
  GetPrivateProfileStringA(section, nullptr, "", buffer.data(), static_cast<int>(buffer.size()), file.c_str());
  std::vector<std::string> names;
  for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

std::string Value(const std::string& section, const std::string& key, const std::string& file) {
  char value[512];
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "<absent>", value, sizeof value, file.c_str());
  return value;
}

// Every (section, key) with the text it reads as.
std::map<std::pair<std::string, std::string>, std::string> Settings(const std::string& file) {
  std::map<std::pair<std::string, std::string>, std::string> settings;
  for (const std::string& section : Names(nullptr, file)) {
    std::vector<char> keys(1 << 16);
    GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(), static_cast<int>(keys.size()), file.c_str());
    for (const char* p = keys.data(); *p; p += std::strlen(p) + 1) {
      settings[{section, p}] = Value(section, p, file);
      GetPrivateProfileIntA(section.c_str(), p, 7, file.c_str());
    }
  }
  return settings;
}

std::string Text(const std::map<std::pair<std::string, std::string>, std::string>& settings) {
  std::string text;
  for (const auto& [where, value] : settings) text += "[" + where.first + "] " + where.second + " = " + value + "\n";
  return text;
}

bool PlainName(const std::string& name) { return name.find_first_of("/\\") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static World world;
  const std::string file = StartupFilePath();
  fuzz::WriteFile(file, data, size);

  const auto before = Settings(file);
  // The first setting that reads as present (a key name holding a NUL byte is listed cut short).
  auto present = before.begin();
  while (present != before.end() && present->second == "<absent>") ++present;
  if (present != before.end()) {
    const auto& [where, value] = *present;
    // Values longer than the reads above take are cut by them: not a value to write back.
    if (value.size() < 500 && WritePrivateProfileStringA(where.first.c_str(), where.second.c_str(), value.c_str(),
                                                         file.c_str())) {
      const auto after = Settings(file);
      if (after != before) fuzz::Mismatch("settings after writing " + where.second + " back", Text(before), Text(after));
    }
  }

  if (!PlainName(Value("General", "Device", file))) return 0;
  // A port without its own setting would be the machine's first serial line.
  const std::string port = Value("General", "Port", file);
  if (IsPortName(port)) {
    const std::string line = Value("Ports", port, file);
    if (line == "<absent>" || !PlainName(line)) return 0;
  }
  sourceKind = 0;
  Source* current = nullptr;
  ReadStartup(*world.display, current);
  world.display->Attach(nullptr);
  world.ui->ClearPopups();
  return 0;
}
