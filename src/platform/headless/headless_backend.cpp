#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include "platform/headless/panel_state_file.h"
#include "platform/system.h"

namespace {

constexpr int kMaxStripTraces = 64;

bool IsNumberKind(CtrlKind kind) {
  return kind == CtrlKind::Numeric || kind == CtrlKind::Toggle || kind == CtrlKind::Led || kind == CtrlKind::Ring ||
         kind == CtrlKind::CheckList;
}

bool IsTextKind(CtrlKind kind) {
  return kind == CtrlKind::String || kind == CtrlKind::TextMsg || kind == CtrlKind::TextBox;
}

bool IsListKind(CtrlKind kind) { return kind == CtrlKind::Ring || kind == CtrlKind::CheckList; }

bool IsPlotKind(CtrlKind kind) { return kind == CtrlKind::Graph || kind == CtrlKind::StripChart; }

// Splits "a|b|c" into its items; an empty text has none.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = text.find('|', start);
    items.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return items;
}

}  // namespace

HeadlessBackend* HeadlessBackend::InstallHeadless() {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* raw = backend.get();
  SetUiBackend(std::move(backend));
  return raw;
}

// ---- lookups ----

HeadlessBackend::Panel* HeadlessBackend::FindPanel(int panel) {
  auto it = panels_.find(panel);
  return it == panels_.end() ? nullptr : &it->second;
}

const HeadlessBackend::Panel* HeadlessBackend::FindPanel(int panel) const {
  auto it = panels_.find(panel);
  return it == panels_.end() ? nullptr : &it->second;
}

HeadlessBackend::Control* HeadlessBackend::FindControl(int panel, int control, int* status) {
  Panel* p = FindPanel(panel);
  if (!p) {
    *status = UIE_BAD_HANDLE;
    return nullptr;
  }
  auto it = p->controls.find(control);
  if (it == p->controls.end()) {
    *status = UIE_BAD_CONTROL;
    return nullptr;
  }
  return &it->second;
}

const HeadlessBackend::Control* HeadlessBackend::FindControl(int panel, int control) const {
  const Panel* p = FindPanel(panel);
  if (!p) return nullptr;
  auto it = p->controls.find(control);
  return it == p->controls.end() ? nullptr : &it->second;
}

HeadlessBackend::MenuItem* HeadlessBackend::FindMenuItemMutable(int menuBar, int item) {
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return nullptr;
  for (Menu& menu : bar->second.menus) {
    if (menu.self.number == item) return &menu.self;
    for (MenuItem& entry : menu.items) {
      if (entry.number == item) return &entry;
    }
  }
  return nullptr;
}

const HeadlessBackend::MenuItem* HeadlessBackend::FindMenuItem(int menuBar, int item) const {
  return const_cast<HeadlessBackend*>(this)->FindMenuItemMutable(menuBar, item);
}

const UirFile* HeadlessBackend::Resources(const std::string& file) {
  std::string path = file;
  std::string drive, dir, name;
  SplitPath(file, &drive, &dir, &name);
  if (drive.empty() && dir.empty()) path = MakePathname(GetProjectDir(), file);
  std::string error;
  const UirFile* resources = CachedUirFile(path, &error);
  // A missing file is the caller's to report; a malformed one needs its line number seen.
  if (!resources && GetFileInfo(path, nullptr) == 1) std::fprintf(stderr, "headless: %s\n", error.c_str());
  return resources;
}

void HeadlessBackend::Activate(int panel) {
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), panel), shownOrder_.end());
  shownOrder_.push_back(panel);
}

// ---- panels ----

