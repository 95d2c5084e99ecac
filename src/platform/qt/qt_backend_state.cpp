// Panel-state files and printing of the Qt backend.
//
// Panel-state file: text, one item per line. It may hold several states of a panel, each a block
// numbered by its state index; saving replaces the block of that index and keeps the others.
//
//   MARSOLT-PANEL-STATE 1                     first line: format version
//   state INDEX PANELNAME                     opens the block of state INDEX
//   num CONTROL VALUE                         numeric, toggle and LED values ("%.17g")
//   text CONTROL "TEXT"                       string, text message and text box values (\" \\ \n escaped)
//   item CONTROL "LABEL" VALUE CHECKED        ring or list: one item, in order (CHECKED 0/1)
//   index CONTROL I                           ring or list: current item, after its items
//   axes CONTROL XMIN XMAX YMIN YMAX          graph or strip chart: shown ranges
//   scale CONTROL XDIVS YDIVS YREVERSE        graph or strip chart: divisions (-1 automatic), y reversal
//   plot CONTROL RRGGBB N X1 Y1 ... XN YN PLOTSTYLE POINTSTYLE LINESTYLE FREQUENCY
//                                             graph: one plot, in the order they were made (a plot
//                                             without the four style numbers is a thin line)
//   strip CONTROL POINTS TRACES ROWS          strip chart: points per screen, traces, rows that follow
//   trace CONTROL K RRGGBB VISIBLE            strip chart: colour and visibility of trace K (1-based)
//   row CONTROL V1 ... VTRACES                strip chart: one point per trace, oldest row first
//   end                                       closes the block
//
// Recalling reads the whole block before it changes anything, so a damaged file, or a state saved
// from another panel, changes nothing.
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_control.h"
#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_plot_set.h"

namespace {

constexpr const char* kHeader = "MARSOLT-PANEL-STATE 1";

std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool Unquote(std::istream& in, std::string* out) {
  in >> std::ws;
  if (in.get() != '"') return false;
  out->clear();
  for (int c = in.get(); c != EOF; c = in.get()) {
    if (c == '"') return true;
    if (c == '\\') {
      const int e = in.get();
      if (e == 'n') {
        out->push_back('\n');
      } else if (e == '"' || e == '\\') {
        out->push_back(static_cast<char>(e));
      } else {
        return false;
      }
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  return false;
}

// Reads a double as written by Number(), including "nan" and "inf".
bool ReadNumber(std::istream& in, double* value) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  *value = std::strtod(word.c_str(), &end);
  return *end == '\0';
}

void WriteState(const QtPanel& panel, int index, std::ostream& out) {
  out << "state " << index << ' ' << panel.Def().name << '\n';
  for (const auto& [number, control] : panel.Controls()) {
    switch (control->Kind()) {
      case CtrlKind::Numeric:
      case CtrlKind::Toggle:
      case CtrlKind::Led: {
        double value = 0;
        control->GetNum(&value);
        out << "num " << number << ' ' << Number(value) << '\n';
        break;
      }
      case CtrlKind::String:
      case CtrlKind::TextMsg:
      case CtrlKind::TextBox: {
        std::string text;
        control->GetText(&text);
        out << "text " << number << ' ' << Quote(text) << '\n';
        break;
      }
      case CtrlKind::Ring:
      case CtrlKind::CheckList: {
        int current = -1, count = 0;
        control->NumItems(&count);
        for (int i = 0; i < count; ++i) {
          int checked = 0;
          control->IsItemChecked(i, &checked);  // a ring has none: stays 0
          out << "item " << number << ' ' << Quote(control->ItemLabel(i)) << ' ' << control->ItemValue(i) << ' '
              << checked << '\n';
        }
        control->GetIndex(&current);
        out << "index " << number << ' ' << current << '\n';
        break;
      }
      case CtrlKind::Graph:
      case CtrlKind::StripChart: {
        QtGraph* graph = control->Graph();
        const QCPRange x = graph->xAxis->range(), y = graph->yAxis->range();
        out << "axes " << number << ' ' << Number(x.lower) << ' ' << Number(x.upper) << ' ' << Number(y.lower) << ' '
            << Number(y.upper) << '\n';
        out << "scale " << number << ' ' << graph->Divisions(graph->xAxis) << ' ' << graph->Divisions(graph->yAxis)
            << ' ' << (graph->yAxis->rangeReversed() ? 1 : 0) << '\n';
        if (!graph->IsStripChart()) {
          char color[8];
          // One plot at a time: a long run's chains are written as lines made for the writing.
          // (A structured binding is captured by name: older compilers cannot capture it by reference.)
          graph->Plots()->ForEachPlot([&, id = number](const QtPlotSet::PlotView& plot) {
            std::snprintf(color, sizeof color, "%06X", static_cast<unsigned>(plot.color & 0xFFFFFF));
            out << "plot " << id << ' ' << color << ' ' << plot.count;
            for (int i = 0; i < plot.count; ++i) {
              out << ' ' << Number(plot.points[i].x()) << ' ' << Number(plot.points[i].y());
            }
            out << ' ' << plot.style.plotStyle << ' ' << plot.style.pointStyle << ' ' << plot.style.lineStyle << ' '
                << plot.style.pointFrequency << '\n';
          });
          break;
        }
        const int traces = graph->NumTraces();
        std::vector<std::vector<double>> values;
        std::size_t rows = 0;
        for (int k = 1; k <= traces; ++k) {
          values.push_back(graph->StripValues(k));
          rows = std::max(rows, values.back().size());
        }
        out << "strip " << number << ' ' << graph->PointsPerScreen() << ' ' << traces << ' ' << rows << '\n';
        for (int k = 1; k <= traces; ++k) {
          int rgb = 0, visible = 0;
          graph->TraceColor(k, &rgb);
          graph->TraceVisible(k, &visible);
          char color[8];
          std::snprintf(color, sizeof color, "%06X", static_cast<unsigned>(rgb));
          out << "trace " << number << ' ' << k << ' ' << color << ' ' << visible << '\n';
        }
        for (std::size_t r = 0; r < rows; ++r) {
          out << "row " << number;
          for (const auto& trace : values) {
            // Traces are aligned at their newest point.
            const std::size_t missing = rows - trace.size();
            out << ' ' << Number(r < missing ? NAN : trace[r - missing]);
          }
          out << '\n';
        }
        break;
      }
      case CtrlKind::Command:
      case CtrlKind::Decoration:
        break;
    }
  }
  out << "end\n";
}

// Splits a state file into its blocks, keyed by state index; false when it is not a state file.
bool ReadBlocks(const std::string& file, std::map<int, std::vector<std::string>>* blocks) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  std::vector<std::string>* block = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "state") {
      int index = 0;
      if (block || !(words >> index)) return false;
      block = &(*blocks)[index];
      block->clear();
      block->push_back(line);
    } else if (!block) {
      return false;
    } else {
      block->push_back(line);
      if (keyword == "end") block = nullptr;
    }
  }
  return !block && !in.bad();
}

