// The main panel's text indicators and the Start/Stop button, on the real main panel (headless).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display_info_test_util.h"

namespace {

using display_info_test::InfoSource;
using display_info_test::InfoTest;
using display_info_test::kButtons;
using display_info_test::kValues;

// Every text that InitInfo clears, with the value indicators.
std::vector<int> InfoTexts() {
  // Starts from the value indicators and adds the other texts. The status and title are left out,
  // since InitInfo and HideInfo do not touch them.
  std::vector<int> texts(std::begin(kValues), std::end(kValues));
  texts.insert(texts.end(), {PANEL_RATE, PANEL_RATEUNIT, PANEL_LOST, PANEL_BINSIZE, PANEL_UPDATESIZE, PANEL_TEMP,
                             PANEL_TEMPCAPTION, PANEL_EXTTEMP, PANEL_EXTTEMPCAPTION, PANEL_DEPTH, PANEL_DEPTHCAPTION});
  return texts;
}

TEST_F(InfoTest, InitInfoEmptiesTheTextsAndLabelsAndReleasesTheButtonsButLeavesStatusAndTitle) {
  // Everything is filled and pressed first, so that an empty text or a released button afterwards
  // is InitInfo's doing and not the panel's initial state.
  for (int control : InfoTexts()) SetCtrlVal(MainPanelID, control, "old");
  for (int button : kButtons) {
    SetCtrlAttribute(MainPanelID, button, ATTR_LABEL_TEXT, "a412");
    SetCtrlVal(MainPanelID, button, 1);
  }
  SetCtrlVal(MainPanelID, PANEL_ALLCHAN, 1);
  SetCtrlVal(MainPanelID, PANEL_STATUS, "Status: 00000001");
  SetCtrlVal(MainPanelID, PANEL_TITLE, "METER.DEV: unit");

  display_.InitInfo();

  for (int control : InfoTexts()) EXPECT_EQ(Text(control), "") << "control " << control;
  for (int button : kButtons) {
    EXPECT_EQ(Label(button), "") << "button " << button;
    EXPECT_EQ(Pressed(button), 0) << "button " << button;
  }
  EXPECT_EQ(Pressed(PANEL_ALLCHAN), 0);
  // This button is released like the others but keeps its label, which does not depend on the
  // traces.
  EXPECT_EQ(Label(PANEL_ALLCHAN), "All channels");
  EXPECT_EQ(Text(PANEL_STATUS), "Status: 00000001");
  EXPECT_EQ(Text(PANEL_TITLE), "METER.DEV: unit");
}

TEST_F(InfoTest, ShowInfoShowsTheButtonsOfChannelsWithTracesAndTheExternalPairOnlyWithExternalTemperature) {
  // Both settings run on the same panel, so the external pair has to follow the source attached
  // last.
  for (int ext : {0, 1}) {
    SCOPED_TRACE("external temperature " + std::to_string(ext));
    Attach({"a412", "a440", "a488", "c412"}).extTemp = ext;
    Select({0, 2});
    SortTraces(display_);
    // Hides what the previous pass left visible, so that ShowInfo alone accounts for what is seen
    // below.
    display_.HideInfo();
    display_.ShowInfo();

    for (int channel = 0; channel < Display::kChannels; ++channel) {
      // Two selected traces take channels 19 and 18. The buttons follow the traces, while the
      // value indicators are shown for the whole column.
      EXPECT_EQ(Visible(kButtons[channel]), channel == 19 || channel == 18) << "channel " << channel;
      EXPECT_TRUE(Visible(kValues[channel])) << "channel " << channel;
    }
    for (int control : {PANEL_ALLCHAN, PANEL_RATE, PANEL_RATEUNIT, PANEL_LOST, PANEL_BINSIZE, PANEL_UPDATESIZE,
                        PANEL_TEMP, PANEL_TEMPCAPTION, PANEL_DEPTH, PANEL_DEPTHCAPTION}) {
      EXPECT_TRUE(Visible(control)) << "control " << control;
    }
    EXPECT_EQ(Visible(PANEL_EXTTEMP), ext == 1);
    EXPECT_EQ(Visible(PANEL_EXTTEMPCAPTION), ext == 1);
  }
}

TEST_F(InfoTest, HideInfoHidesEveryIndicatorGroupButNotStatusTitleOrClock) {
  // External temperature is switched on so that its pair is visible before HideInfo and the check
  // on it means something.
  Attach({"a412", "a440"}).extTemp = 1;
  Select({0, 1});
  SortTraces(display_);
  display_.ShowInfo();
  display_.HideInfo();
  for (int button : kButtons) EXPECT_FALSE(Visible(button)) << "button " << button;
  EXPECT_FALSE(Visible(PANEL_ALLCHAN));
  for (int control : InfoTexts()) EXPECT_FALSE(Visible(control)) << "control " << control;
  for (int control : {PANEL_STATUS, PANEL_TITLE, PANEL_DATE, PANEL_TIME, PANEL_ELAPSED, PANEL_STARTSTOP}) {
    EXPECT_TRUE(Visible(control)) << "control " << control;
  }
}

TEST_F(InfoTest, WithTheAcSpectrumShownTwoButtonsBecomeItsLegendAndTheValuesAreHidden) {
  Attach({"a412", "a440", "a488", "c412"}, GRAPH_SPECT2);
  display_.colors[0] = 75;
  Select({0, 1, 2, 3});
  SortTraces(display_);
  display_.InitInfo();
  display_.ShowInfo();
  PutUpLabels(display_);
  // An ordinary label for channel 18 must not overwrite the legend while this graph is shown.
  display_.UpdateLabel(18, "a412", 0x00FF00);

  // PANEL_CHAN19 is channel 18, and PANEL_CHAN20 is channel 19. The legend has its own fixed red
  // and blue, whatever colours the traces on those channels have.
  EXPECT_EQ(Label(PANEL_CHAN19), "Absorption (A)");
  EXPECT_EQ(Attr(PANEL_CHAN19, ATTR_TEXT_COLOR), 0xFF0000);
  EXPECT_EQ(Label(PANEL_CHAN20), "Attenuation (C)");
  EXPECT_EQ(Attr(PANEL_CHAN20, ATTR_TEXT_COLOR), 0x0000FF);
  for (int channel = 0; channel < Display::kChannels; ++channel) {
    // Four traces hold channels 19 to 16, but only the two legend buttons appear.
    EXPECT_EQ(Visible(kButtons[channel]), channel >= 18) << "channel " << channel;
    EXPECT_FALSE(Visible(kValues[channel])) << "channel " << channel;
  }
  EXPECT_TRUE(Visible(PANEL_ALLCHAN));
}

TEST_F(InfoTest, StartStopButtonStatesCarryLabelColourAndShortcut) {
  struct State {
    void (Display::*set)();
    const char* label;
    int rgb;
    const char* shortcut;
  };
  // The first state comes back at the end to show that label, colour and shortcut are all replaced
  // again after the button was disabled.
  const State states[] = {
      {&Display::HideStopButton, "F1 to start", 0x00FFFF, "F1"},
      {&Display::ShowStopButton, "F2 to stop", 0xFF0000, "F2"},
      {&Display::DisableStopButton, "^O to Open", 0x0088FF, "Ctrl+O"},
      {&Display::HideStopButton, "F1 to start", 0x00FFFF, "F1"},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.label);
    (display_.*state.set)();
    EXPECT_EQ(Label(PANEL_STARTSTOP), state.label);
    EXPECT_EQ(Attr(PANEL_STARTSTOP, ATTR_FRAME_COLOR), state.rgb);
    std::string shortcut;
    ASSERT_EQ(GetCtrlAttribute(MainPanelID, PANEL_STARTSTOP, ATTR_SHORTCUT_KEY, &shortcut), 0);
    EXPECT_EQ(shortcut, state.shortcut);
  }
}