int HeadlessBackend::LoadPanel(int parent, const std::string& file, int id) {
  if (parent != 0 && !FindPanel(parent)) return UIE_BAD_HANDLE;
  const UirFile* resources = Resources(file);
  const UirPanel* source = resources ? resources->FindPanel(id) : nullptr;
  if (!source) return UIE_NO_RESOURCE;

  Panel panel;
  panel.resourceId = id;
  panel.name = source->name;
  panel.parent = parent;
  panel.title = source->title;
  panel.top = source->top;
  panel.left = source->left;
  panel.height = source->height;
  panel.width = source->width;
  for (const UirControl& c : source->controls) {
    Control control;
    control.number = c.number;
    control.kind = c.kind;
    control.top = c.top;
    control.left = c.left;
    control.height = c.height;
    control.width = c.width;
    control.label = c.Option("label");
    control.visible = c.IntOption("visible", 1) != 0;
    control.dimmed = c.IntOption("dimmed", 0) != 0;
    control.shortcut = c.Option("shortcut");
    control.textColor = c.IntOption("color", control.textColor);
    control.frameColor = c.IntOption("oncolor", control.frameColor);
    control.precision = c.IntOption("precision", control.precision);
    control.xname = c.Option("xname");
    control.yname = c.Option("yname");
    control.plotAreaWidth = c.width;
    control.pointsPerScreen = c.IntOption("points", control.pointsPerScreen);
    if (c.kind == CtrlKind::StripChart) control.traces.resize(static_cast<std::size_t>(c.IntOption("traces", 1)));
    std::vector<std::string> items = SplitItems(c.Option("items"));
    for (std::size_t i = 0; i < items.size(); ++i) control.items.push_back({items[i], static_cast<int>(i), false});
    if (!control.items.empty()) control.index = 0;
    std::string value = c.Option("value");
    if (IsTextKind(c.kind)) {
      control.text = c.kind == CtrlKind::TextMsg && value.empty() ? control.label : value;
      if (c.kind == CtrlKind::TextMsg) control.label = control.text;
    } else if (!value.empty()) {
      control.value = std::strtod(value.c_str(), nullptr);
      if (IsListKind(c.kind)) {
        int wanted = static_cast<int>(control.value);
        if (wanted >= 0 && wanted < static_cast<int>(control.items.size())) control.index = wanted;
      }
    }
    panel.controls.emplace(c.number, std::move(control));
  }
  int handle = nextHandle_++;
  panels_.emplace(handle, std::move(panel));
  return handle;
}

int HeadlessBackend::DisplayPanel(int panel) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  p->visible = true;
  Activate(panel);
  return 0;
}

int HeadlessBackend::HidePanel(int panel) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  p->visible = false;
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), panel), shownOrder_.end());
  return 0;
}

int HeadlessBackend::DiscardPanel(int panel) {
  if (!FindPanel(panel)) return UIE_BAD_HANDLE;
  // Child panels go with their parent, as does the menu bar.
  std::vector<int> children;
  for (const auto& [handle, p] : panels_) {
    if (p.parent == panel) children.push_back(handle);
  }
  for (int child : children) DiscardPanel(child);
  Panel* p = FindPanel(panel);
  if (p->menuBar) menuBars_.erase(p->menuBar);
  panels_.erase(panel);
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), panel), shownOrder_.end());
  popupStack_.erase(std::remove(popupStack_.begin(), popupStack_.end(), panel), popupStack_.end());
  return 0;
}

int HeadlessBackend::InstallPopup(int panel) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  p->visible = true;
  popupStack_.erase(std::remove(popupStack_.begin(), popupStack_.end(), panel), popupStack_.end());
  popupStack_.push_back(panel);
  Activate(panel);
  return 0;
}

int HeadlessBackend::RemovePopup(int panel) {
  if (panel == 0) {
    if (popupStack_.empty()) return UIE_BAD_HANDLE;
    panel = popupStack_.back();
  }
  auto it = std::find(popupStack_.begin(), popupStack_.end(), panel);
  if (it == popupStack_.end()) return UIE_BAD_HANDLE;
  popupStack_.erase(it);
  return HidePanel(panel);
}

int HeadlessBackend::SetPanelAttribute(int panel, int attr, int value) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  switch (attr) {
    case ATTR_VISIBLE: return value ? DisplayPanel(panel) : HidePanel(panel);
    case ATTR_DIMMED: p->dimmed = value != 0; return 0;
    case ATTR_TOP: p->top = value; return 0;
    case ATTR_LEFT: p->left = value; return 0;
    case ATTR_HEIGHT: p->height = std::max(0, value); return 0;
    case ATTR_WIDTH: p->width = std::max(0, value); return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::SetPanelAttributeText(int panel, int attr, const std::string& value) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  if (attr != ATTR_TITLE) return UIE_BAD_ATTRIBUTE;
  p->title = value;
  return 0;
}

