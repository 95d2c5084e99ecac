// The settings dialogs of the XY graph and the strip chart, worked by a scripted user.
#include <gtest/gtest.h>

#include "core/status.h"
#include "display/strip.h"
#include "display/xy_graph.h"
#include "graph_test_util.h"

namespace {

using graph_test::GraphTest;
using graph_test::UserStep;

// Runs the settings dialog against a scripted user. GraphUi answers each wait with the next step:
// it puts the step's value, if there is one, into the control and then reports that control as
// operated. Once the script is used up, waits go on to the headless backend.
class XYDialogTest : public GraphTest {
 protected:
  XYDialogTest() {
    graph_.SetDefaults();
    // GraphUi plays the script only in the panel with this resource id; without it no step would
    // be delivered.
    ui_->dialogResource = XYPANEL;
  }
  // Replaces steps left from an earlier run, so a test can script several dialogs in turn.
  void User(std::initializer_list<UserStep> steps) { ui_->script.assign(steps.begin(), steps.end()); }
  // Leaving the dialog must both discard its panel and take it off the popup stack.
  void ExpectDialogGone() {
    for (int handle : ui_->LoadedPanels()) EXPECT_NE(ui_->PanelResourceId(handle), XYPANEL);
    EXPECT_TRUE(ui_->PopupStack().empty());
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& popup : ui_->Popups()) {
      EXPECT_EQ(popup.title, "");
      texts.push_back(popup.text);
    }
    return texts;
  }
  // The written state line serves as a snapshot, so one string comparison shows whether a saved
  // setting changed.
  std::string Settings() {
    int status = 0;
    return Written(graph_, &status);
  }

  // Initialised after the base fixture's constructor has run, so panel_ already holds the loaded
  // main panel.
  XYGraph graph_{panel_, PANEL_GRAPH_XY, MENUBAR_GRAPH_XY};
};

TEST_F(XYDialogTest, ShowsTheSettingsAndDimsWhatTheTogglesMakeIrrelevant) {
  graph_.xMin = -1.0;
  graph_.xMax = 2.0;
  graph_.yMin = 3.0;
  graph_.yMax = 4.0;
  // x autoscales and y does not, while the y divisions are manual and the x divisions stay
  // automatic by default, so limits and divisions are each seen both dimmed and enabled.
  graph_.xAutoscale = 1;
  graph_.yAutoDivisions = 0;
  graph_.xDivisions = 6;
  graph_.yDivisions = 7;
  User({{XYPANEL_CANCEL, {}}});
  EXPECT_EQ(graph_.UserConfigure(), ERR_CANCELLED);
  EXPECT_TRUE(ui_->dialogWasModal);
  const std::map<int, double> shown = {
      {XYPANEL_XMIN, -1.0},      {XYPANEL_XMAX, 2.0},       {XYPANEL_YMIN, 3.0},     {XYPANEL_YMAX, 4.0},
      {XYPANEL_XAUTOSCALE, 1.0}, {XYPANEL_YAUTOSCALE, 0.0}, {XYPANEL_XAUTODIV, 1.0}, {XYPANEL_YAUTODIV, 0.0},
      {XYPANEL_XDIVISIONS, 6.0}, {XYPANEL_YDIVISIONS, 7.0},
  };
  // These values were recorded before the script touched a control. Toggles are read as numbers
  // too, hence 1.0 and 0.0.
  for (const auto& [control, value] : shown) EXPECT_EQ(ui_->shownAtFirstWait.at(control), value) << control;
  const std::map<int, int> dimmed = {
      {XYPANEL_XMIN, 1}, {XYPANEL_XMAX, 1},       {XYPANEL_YMIN, 0},       {XYPANEL_YMAX, 0},
      {XYPANEL_OK, 0},   {XYPANEL_XDIVISIONS, 1}, {XYPANEL_YDIVISIONS, 0},
  };
  for (const auto& [control, value] : dimmed) EXPECT_EQ(ui_->dimmedSeen.at(0).at(control), value) << control;
  ExpectDialogGone();
}