TEST_F(InfoTest, LostTextStaysEmptyWhileNothingIsLostThenCountsAgainstTheSamplesPlotted) {
  InfoSource& source = Attach({"a412"});
  display_.InitInfo();
  display_.samplesPlotted = 1200;
  display_.UpdateLost();
  EXPECT_EQ(Text(PANEL_LOST), "");
  // The sample count was already 1200 at the first call, so it is the loss alone that brings the
  // text up.
  source.SetLost(3);
  display_.UpdateLost();
  EXPECT_EQ(Text(PANEL_LOST), "3 of 1200 lost");

  display_.source.reset();
  // The count is changed so that a rewrite would be seen. Without a source the text keeps what it
  // last said instead of emptying or mixing old losses with a new count.
  display_.samplesPlotted = 5000;
  display_.UpdateLost();
  EXPECT_EQ(Text(PANEL_LOST), "3 of 1200 lost");
}

TEST_F(InfoTest, BinSizeTextsUseSingularForOne) {
  struct Case {
    int samplesPerBin, samplesPerUpdate;
    const char* bin;
    const char* update;
  };
  // The second text counts bins, not samples: 50 samples per update at 10 per bin are 5 bins. The
  // singular is chosen for each number by itself, and zero takes the plural.
  const Case cases[] = {
      {1, 1, "Averaging 1 sample / bin", "Plotting 1 bin / update"},
      {10, 10, "Averaging 10 samples / bin", "Plotting 1 bin / update"},
      {10, 50, "Averaging 10 samples / bin", "Plotting 5 bins / update"},
      {1, 2, "Averaging 1 sample / bin", "Plotting 2 bins / update"},
      // Not given by any source; it must not divide by zero.
      {0, 5, "Averaging 0 samples / bin", "Plotting 0 bins / update"},
  };
  for (const Case& c : cases) {
    display_.UpdateBinsize(c.samplesPerBin, c.samplesPerUpdate);
    EXPECT_EQ(Text(PANEL_BINSIZE), c.bin);
    EXPECT_EQ(Text(PANEL_UPDATESIZE), c.update);
  }
}