int HeadlessBackend::GetPanelAttribute(int panel, int attr, int* value) {
  const Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  int result;
  switch (attr) {
    case ATTR_VISIBLE: result = p->visible; break;
    case ATTR_DIMMED: result = p->dimmed; break;
    case ATTR_TOP: result = p->top; break;
    case ATTR_LEFT: result = p->left; break;
    case ATTR_HEIGHT: result = p->height; break;
    case ATTR_WIDTH: result = p->width; break;
    default: return UIE_BAD_ATTRIBUTE;
  }
  if (value) *value = result;
  return 0;
}

// ---- events ----

int HeadlessBackend::PushControlEvent(int panel, int control) {
  int status = 0;
  if (!FindControl(panel, control, &status)) return status;
  events_.emplace_back(panel, control);
  return 0;
}

int HeadlessBackend::PushMenuEvent(int menuBar, int item) {
  if (menuBars_.find(menuBar) == menuBars_.end()) return UIE_BAD_HANDLE;
  const MenuItem* entry = FindMenuItem(menuBar, item);
  if (!entry || entry->separator) return UIE_BAD_CONTROL;
  events_.emplace_back(menuBar, item);
  return 0;
}

int HeadlessBackend::GetUserEvent(int wait, int* panel, int* control) {
  if (events_.empty()) {
    if (wait) std::fputs("headless: GetUserEvent would wait forever: no user event queued\n", stderr);
    return 0;
  }
  auto [p, c] = events_.front();
  events_.pop_front();
  if (panel) *panel = p;
  if (control) *control = c;
  return 1;
}

// ---- control values ----

int HeadlessBackend::SetCtrlValNum(int panel, int control, double value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsNumberKind(c->kind)) return UIE_BAD_CONTROL;
  if (IsListKind(c->kind)) {
    for (std::size_t i = 0; i < c->items.size(); ++i) {
      if (c->items[i].value == value) {
        c->index = static_cast<int>(i);
        return 0;
      }
    }
    return UIE_BAD_INDEX;
  }
  if (c->kind == CtrlKind::Toggle || c->kind == CtrlKind::Led) value = value != 0 ? 1 : 0;
  c->value = value;
  return 0;
}

int HeadlessBackend::SetCtrlValText(int panel, int control, const std::string& value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsTextKind(c->kind)) return UIE_BAD_CONTROL;
  c->text = value;
  if (c->kind == CtrlKind::TextMsg) c->label = value;
  return 0;
}

int HeadlessBackend::GetCtrlValNum(int panel, int control, double* value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsNumberKind(c->kind)) return UIE_BAD_CONTROL;
  double result = c->value;
  if (IsListKind(c->kind)) {
    if (c->index < 0 || c->index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    result = c->items[static_cast<std::size_t>(c->index)].value;
  }
  if (value) *value = result;
  return 0;
}

int HeadlessBackend::GetCtrlValText(int panel, int control, std::string* value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsTextKind(c->kind)) return UIE_BAD_CONTROL;
  if (value) *value = c->text;
  return 0;
}

