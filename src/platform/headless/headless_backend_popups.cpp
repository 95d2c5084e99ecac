// Popups (answered from the queues the test filled), printing, and panel state of the headless
// backend. The panel-state file's layout is documented in panel_state_file.h.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_backend_internal.h"
#include "platform/headless/panel_state_file.h"
#include "platform/system.h"

using headless::IsListKind;
using headless::IsNumberKind;
using headless::IsPlotKind;
using headless::IsTextKind;
using headless::kMaxStripTraces;

// Answers are used first in, first out, one for each FileSelectPopup call. The result given here
// is returned as it stands, whether or not the file exists.
void HeadlessBackend::QueueFileSelect(int result, const std::string& path) {
  fileAnswers_.push_back(FileAnswer{result, path, false});
}

// The stored result is only a placeholder: the true flag makes FileSelectPopup decide between an
// existing and a new file by looking for the path when the popup runs, not when the answer is
// queued. A test can therefore create the file in between.
void HeadlessBackend::QueueFileSelect(const std::string& path) {
  fileAnswers_.push_back(FileAnswer{VAL_NO_FILE_SELECTED, path, true});
}

void HeadlessBackend::QueueConfirm(int answer) { confirmAnswers_.push_back(answer); }

// Buttons count from 1. The number is checked only when GenericMessagePopup takes it, since the
// buttons are not known before.
void HeadlessBackend::QueueGenericAnswer(int button) { genericAnswers_.push_back(button); }

namespace {

// The path a name typed into the file dialog stands for: relative names are in the dialog's
// directory, and a dialog restricted to one extension adds it when the name lacks it.
std::string TypedPath(const FileSelectRequest& request, const std::string& typed) {
  std::filesystem::path path(typed);
  if (path.is_relative()) {
    std::error_code ignored;
    // The overload with an error code does not throw when there is no usable current directory; it
    // gives an empty path, and the name then stays relative.
    std::filesystem::path base =
        request.directory.empty() ? std::filesystem::current_path(ignored) : std::filesystem::path(request.directory);
    path = base / path;
  }
  std::string result = path.string();
  const std::string extension = std::filesystem::path(request.pattern).extension().string();
  // Only a plain extension can be added: "*.dat" gives ".dat", while "*.*" gives ".*" and is ruled
  // out by its wildcard.
  const bool single = extension.size() > 1 && extension.find_first_of("*?") == std::string::npos;
  if (request.restrictExtension && single && path.has_filename()) {
    const std::string have = path.extension().string();
    auto lower = [](std::string text) {
      // tolower is undefined for negative values other than EOF, and a plain char can be negative
      // for bytes above 127, hence the cast.
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    };
    // A different extension is kept and the required one put after it. With "*.dat", "run" becomes
    // "run.dat", "run.DAT" stays, and "run.txt" becomes "run.txt.dat".
    if (lower(have) != lower(extension)) result += extension;
  }
  return result;
}

}  // namespace

// Takes one queued answer, or cancels when none is left, and logs the popup in popups_ either way.
// A cancel also overwrites the caller's path, with the record's unfilled one.
int HeadlessBackend::FileSelectPopup(const FileSelectRequest& request, std::string* path) {
  DoBackgroundWork();
  PopupRecord record;
  record.kind = PopupKind::FileSelect;
  record.title = request.title;
  record.request = request;
  record.answer = VAL_NO_FILE_SELECTED;
  if (!fileAnswers_.empty()) {
    FileAnswer answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    record.answer = answer.result;
    // An empty path is passed on as it is, because TypedPath would turn it into the dialog's
    // directory.
    const std::string chosen = answer.path.empty() ? answer.path : TypedPath(request, answer.path);
    if (answer.decideByExistence) {
      record.answer = GetFileInfo(chosen, nullptr) == 1 ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
    }
    if (record.answer != VAL_NO_FILE_SELECTED) record.path = chosen;
  }
  if (path) *path = record.path;
  popups_.push_back(record);
  return record.answer;
}