TEST_F(InfoTest, RateShowsOneDecimalWithItsUnit) {
  // Rounded, not cut off: 5.96 becomes 6.0, with the zero kept.
  display_.UpdateRate(5.96);
  EXPECT_EQ(Text(PANEL_RATE), "6.0");
  EXPECT_EQ(Text(PANEL_RATEUNIT), "samples/sec");
  display_.UpdateRate(1234.44);
  EXPECT_EQ(Text(PANEL_RATE), "1234.4");
}

TEST_F(InfoTest, StatusIsRewrittenOnlyWhenItChangesAndIsEmptyForZero) {
  // UpdateStatus compares with this field, so it is set to a known start; otherwise the first
  // write might not be due.
  display_.lastStatus = 0;
  UpdateStatus(display_, 0x12AB);
  EXPECT_EQ(Text(PANEL_STATUS), "Status: 000012AB");
  // UpdateStatus stores the new value itself, which is what makes the repeated call below write
  // nothing.
  EXPECT_EQ(display_.lastStatus, 0x12AB);
  EXPECT_EQ(ui_->textWrites[PANEL_STATUS], 1);

  UpdateStatus(display_, 0x12AB);
  EXPECT_EQ(ui_->textWrites[PANEL_STATUS], 1);

  UpdateStatus(display_, 0);
  EXPECT_EQ(Text(PANEL_STATUS), "");
  // Emptying the text is a write too, but it happens once: the next zero equals the stored status.
  EXPECT_EQ(ui_->textWrites[PANEL_STATUS], 2);
  UpdateStatus(display_, 0);
  EXPECT_EQ(ui_->textWrites[PANEL_STATUS], 2);

  // All 32 bits, never sign-extended.
  UpdateStatus(display_, static_cast<int>(0x80000001u));
  EXPECT_EQ(Text(PANEL_STATUS), "Status: 80000001");
}

