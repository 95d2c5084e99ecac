#include "app/acquire.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "app/acquire_metadata.h"
#include "app/layout.h"
#include "app/live_run.h"
#include "app/main_events.h"
#include "app/raw_bytes_setting.h"
#include "app/status_line.h"
#include "core/device_types.h"
#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "display/display.h"
#include "files/data_file.h"
#include "files/raw_copy.h"
#include "files/scratch_recording.h"
#include "input/device.h"
#include "marsolt_uir.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/popup_loop.h"
#include "platform/system.h"

int sourceKind = 0;
const char* const kSaveConfigQuestion = "Configuration changed.  Save it to a file?";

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
// How often a live run reads its meter while the user is in a dialog.
constexpr double kBackgroundSeconds = 0.05;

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
    if (panel == MainMenuBarID && Menu_UsableDuringRun(control)) {
      Source* current = display.source.get();
      Menu_HandleEvent(control, nullptr, display, current);
    } else if (panel == MainPanelID && control == PANEL_PACE) {
      pacer.PaceChanged();
    } else if (panel == MainPanelID) {
      Main_HandleEvent(display, control);
    }
    result = Poll::Handled;
  }
  CheckPanelSize();
  return result;
}

// The serial number the user last agreed to record from although the configuration names another
// unit, and the source it was for: asked once, not at every Start.
const Source* acceptedSource = nullptr;
uint32_t acceptedSerial = 0;

// "Wrong serial number (%08lX).  Open anyway?" with the unit's number: true on Yes.
bool AcceptWrongSerial(Source& source) {
  char question[96];
  std::snprintf(question, sizeof question, "Wrong serial number (%08lX).  Open anyway?",
                static_cast<unsigned long>(source.GetSerialnum()));
  if (ConfirmPopup("", question) != 1) return false;
  acceptedSource = &source;
  acceptedSerial = source.GetSerialnum();
  return true;
}

// The recording's place made free for a new run, and the recording opened there: a recording left
// unsaved is set aside first (never written over), one that another program holds is refused.
int PrepareRecording(DataFile& output) {
  Error_ClearFile();
  const int cleared = ClearScratchRecording(output.HoldsRecording(), nullptr);
  if (cleared != SUCCESS) return cleared;
  output.ReleaseRecording();
  // Created afresh, so that a file that appeared meanwhile, or a link planted there, is refused.
  output.SetOutputMode(OutputMode::New);
  return SUCCESS;
}

// Names the recording and the reason when opening it failed.
void NoteOpenFailure(DataFile& output) {
  if (output.OpenError() != 0) Error_NoteFileReason(ScratchRecordingPath(), OutputFileReason(output.OpenError()));
}

// A recording that never got a record (the run did not start) is let go: there is nothing to save.
void DropEmptyRecording(DataFile& output) {
  if (output.IsOpen()) output.Close();
  if (output.HoldsRecording() && !RecordingHoldsRecords(kDataFileScratchName, nullptr)) output.Delete();
  output.ReleaseRecording();
}

// Data files start with the product word of their title line: a configuration file or any other
// text does not, and the readers' complaint about a "configuration file" would mislead.
bool LooksLikeDataFile(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "r");
  if (!in) return false;
  char start[8] = {};
  const std::size_t got = std::fread(start, 1, 7, in);
  std::fclose(in);
  return got == 7 && std::strncmp(start, kDataFileTitle, 7) == 0;
}

// Notes which file a source could not be made or opened from, and why, unless something more precise
// was noted already.
void NoteUnreadableSource(int kind, const std::string& path) {
  if (Error_HasFileNote()) return;
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    std::fclose(in);
  } else {
    Error_NoteFile(path, errno);
    return;
  }
  if (kind == SOURCE_FILE && !LooksLikeDataFile(path)) {
    Error_NoteFileReason(path, "not a Marsolt data file (its first line does not start with \"Marsolt\")");
  } else if (kind == SOURCE_FILE) {
    Error_NoteFileReason(path, "the data file's header (its configuration block) cannot be read");
  } else {
    Error_NoteFileReason(path, "the configuration file cannot be read");
  }
}

// Reads the configuration of a new device without its port: 1 when it can be read.
int CheckConfiguration(int kind, const std::string& path) {
  std::unique_ptr<Source> probe;
  int result = NewSource(probe, kind, path, "");
  if (result == SUCCESS) result = probe->Open();
  if (result == SUCCESS) probe->Close();
  if (result != SUCCESS) NoteUnreadableSource(kind, path);
  return result;
}

}  // namespace

