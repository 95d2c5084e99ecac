#include "app/acquire.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/layout.h"
#include "app/main_events.h"
#include "core/device_types.h"
#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "display/display.h"
#include "files/data_file.h"
#include "input/device.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"

int sourceKind = 0;

namespace {

constexpr double kTimeoutPerRecord = 3.0;  // seconds of silence allowed per record of a bin
constexpr double kSecondsPerDay = 86400.0;
// A live recording is handed to the operating system bin by bin and forced onto the disk at least
// this often, so that a crash or a power cut loses at most these last seconds.
constexpr double kSyncInterval = 10.0;
// While a paced replay waits for its next record, or a paused one for the user, it sleeps this long
// between looks at the event queue.
constexpr double kPaceNapSeconds = 0.005;
// Longest sleep of a live run that found no data. The meter's bytes and the user's events end it at
// once (the window's event loop watches the line), so a record is shown as it arrives; the bound
// only limits how late a wake-up that never came is noticed.
constexpr double kLiveWaitSeconds = 1.0;

// Replay speeds offered by the pace control, in the order of its items: 0 as fast as possible,
// a negative number paused, otherwise the multiple of the recorded speed.
constexpr double kPaceSpeeds[] = {0.0, -1.0, 1.0, 2.0, 5.0, 10.0, 60.0};
constexpr int kPaceCount = static_cast<int>(sizeof kPaceSpeeds / sizeof kPaceSpeeds[0]);

double PaceSpeed() {
  int index = 0;
  if (MainPanelID <= 0 || GetCtrlVal(MainPanelID, PANEL_PACE, &index) < 0) return 0.0;
  return index >= 0 && index < kPaceCount ? kPaceSpeeds[index] : 0.0;
}

// Seconds since `t0` on the platform's timer, with one day added when the reading is below t0.
double SecondsSince(double t0) {
  double now = Timer();
  if (now < t0) now += kSecondsPerDay;
  return now - t0;
}

// Paces a replay to the records' own times. The clock is anchored at the first record and again
// whenever the user changes the pace or resumes after a pause, so a change never makes it jump.
class ReplayPacer {
 public:
  explicit ReplayPacer(bool replay) : replay_(replay), speed_(replay ? PaceSpeed() : 0.0) {}

  bool Paused() const { return speed_ < 0.0; }
  void PaceChanged() {
    if (!replay_) return;
    speed_ = PaceSpeed();
    anchored_ = false;
  }
  // Seconds the record of time `recordMs` must still wait before it may be shown; 0 when due.
  double Wait(int recordMs) {
    if (speed_ <= 0.0) return 0.0;
    const double now = Timer();
    if (!anchored_ || recordMs < anchorRecordMs_) {
      anchored_ = true;
      anchorWall_ = now;
      anchorRecordMs_ = recordMs;
      return 0.0;
    }
    const double due = anchorWall_ + (recordMs - anchorRecordMs_) / 1000.0 / speed_;
    return due > now ? due - now : 0.0;
  }

 private:
  bool replay_;
  double speed_;
  bool anchored_ = false;
  double anchorWall_ = 0.0;
  int anchorRecordMs_ = 0;
};

enum class Poll { Nothing, Stop, Handled };

// One look at the user: Start/Stop stops the run; the pace control re-reads the pace; everything else
// works as outside a run (channel buttons, zoom and move).
Poll PollUser(Display& display, ReplayPacer& pacer) {
  int panel = 0;
  int control = 0;
  Poll result = Poll::Nothing;
  if (GetUserEvent(0, &panel, &control)) {
    // Closing the window: the user is asked whether to stop the run and leave.
    const bool closing = panel == MainMenuBarID && control == MENUBAR_FILE_EXIT;
    if (closing) return Main_ExitDuringRun() ? Poll::Stop : Poll::Handled;
    if (panel == MainPanelID && control == PANEL_STARTSTOP) return Poll::Stop;
    if (panel == MainPanelID && control == PANEL_PACE) {
      pacer.PaceChanged();
    } else if (panel == MainPanelID) {
      Main_HandleEvent(display, control);
    }
    result = Poll::Handled;
  }
  CheckPanelSize();
  return result;
}

}  // namespace

bool Acquire_IsReplay(Source& source) {
  std::string port;
  source.GetPortname(port);
  return !IsPortName(port);
}

