// The main panel's indicators beside the graph: channel buttons and their values, rate, lost count,
// bin size, temperatures, depth, status, title and clock texts, and the Start/Stop button.
//
// Channel n is the toggle PANEL_CHAN(n+1) with the value text PANEL_VAL(n+1). SortTraces hands out the
// channels from 19 downwards, so channel 19 (PANEL_CHAN20) is the top button of the column and
// channel 0 (PANEL_CHAN1) the bottom one: the first selected trace sits at the top and the traces
// read down the column in their own order.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fixed_format.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "display/display.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

namespace {

// The legend that replaces the channel buttons while the a/c spectrum is shown.
constexpr int kAbsorptionChannel = 18;
constexpr int kAttenuationChannel = 19;
constexpr int kAbsorptionRGB = 0xFF0000;
constexpr int kAttenuationRGB = 0x0000FF;

// Start/Stop button states.
constexpr int kStartRGB = 0x00FFFF;
constexpr int kStopRGB = 0xFF0000;
constexpr int kOpenRGB = 0x0088FF;

void SetText(int control, const std::string& text) { SetCtrlVal(MainPanelID, control, text); }

void SetVisible(int control, bool visible) { SetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, visible ? 1 : 0); }

void SetStartStop(const char* label, int rgb, const char* shortcut) {
  SetCtrlAttribute(MainPanelID, PANEL_STARTSTOP, ATTR_LABEL_TEXT, label);
  // On a command button the frame colour is the colour of the whole button face.
  SetCtrlAttribute(MainPanelID, PANEL_STARTSTOP, ATTR_FRAME_COLOR, rgb);
  SetCtrlAttribute(MainPanelID, PANEL_STARTSTOP, ATTR_SHORTCUT_KEY, shortcut);
}

bool HasExtTemp(const Display& display) { return display.source && display.source->HasExtTemp() != 0; }
bool HasDepth(const Display& display) { return display.source && display.source->HasDepth() != 0; }

// Case-blind equality over the whole of both texts.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Writes `text` into `control` unless the control already shows it, whatever the case.
void WriteIfChanged(int control, const char* text) {
  if (!text) return;
  std::string showing;
  if (GetCtrlVal(MainPanelID, control, &showing) == 0 && SameText(showing, text)) return;
  SetText(control, text);
}

const int kChannelButtons[Display::kChannels] = {PANEL_CHAN1,  PANEL_CHAN2,  PANEL_CHAN3,  PANEL_CHAN4,  PANEL_CHAN5,
                                                 PANEL_CHAN6,  PANEL_CHAN7,  PANEL_CHAN8,  PANEL_CHAN9,  PANEL_CHAN10,
                                                 PANEL_CHAN11, PANEL_CHAN12, PANEL_CHAN13, PANEL_CHAN14, PANEL_CHAN15,
                                                 PANEL_CHAN16, PANEL_CHAN17, PANEL_CHAN18, PANEL_CHAN19, PANEL_CHAN20};

const int kChannelValues[Display::kChannels] = {PANEL_VAL1,  PANEL_VAL2,  PANEL_VAL3,  PANEL_VAL4,  PANEL_VAL5,
                                                PANEL_VAL6,  PANEL_VAL7,  PANEL_VAL8,  PANEL_VAL9,  PANEL_VAL10,
                                                PANEL_VAL11, PANEL_VAL12, PANEL_VAL13, PANEL_VAL14, PANEL_VAL15,
                                                PANEL_VAL16, PANEL_VAL17, PANEL_VAL18, PANEL_VAL19, PANEL_VAL20};

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

// "%<width>.<decimals>lf" of `value`, NUL-ended, in `text`: the values are shown many times a second in
// a fast replay, where printf's cost would show.
struct FixedText {
  FixedText(double value, int width, int decimals) {
    char digits[kFixedTextMax];
    const auto length = static_cast<std::size_t>(WriteFixed(digits, value, decimals) - digits);
    const std::size_t pad = length < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - length : 0;
    std::memset(text, ' ', pad);
    std::memcpy(text + pad, digits, length);
    text[pad + length] = '\0';
  }
  char text[kFixedTextMax + 16];
};

bool AcSpectrumShown(const Display& display) { return display.current && display.current->GetType() == GRAPH_SPECT2; }

void PaintChannelButton(int channel, const std::string& text, int rgb) {
  const int button = kChannelButtons[channel];
  SetCtrlAttribute(MainPanelID, button, ATTR_LABEL_TEXT, text.c_str());
  SetCtrlAttribute(MainPanelID, button, ATTR_TEXT_COLOR, rgb & 0xFFFFFF);
}

}  // namespace