// One parsed line of a state block, applied once the whole block has been read.
struct Item {
  std::string keyword;
  int control = 0;
  std::vector<double> numbers;
  std::string text;
};

// A number that stands for a count, index, colour, style or flag: whole and within int, so that the
// conversion is exact ("nan" or 1e300 there make the block damaged, not an undefined conversion).
bool WholeInt(double value) {
  return std::isfinite(value) && value == std::trunc(value) && value >= INT_MIN && value <= INT_MAX;
}

// Whether the numbers of an item that are used as integers are all whole numbers within int.
bool IntegersFit(const Item& item) {
  const std::vector<double>& n = item.numbers;
  std::size_t leading = 0;  // the first `leading` numbers are integers
  if (item.keyword == "item") leading = 2;
  if (item.keyword == "index") leading = 1;
  if (item.keyword == "scale" || item.keyword == "strip" || item.keyword == "trace") leading = 3;
  if (item.keyword == "plot") {
    // Colour and count, then the points, then possibly the four style numbers.
    if (n.size() < 2 || !WholeInt(n[0]) || !WholeInt(n[1])) return false;
    const double points = 2 + 2 * std::max(n[1], 0.0);
    if (static_cast<double>(n.size()) == points + 4) {
      for (std::size_t i = n.size() - 4; i < n.size(); ++i) {
        if (!WholeInt(n[i])) return false;
      }
    }
    return true;
  }
  for (std::size_t i = 0; i < leading && i < n.size(); ++i) {
    if (!WholeInt(n[i])) return false;
  }
  return true;
}

bool ParseBlock(const std::vector<std::string>& lines, std::vector<Item>* items) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    Item item;
    in >> item.keyword;
    if (item.keyword == "end") return i + 1 == lines.size();
    if (!(in >> item.control)) return false;
    if (item.keyword == "text" || item.keyword == "item") {
      if (!Unquote(in, &item.text)) return false;
    } else if (item.keyword == "plot" || item.keyword == "trace") {
      std::string color;
      if (item.keyword == "trace") {
        double k = 0;
        if (!ReadNumber(in, &k)) return false;
        item.numbers.push_back(k);
      }
      if (!(in >> color)) return false;
      char* end = nullptr;
      item.numbers.push_back(static_cast<double>(std::strtol(color.c_str(), &end, 16)));
      if (*end != '\0') return false;
    } else if (item.keyword != "num" && item.keyword != "index" && item.keyword != "axes" && item.keyword != "scale" &&
               item.keyword != "strip" && item.keyword != "row") {
      return false;
    }
    double value = 0;
    while (ReadNumber(in, &value)) item.numbers.push_back(value);
    if (!in.eof() || !IntegersFit(item)) return false;
    items->push_back(std::move(item));
  }
  return false;
}