TEST_F(XYDialogTest, EachToggleDimsAndUndimsItsFields) {
  // GraphUi takes its snapshot before it delivers a step, so snapshot n, counted from 0, shows the
  // effect of the first n steps. The one taken before Cancel therefore shows the result of the
  // fifth step.
  User({{XYPANEL_YAUTOSCALE, 1.0},
        {XYPANEL_XAUTODIV, 0.0},
        {XYPANEL_YAUTODIV, 0.0},
        {XYPANEL_YAUTOSCALE, 0.0},
        {XYPANEL_XAUTOSCALE, 1.0},
        {XYPANEL_CANCEL, {}}});
  EXPECT_EQ(graph_.UserConfigure(), ERR_CANCELLED);
  ASSERT_EQ(ui_->dimmedSeen.size(), 6u);
  // What is dimmed while the program waits for the user's next action.
  const std::vector<std::vector<int>> expected = {
      // XMIN XMAX YMIN YMAX XDIV YDIV
      {0, 0, 0, 0, 1, 1},  // at the start: automatic divisions
      {0, 0, 1, 1, 1, 1},  // y autoscale on
      {0, 0, 1, 1, 0, 1},  // automatic x divisions off
      {0, 0, 1, 1, 0, 0},  // automatic y divisions off
      {0, 0, 0, 0, 0, 0},  // y autoscale off again
      {1, 1, 0, 0, 0, 0},  // x autoscale on
  };
  // Must keep the column order of the table above, as both are indexed by f.
  const int fields[] = {XYPANEL_XMIN, XYPANEL_XMAX, XYPANEL_YMIN, XYPANEL_YMAX, XYPANEL_XDIVISIONS, XYPANEL_YDIVISIONS};
  for (std::size_t wait = 0; wait < expected.size(); ++wait) {
    for (std::size_t f = 0; f < 6; ++f) {
      EXPECT_EQ(ui_->dimmedSeen[wait].at(fields[f]), expected[wait][f]) << "wait " << wait << " field " << f;
    }
  }
}

TEST_F(XYDialogTest, OkStoresEverySetting) {
  // The state line checked below holds the y range, the x range, the autoscale flags of x and y,
  // their automatic division flags and their division counts. So -0.5 and 1.5 land in the third
  // and fourth fields, the flags 0 and 1 show that only y autoscales, and the counts end as 8 and
  // the default 5.
  User({{XYPANEL_XMIN, -0.5},
        {XYPANEL_XMAX, 1.5},
        {XYPANEL_YMIN, 10.0},
        {XYPANEL_YMAX, 20.0},
        {XYPANEL_YAUTOSCALE, 1.0},
        {XYPANEL_XAUTODIV, 0.0},
        {XYPANEL_XDIVISIONS, 8.0},
        {XYPANEL_OK, {}}});
  EXPECT_EQ(graph_.UserConfigure(), 1);
  // y autoscales, so its stored range stays as it was although the fields were changed.
  EXPECT_EQ(Settings(), "0.00000\t5.00000\t-0.50000\t1.50000\t0\t1\t0\t1\t8\t5\t; graph state\n");
  EXPECT_TRUE(Messages().empty());
  ExpectDialogGone();
}

TEST_F(XYDialogTest, CancelChangesNothing) {
  const std::string before = Settings();
  // The controls do change before Cancel, so this covers edits that were made and then abandoned,
  // a toggle among them.
  User({{XYPANEL_XMIN, 3.0}, {XYPANEL_XAUTOSCALE, 1.0}, {XYPANEL_CANCEL, {}}});
  EXPECT_EQ(graph_.UserConfigure(), ERR_CANCELLED);
  EXPECT_EQ(Settings(), before);
  ExpectDialogGone();
}