TEST_F(InfoTest, TimeDateWritesOnlyTextsThatDifferBeyondCase) {
  SetCtrlVal(MainPanelID, PANEL_TITLE, "METER.DEV: Unit 7  (0C0004D2)");
  SetCtrlVal(MainPanelID, PANEL_DATE, "12-15-2026");
  SetCtrlVal(MainPanelID, PANEL_TIME, "16:57:29");
  SetCtrlVal(MainPanelID, PANEL_ELAPSED, "Elapsed 00:00:01");
  // Forgets the writes made while setting up, so the counts below belong to UpdateTimeDate.
  ui_->textWrites.clear();

  // Covers the ways a text is left alone: the title differs in case only, the date is the same,
  // and a null pointer means no change to the time. Only the elapsed text, with a new last digit,
  // is written.
  UpdateTimeDate(display_, "meter.dev: UNIT 7  (0c0004d2)", "12-15-2026", nullptr, "Elapsed 00:00:02");
  EXPECT_EQ(ui_->textWrites[PANEL_TITLE], 0);
  // The spelling already on the panel stays; the other case is not copied in.
  EXPECT_EQ(Text(PANEL_TITLE), "METER.DEV: Unit 7  (0C0004D2)");
  EXPECT_EQ(ui_->textWrites[PANEL_DATE], 0);
  EXPECT_EQ(ui_->textWrites[PANEL_TIME], 0);
  EXPECT_EQ(Text(PANEL_TIME), "16:57:29");
  EXPECT_EQ(ui_->textWrites[PANEL_ELAPSED], 1);
  EXPECT_EQ(Text(PANEL_ELAPSED), "Elapsed 00:00:02");

  // A text that only grows by a character at the end is a different text.
  UpdateTimeDate(display_, "METER.DEV: Unit 7  (0C0004D2)x", nullptr, "16:57:30", nullptr);
  EXPECT_EQ(Text(PANEL_TITLE), "METER.DEV: Unit 7  (0C0004D2)x");
  EXPECT_EQ(Text(PANEL_TIME), "16:57:30");
}

TEST_F(InfoTest, ValuesTemperaturesAndDepthTakeTheirFormatsAndOnlyWhatTheSourceHas) {
  for (int has : {0, 1}) {
    SCOPED_TRACE("external temperature and depth " + std::to_string(has));
    InfoSource& source = Attach({"a412", "a440", "a488"});
    source.extTemp = source.depth = has;
    // Trace 1 is not selected, so its 99.0 must turn up nowhere. Trace 0 takes channel 19 and
    // trace 2 channel 18, not 17.
    Select({0, 2});
    SortTraces(display_);
    display_.InitInfo();
    const double values[] = {0.12345678, 99.0, -1.5};
    // After the values come the internal temperature, the external temperature and the depth. The
    // last two are passed in both passes, so it is the source that decides whether they are shown.
    UpdateValues(display_, 3, display_.shown, display_.channelSlot, values, 21.34, 19.87, 12.345);

    // Channel values are eight wide with four decimals, temperatures six with one, depth seven
    // with two. Padding is part of the text, so 0.12345678 has two leading blanks.
    EXPECT_EQ(Text(kValues[19]), "  0.1235");
    EXPECT_EQ(Text(kValues[18]), " -1.5000");
    for (int channel = 0; channel < 18; ++channel) EXPECT_EQ(Text(kValues[channel]), "") << "channel " << channel;
    EXPECT_EQ(Text(PANEL_TEMP), "  21.3");
    EXPECT_EQ(Text(PANEL_TEMPCAPTION), "Temp (C)");
    EXPECT_EQ(Text(PANEL_EXTTEMP), has ? "  19.9" : "");
    EXPECT_EQ(Text(PANEL_EXTTEMPCAPTION), has ? "Ext. Temp (C)" : "");
    EXPECT_EQ(Text(PANEL_DEPTH), has ? "  12.35" : "");
    EXPECT_EQ(Text(PANEL_DEPTHCAPTION), has ? "Depth (meters)" : "");
  }
}