int HeadlessBackend::SetCtrlAttribute(int panel, int control, int attr, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  switch (attr) {
    case ATTR_VISIBLE: c->visible = value != 0; return 0;
    case ATTR_DIMMED: c->dimmed = value != 0; return 0;
    case ATTR_TEXT_COLOR: c->textColor = value; return 0;
    case ATTR_FRAME_COLOR: c->frameColor = value; return 0;
    case ATTR_TOP: c->top = value; return 0;
    case ATTR_LEFT: c->left = value; return 0;
    case ATTR_HEIGHT: c->height = std::max(0, value); return 0;
    case ATTR_WIDTH: c->width = std::max(0, value); return 0;
    case ATTR_PRECISION:
      if (c->kind != CtrlKind::Numeric) return UIE_BAD_ATTRIBUTE;
      if (value < 0 || value > 15) return UIE_BAD_INDEX;
      c->precision = value;
      return 0;
    case ATTR_PLOT_AREA_WIDTH:
      if (!IsPlotKind(c->kind)) return UIE_BAD_ATTRIBUTE;
      c->plotAreaWidth = std::max(0, value);
      return 0;
    case ATTR_POINTS_PER_SCREEN:
      if (c->kind != CtrlKind::StripChart) return UIE_BAD_ATTRIBUTE;
      if (value < 1) return UIE_BAD_INDEX;
      c->pointsPerScreen = value;
      return 0;
    case ATTR_NUM_TRACES:
      if (c->kind != CtrlKind::StripChart) return UIE_BAD_ATTRIBUTE;
      if (value < 1 || value > kMaxStripTraces) return UIE_BAD_INDEX;
      c->traces.resize(static_cast<std::size_t>(value));
      return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::SetCtrlAttributeText(int panel, int control, int attr, const std::string& value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  switch (attr) {
    case ATTR_LABEL_TEXT:
      c->label = value;
      if (c->kind == CtrlKind::TextMsg) c->text = value;
      return 0;
    case ATTR_SHORTCUT_KEY: c->shortcut = value; return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::GetCtrlAttribute(int panel, int control, int attr, int* value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  int result;
  switch (attr) {
    case ATTR_VISIBLE: result = c->visible; break;
    case ATTR_DIMMED: result = c->dimmed; break;
    case ATTR_TEXT_COLOR: result = c->textColor; break;
    case ATTR_FRAME_COLOR: result = c->frameColor; break;
    case ATTR_TOP: result = c->top; break;
    case ATTR_LEFT: result = c->left; break;
    case ATTR_HEIGHT: result = c->height; break;
    case ATTR_WIDTH: result = c->width; break;
    case ATTR_PRECISION:
      if (c->kind != CtrlKind::Numeric) return UIE_BAD_ATTRIBUTE;
      result = c->precision;
      break;
    case ATTR_PLOT_AREA_WIDTH:
      if (!IsPlotKind(c->kind)) return UIE_BAD_ATTRIBUTE;
      result = c->plotAreaWidth;
      break;
    case ATTR_POINTS_PER_SCREEN:
      if (c->kind != CtrlKind::StripChart) return UIE_BAD_ATTRIBUTE;
      result = c->pointsPerScreen;
      break;
    case ATTR_NUM_TRACES:
      if (c->kind != CtrlKind::StripChart) return UIE_BAD_ATTRIBUTE;
      result = static_cast<int>(c->traces.size());
      break;
    default: return UIE_BAD_ATTRIBUTE;
  }
  if (value) *value = result;
  return 0;
}

int HeadlessBackend::GetCtrlAttributeText(int panel, int control, int attr, std::string* value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  switch (attr) {
    case ATTR_LABEL_TEXT:
      if (value) *value = c->label;
      return 0;
    case ATTR_SHORTCUT_KEY:
      if (value) *value = c->shortcut;
      return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::SetActiveCtrl(int panel, int control) {
  int status = 0;
  if (!FindControl(panel, control, &status)) return status;
  FindPanel(panel)->activeCtrl = control;
  return 0;
}

int HeadlessBackend::DefaultCtrl(int panel, int control) {
  int status = 0;
  if (!FindControl(panel, control, &status)) return status;
  FindPanel(panel)->defaultCtrl = control;
  return 0;
}

// ---- rings and lists ----

int HeadlessBackend::SetCtrlIndex(int panel, int control, int index) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
  c->index = index;
  return 0;
}

int HeadlessBackend::GetCtrlIndex(int panel, int control, int* index) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  if (index) *index = c->index;
  return 0;
}

int HeadlessBackend::ClearListCtrl(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  c->items.clear();
  c->index = -1;
  return 0;
}

int HeadlessBackend::InsertListItem(int panel, int control, int index, const std::string& label, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  int count = static_cast<int>(c->items.size());
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_BAD_INDEX;
  c->items.insert(c->items.begin() + index, ListItem{label, value, false});
  // The current item stays current; an empty list gets its first item as current.
  if (c->index < 0) {
    c->index = 0;
  } else if (index <= c->index) {
    ++c->index;
  }
  return 0;
}

int HeadlessBackend::ReplaceListItem(int panel, int control, int index, const std::string& label, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
  ListItem& item = c->items[static_cast<std::size_t>(index)];
  item.label = label;
  item.value = value;
  return 0;
}

int HeadlessBackend::CheckListItem(int panel, int control, int index, int checked) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::CheckList) return UIE_BAD_CONTROL;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
  c->items[static_cast<std::size_t>(index)].checked = checked != 0;
  return 0;
}

int HeadlessBackend::IsListItemChecked(int panel, int control, int index, int* checked) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::CheckList) return UIE_BAD_CONTROL;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
  if (checked) *checked = c->items[static_cast<std::size_t>(index)].checked;
  return 0;
}