void Acquire_Run(Display& display) {
  Source* source = display.source.get();
  if (!source) return;
  SetMouseCursor(Cursor::Busy);

  int result = display.InitPlot();
  if (result != SUCCESS && result != ERR_SERIAL_MISMATCH) {
    SetMouseCursor(Cursor::Default);
    Error_Report(result);
    return;
  }

  const double timeout = kTimeoutPerRecord * source->GetBinsize();
  std::unique_ptr<SourceLine> record = SourceLine_New(source->GetTraceCount());
  if (!record) {
    SetMouseCursor(Cursor::Default);
    Error_Report(ERR_OUT_OF_MEMORY);
    return;
  }

  Menu_Enable(-1, 0);
  display.ShowStopButton();

  DataFile* output = display.dataFile.get();
  const bool live = !Acquire_IsReplay(*source);
  ReplayPacer pacer(!live);
  bool stopped = false;
  bool cursorRestored = false;
  double lastSync = Timer();
  result = SUCCESS;
  while (!stopped && result == SUCCESS) {
    double t0 = Timer();
    do {
      const Poll poll = PollUser(display, pacer);
      if (poll == Poll::Stop) {
        stopped = true;
        result = SUCCESS;
        break;
      }
      if (pacer.Paused()) {
        // A paused replay is not a silent meter: the time-out starts again when it resumes.
        result = ERR_NO_DATA;
        t0 = Timer();
        if (poll == Poll::Nothing) WaitForEvents(kPaceNapSeconds);
        continue;
      }
      result = source->CanRead() == 0 ? ERR_NO_DATA : source->Read(*record);
      if (result == ERR_NO_DATA && SecondsSince(t0) > timeout) {
        stopped = true;
        result = ERR_TIMED_OUT;
      } else if (result == ERR_NO_DATA && live && poll == Poll::Nothing) {
        // A meter sends a frame every second or two: wait for it (or for the user) asleep, waking
        // in time to notice a silent meter.
        WaitForEvents(std::min(kLiveWaitSeconds, timeout - SecondsSince(t0) + 0.01));
      }
    } while (result == ERR_NO_DATA);

    if (!cursorRestored) {
      SetMouseCursor(Cursor::Default);
      cursorRestored = true;
    }
    if (stopped) break;

    // A paced replay holds the record until its time comes, and stays answerable meanwhile.
    for (double wait = pacer.Wait(record->time); wait > 0.0 || pacer.Paused(); wait = pacer.Wait(record->time)) {
      const Poll poll = PollUser(display, pacer);
      if (poll == Poll::Stop) {
        stopped = true;
        break;
      }
      if (poll == Poll::Nothing) WaitForEvents(wait > 0.0 && wait < kPaceNapSeconds ? wait : kPaceNapSeconds);
    }
    if (stopped) break;

    if (result == SUCCESS && output) {
      result = output->WriteData(*record);
      if (result == SUCCESS) result = output->Flush();
      if (result == SUCCESS && SecondsSince(lastSync) >= kSyncInterval) {
        result = output->Sync();
        lastSync = Timer();
      }
    }
    if (result == SUCCESS && source->MustRead() == 0) result = display.Plot(record.get());
  }
  record.reset();

  if (result != SUCCESS && result != ERR_CANCELLED && result != ERR_UNEXPECTED_EOF) Error_Report(result);

  if (output) {
    int saved = output->Close();
    if (saved == SUCCESS) saved = output->Save();
    if (saved != SUCCESS && saved != ERR_CANCELLED) Error_Report(saved);
  }

  display.HideStopButton();
  Menu_Enable(-1, 1);
  SetMouseCursor(Cursor::Default);
}