int HeadlessBackend::ConfirmPopup(const std::string& title, const std::string& message) {
  DoBackgroundWork();
  PopupRecord record;
  record.kind = PopupKind::Confirm;
  record.title = title;
  record.text = message;
  // With nothing queued, the record keeps PopupRecord's default answer and that is returned. Any
  // nonzero queued answer counts as 1.
  if (!confirmAnswers_.empty()) {
    record.answer = confirmAnswers_.front() != 0 ? 1 : 0;
    confirmAnswers_.pop_front();
  }
  popups_.push_back(record);
  return record.answer;
}

// Takes nothing from the answer queues, so a message shown between two other popups does not shift
// their answers.
int HeadlessBackend::MessagePopup(const std::string& title, const std::string& message) {
  DoBackgroundWork();
  PopupRecord record;
  record.kind = PopupKind::Message;
  record.title = title;
  record.text = message;
  popups_.push_back(record);
  return 0;
}

int HeadlessBackend::GenericMessagePopup(const std::string& title, const std::string& message,
                                         const std::vector<std::string>& buttons) {
  DoBackgroundWork();
  PopupRecord record;
  record.kind = PopupKind::Generic;
  record.title = title;
  record.text = message;
  record.buttons = buttons;
  // At most three buttons are shown, and without any an OK button; Escape presses the last one.
  const int shown = std::clamp(static_cast<int>(buttons.size()), 1, 3);
  record.answer = shown;
  if (!genericAnswers_.empty()) {
    const int button = genericAnswers_.front();
    genericAnswers_.pop_front();
    // The queued number is used up even when it fits no button. With five buttons, shown is 3, so
    // a queued 4 is reported and the answer stays 3.
    if (button >= 1 && button <= shown) {
      record.answer = button;
    } else {
      std::fprintf(stderr, "headless: GenericMessagePopup has no button %d: answered with Escape\n", button);
    }
  }
  popups_.push_back(record);
  return record.answer;
}

// Notes the handle only; what the panel holds at this moment is not kept.
int HeadlessBackend::PrintPanel(int panel) {
  if (!FindPanel(panel)) return UIE_BAD_HANDLE;
  printed_.push_back(panel);
  return 0;
}

int HeadlessBackend::PrintGraph(int panel, int control, const std::vector<std::string>& heading) {
  int status = 0;
  const Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::Graph && c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  printedGraphs_.push_back({panel, control, heading});
  return 0;
}

// ---- panel state ----

