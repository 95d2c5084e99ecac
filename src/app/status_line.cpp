/*
 * Turns the state of a live run into short texts and puts them on the main panel. The formatting
 * functions only build strings, while ShowNotice, ClearNotice and StatusLine write to the panel,
 * and do nothing while MainPanelID is not positive. StatusLine::Start comes first, because it
 * stores the size and time from which Show later works out the growth rate. Update then limits how
 * often Show queries the file and the disk.
 */
#include "app/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/main_panel.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The growth of the recording is taken over at least this long, so that the header and the first
// bins do not make a rate.
constexpr double kRateAfter = 10.0;
constexpr double kRefresh = 1.0;
constexpr int kWarningRGB = 0xFF0000;
constexpr int kPlainRGB = 0x000000;
// Characters of a notice that fit its line beside the clock.
constexpr std::size_t kNoticeFits = 36;

std::string Printed(const char* format, double a, double b = 0.0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

// A negative count reads as "0 bytes". 999950 bytes make 999.95 kB, which would print as 1000.0,
// so the loop divides once more and gives "1.0 MB".
std::string FormatBytes(long long bytes) {
  if (bytes < 1000) return std::to_string(bytes < 0 ? 0 : bytes) + " bytes";
  const char* const units[] = {"kB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1000.0;
  int unit = 0;
  // One decimal of the unit shown: a value that rounds to 1000.0 is shown in the next unit.
  while (value >= 999.95 && unit < 4) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string FormatSpan(double seconds) {
  // The negated test also turns NaN into 0, which a plain "less than" would let through to
  // llround.
  if (!(seconds > 0.0)) seconds = 0.0;
  if (seconds < 9.95) return Printed("%.1f s", seconds);
  // Rounding comes before the choice of form, so 59.6 s becomes 60 and reads "1 min 00 s" rather
  // than "60 s".
  const auto whole = static_cast<long long>(std::llround(seconds));
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%lld s", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  } else if (whole < 86400) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld d %02lld h", whole / 86400, whole / 3600 % 24);
  }
  return text;
}

std::string RecordingText(const std::string& name, long long bytes, long bins) {
  return name + ": " + FormatBytes(bytes) + ", " + std::to_string(bins) + (bins == 1 ? " bin" : " bins");
}

std::string DiskText(long long freeBytes, double bytesPerSecond, bool* warning) {
  std::string text = "Disk: " + FormatBytes(freeBytes) + " free";
  // A rate of 0 means unknown and must be tested before the division. With 120 MB free at 10000
  // bytes per second, 12000 s remain, so the text ends in "3 h 20 min".
  const bool soon = bytesPerSecond > 0.0 && static_cast<double>(freeBytes) / bytesPerSecond < kSecondsPerDay;
  if (soon) text += ", full in about " + FormatSpan(static_cast<double>(freeBytes) / bytesPerSecond);
  if (warning) *warning = soon;
  return text;
}

std::string LastFrameText(bool any, double secondsAgo) {
  return any ? "Last frame " + FormatSpan(secondsAgo) + " ago" : "No frame yet";
}

std::string NoDataText(const std::string& clock) { return "No data from the meter since " + clock; }

std::string NoticeText(const std::string& said) {
  std::string text = said.substr(0, said.find("; "));
  if (text.size() > kNoticeFits) {
    // npos is the largest size, so the minimum is the earlier separator present; with neither, the
    // text stays whole even if too long.
    const std::size_t cut = std::min(text.find(": "), text.find(" ("));
    if (cut != std::string::npos) text.resize(cut);
  }
  return text;
}

void ShowNotice(const std::string& said) {
  if (MainPanelID <= 0) return;
  SetCtrlVal(MainPanelID, PANEL_NOTICE, TimeStr() + " " + NoticeText(said));
}

void ClearNotice() {
  if (MainPanelID > 0) SetCtrlVal(MainPanelID, PANEL_NOTICE, "");
}

void StatusLine::Start(const std::string& recording, double now) {
  recording_ = recording;
  std::string drive, directory;
  name_.clear();
  if (!recording.empty()) SplitPath(recording, &drive, &directory, &name_);
  started_ = now;
  long size = 0;
  // -1 marks a starting size that could not be read; Show then leaves the rate at 0.
  startBytes_ = !recording.empty() && GetFileInfo(recording, &size) == 1 ? size : -1;
  // A negative value makes the next Update draw at once.
  shown_ = -1.0;
}

void StatusLine::Update(double now, long bins, bool any, double lastFrame) {
  if (shown_ >= 0.0 && now - shown_ < kRefresh) return;
  shown_ = now;
  Show(now, bins, any, lastFrame);
}

void StatusLine::Show(double now, long bins, bool any, double lastFrame) {
  if (MainPanelID <= 0) return;
  long size = 0;
  const bool recorded = !recording_.empty() && GetFileInfo(recording_, &size) == 1;
  SetCtrlVal(MainPanelID, PANEL_RECORDING, recorded ? RecordingText(name_, size, bins) : std::string());
  long long free = 0;
  // Without a recording, the current directory's disk is measured. If the query fails, the line
  // keeps its previous text and colour.
  if (GetFreeDiskSpace(recording_.empty() ? std::string(".") : recording_, &free) == 0) {
    double rate = 0.0;
    // This is the average since Start, not the latest growth: 600000 bytes gained in 60 s give
    // 10000 per second.
    if (recorded && startBytes_ >= 0 && now - started_ >= kRateAfter) rate = (size - startBytes_) / (now - started_);
    bool warning = false;
    SetCtrlVal(MainPanelID, PANEL_DISKSPACE, DiskText(free, rate, &warning));
    SetCtrlAttribute(MainPanelID, PANEL_DISKSPACE, ATTR_TEXT_COLOR, warning ? kWarningRGB : kPlainRGB);
  }
  SetCtrlVal(MainPanelID, PANEL_LASTFRAME, LastFrameText(any, now - lastFrame));
}

void StatusLine::Finish() {
  if (MainPanelID <= 0) return;
  SetCtrlVal(MainPanelID, PANEL_RECORDING, "");
  SetCtrlVal(MainPanelID, PANEL_LASTFRAME, "");
}