void Display::InitInfo() {
  for (int channel = 0; channel < kChannels; ++channel) {
    SetCtrlAttribute(MainPanelID, kChannelButtons[channel], ATTR_LABEL_TEXT, "");
    SetCtrlVal(MainPanelID, kChannelButtons[channel], 0);
  }
  SetCtrlVal(MainPanelID, PANEL_ALLCHAN, 0);
  for (int channel = 0; channel < kChannels; ++channel) SetText(kChannelValues[channel], "");
  SetText(PANEL_RATE, "");
  SetText(PANEL_RATEUNIT, "");
  SetText(PANEL_LOST, "");
  SetText(PANEL_BINSIZE, "");
  SetText(PANEL_UPDATESIZE, "");
  SetText(PANEL_TEMP, "");
  SetText(PANEL_TEMPCAPTION, "");
  SetText(PANEL_EXTTEMP, "");
  SetText(PANEL_EXTTEMPCAPTION, "");
  SetText(PANEL_DEPTH, "");
  SetText(PANEL_DEPTHCAPTION, "");
}

void Display::HideInfo() {
  for (int channel = 0; channel < kChannels; ++channel) SetVisible(kChannelButtons[channel], false);
  SetVisible(PANEL_ALLCHAN, false);
  for (int channel = 0; channel < kChannels; ++channel) SetVisible(kChannelValues[channel], false);
  for (int control : {PANEL_RATE, PANEL_RATEUNIT, PANEL_LOST, PANEL_BINSIZE, PANEL_UPDATESIZE, PANEL_TEMP,
                      PANEL_TEMPCAPTION, PANEL_EXTTEMP, PANEL_EXTTEMPCAPTION, PANEL_DEPTH, PANEL_DEPTHCAPTION}) {
    SetVisible(control, false);
  }
}

void Display::ShowInfo() {
  const bool acSpectrum = AcSpectrumShown(*this);
  if (acSpectrum) {
    // The a/c spectrum draws every absorption trace in one colour and every attenuation trace in
    // another: two buttons become its legend and the traces' own buttons go.
    for (int channel = 0; channel < kChannels; ++channel) {
      SetVisible(kChannelButtons[channel], channel == kAbsorptionChannel || channel == kAttenuationChannel);
    }
    PaintChannelButton(kAbsorptionChannel, "Absorption (A)", kAbsorptionRGB);
    PaintChannelButton(kAttenuationChannel, "Attenuation (C)", kAttenuationRGB);
  } else {
    bool visible[kChannels] = {};
    const int count = std::clamp(traceCount, 0, kMaxTraces);
    bool anySelected = false;
    for (int i = 0; i < count; ++i) anySelected = anySelected || selected[i] != 0;
    for (int i = 0; i < count; ++i) {
      const int channel = channelSlot[i];
      if (channel >= 0 && channel < kChannels && (selected[i] || !anySelected)) visible[channel] = true;
    }
    for (int channel = 0; channel < kChannels; ++channel) SetVisible(kChannelButtons[channel], visible[channel]);
  }
  SetVisible(PANEL_ALLCHAN, true);
  for (int channel = 0; channel < kChannels; ++channel) SetVisible(kChannelValues[channel], !acSpectrum);
  for (int control : {PANEL_RATE, PANEL_RATEUNIT, PANEL_LOST, PANEL_BINSIZE, PANEL_UPDATESIZE, PANEL_TEMP,
                      PANEL_TEMPCAPTION, PANEL_DEPTH, PANEL_DEPTHCAPTION}) {
    SetVisible(control, true);
  }
  const bool ext = HasExtTemp(*this);
  SetVisible(PANEL_EXTTEMP, ext);
  SetVisible(PANEL_EXTTEMPCAPTION, ext);
}

void Display::UpdateBinsize(long long samplesPerBin, long long samplesPerUpdate) {
  // A bin size below one never reaches here from a source; it must not divide by zero all the same.
  const long long binsPerUpdate = samplesPerBin > 0 ? samplesPerUpdate / samplesPerBin : 0;
  SetText(PANEL_BINSIZE, Format("Averaging %lld sample%s / bin", samplesPerBin, samplesPerBin == 1 ? "" : "s"));
  SetText(PANEL_UPDATESIZE, Format("Plotting %lld bin%s / update", binsPerUpdate, binsPerUpdate == 1 ? "" : "s"));
}

void Display::UpdateRate(double rate) {
  SetText(PANEL_RATE, Format("%.1lf", rate));
  SetText(PANEL_RATEUNIT, "samples/sec");
}

void Display::UpdateLost() {
  if (!source) return;
  const int lost = source->GetLostCount();
  if (lost <= 0) return;
  SetText(PANEL_LOST, Format("%d of %ld lost", lost, static_cast<long>(samplesPlotted)));
}

void Display::UpdateTemp(const char* text, const char* extText) {
  if (text) {
    SetText(PANEL_TEMP, text);
    SetText(PANEL_TEMPCAPTION, "Temp (C)");
  }
  if (extText && HasExtTemp(*this)) {
    SetText(PANEL_EXTTEMP, extText);
    SetText(PANEL_EXTTEMPCAPTION, "Ext. Temp (C)");
  }
}