namespace {

// The shortest text that reads back as the same double.
std::string Number(double value) {
  char text[40];
  // The longest shortest-form double has 24 characters, so the buffer cannot run out. to_chars
  // adds no NUL, which is why the string is built up to result.ptr.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The whole text must be a number, so "1.5x" fails. *value is written even then, which
// RecallPanelState can bear because it parses into a copy.
bool ToDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

bool ToInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an earlier error would make
  // a good number fail.
  errno = 0;
  char* end = nullptr;
  long number = std::strtol(text.c_str(), &end, 10);
  // Where long has 64 bits, 2147483648 converts without an error, so the int range is tested
  // separately. *value is left alone on failure.
  if (*end != '\0' || errno != 0 || number < -2147483647L - 1 || number > 2147483647L) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

// Builds the panel's lines in memory, then reads the whole file, puts the new state in and writes
// everything back. The order of the lines matters to RecallPanelState: a list, graph or strip line
// empties its control, so items, plots, traces and points must come after it.
int HeadlessBackend::SavePanelState(int panel, const std::string& file, int index) {
  const Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  PanelStateFile::State state;
  state.index = index;
  state.panel = p->name;
  // The indent is skipped by Split, and it keeps a control's line from ever equalling the "end"
  // that closes a state.
  auto add = [&state](const std::string& line) { state.lines.push_back("  " + line); };
  for (const auto& [number, c] : p->controls) {
    const std::string id = std::to_string(number);
    // Lists are tested before numbers, and recall refuses a num line for a list kind, so a kind
    // that counts as both is handled as a list on both sides.
    if (IsListKind(c.kind)) {
      add("list " + id + " " + std::to_string(c.index));
      for (const ListItem& item : c.items) {
        add("item " + id + " " + PanelStateFile::Quote(item.label) + " " + std::to_string(item.value) + " " +
            (item.checked ? "1" : "0"));
      }
    } else if (IsNumberKind(c.kind)) {
      add("num " + id + " " + Number(c.value));
    } else if (IsTextKind(c.kind)) {
      add("text " + id + " " + PanelStateFile::Quote(c.text));
    } else if (IsPlotKind(c.kind)) {
      std::string axes = Number(c.axes.xmin) + " " + Number(c.axes.xmax) + " " + Number(c.axes.ymin) + " " +
                         Number(c.axes.ymax);
      if (c.kind == CtrlKind::Graph) {
        add("graph " + id + " " + axes + " " + std::to_string(c.xDivisions) + " " + std::to_string(c.yDivisions) +
            " " + (c.yReverse ? "1" : "0"));
        for (const Plot& plot : c.plots) {
          std::string line = "plot " + id + " " + std::to_string(plot.color) + " " + std::to_string(plot.x.size());
          for (std::size_t i = 0; i < plot.x.size(); ++i) line += " " + Number(plot.x[i]) + " " + Number(plot.y[i]);
          const PlotStyle& style = plot.style;
          add(line + " " + std::to_string(style.plotStyle) + " " + std::to_string(style.pointStyle) + " " +
              std::to_string(style.lineStyle) + " " + std::to_string(style.pointFrequency));
        }
      } else {
        add("strip " + id + " " + std::to_string(c.traces.size()) + " " + axes + " " +
            std::to_string(c.pointsPerScreen) + " " + std::to_string(c.yDivisions));
        // Traces are numbered from 1 in the file and from 0 in the vector; recall subtracts the 1
        // again.
        for (std::size_t k = 0; k < c.traces.size(); ++k) {
          add("trace " + id + " " + std::to_string(k + 1) + " " + std::to_string(c.traces[k].color) + " " +
              (c.traces[k].visible ? "1" : "0"));
        }
        for (const auto& point : c.strip) {
          std::string line = "point " + id;
          for (double v : point) line += " " + Number(v);
          add(line);
        }
      }
    }
  }
  // Other states in the file stay; an unreadable or foreign file is replaced.
  std::vector<PanelStateFile::State> states;
  if (GetFileInfo(file, nullptr) == 1 && PanelStateFile::Read(file, &states) != 0) states.clear();
  // The index alone identifies a state: saving under an index that another panel used replaces
  // that panel's state.
  auto same = std::find_if(states.begin(), states.end(), [index](const auto& s) { return s.index == index; });
  if (same != states.end()) {
    *same = std::move(state);
  } else {
    states.push_back(std::move(state));
  }
  return PanelStateFile::Write(file, states);
}

// Restores all of the state or nothing: each bad line returns before p->controls is touched.
// Controls that have no line in the state keep their present values.
int HeadlessBackend::RecallPanelState(int panel, const std::string& file, int index) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  std::vector<PanelStateFile::State> states;
  if (PanelStateFile::Read(file, &states) != 0) return UIE_FILE_FAILED;
  auto state = std::find_if(states.begin(), states.end(), [index](const auto& s) { return s.index == index; });
  // Control numbers have meaning only within their own panel, so a state saved from a panel of
  // another name is refused.
  if (state == states.end() || state->panel != p->name) return UIE_FILE_FAILED;

  // Applied to a copy, so a damaged file changes nothing.
  std::map<int, Control> controls = p->controls;
  // Current index of each list line read so far. It can be checked only after the items are in,
  // and an entry here is also what permits item lines for that control.
  std::map<int, int> listIndex;
  for (const std::string& line : state->lines) {
    std::vector<std::string> w;
    int number = 0;
    if (!PanelStateFile::Split(line, &w) || w.size() < 2 || !ToInt(w[1], &number)) return UIE_FILE_FAILED;
    auto found = controls.find(number);
    // One control that the panel no longer has makes the whole recall fail; its line is not
    // skipped.
    if (found == controls.end()) return UIE_FILE_FAILED;
    Control& c = found->second;
    const std::string& key = w[0];
    if (key == "num" && w.size() == 3 && IsNumberKind(c.kind) && !IsListKind(c.kind)) {
      if (!ToDouble(w[2], &c.value)) return UIE_FILE_FAILED;
      // The file may hold a value outside the control's present limits, so a numeric is clamped;
      // other number kinds become 0 or 1, so 5 is taken as 1.
      c.value = c.kind == CtrlKind::Numeric ? c.def.Clamp(c.value) : (c.value != 0 ? 1 : 0);
    } else if (key == "text" && w.size() == 3 && IsTextKind(c.kind)) {
      c.text = w[2];
      if (c.kind == CtrlKind::TextMsg) c.label = w[2];
    } else if (key == "list" && w.size() == 3 && IsListKind(c.kind)) {
      if (!ToInt(w[2], &listIndex[number])) return UIE_FILE_FAILED;
      c.items.clear();
    } else if (key == "item" && w.size() == 5 && listIndex.count(number)) {
      ListItem item;
      int checked = 0;
      item.label = w[2];
      if (!ToInt(w[3], &item.value) || !ToInt(w[4], &checked)) return UIE_FILE_FAILED;
      item.checked = checked != 0;
      c.items.push_back(item);
    } else if ((key == "graph" && (w.size() == 6 || w.size() == 9) && c.kind == CtrlKind::Graph) ||
               (key == "strip" && (w.size() == 7 || w.size() == 9) && c.kind == CtrlKind::StripChart)) {
      // Optional tails: a graph's x and y divisions and y reversal, a strip chart's points per screen
      // and y divisions.
      std::size_t at = key == "graph" ? 2 : 3;
      // The ranges start one word later for a strip chart, whose trace count comes first. Both
      // ranges must pass ShowableRange before the control is accepted.
      if (!ToDouble(w[at], &c.axes.xmin) || !ToDouble(w[at + 1], &c.axes.xmax) || !ToDouble(w[at + 2], &c.axes.ymin) ||
          !ToDouble(w[at + 3], &c.axes.ymax) || !plot_rules::ShowableRange(c.axes.xmin, c.axes.xmax) ||
          !plot_rules::ShowableRange(c.axes.ymin, c.axes.ymax)) {
        return UIE_FILE_FAILED;
      }
      // The axis mode is not in the file; recalled ranges are set as manual ones.
      c.axes.xMode = c.axes.yMode = VAL_MANUAL;
      int tail[3] = {VAL_AUTO, VAL_AUTO, 0};
      // Word i goes to tail[i - at - 4]: a graph of 9 words has at = 2, so words 6 to 8 fill
      // tail[0] to tail[2]. A short line leaves the defaults.
      for (std::size_t i = at + 4; i < w.size(); ++i) {
        if (!ToInt(w[i], &tail[i - at - 4])) return UIE_FILE_FAILED;
      }
      if (key == "graph") {
        c.xDivisions = tail[0];
        c.yDivisions = tail[1];
        c.yReverse = tail[2] != 0;
        c.plots.clear();
      } else {
        int traces = 0;
        if (!ToInt(w[2], &traces) || traces < 1 || traces > kMaxStripTraces) return UIE_FILE_FAILED;
        c.strip.clear();
        // Must happen before the trace and point lines are read, since both are checked against
        // the size of c.traces.
        SetTraceCount(c, traces);
        if (w.size() == 9) {
          if (tail[0] < 1) return UIE_FILE_FAILED;
          c.pointsPerScreen = tail[0];
          c.yDivisions = tail[1];
        }
      }
      if ((c.xDivisions < 1 && c.xDivisions != VAL_AUTO) || (c.yDivisions < 1 && c.yDivisions != VAL_AUTO)) {
        return UIE_FILE_FAILED;
      }
    } else if (key == "trace" && w.size() == 5 && c.kind == CtrlKind::StripChart) {
      int k = 0, color = 0, visible = 0;
      if (!ToInt(w[2], &k) || !ToInt(w[3], &color) || !ToInt(w[4], &visible) || k < 1 ||
          k > static_cast<int>(c.traces.size())) {
        return UIE_FILE_FAILED;
      }
      // Only the low 24 bits of the color are kept.
      c.traces[static_cast<std::size_t>(k - 1)] = Trace{color & 0xFFFFFF, visible != 0};
    } else if (key == "plot" && w.size() >= 4 && c.kind == CtrlKind::Graph) {
      // Optional tail: plot style, point style, line style and point frequency.
      Plot plot;
      int count = 0;
      if (!ToInt(w[2], &plot.color) || !ToInt(w[3], &count) || count < 1) return UIE_FILE_FAILED;
      const std::size_t points = 4 + 2 * static_cast<std::size_t>(count);
      // A count of 2 needs 4 + 4 = 8 words, or 12 with the style tail. Checking this before the
      // resize keeps a wrong count from allocating memory for points the line does not have.
      if (w.size() != points && w.size() != points + 4) return UIE_FILE_FAILED;
      plot.x.resize(static_cast<std::size_t>(count));
      plot.y.resize(static_cast<std::size_t>(count));
      for (std::size_t i = 0; i < plot.x.size(); ++i) {
        if (!ToDouble(w[4 + 2 * i], &plot.x[i]) || !ToDouble(w[5 + 2 * i], &plot.y[i])) return UIE_FILE_FAILED;
      }
      if (w.size() == points + 4) {
        PlotStyle& style = plot.style;
        if (!ToInt(w[points], &style.plotStyle) || !ToInt(w[points + 1], &style.pointStyle) ||
            !ToInt(w[points + 2], &style.lineStyle) || !ToInt(w[points + 3], &style.pointFrequency) ||
            !plot_rules::ValidPlotStyle(style)) {
          return UIE_FILE_FAILED;
        }
      }
      // Handles are not saved. Each recalled plot gets a new one from the control's running
      // counter, so handles obtained before the recall do not carry over.
      plot.handle = c.nextPlot++;
      c.plots.push_back(std::move(plot));
    } else if (key == "point" && c.kind == CtrlKind::StripChart && w.size() == 2 + c.traces.size()) {
      // The line has one value for each trace, so with three traces it has five words.
      std::vector<double> point(c.traces.size());
      for (std::size_t i = 0; i < point.size(); ++i) {
        if (!ToDouble(w[2 + i], &point[i])) return UIE_FILE_FAILED;
      }
      c.strip.push_back(std::move(point));
    } else {
      // Also reached when a known key has the wrong number of words or belongs to another kind of
      // control.
      return UIE_FILE_FAILED;
    }
  }
  for (const auto& [number, current] : listIndex) {
    Control& c = controls[number];
    // The index counts from 0, and -1 is valid only for an empty list: with two items, 0 and 1
    // pass while -1 and 2 fail.
    if (current < -1 || current >= static_cast<int>(c.items.size()) || (current == -1 && !c.items.empty())) {
      return UIE_FILE_FAILED;
    }
    c.index = current;
  }
  // Runs after the last line, when every plot and strip point has been added.
  for (auto& [number, c] : controls) {
    if (IsPlotKind(c.kind)) FollowData(c);
  }
  // The only change to the panel. Pointers into the old control map are invalid from here on.
  p->controls = std::move(controls);
  return 0;
}

// A caller passes null for each value it does not need.
int HeadlessBackend::GetScreenArea(int* top, int* left, int* height, int* width) {
  if (top) *top = screen_.top;
  if (left) *left = screen_.left;
  if (height) *height = screen_.height;
  if (width) *width = screen_.width;
  return 0;
}
