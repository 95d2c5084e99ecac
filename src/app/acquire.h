// The acquisition run and the small workflows around it: choosing and opening a source, setting up
// acquisition, editing a device's configuration without acquiring. The main program calls them from
// its event loop and menus; the start-up reader uses OpenSource.
//
// The Display owns the current source; `currentSource` arguments are the main program's copy of that
// pointer, which these operations keep in step.
#pragma once

#include <memory>

class DataFile;
class Display;
class Source;

// Internal code of Acquire_Configure2 without a source.
constexpr int ACQUIRE_ERR_NO_SOURCE = -9001;

// The kind of the source last opened successfully: SOURCE_FILE, SOURCE_DEVICE, or 0 until then.
extern int sourceKind;

// One run, from Start to Stop, a time-out, the end of a replay or an error; reports its own errors.
void Acquire_Run(Display& display);
// The acquisition set-up popup: 1 after OK, ERR_CANCELLED, ACQUIRE_ERR_NO_SOURCE, ERR_OUT_OF_MEMORY.
int Acquire_Configure2(Display& display);
// Asks for a data file (SOURCE_FILE) or a device and port (SOURCE_DEVICE), opens it and attaches it.
int PromptOpenSource(Display& display, Source*& currentSource, int kind);
// Opens and resets a freshly made source, with the serial-number question; on failure the source is
// released and `source` left empty.
int OpenSource(Display& display, std::unique_ptr<Source>& source);
// Closes the current source and leaves the Display without one.
void DoNew(Display& display, Source*& currentSource);
// Whether the source replays something recorded (a data file, or a raw capture standing in for a serial
// port) rather than a meter speaking now: only a replay can be paused or paced.
bool Acquire_IsReplay(Source& source);
// Edits a device configuration file chosen by the user, without acquiring.
int PromptEditConfig(int kind);
// Saves an edited configuration (after "Configuration changed.  Save it to a file?" when `ask`). A
// save that fails is reported with the file and the reason and offered again, so the user never
// believes the edits are on disk when they are not; declining keeps them in the program only.
int Acquire_SaveConfig(Source& source, bool ask);
extern const char* const kSaveConfigQuestion;
// Offers the recording for saving ("Save data in file:"); a save that fails is reported with the
// file and the reason and offered again while the recording is there. 1, or ERR_CANCELLED.
int Acquire_SaveRecording(DataFile& output);
