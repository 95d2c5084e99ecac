// Shared set-up of the main-panel indicator tests: the real main panel on a headless backend that
// counts text writes per control, a bare Display, a source whose answers the test sets, and a graph
// that only records the range operations asked of it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/main_panel.h"
#include "core/source.h"
#include "display/display.h"
#include "display/graph.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace display_info_test {

class CountingUi : public HeadlessBackend {
 public:
  int SetCtrlValText(int panel, int control, const std::string& value) override {
    // Counted before forwarding, so rewriting the same text also counts; a control's first write
    // creates its entry at 0 and raises it to 1.
    ++textWrites[control];
    return HeadlessBackend::SetCtrlValText(panel, control, value);
  }
  std::map<int, int> textWrites;
};

class InfoSource : public Source {
 public:
  explicit InfoSource(std::vector<std::string> headings)
      : Source("quorl.dev", "COM1"), headings_(std::move(headings)) {}
  int GetTraceCount() override { return static_cast<int>(headings_.size()); }
  int GetHeading(int index, std::string& text) override {
    // With three headings, indices -1 and 3 take the base class's answer; only 0 to 2 reach the
    // vector.
    if (index < 0 || index >= static_cast<int>(headings_.size())) return Source::GetHeading(index, text);
    text = headings_[index];
    return 1;
  }
  int HasDepth() override { return depth; }
  int HasExtTemp() override { return extTemp; }
  double GetSampleRate() override { return 6.0; }
  void SetLost(int count) { lostCount = count; }

  int depth = 0;
  int extTemp = 0;

 private:
  std::vector<std::string> headings_;
};

class RecordingGraph : public Graph {
 public:
  explicit RecordingGraph(int type) : type_(type) {}
  int GetType() override { return type_; }
  // Calls are kept in order and the range itself is never changed, so a test checks the exact
  // arguments.
  void XBounds(double low, double high) override { bounds.emplace_back(low, high); }
  void XZoom(double factor) override { zooms.push_back(factor); }
  void XMove(double fraction) override { moves.push_back(fraction); }

  std::vector<std::pair<double, double>> bounds;
  std::vector<double> zooms;
  std::vector<double> moves;

 private:
  int type_;
};

// Channel n's button and value text: the n-th entries.
inline const int kButtons[Display::kChannels] = {PANEL_CHAN1,  PANEL_CHAN2,  PANEL_CHAN3,  PANEL_CHAN4,  PANEL_CHAN5,
                                                 PANEL_CHAN6,  PANEL_CHAN7,  PANEL_CHAN8,  PANEL_CHAN9,  PANEL_CHAN10,
                                                 PANEL_CHAN11, PANEL_CHAN12, PANEL_CHAN13, PANEL_CHAN14, PANEL_CHAN15,
                                                 PANEL_CHAN16, PANEL_CHAN17, PANEL_CHAN18, PANEL_CHAN19, PANEL_CHAN20};
inline const int kValues[Display::kChannels] = {PANEL_VAL1,  PANEL_VAL2,  PANEL_VAL3,  PANEL_VAL4,  PANEL_VAL5,
                                                PANEL_VAL6,  PANEL_VAL7,  PANEL_VAL8,  PANEL_VAL9,  PANEL_VAL10,
                                                PANEL_VAL11, PANEL_VAL12, PANEL_VAL13, PANEL_VAL14, PANEL_VAL15,
                                                PANEL_VAL16, PANEL_VAL17, PANEL_VAL18, PANEL_VAL19, PANEL_VAL20};

class InfoTest : public ::testing::Test {
 protected:
  InfoTest() {
    auto backend = std::make_unique<CountingUi>();
    // Taken before the move, which leaves backend null; the pointer is borrowed and must not be
    // used once the destructor replaces the backend.
    ui_ = backend.get();
    SetUiBackend(std::move(backend));
    MainPanelID = LoadPanel(0, MARSOLT_SOURCE_DIR "/resources/marsolt.uir", PANEL);
    // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor can't
    // contain it.
    EXPECT_GT(MainPanelID, 0);
  }
  // The source goes and current is cleared while panel and backend are still in place; the members
  // themselves are destroyed only after this body.
  ~InfoTest() override {
    display_.source.reset();
    display_.current = nullptr;
    MainPanelID = 0;
    SetUiBackend(nullptr);
  }

  // Attaches a source with these headings and makes the graph of `type` current.
  InfoSource& Attach(std::vector<std::string> headings, int type = GRAPH_XY) {
    auto source = std::make_unique<InfoSource>(std::move(headings));
    // The reference stays valid until the next Attach or the destructor, both of which destroy the
    // source.
    InfoSource& raw = *source;
    display_.source = std::move(source);
    display_.traceCount = raw.GetTraceCount();
    graph_ = std::make_unique<RecordingGraph>(type);
    display_.current = graph_.get();
    return raw;
  }
  // Exactly these traces selected and shown.
  void Select(const std::vector<int>& traces) {
    // The whole array is cleared first, so nothing from an earlier Select remains.
    for (int i = 0; i < Display::kMaxTraces; ++i) display_.selected[i] = display_.shown[i] = 0;
    for (int i : traces) display_.selected[i] = display_.shown[i] = 1;
    // Counts list entries, not flags: {1, 1} would give 2 with one trace set, so pass distinct
    // indices below kMaxTraces.
    display_.selectedCount = static_cast<int>(traces.size());
  }

  static std::string Text(int control) {
    std::string text;
    EXPECT_EQ(GetCtrlVal(MainPanelID, control, &text), 0) << "control " << control;
    return text;
  }
  static std::string Label(int control) {
    std::string text;
    EXPECT_EQ(GetCtrlAttribute(MainPanelID, control, ATTR_LABEL_TEXT, &text), 0) << "control " << control;
    return text;
  }
  static int Attr(int control, int attr) {
    // Starts at -1 so that a value left unset can't be mistaken for an attribute that is 0.
    int value = -1;
    EXPECT_EQ(GetCtrlAttribute(MainPanelID, control, attr, &value), 0) << "control " << control;
    return value;
  }
  static bool Visible(int control) { return Attr(control, ATTR_VISIBLE) != 0; }
  static int Pressed(int control) {
    int value = -1;
    EXPECT_EQ(GetCtrlVal(MainPanelID, control, &value), 0) << "control " << control;
    return value;
  }

  CountingUi* ui_ = nullptr;
  std::unique_ptr<RecordingGraph> graph_;  // outlives the Display that points at it
  Display display_;
};

}  // namespace display_info_test
