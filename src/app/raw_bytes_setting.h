// The window's setting "Keep the meter's raw bytes" (Settings menu, a checked item): while on, a live
// run's recording keeps every byte read from the meter beside it (RawCopy, "<name>.raw"), and the copy
// follows the recording wherever it goes (recording_companions.h). Kept in the startup settings file,
// section "Recording", key "KeepRawBytes" (1 or 0; off when absent).
#pragma once

#include <memory>
#include <string>

class RawCopy;
class Source;

bool RawBytes_Kept();
// Turns the setting over, writes it and checks the menu item as it now stands.
void RawBytes_Toggle();
// The menu item checked as the setting stands (at start-up).
void RawBytes_ShowInMenu();

// For a live run of `source` while the setting is on: the copy beside the recording at `recording`,
// tapping the meter's port before the run resets the meter. SUCCESS with *copy null when no copy is
// kept (the setting is off, or the source is not on a serial port); ERR_CANT_OPEN_FILE with the file
// and the reason noted (Error_NoteFileReason) when the copy cannot be created.
int RawBytes_Start(Source& source, const std::string& recording, std::unique_ptr<RawCopy>* copy);
// The copy put on the disk and closed at the end of the run, before the recording is offered for
// saving; a copy that failed during the run, or fails now, is told in a message.
void RawBytes_Finish(std::unique_ptr<RawCopy>* copy);