TEST_F(XYDialogTest, AnXRangeThatIsNotIncreasingIsRefusedAndChangesNothing) {
  // Equal limits are refused as well as reversed ones.
  for (double xMax : {2.0, 1.0}) {
    SCOPED_TRACE(xMax);
    const std::string before = Settings();
    // Popups pile up over the passes, and the message check expects only the one from this pass.
    ui_->ClearPopups();
    // The new y maximum is acceptable by itself, but it must be dropped together with the bad x
    // range.
    User({{XYPANEL_XMIN, 2.0}, {XYPANEL_XMAX, xMax}, {XYPANEL_YMAX, 9.0}, {XYPANEL_OK, {}}});
    EXPECT_EQ(graph_.UserConfigure(), ERR_CANCELLED);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Xmax is not greater than\nXmin."}));
    EXPECT_EQ(Settings(), before);
    ExpectDialogGone();
  }
}

TEST_F(XYDialogTest, AnAutoscaledAxisIsNotCheckedAndKeepsItsRange) {
  User({{XYPANEL_XAUTOSCALE, 1.0}, {XYPANEL_XMIN, 5.0}, {XYPANEL_XMAX, 1.0}, {XYPANEL_OK, {}}});
  EXPECT_EQ(graph_.UserConfigure(), 1);
  EXPECT_EQ(graph_.xAutoscale, 1);
  // Still the default range of 0 to 7: the typed 5 and 1 were neither refused nor stored.
  EXPECT_EQ(graph_.xMin, 0.0);
  EXPECT_EQ(graph_.xMax, 7.0);
  EXPECT_TRUE(Messages().empty());
}

// A y range that cannot be shown is refused like an x range, rather than stored and then dropped
// with every other setting when the settings file is read back.
TEST_F(XYDialogTest, AYRangeThatIsNotIncreasingIsRefused) {
  const std::string before = Settings();
  User({{XYPANEL_YMIN, 4.0}, {XYPANEL_YMAX, 4.0}, {XYPANEL_OK, {}}});
  EXPECT_EQ(graph_.UserConfigure(), ERR_CANCELLED);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Ymax is not greater than\nYmin."}));
  EXPECT_EQ(Settings(), before);
}

TEST_F(XYDialogTest, DivisionCountsBelowOneAreRaisedToOne) {
  // Automatic divisions are on by default, so both fields are dimmed here, yet their counts are
  // still stored. A low count is corrected and OK still succeeds.
  User({{XYPANEL_XDIVISIONS, 0.0}, {XYPANEL_YDIVISIONS, -3.0}, {XYPANEL_OK, {}}});
  EXPECT_EQ(graph_.UserConfigure(), 1);
  EXPECT_EQ(graph_.xDivisions, 1);
  EXPECT_EQ(graph_.yDivisions, 1);
}

TEST_F(XYDialogTest, EventsOfOtherPanelsAreIgnoredAndNoUserMeansCancel) {
  // This event is queued for the main panel. With no script the dialog receives it first, must
  // pass over it, and then finds nothing further to wait for.
  ASSERT_EQ(ui_->PushControlEvent(panel_, PANEL_ZOOMIN), 0);
  EXPECT_EQ(graph_.UserConfigure(), ERR_CANCELLED);  // no step scripted: nothing more to wait for
  ExpectDialogGone();
}

TEST_F(XYDialogTest, WithoutTheResourceFileTheDialogCannotLoad) {
  // The fixture has already loaded the main panel, so only the dialog's own load meets the missing
  // file.
  LoseResourceFile();
  EXPECT_EQ(graph_.UserConfigure(), ERR_OUT_OF_MEMORY);
}

// ---- strip chart ----

class StripDialogTest : public GraphTest {
 protected:
  StripDialogTest() {
    strip_.SetDefaults();
    ui_->dialogResource = STRIPPANEL;
  }
  void User(std::initializer_list<UserStep> steps) { ui_->script.assign(steps.begin(), steps.end()); }

  Strip strip_{panel_, PANEL_STRIPCHART, MENUBAR_GRAPH_STRIP};
};