int HeadlessBackend::GetNumListItems(int panel, int control, int* count) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  if (count) *count = static_cast<int>(c->items.size());
  return 0;
}

// ---- graphs and strip charts ----

int HeadlessBackend::PlotXY(int panel, int control, const double* x, const double* y, int count, int color) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::Graph) return UIE_BAD_CONTROL;
  if (count < 0 || (count > 0 && (!x || !y))) return UIE_BAD_INDEX;
  Plot plot;
  plot.handle = c->nextPlot++;
  plot.x.assign(x, x + count);
  plot.y.assign(y, y + count);
  plot.color = color;
  c->plots.push_back(std::move(plot));
  return c->plots.back().handle;
}

int HeadlessBackend::DeleteGraphPlot(int panel, int control, int plot, int /*refresh*/) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::Graph) return UIE_BAD_CONTROL;
  if (plot == -1) {
    c->plots.clear();
    return 0;
  }
  auto it = std::find_if(c->plots.begin(), c->plots.end(), [plot](const Plot& p) { return p.handle == plot; });
  if (it == c->plots.end()) return UIE_BAD_INDEX;
  c->plots.erase(it);
  return 0;
}

int HeadlessBackend::SetAxisRange(int panel, int control, double xmin, double xmax, double ymin, double ymax) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  c->axes = AxisRange{xmin, xmax, ymin, ymax};
  return 0;
}

int HeadlessBackend::SetAxisLabels(int panel, int control, const std::string& xname, const std::string& yname) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  c->xname = xname;
  c->yname = yname;
  return 0;
}

int HeadlessBackend::RefreshGraph(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  ++c->refreshes;
  return 0;
}

int HeadlessBackend::PlotStripChart(int panel, int control, const double* values, int traces) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  if (!values || traces != static_cast<int>(c->traces.size())) return UIE_BAD_INDEX;
  c->strip.emplace_back(values, values + traces);
  return 0;
}

int HeadlessBackend::ClearStripChart(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  c->strip.clear();
  return 0;
}

