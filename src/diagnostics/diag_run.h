// DiagRun: the live self-check of a meter, the same for every model: the reset, the panel over the
// main panel, one sample whenever the meter has bytes waiting, until Done, a failure or a silence,
// then the report. What differs between the models is their panel and how long a silence may last.
#pragma once

#include <functional>

class Source;
struct DiagData;
struct DiagPanelLayout;

// The meter's own steps of the run.
struct DiagRunSteps {
  // Resets the meter and fills the wavelengths and limits; ERR_SERIAL_MISMATCH lets the run go on.
  std::function<int(DiagData& data)> start;
  // One record into the history (slot advanced) and the panel's redraw: 1, ERR_NO_DATA for a
  // skipped record, or a failure that ends the run.
  std::function<int(DiagData& data, int panel, int& slot, int sampleCount)> refresh;
  // Asks for the report file and writes the report into it.
  std::function<int(DiagData& data)> report;
};

// Runs the check on `meter` (`connected`: it has a line to read) with the panel `layout` names: a
// sample whenever CanRead says bytes wait, until Done, a failure of a sample, or `silenceSeconds`
// without a good one (ERR_TIMED_OUT). Once the panel was shown the report is offered however the run
// ended. Returns ERR_OUT_OF_MEMORY when the record or the panel cannot be made, ERR_NOT_CONNECTED,
// the start's failure (no panel shown), or the status the run ended with.
int DiagRunPanel(Source& meter, bool connected, const DiagPanelLayout& layout, double silenceSeconds,
                 const DiagRunSteps& steps);

// The run with the steps of a meter class: its StartDiagnostics, RefreshDiagnostics and DiagReport.
template <class M>
int DiagRun(M& meter, bool connected, const DiagPanelLayout& layout, double silenceSeconds) {
  return DiagRunPanel(meter, connected, layout, silenceSeconds,
                      {[&](DiagData& d) { return meter.StartDiagnostics(d); },
                       [&](DiagData& d, int panel, int& slot, int sampleCount) {
                         return meter.RefreshDiagnostics(d, panel, slot, sampleCount);
                       },
                       [&](DiagData& d) { return meter.DiagReport(d); }});
}