void Display::UpdateDepth(const char* text) {
  if (!text || !HasDepth(*this)) return;
  SetText(PANEL_DEPTH, text);
  SetText(PANEL_DEPTHCAPTION, "Depth (meters)");
}

void Display::UpdateValue(int channel, double value) {
  if (channel < 0 || channel >= kChannels) return;
  // A corrected value that could not be made is not a number: nothing is shown for it.
  SetCtrlVal(MainPanelID, kChannelValues[channel], std::isfinite(value) ? FixedText(value, 8, 4).text : "");
}

void Display::UpdateLabel(int channel, const char* text, int rgb) {
  if (channel < 0 || channel >= kChannels) return;
  // The two legend buttons of the a/c spectrum keep their legend.
  if (AcSpectrumShown(*this)) return;
  PaintChannelButton(channel, text ? text : "", rgb);
}

void Display::ShowStopButton() { SetStartStop("F2 to stop", kStopRGB, "F2"); }

void Display::HideStopButton() { SetStartStop("F1 to start", kStartRGB, "F1"); }

void Display::DisableStopButton() { SetStartStop("^O to Open", kOpenRGB, "Ctrl+O"); }

void UpdateValues(Display& display, int count, const int* shown, const int* channelSlot, const double* values,
                  double intTemp, double extTemp, double depth) {
  if (shown && channelSlot && values) {
    const int traces = std::clamp(count, 0, Display::kMaxTraces);
    for (int i = 0; i < traces; ++i) {
      if (shown[i]) display.UpdateValue(channelSlot[i], values[i]);
    }
  }
  display.UpdateTemp(FixedText(intTemp, 6, 1).text, FixedText(extTemp, 6, 1).text);
  if (HasDepth(display)) display.UpdateDepth(FixedText(depth, 7, 2).text);
}

void UpdateTimeDate(Display& /*display*/, const char* title, const char* date, const char* time, const char* elapsed) {
  WriteIfChanged(PANEL_TITLE, title);
  WriteIfChanged(PANEL_DATE, date);
  WriteIfChanged(PANEL_TIME, time);
  WriteIfChanged(PANEL_ELAPSED, elapsed);
}

void UpdateStatus(Display& display, int status) {
  if (status == display.lastStatus) return;
  display.lastStatus = status;
  // The status word is 32 bits: printed through an unsigned long of those bits, never sign-extended.
  const unsigned long word = static_cast<uint32_t>(status);
  SetText(PANEL_STATUS, status == 0 ? std::string() : Format("Status: %08lX", word));
}

void SortTraces(Display& display) {
  std::fill(std::begin(display.channelSlot), std::end(display.channelSlot), -1);
  const int count = std::clamp(display.traceCount, 0, Display::kMaxTraces);
  bool anySelected = false;
  for (int i = 0; i < count; ++i) anySelected = anySelected || display.selected[i] != 0;
  // With nothing selected every trace is shown (InitPlot), and the channels go to the shown traces
  // so that they all appear in the indicators.
  const int* wanted = anySelected ? display.selected : display.shown;
  int next = Display::kChannels - 1;
  for (int i = 0; i < count && next >= 0; ++i) {
    if (wanted[i]) display.channelSlot[i] = next--;
  }
}

void PutUpLabels(Display& display) {
  if (!display.source) return;
  const int count = std::clamp(display.traceCount, 0, Display::kMaxTraces);
  for (int i = 0; i < count; ++i) {
    const int channel = display.channelSlot[i];
    if (!display.shown[i] || channel < 0 || channel >= Display::kChannels) continue;
    std::string heading;
    display.source->GetHeading(i, heading);
    display.UpdateLabel(channel, heading.c_str(), TraceRGB(display.colors[i]));
  }
}

void AutoZoomChannel(Display& display, int channel) {
  if (display.samplesPlotted == 0 || !display.current) return;
  double low = 0.0, high = 0.0;
  if (channel == -1) {
    low = display.allMin;
    high = display.allMax;
  } else {
    if (channel < 0 || channel >= Display::kChannels) return;
    const int* slot = std::find(std::begin(display.channelSlot), std::end(display.channelSlot), channel);
    if (slot == std::end(display.channelSlot)) return;
    const auto trace = slot - std::begin(display.channelSlot);
    low = display.traceMin[trace];
    high = display.traceMax[trace];
  }
  // Samples were counted but none was valid yet (the extremes are still at their start values), or a
  // value was not finite: there is nothing to fit to.
  if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) return;
  const double span = std::clamp(high - low, 1e-5, 1e5);
  const double margin = span / 2.0;
  const double step = std::pow(10.0, std::floor(std::log10(span) + 0.5)) / 2.0;
  display.current->XBounds(RoundToNearest(low - margin, step), RoundToNearest(high + margin, step));
}

void ZoomGraph(Display& display, double factor) {
  if (display.current) display.current->XZoom(factor);
}

void MoveGraph(Display& display, double amount) {
  if (display.current) display.current->XMove(amount);
}

double RoundToNearest(double x, double step) { return step * std::floor(0.5 + x / step); }
