// The start-up settings "Marsolt.ini" in the program's directory (the last device and port, the main
// window's geometry), and the graph-state files of the main panel.
#pragma once

class Display;
class Source;

// At start-up: a recording that a run cut short by a crash left in "Marsolt.tmp" (records after its
// header) is offered for saving under a name before anything can overwrite it; declining discards it.
void RecoverRecording();
// Restores the window and reopens the last device; the result is only informative.
int ReadStartup(Display& display, Source*& currentSource);
// Writes device, port and window geometry while a device is the current source.
void WriteStartup(Source* currentSource);
// 1 when a graph-state file was written / read, else 0.
int SavePanel(int panel);
int RecallPanel(int panel);