void Apply(QtPanel* panel, const std::vector<Item>& items) {
  std::set<int> refilled;  // lists whose items the state replaces
  for (const Item& item : items) {
    QtControl* control = panel->Control(item.control);
    if (!control) continue;
    const std::vector<double>& n = item.numbers;
    QtGraph* graph = control->Graph();
    if (item.keyword == "num" && !n.empty()) {
      control->SetNum(n[0]);
    } else if (item.keyword == "text") {
      control->SetText(item.text);
    } else if (item.keyword == "item" && n.size() == 2) {
      if (refilled.insert(item.control).second) control->ClearList();
      int count = 0;
      if (control->InsertItem(-1, item.text, static_cast<int>(n[0])) == 0 && control->NumItems(&count) == 0) {
        control->CheckItem(count - 1, n[1] != 0);
      }
    } else if (item.keyword == "index" && !n.empty()) {
      if (refilled.insert(item.control).second) control->ClearList();  // saved without items
      control->SetIndex(static_cast<int>(n[0]));
    } else if (item.keyword == "axes" && graph && n.size() == 4) {
      if (!graph->IsStripChart()) graph->DeletePlot(-1, false);
      // A strip chart's x axis follows its points.
      graph->SetAxisRange(graph->IsStripChart() ? VAL_NO_CHANGE : VAL_MANUAL, std::min(n[0], n[1]),
                          std::max(n[0], n[1]), VAL_MANUAL, std::min(n[2], n[3]), std::max(n[2], n[3]));
    } else if (item.keyword == "scale" && graph && n.size() == 3) {
      graph->SetDivisions(graph->xAxis, static_cast<int>(n[0]));
      graph->SetDivisions(graph->yAxis, static_cast<int>(n[1]));
      if (!graph->IsStripChart()) graph->SetAttribute(ATTR_YREVERSE, n[2] != 0);
    } else if (item.keyword == "plot" && graph && !graph->IsStripChart() && n.size() >= 2) {
      const int count = static_cast<int>(n[1]);
      const std::size_t points = 2 + 2 * static_cast<std::size_t>(std::max(count, 0));
      if (count < 1 || (n.size() != points && n.size() != points + 4)) continue;
      std::vector<double> x, y;
      for (int i = 0; i < count; ++i) {
        x.push_back(n[2 + 2 * i]);
        y.push_back(n[3 + 2 * i]);
      }
      PlotStyle style;
      if (n.size() == points + 4) {
        style = PlotStyle{static_cast<int>(n[points]), static_cast<int>(n[points + 1]), static_cast<int>(n[points + 2]),
                          static_cast<int>(n[points + 3])};
      }
      graph->PlotXY(x.data(), y.data(), count, style, static_cast<int>(n[0]));
    } else if (item.keyword == "strip" && graph && graph->IsStripChart() && n.size() == 3) {
      graph->ClearStrip();
      graph->SetPointsPerScreen(static_cast<int>(n[0]));
      graph->SetNumTraces(static_cast<int>(n[1]));
    } else if (item.keyword == "trace" && graph && graph->IsStripChart() && n.size() == 3) {
      graph->SetTraceColor(static_cast<int>(n[0]), static_cast<int>(n[1]));
      graph->SetTraceVisible(static_cast<int>(n[0]), n[2] != 0);
    } else if (item.keyword == "row" && graph && graph->IsStripChart() && !n.empty()) {
      graph->PlotStrip(n.data(), static_cast<int>(n.size()));
    }
  }
}

}  // namespace

int QtBackend::SavePanelState(int panel, const std::string& file, int index) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  std::map<int, std::vector<std::string>> blocks;
  ReadBlocks(file, &blocks);  // a missing or foreign file is simply replaced
  std::ostringstream state;
  WriteState(*p, index, state);
  std::istringstream lines(state.str());
  std::vector<std::string>& block = blocks[index];
  block.clear();
  for (std::string line; std::getline(lines, line);) block.push_back(line);

  std::ofstream out(file, std::ios::trunc);
  if (!out) return UIE_FILE_FAILED;
  out << kHeader << '\n';
  for (const auto& [number, text] : blocks) {
    for (const std::string& line : text) out << line << '\n';
  }
  out.close();
  return out.fail() ? UIE_FILE_FAILED : 0;
}

int QtBackend::RecallPanelState(int panel, const std::string& file, int index) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  std::map<int, std::vector<std::string>> blocks;
  if (!ReadBlocks(file, &blocks)) return UIE_FILE_FAILED;
  auto block = blocks.find(index);
  std::vector<Item> items;
  if (block == blocks.end() || !ParseBlock(block->second, &items)) return UIE_FILE_FAILED;
  std::istringstream head(block->second.front());
  std::string keyword, name;
  int number = 0;
  if (!(head >> keyword >> number >> name) || name != p->Def().name) return UIE_FILE_FAILED;
  Apply(p, items);
  return 0;
}

int QtBackend::PrintPanel(int panel) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, DialogParent());
  if (dialog.exec() != QDialog::Accepted) return 0;  // the user changed their mind: nothing failed
  QPainter painter;
  QtControl::ShowHeldTexts();
  if (!painter.begin(&printer)) return UIE_FILE_FAILED;
  QWidget* content = p->Window()->Content();
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  const double scale = std::min(page.width() / std::max(1, content->width()),
                                page.height() / std::max(1, content->height()));
  painter.scale(scale, scale);
  content->render(&painter);
  return painter.end() ? 0 : UIE_FILE_FAILED;
}