// The texts are printf's, byte for byte, whatever the value: rounding at the last decimal, ties,
// widths overrun, signs, and what is not a number.
TEST_F(InfoTest, ValueTextsAreWhatPrintfWrites) {
  InfoSource& source = Attach({"a412"});
  source.extTemp = source.depth = 1;
  Select({0});
  SortTraces(display_);
  display_.InitInfo();
  // The same number goes to the channel value, both temperatures and the depth, so it is rounded
  // at four, one and two decimals. 1.25 is an exact tie at one decimal; 0.05 is not, as a double
  // cannot hold it exactly.
  const double cases[] = {0.0,      -0.0,       0.00005,     0.00015,   -0.00005, 1.23455,   2.5e-5,
                          99.99995, 12345.6789, -12345.6789, 1e13,      -1e15,    1e300,     0.1 + 0.2,
                          1.25,     0.05,       -0.05,       1.0 / 3.0, NAN,      -INFINITY, INFINITY};
  for (double value : cases) {
    SCOPED_TRACE(value);
    UpdateValues(display_, 1, display_.shown, display_.channelSlot, &value, value, value, value);
    // Large enough for 1e300, which has 301 digits before its decimal point. The expected text
    // comes from the C library in use, so ties are settled the same way on both sides.
    char expected[400];
    if (std::isfinite(value)) {
      std::snprintf(expected, sizeof expected, "%8.4lf", value);
      EXPECT_EQ(Text(kValues[19]), expected);
    } else {
      EXPECT_EQ(Text(kValues[19]), "");  // no value could be made
    }
    // Temperatures and depth have no such exception: for NaN and the infinities they show printf's
    // own words.
    std::snprintf(expected, sizeof expected, "%6.1lf", value);
    EXPECT_EQ(Text(PANEL_TEMP), expected);
    EXPECT_EQ(Text(PANEL_EXTTEMP), expected);
    std::snprintf(expected, sizeof expected, "%7.2lf", value);
    EXPECT_EQ(Text(PANEL_DEPTH), expected);
  }
}

TEST_F(InfoTest, ValueOfAChannelOutsideTheColumnIsIgnored) {
  display_.InitInfo();
  // InitInfo's own writes are dropped, so an empty record below proves that the calls wrote to no
  // control, not even a wrong one.
  ui_->textWrites.clear();
  for (int channel : {-1, 20, 255}) display_.UpdateValue(channel, 1.0);
  EXPECT_TRUE(ui_->textWrites.empty());
  display_.UpdateValue(0, 1.0);
  EXPECT_EQ(Text(PANEL_VAL1), "  1.0000");
}

TEST_F(InfoTest, WithoutASourceOnlyTheInternalTemperatureIsWrittenAndNothingFails) {
  // No source is attached in this test, so each call has to cope without one.
  display_.InitInfo();
  display_.ShowInfo();
  display_.UpdateTemp("  20.0", "  18.0");
  display_.UpdateDepth("   3.00");
  display_.UpdateLost();
  PutUpLabels(display_);
  EXPECT_EQ(Text(PANEL_TEMP), "  20.0");
  // A text was passed for the external temperature and the depth, but whether they exist is the
  // source's to say. Without one they stay empty.
  EXPECT_EQ(Text(PANEL_EXTTEMP), "");
  EXPECT_EQ(Text(PANEL_DEPTH), "");
  EXPECT_EQ(Text(PANEL_LOST), "");
  EXPECT_FALSE(Visible(PANEL_EXTTEMP));
  for (int button : kButtons) EXPECT_FALSE(Visible(button)) << "button " << button;
}

}  // namespace
