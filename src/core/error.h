// Status codes become text here and only here: the message tables of the system's own codes and of
// the serial-line library's codes, the error box, the please-wait message popup and the debug trace.
#pragma once

#include <string>

#include "core/main_panel.h"
#include "core/status.h"

// The text Error_Report shows for a status code: the table's message, "Internal error: unknown
// error %i" for a code without one, and an empty text for the silent codes (SUCCESS, ERR_CANCELLED).
std::string Error_Text(int code);
// Shows the message for a status code in the error box, or nothing for a silent code.
void Error_Report(int code);
// A modal message box titled "Error" with one "OK" button; returns when the user closed it.
void Error_Message(const char* text);

// The file behind a failure and the system's reason (an errno value), noted where the failure happens
// so that the message can name them: the message alone ("Can't rename file") does not tell the user
// which file, nor why. A note lasts until it is reported or cleared.
void Error_NoteFile(const std::string& path, int error);
// The same with a reason in words ("not a Marsolt data file").
void Error_NoteFileReason(const std::string& path, const std::string& reason);
void Error_ClearFile();
bool Error_HasFileNote();
// The message of Error_Text, followed on a line of its own by the noted file and reason when there is
// a note ("Can't rename file\n/data/cast1.dat: No such file or directory").
std::string Error_FileText(int code);
// Shows Error_FileText, then clears the note. Silent codes show nothing (the note is cleared all the
// same).
void Error_ReportFile(int code);

// Puts up the please-wait popup showing `text` (at most 1023 characters) and returns at once: 1, or
// ERR_CANT_LOAD_PANEL when its panel cannot be loaded.
int Message_Show(const char* text);
// Replaces the popup's text; nothing when no popup is up.
void Message_Update(const char* text);
// Removes the popup and releases its panel; nothing when no popup is up.
void Message_Hide();
// Handle of the current message popup, 0 when none is up.
int Message_Panel();

// Debug trace, switched off (0) in normal use.
extern int debugflag;
// When debugflag is set: `format` with one integer (printf rules, at most 127 characters) into the
// message popup's text when one is up, else into the main panel's status line.
void DebugMsg(const char* format, int value);