int Acquire_Configure2(Display& display) {
  Source* source = display.source.get();
  if (!source) return ACQUIRE_ERR_NO_SOURCE;

  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), ACQPANEL);
  if (panel < 0) return ERR_OUT_OF_MEMORY;

  ClearListCtrl(panel, ACQPANEL_TRACES);
  int items = 0;
  for (int index = 0; index < Display::kMaxTraces; ++index) {
    std::string heading;
    if (source->GetHeading(index, heading) != SUCCESS) continue;
    InsertListItem(panel, ACQPANEL_TRACES, -1, heading.c_str(), index);
    if (display.selected[index]) CheckListItem(panel, ACQPANEL_TRACES, items, 1);
    ++items;
  }
  SetCtrlVal(panel, ACQPANEL_UPDATE, display.binsPerUpdate);
  SetCtrlVal(panel, ACQPANEL_BINSIZE, source->GetBinsize());

  InstallPopup(panel);
  bool accepted = false;
  for (bool done = false; !done;) {
    int eventPanel = 0;
    int control = 0;
    if (!GetUserEvent(1, &eventPanel, &control)) {
      done = true;  // nobody left to answer (a scripted session ran out of events): as Cancel
    } else if (eventPanel != panel) {
      continue;
    } else if (control == ACQPANEL_OK) {
      accepted = done = true;
    } else if (control == ACQPANEL_CANCEL) {
      done = true;
    } else if (control == ACQPANEL_ALL || control == ACQPANEL_NONE) {
      for (int i = 0; i < items; ++i) CheckListItem(panel, ACQPANEL_TRACES, i, control == ACQPANEL_ALL ? 1 : 0);
    }
  }
  RemovePopup(panel);

  if (accepted) {
    int binsPerUpdate = 1;
    int binsize = 1;
    GetCtrlVal(panel, ACQPANEL_UPDATE, &binsPerUpdate);
    GetCtrlVal(panel, ACQPANEL_BINSIZE, &binsize);
    display.binsPerUpdate = binsPerUpdate < 1 ? 1 : binsPerUpdate;
    source->SetBinsize(binsize);  // below 1 it is refused and the bin size stays
    for (int i = 0; i < items && i < Display::kMaxTraces; ++i) {
      int checked = 0;
      IsListItemChecked(panel, ACQPANEL_TRACES, i, &checked);
      display.selected[i] = checked;
    }
  }
  DiscardPanel(panel);
  return accepted ? SUCCESS : ERR_CANCELLED;
}

int OpenSource(Display&, std::unique_ptr<Source>& source) {
  if (!source) return ERR_BAD_ARGUMENT;
  int result = source->Open();
  if (result == SUCCESS) {
    SetMouseCursor(Cursor::Busy);
    result = source->Reset();
    SetMouseCursor(Cursor::Default);
  }
  if (result == ERR_SERIAL_MISMATCH) {
    char question[96];
    std::snprintf(question, sizeof question, "Wrong serial number (%08lX).  Open anyway?",
                  static_cast<unsigned long>(source->GetSerialnum()));
    result = ConfirmPopup("", question) == 1 ? SUCCESS : ERR_CANCELLED;
  }
  if (result != SUCCESS) {
    source->Close();
    source.reset();
  }
  return result;
}

int PromptOpenSource(Display& display, Source*& currentSource, int kind) {
  std::string path;
  std::string port;
  int result;
  switch (kind) {
    case SOURCE_FILE: result = DataFile::PromptForFile(&path, &port); break;
    case SOURCE_DEVICE: result = Device_PromptForDescr(&path, &port); break;
    default: result = ERR_BAD_ARGUMENT; break;
  }
  if (result != SUCCESS) return result;

  std::unique_ptr<Source> opened;
  result = NewSource(opened, kind, path, port);
  if (result != SUCCESS) {
    Error_Report(result);
    return result;
  }
  if (currentSource) currentSource->Close();

  std::string id;
  opened->GetDevType(path, id);
  char notice[Source::kFilenameSize + 160];
  if (IsPortName(port)) {
    std::snprintf(notice, sizeof notice, "Opening %s on %s...", id.c_str(), port.c_str());
  } else {
    std::snprintf(notice, sizeof notice, "Opening %s from file...", id.c_str());
  }
  Message_Show(notice);
  result = OpenSource(display, opened);
  Message_Hide();
  if (result == SUCCESS) {
    sourceKind = kind;
  } else if (result != ERR_CANCELLED) {
    Error_Report(result);
  }

  // After a failure `opened` is empty and the Display is left without a source.
  display.Attach(std::move(opened));
  currentSource = display.source.get();
  return result;
}

void DoNew(Display& display, Source*& currentSource) {
  if (currentSource) {
    currentSource->Close();
    currentSource = nullptr;
  }
  display.Attach(nullptr);
}

int PromptEditConfig(int kind) {
  if (kind == SOURCE_FILE) return SUCCESS;
  if (kind != SOURCE_DEVICE) return ERR_BAD_ARGUMENT;

  std::string path;
  int result = Device_PromptForDescr(&path, nullptr);
  if (result != SUCCESS) return result;

  std::unique_ptr<Source> source;
  result = NewSource(source, kind, path, "");
  if (result != SUCCESS) {
    Error_Report(result);
    return result;
  }
  result = source->Open();
  if (result == SUCCESS) {
    int changed = 0;
    result = source->EditConfig(changed);
    if (changed) result = source->SaveConfig();
    source->Close();
  } else {
    Error_Report(result);
  }
  return result;
}
