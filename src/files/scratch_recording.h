// The scratch recording "Marsolt.tmp" between runs: a recording that was not saved is never written
// over. Before a run it is moved aside to a name of its own in the same folder ("Marsolt-1.tmp",
// "Marsolt-2.tmp", ...), which the start-up recovery offers for saving with the scratch file itself;
// a recording that another program holds (see DataFile::HoldsRecording) is left alone.
#pragma once

#include <string>
#include <vector>

// Whether the recording at `path` holds at least one record line after its header; the end of its
// last whole line goes to *wholeLength (a line cut short by a crash or a full disk ends nowhere).
// A link is not followed: it holds nothing.
bool RecordingHoldsRecords(const std::string& path, long long* wholeLength);

// Cuts the recording after its last whole line, so that it replays to its end: 1, or
// ERR_WRITE_FAILED with the file and the reason noted (Error_NoteFile).
int CutToWholeLines(const std::string& path);

// Moves the recording at `path` to the first free name "Marsolt-N.tmp" in its folder, never over a
// file: 1 with that name in *aside, or ERR_CANT_RENAME_FILE with the file and the reason noted.
int SetRecordingAside(const std::string& path, std::string* aside);

// The recordings set aside in the current folder, in the order of their numbers.
std::vector<std::string> RecordingsSetAside();

// Makes the scratch recording's place free for a new run: a recording there is set aside, an empty
// one (a header without records) removed. 1; ERR_CANT_OPEN_FILE when another program holds it (the
// folder named in the note); ERR_CANT_RENAME_FILE or ERR_CANT_DELETE_FILE with the note. A link is
// left where it is: opening the new recording refuses it. `ownLock` says that the caller itself holds
// the scratch recording's lock (its own unsaved recording).
int ClearScratchRecording(bool ownLock, std::string* aside);

// "<folder>/Marsolt.tmp" with the current folder in full, as a message names it.
std::string ScratchRecordingPath();