int Acquire_SaveRecording(DataFile& output) {
  for (;;) {
    Error_ClearFile();
    const int saved = output.Save();
    if (saved == SUCCESS || saved == ERR_CANCELLED) return saved;
    Error_ReportFile(saved);
    // Offered again, so that the user can choose another place; nothing left to save, or a failure
    // that is not the place's, ends it.
    if (saved != ERR_CANT_RENAME_FILE && saved != ERR_CANT_DELETE_FILE) return saved;
    if (GetFileInfo(output.Recording(), nullptr) != 1) return saved;
  }
}

bool Acquire_IsReplay(Source& source) {
  std::string port;
  source.GetPortname(port);
  return !IsPortName(port);
}

namespace {

// A meter on a line: runs until Stop or a failure no resynchronisation mends (see LiveRun).
int RunLive(Display& display, Source& source, DataFile* output, RawCopy* raw) {
  LiveRun run(display, source, output);
  run.SetRawCopy(raw);
  ReplayPacer pacer(false);
  // Dialogs opened during the run (the graph settings, the set-up, print) keep it logging.
  SetBackgroundWork([&run] { run.Pass(); }, kBackgroundSeconds);
  bool cursorRestored = false;
  int result = SUCCESS;
  for (;;) {
    const Poll poll = PollUser(display, pacer);
    if (poll == Poll::Stop) break;
    result = run.Pass();
    if (result != SUCCESS) break;
    if (!cursorRestored && run.Heard()) {
      SetMouseCursor(Cursor::Default);
      cursorRestored = true;
    }
    if (poll == Poll::Nothing) WaitForEvents(run.QuietFor(kLiveWaitSeconds));
  }
  SetBackgroundWork({}, 0.0);
  run.Finish();
  if (!cursorRestored) SetMouseCursor(Cursor::Default);
  return result;
}

// A replay of a file or capture: paced to the records' times, and ended by the time-out at the end of
// what it replays.
int RunReplay(Display& display, Source& sourceRef, DataFile* output, SourceLine& recordRef, double timeout) {
  Source* source = &sourceRef;
  SourceLine* record = &recordRef;
  int result = SUCCESS;
  ReplayPacer pacer(true);
  bool stopped = false;
  bool cursorRestored = false;
  double lastSync = Timer();
  // The recording goes onto the disk on a clock, whether or not bins arrive: the last records before
  // a silence are not left in the system's cache.
  const auto syncDue = [&] {
    if (!output || SecondsSince(lastSync) < kSyncInterval) return SUCCESS;
    lastSync = Timer();
    return output->Sync();
  };
  result = SUCCESS;
  while (!stopped && result == SUCCESS) {
    // The silence before this record is timed from the first look that found nothing: a record that
    // is there at once costs no reading of the clock.
    double t0 = -1.0;
    do {
      if (const int synced = syncDue(); synced != SUCCESS) {
        result = synced;
        break;
      }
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
      if (result == ERR_NO_DATA && t0 < 0.0) {
        t0 = Timer();
      } else if (result == ERR_NO_DATA && SecondsSince(t0) > timeout) {
        stopped = true;
        result = ERR_TIMED_OUT;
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

    if (result == SUCCESS && output) result = output->WriteRecord(*record);
    if (result == SUCCESS) result = syncDue();
    if (result == SUCCESS && source->MustRead() == 0) result = display.Plot(record);
  }
  return result;
}

// Every end of a run: the recording onto the disk, closed and offered for saving; the window idle again.
void FinishRun(Display& display, DataFile* output, int result) {
  // Every end of a run puts the recording on the disk.
  if (output && output->IsOpen()) {
    const int synced = output->Sync();
    if (result == SUCCESS || result == ERR_UNEXPECTED_EOF) result = synced == SUCCESS ? result : synced;
  }
  const bool writeFailed = output && output->WriteError() != 0;
  if (writeFailed) Error_NoteFile(ScratchRecordingPath(), output->WriteError());
  if (result != SUCCESS && result != ERR_CANCELLED && result != ERR_UNEXPECTED_EOF) Error_ReportFile(result);

  if (output) {
    const int closed = output->Close();
    if (closed != SUCCESS && !writeFailed) {
      Error_NoteFile(ScratchRecordingPath(), output->WriteError());
      Error_ReportFile(closed);
    }
    // What reached the disk before a write or close failed is still a recording: its last line, which
    // a full disk may have cut, goes, and the rest is offered for saving as after any run.
    if (closed != SUCCESS || output->WriteError() != 0) {
      Error_ClearFile();
      const int cut = CutToWholeLines(kDataFileScratchName);
      if (cut != SUCCESS) Error_ReportFile(cut);
    }
    if (GetFileInfo(output->Recording(), nullptr) == 1) Acquire_SaveRecording(*output);
  }

  display.HideStopButton();
  Menu_Enable(-1, 1);
  SetMouseCursor(Cursor::Default);
}

}  // namespace

void Acquire_Run(Display& display) {
  Source* source = display.source.get();
  if (!source) return;
  DataFile* output = display.dataFile.get();
  if (output) {
    const int prepared = PrepareRecording(*output);
    if (prepared != SUCCESS) {
      Error_ReportFile(prepared);
      return;
    }
  }
  SetMouseCursor(Cursor::Busy);
  // The notices of the last run stay until this one starts.
  ClearNotice();

  Error_ClearFile();
  // The meter's bytes are taken from its reset on (at the end of InitPlot), as the recording's bins.
  std::unique_ptr<RawCopy> raw;
  if (output && !Acquire_IsReplay(*source)) {
    const int started = RawBytes_Start(*source, ScratchRecordingPath(), &raw);
    if (started != SUCCESS) {
      SetMouseCursor(Cursor::Default);
      Error_ReportFile(started);
      DropEmptyRecording(*output);
      return;
    }
  }
  const std::time_t openedAt = std::time(nullptr);
  int result = display.InitPlot();
  if (result == ERR_CANT_OPEN_FILE && output) NoteOpenFailure(*output);
  // Another unit on the line than the configuration describes: its records would be computed with
  // the wrong calibration. Asked once; the answer holds for the runs that follow.
  if (result == ERR_SERIAL_MISMATCH) {
    SetMouseCursor(Cursor::Default);
    const bool known = acceptedSource == source && acceptedSerial == source->GetSerialnum();
    result = known || AcceptWrongSerial(*source) ? SUCCESS : ERR_CANCELLED;
  }
  if (result != SUCCESS) {
    SetMouseCursor(Cursor::Default);
    Error_ReportFile(result);
    if (output) DropEmptyRecording(*output);
    return;
  }

  const double timeout = kTimeoutPerRecord * source->GetBinsize();
  std::unique_ptr<SourceLine> record = SourceLine_New(source->GetTraceCount());
  if (!record) {
    SetMouseCursor(Cursor::Default);
    Error_Report(ERR_OUT_OF_MEMORY);
    return;
  }

  Menu_EnableDuringRun();
  display.ShowStopButton();

  const bool live = !Acquire_IsReplay(*source);
  // A replay's copy is no recording of the water: its title line says when it was replayed.
  if (live && output && output->IsOpen()) Acquire_WriteMetadata(*source, *output, openedAt);
  display.running = true;
  if (live) {
    result = RunLive(display, *source, output, raw.get());
    RawBytes_Finish(&raw);
  } else {
    result = RunReplay(display, *source, output, *record, timeout);
  }
  display.running = false;
  record.reset();
  FinishRun(display, output, result);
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
  // The bin size is the recording's: it stays as it is until the run ends.
  const bool running = display.running;
  if (running) SetCtrlAttribute(panel, ACQPANEL_BINSIZE, ATTR_DIMMED, 1);

  const bool accepted = RunPopup(panel, [&](int control) {
    if (control == ACQPANEL_OK) return PopupStep::Accept;
    if (control == ACQPANEL_CANCEL) return PopupStep::Cancel;
    if (control == ACQPANEL_ALL || control == ACQPANEL_NONE) {
      for (int i = 0; i < items; ++i) CheckListItem(panel, ACQPANEL_TRACES, i, control == ACQPANEL_ALL ? 1 : 0);
    }
    return PopupStep::Stay;
  });

  if (accepted) {
    int binsPerUpdate = 1;
    int binsize = 1;
    GetCtrlVal(panel, ACQPANEL_UPDATE, &binsPerUpdate);
    GetCtrlVal(panel, ACQPANEL_BINSIZE, &binsize);
    display.binsPerUpdate = binsPerUpdate < 1 ? 1 : binsPerUpdate;
    if (!running) source->SetBinsize(binsize);  // below 1 it is refused and the bin size stays
    for (int i = 0; i < items && i < Display::kMaxTraces; ++i) {
      int checked = 0;
      IsListItemChecked(panel, ACQPANEL_TRACES, i, &checked);
      display.selected[i] = checked;
    }
    if (running) display.ApplySetup();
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
  if (result == ERR_SERIAL_MISMATCH) result = AcceptWrongSerial(*source) ? SUCCESS : ERR_CANCELLED;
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
  Error_ClearFile();
  switch (kind) {
    case SOURCE_FILE:
      result = DataFile::PromptForFile(&path, &port);
      break;
    case SOURCE_DEVICE:
      result = Device_PromptForDescr(&path, &port);
      break;
    default:
      result = ERR_BAD_ARGUMENT;
      break;
  }
  if (result != SUCCESS) {
    // A name typed for a file that does not exist is said; a cancel is silent, and the device
    // chooser has already said what went wrong with a port.
    if (result == ERR_FILE_NOT_FOUND || (kind == SOURCE_FILE && result != ERR_CANCELLED)) Error_ReportFile(result);
    return result;
  }

  std::unique_ptr<Source> opened;
  result = NewSource(opened, kind, path, port);
  if (result != SUCCESS) {
    NoteUnreadableSource(kind, path);
    Error_ReportFile(result);
    return result;
  }

  // The open source stays until the new one has opened: a file that cannot be read, or a meter that
  // does not answer, leaves the user with what they had. Only a new source that needs the very port
  // the old one holds makes it go first, and then its configuration is read before that.
  std::string oldPort;
  if (currentSource) currentSource->GetPortname(oldPort);
  const bool samePort = currentSource && IsPortName(port) && oldPort == port;
  if (samePort) {
    result = CheckConfiguration(kind, path);
    if (result != SUCCESS) {
      Error_ReportFile(result);
      return result;
    }
    currentSource->Close();
  }

  std::string id;
  opened->GetDevType(path, id);
  char notice[Source::kFilenameSize + 160];
  if (IsPortName(port)) {
    std::snprintf(notice, sizeof notice, "Opening %s on %s...", id.c_str(), port.c_str());
  } else {
    std::snprintf(notice, sizeof notice, "Opening %s from file...", id.c_str());
  }
  Message_Show(notice);
  Error_ClearFile();
  result = OpenSource(display, opened);
  Message_Hide();
  if (result != SUCCESS) {
    if (result != ERR_CANCELLED) {
      NoteUnreadableSource(kind, path);
      Error_ReportFile(result);
    }
    if (samePort) {
      // The old source let go of its port for this one: there is nothing left open.
      display.Attach(nullptr);
      currentSource = nullptr;
    }
    return result;
  }
  sourceKind = kind;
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

int Acquire_SaveConfig(Source& source, bool ask) {
  for (bool first = true;; first = false) {
    if ((ask || !first) &&
        ConfirmPopup("", first ? kSaveConfigQuestion : "The configuration was not saved.  Save it to another file?") !=
            1) {
      return ERR_CANCELLED;
    }
    Error_ClearFile();
    const int result = source.SaveConfig();
    if (result == SUCCESS || result == ERR_CANCELLED) return result;
    Error_ReportFile(result);
  }
}

int PromptEditConfig(int kind) {
  if (kind == SOURCE_FILE) return SUCCESS;
  if (kind != SOURCE_DEVICE) return ERR_BAD_ARGUMENT;

  std::string path;
  Error_ClearFile();
  int result = Device_PromptForDescr(&path, nullptr);
  if (result != SUCCESS) {
    if (result == ERR_FILE_NOT_FOUND) Error_ReportFile(result);
    return result;
  }

  std::unique_ptr<Source> source;
  result = NewSource(source, kind, path, "");
  if (result != SUCCESS) {
    NoteUnreadableSource(kind, path);
    Error_ReportFile(result);
    return result;
  }
  result = source->Open();
  if (result == SUCCESS) {
    int changed = 0;
    result = source->EditConfig(changed);
    if (changed) result = Acquire_SaveConfig(*source, false);
    source->Close();
  } else {
    NoteUnreadableSource(kind, path);
    Error_ReportFile(result);
  }
  return result;
}