int HeadlessBackend::SetTraceAttribute(int panel, int control, int trace, int attr, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  if (trace < 1 || trace > static_cast<int>(c->traces.size())) return UIE_BAD_INDEX;
  Trace& t = c->traces[static_cast<std::size_t>(trace - 1)];
  switch (attr) {
    case ATTR_TRACE_COLOR: t.color = value; return 0;
    case ATTR_TRACE_VISIBLE: t.visible = value != 0; return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

// ---- menus ----

int HeadlessBackend::LoadMenuBar(int panel, const std::string& file, int id) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  const UirFile* resources = Resources(file);
  const UirMenuBar* source = resources ? resources->FindMenuBar(id) : nullptr;
  if (!source) return UIE_NO_RESOURCE;
  MenuBar bar;
  bar.panel = panel;
  for (const UirMenu& m : source->menus) {
    Menu menu;
    menu.self.number = m.number;
    menu.self.label = m.label;
    for (const UirMenuItem& i : m.items) {
      menu.items.push_back(MenuItem{i.number, i.label, i.separator, i.shortcut, i.checked, i.dimmed});
    }
    bar.menus.push_back(std::move(menu));
  }
  // A panel has one menu bar: loading another replaces it.
  if (p->menuBar) menuBars_.erase(p->menuBar);
  int handle = nextHandle_++;
  menuBars_.emplace(handle, std::move(bar));
  p->menuBar = handle;
  return handle;
}

int HeadlessBackend::NewMenuItem(int menuBar, int menu, const std::string& label, int before) {
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return UIE_BAD_HANDLE;
  auto target = std::find_if(bar->second.menus.begin(), bar->second.menus.end(),
                             [menu](const Menu& m) { return m.self.number == menu; });
  if (target == bar->second.menus.end()) return UIE_BAD_CONTROL;
  auto at = target->items.end();
  if (before != -1) {
    at = std::find_if(target->items.begin(), target->items.end(),
                      [before](const MenuItem& i) { return i.number == before; });
    if (at == target->items.end()) return UIE_BAD_CONTROL;
  }
  int number = menuBar;  // numbers of one bar never collide with its handle or its items
  for (const Menu& m : bar->second.menus) {
    number = std::max(number, m.self.number);
    for (const MenuItem& i : m.items) number = std::max(number, i.number);
  }
  ++number;
  MenuItem item;
  item.number = number;
  item.label = label;
  target->items.insert(at, item);
  return number;
}

int HeadlessBackend::SetMenuBarAttribute(int menuBar, int item, int attr, int value) {
  if (menuBars_.find(menuBar) == menuBars_.end()) return UIE_BAD_HANDLE;
  MenuItem* entry = FindMenuItemMutable(menuBar, item);
  if (!entry) return UIE_BAD_CONTROL;
  switch (attr) {
    case ATTR_DIMMED: entry->dimmed = value != 0; return 0;
    case ATTR_CHECKED: entry->checked = value != 0; return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::GetMenuBarAttribute(int menuBar, int item, int attr, int* value) {
  if (menuBars_.find(menuBar) == menuBars_.end()) return UIE_BAD_HANDLE;
  const MenuItem* entry = FindMenuItem(menuBar, item);
  if (!entry) return UIE_BAD_CONTROL;
  int result;
  switch (attr) {
    case ATTR_DIMMED: result = entry->dimmed; break;
    case ATTR_CHECKED: result = entry->checked; break;
    default: return UIE_BAD_ATTRIBUTE;
  }
  if (value) *value = result;
  return 0;
}

int HeadlessBackend::SetInputMode(int panel, int control, int enabled) {
  if (menuBars_.count(panel)) return SetMenuBarAttribute(panel, control, ATTR_DIMMED, !enabled);
  return SetCtrlAttribute(panel, control, ATTR_DIMMED, !enabled);
}

// ---- popups ----

void HeadlessBackend::QueueFileSelect(int result, const std::string& path) {
  fileAnswers_.push_back(FileAnswer{result, path, false});
}

void HeadlessBackend::QueueFileSelect(const std::string& path) {
  fileAnswers_.push_back(FileAnswer{VAL_NO_FILE_SELECTED, path, true});
}

void HeadlessBackend::QueueConfirm(int answer) { confirmAnswers_.push_back(answer); }

void HeadlessBackend::QueueGenericAnswer(int button) { genericAnswers_.push_back(button); }

int HeadlessBackend::FileSelectPopup(const FileSelectRequest& request, std::string* path) {
  PopupRecord record;
  record.kind = PopupKind::FileSelect;
  record.title = request.title;
  record.request = request;
  record.answer = VAL_NO_FILE_SELECTED;
  if (!fileAnswers_.empty()) {
    FileAnswer answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    record.answer = answer.result;
    if (answer.decideByExistence) {
      record.answer = GetFileInfo(answer.path, nullptr) == 1 ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
    }
    if (record.answer != VAL_NO_FILE_SELECTED) record.path = answer.path;
  }
  if (path) *path = record.path;
  popups_.push_back(record);
  return record.answer;
}

int HeadlessBackend::ConfirmPopup(const std::string& title, const std::string& message) {
  PopupRecord record;
  record.kind = PopupKind::Confirm;
  record.title = title;
  record.text = message;
  if (!confirmAnswers_.empty()) {
    record.answer = confirmAnswers_.front() != 0 ? 1 : 0;
    confirmAnswers_.pop_front();
  }
  popups_.push_back(record);
  return record.answer;
}

int HeadlessBackend::MessagePopup(const std::string& title, const std::string& message) {
  PopupRecord record;
  record.kind = PopupKind::Message;
  record.title = title;
  record.text = message;
  popups_.push_back(record);
  return 0;
}

int HeadlessBackend::GenericMessagePopup(const std::string& title, const std::string& message,
                                         const std::vector<std::string>& buttons) {
  PopupRecord record;
  record.kind = PopupKind::Generic;
  record.title = title;
  record.text = message;
  record.buttons = buttons;
  record.answer = 1;
  if (!genericAnswers_.empty()) {
    record.answer = genericAnswers_.front();
    genericAnswers_.pop_front();
  }
  popups_.push_back(record);
  return record.answer;
}

int HeadlessBackend::PrintPanel(int panel) {
  if (!FindPanel(panel)) return UIE_BAD_HANDLE;
  printed_.push_back(panel);
  return 0;
}

// ---- panel state ----

namespace {

// The shortest text that reads back as the same double.
std::string Number(double value) {
  char text[40];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

bool ToDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

bool ToInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long number = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || number < -2147483647L - 1 || number > 2147483647L) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

int HeadlessBackend::SavePanelState(int panel, const std::string& file, int index) {
  const Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  PanelStateFile::State state;
  state.index = index;
  state.panel = p->name;
  auto add = [&state](const std::string& line) { state.lines.push_back("  " + line); };
  for (const auto& [number, c] : p->controls) {
    const std::string id = std::to_string(number);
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
        add("graph " + id + " " + axes);
        for (const Plot& plot : c.plots) {
          std::string line = "plot " + id + " " + std::to_string(plot.color) + " " + std::to_string(plot.x.size());
          for (std::size_t i = 0; i < plot.x.size(); ++i) line += " " + Number(plot.x[i]) + " " + Number(plot.y[i]);
          add(line);
        }
      } else {
        add("strip " + id + " " + std::to_string(c.traces.size()) + " " + axes);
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
  auto same = std::find_if(states.begin(), states.end(), [index](const auto& s) { return s.index == index; });
  if (same != states.end()) {
    *same = std::move(state);
  } else {
    states.push_back(std::move(state));
  }
  return PanelStateFile::Write(file, states);
}

int HeadlessBackend::RecallPanelState(int panel, const std::string& file, int index) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  std::vector<PanelStateFile::State> states;
  if (PanelStateFile::Read(file, &states) != 0) return UIE_FILE_FAILED;
  auto state = std::find_if(states.begin(), states.end(), [index](const auto& s) { return s.index == index; });
  if (state == states.end() || state->panel != p->name) return UIE_FILE_FAILED;

  // Applied to a copy, so a damaged file changes nothing.
  std::map<int, Control> controls = p->controls;
  std::map<int, int> listIndex;
  for (const std::string& line : state->lines) {
    std::vector<std::string> w;
    int number = 0;
    if (!PanelStateFile::Split(line, &w) || w.size() < 2 || !ToInt(w[1], &number)) return UIE_FILE_FAILED;
    auto found = controls.find(number);
    if (found == controls.end()) return UIE_FILE_FAILED;
    Control& c = found->second;
    const std::string& key = w[0];
    if (key == "num" && w.size() == 3 && IsNumberKind(c.kind) && !IsListKind(c.kind)) {
      if (!ToDouble(w[2], &c.value)) return UIE_FILE_FAILED;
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
    } else if ((key == "graph" && w.size() == 6 && c.kind == CtrlKind::Graph) ||
               (key == "strip" && w.size() == 7 && c.kind == CtrlKind::StripChart)) {
      std::size_t at = key == "graph" ? 2 : 3;
      if (!ToDouble(w[at], &c.axes.xmin) || !ToDouble(w[at + 1], &c.axes.xmax) || !ToDouble(w[at + 2], &c.axes.ymin) ||
          !ToDouble(w[at + 3], &c.axes.ymax)) {
        return UIE_FILE_FAILED;
      }
      if (key == "graph") {
        c.plots.clear();
      } else {
        int traces = 0;
        if (!ToInt(w[2], &traces) || traces < 1 || traces > kMaxStripTraces) return UIE_FILE_FAILED;
        c.traces.resize(static_cast<std::size_t>(traces));
        c.strip.clear();
      }
    } else if (key == "plot" && w.size() >= 4 && c.kind == CtrlKind::Graph) {
      Plot plot;
      int count = 0;
      if (!ToInt(w[2], &plot.color) || !ToInt(w[3], &count) || count < 0 ||
          w.size() != 4 + 2 * static_cast<std::size_t>(count)) {
        return UIE_FILE_FAILED;
      }
      plot.x.resize(static_cast<std::size_t>(count));
      plot.y.resize(static_cast<std::size_t>(count));
      for (std::size_t i = 0; i < plot.x.size(); ++i) {
        if (!ToDouble(w[4 + 2 * i], &plot.x[i]) || !ToDouble(w[5 + 2 * i], &plot.y[i])) return UIE_FILE_FAILED;
      }
      plot.handle = c.nextPlot++;
      c.plots.push_back(std::move(plot));
    } else if (key == "point" && c.kind == CtrlKind::StripChart && w.size() == 2 + c.traces.size()) {
      std::vector<double> point(c.traces.size());
      for (std::size_t i = 0; i < point.size(); ++i) {
        if (!ToDouble(w[2 + i], &point[i])) return UIE_FILE_FAILED;
      }
      c.strip.push_back(std::move(point));
    } else {
      return UIE_FILE_FAILED;
    }
  }
  for (const auto& [number, current] : listIndex) {
    Control& c = controls[number];
    if (current < -1 || current >= static_cast<int>(c.items.size()) || (current == -1 && !c.items.empty())) {
      return UIE_FILE_FAILED;
    }
    c.index = current;
  }
  p->controls = std::move(controls);
  return 0;
}

// ---- reading back ----

std::vector<int> HeadlessBackend::LoadedPanels() const {
  std::vector<int> handles;
  for (const auto& [handle, panel] : panels_) handles.push_back(handle);
  return handles;
}

std::vector<int> HeadlessBackend::VisiblePanels() const {
  std::vector<int> handles;
  for (const auto& [handle, panel] : panels_) {
    if (panel.visible) handles.push_back(handle);
  }
  return handles;
}

bool HeadlessBackend::IsPanelVisible(int panel) const {
  const Panel* p = FindPanel(panel);
  return p && p->visible;
}

int HeadlessBackend::PanelResourceId(int panel) const {
  const Panel* p = FindPanel(panel);
  return p ? p->resourceId : -1;
}

const std::vector<HeadlessBackend::Plot>* HeadlessBackend::Plots(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && c->kind == CtrlKind::Graph ? &c->plots : nullptr;
}

const HeadlessBackend::AxisRange* HeadlessBackend::Axes(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && IsPlotKind(c->kind) ? &c->axes : nullptr;
}

const std::vector<std::vector<double>>* HeadlessBackend::StripPoints(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && c->kind == CtrlKind::StripChart ? &c->strip : nullptr;
}

int HeadlessBackend::TraceColor(int panel, int control, int trace) const {
  const Control* c = FindControl(panel, control);
  if (!c || trace < 1 || trace > static_cast<int>(c->traces.size())) return -1;
  return c->traces[static_cast<std::size_t>(trace - 1)].color;
}

int HeadlessBackend::TraceVisible(int panel, int control, int trace) const {
  const Control* c = FindControl(panel, control);
  if (!c || trace < 1 || trace > static_cast<int>(c->traces.size())) return -1;
  return c->traces[static_cast<std::size_t>(trace - 1)].visible ? 1 : 0;
}

const std::vector<HeadlessBackend::ListItem>* HeadlessBackend::ListItems(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && IsListKind(c->kind) ? &c->items : nullptr;
}

int HeadlessBackend::RefreshCount(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c ? c->refreshes : -1;
}

std::vector<int> HeadlessBackend::MenuItemNumbers(int menuBar, int menu) const {
  std::vector<int> numbers;
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return numbers;
  for (const Menu& m : bar->second.menus) {
    if (m.self.number != menu) continue;
    for (const MenuItem& i : m.items) numbers.push_back(i.number);
  }
  return numbers;
}

int HeadlessBackend::MenuBarOf(int panel) const {
  const Panel* p = FindPanel(panel);
  return p ? p->menuBar : 0;
}

int HeadlessBackend::ActivePanel() const {
  if (!popupStack_.empty()) return popupStack_.back();
  return shownOrder_.empty() ? 0 : shownOrder_.back();
}

int HeadlessBackend::ActiveCtrl(int panel) const {
  const Panel* p = FindPanel(panel);
  return p ? p->activeCtrl : -1;
}

int HeadlessBackend::DefaultCtrlOf(int panel) const {
  const Panel* p = FindPanel(panel);
  return p ? p->defaultCtrl : -1;
}
