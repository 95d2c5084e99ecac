// The files that belong to a recording and follow it wherever it goes: named like its data file with
// an extension of their own (the ancillary file, ancillary_file.h, the metadata file,
// recording_metadata.h, and the meter's raw bytes, raw_copy.h). When the scratch recording
// "Marsolt.tmp" is set aside, saved, cut after a crash or discarded, its companions are too, so that a
// companion never stays behind to be taken for the next recording's.
#pragma once

#include <string>
#include <vector>

// The companions' paths of the recording at `recording`, whether they exist or not.
std::vector<std::string> CompanionPaths(const std::string& recording);

// Moves every companion of `from` that exists to its place beside `to`, never over a file there: 1, or
// ERR_CANT_RENAME_FILE with the file and the reason noted (Error_NoteFile) and every companion back
// where it was. MoveCompanionsBack undoes a move that succeeded.
int MoveCompanions(const std::string& from, const std::string& to);
void MoveCompanionsBack(const std::string& from, const std::string& to);

// Moves the companions of a recording that was just set aside from `from` to `to`: a companion of a
// recording that is no longer there is of no use, so one at `to` is replaced.
void FollowSetAside(const std::string& from, const std::string& to);

// Removes the companions beside `recording` when there is no recording there, and only those that
// read as companions (a metadata file, an ancillary file): they belong to a recording deleted since,
// and would stop a new one from being saved under its name. Files of any other kind stay.
void RemoveOrphanCompanions(const std::string& recording);

// Removes the companions of `recording` (a discarded recording, or one that is not there).
void RemoveCompanions(const std::string& recording);

// Cuts each companion made of lines after its last whole line, as the recording itself is cut after a
// crash (the raw bytes are kept whole: every byte of them is what the meter sent).
void CutCompanionsToWholeLines(const std::string& recording);