TEST_F(StripDialogTest, ShowsTheSettingsAndOkStoresTheNewOnes) {
  User({{STRIPPANEL_YMIN, -1.0}, {STRIPPANEL_YMAX, 0.5}, {STRIPPANEL_SPEED, 120.0}, {STRIPPANEL_OK, {}}});
  EXPECT_EQ(strip_.UserConfigure(), 1);
  // The defaults, recorded before the first step put -1 into its field.
  EXPECT_EQ(ui_->shownAtFirstWait.at(STRIPPANEL_YMIN), 0.0);
  EXPECT_EQ(ui_->shownAtFirstWait.at(STRIPPANEL_YMAX), 7.0);
  EXPECT_EQ(ui_->shownAtFirstWait.at(STRIPPANEL_SPEED), 30.0);
  EXPECT_TRUE(ui_->dialogWasModal);
  EXPECT_EQ(strip_.yMin, -1.0);
  EXPECT_EQ(strip_.yMax, 0.5);
  EXPECT_EQ(strip_.scrollSpeed, 120);
  EXPECT_TRUE(ui_->Popups().empty());
  EXPECT_TRUE(ui_->PopupStack().empty());
}

TEST_F(StripDialogTest, ABadRangeIsRefusedAndTheDialogStaysOpenForTheCorrection) {
  // The range is tried as 3 to 3, 3 to 2 and 3 to 3.5, so the first two OKs each bring a popup and
  // the third is accepted. The minimum is entered only once and must survive both refusals.
  User({{STRIPPANEL_YMIN, 3.0},
        {STRIPPANEL_YMAX, 3.0},
        {STRIPPANEL_OK, {}},
        {STRIPPANEL_YMAX, 2.0},
        {STRIPPANEL_OK, {}},
        {STRIPPANEL_YMAX, 3.5},
        {STRIPPANEL_OK, {}}});
  EXPECT_EQ(strip_.UserConfigure(), 1);
  ASSERT_EQ(ui_->Popups().size(), 2u);
  for (const auto& popup : ui_->Popups()) {
    EXPECT_EQ(popup.title, "");
    EXPECT_EQ(popup.text, "Ymax is not greater than\nYmin.");
  }
  EXPECT_EQ(strip_.yMin, 3.0);
  EXPECT_EQ(strip_.yMax, 3.5);
}

TEST_F(StripDialogTest, CancelKeepsTheSettingsEvenAfterARefusedRange) {
  // 9 lies above the default maximum of 7, so OK is refused. The Cancel that follows must drop the
  // valid speed of 5 as well.
  User({{STRIPPANEL_YMIN, 9.0}, {STRIPPANEL_SPEED, 5.0}, {STRIPPANEL_OK, {}}, {STRIPPANEL_CANCEL, {}}});
  EXPECT_EQ(strip_.UserConfigure(), ERR_CANCELLED);
  EXPECT_EQ(strip_.yMin, 0.0);
  EXPECT_EQ(strip_.yMax, 7.0);
  EXPECT_EQ(strip_.scrollSpeed, 30);
  EXPECT_TRUE(ui_->PopupStack().empty());
  for (int handle : ui_->LoadedPanels()) EXPECT_NE(ui_->PanelResourceId(handle), STRIPPANEL);
}

TEST_F(StripDialogTest, TheScrollSpeedStaysWithinItsField) {
  // A speed outside 1 to 9999 is moved to the nearer limit instead of being refused: 0 becomes 1
  // and 20000 becomes 9999.
  User({{STRIPPANEL_SPEED, 0.0}, {STRIPPANEL_OK, {}}});
  EXPECT_EQ(strip_.UserConfigure(), 1);
  EXPECT_EQ(strip_.scrollSpeed, 1);
  User({{STRIPPANEL_SPEED, 20000.0}, {STRIPPANEL_OK, {}}});
  EXPECT_EQ(strip_.UserConfigure(), 1);
  EXPECT_EQ(strip_.scrollSpeed, 9999);
}

TEST_F(StripDialogTest, NoUserMeansCancelAndAMissingResourceFileMeansNoDialog) {
  // This call needs the dialog to load, so it has to come before the resource file is removed.
  EXPECT_EQ(strip_.UserConfigure(), ERR_CANCELLED);
  LoseResourceFile();
  EXPECT_EQ(strip_.UserConfigure(), ERR_OUT_OF_MEMORY);
}

}  // namespace
