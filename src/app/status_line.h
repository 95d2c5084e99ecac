// The status lines of a live run, at the top of the main panel's right-hand column: what a user at
// sea checks at a glance. The recording's file name, its size and bins; the room left on its disk,
// with a warning when the disk would be full within a day at the rate the recording grows; how long
// ago the meter's last frame came; the run's last notice.
#pragma once

#include <string>

// "512 bytes", "1.2 kB", "3.4 MB", "5.6 GB", "7.8 TB" (powers of 1000, as disks are sold).
std::string FormatBytes(long long bytes);
// A span for a glance: "0.4 s" below ten seconds, "12 s", "3 min 05 s", "2 h 03 min", "3 d 04 h".
std::string FormatSpan(double seconds);
// "Marsolt.tmp: 1.2 MB, 1234 bins".
std::string RecordingText(const std::string& name, long long bytes, long bins);
// "Disk: 45.2 GB free"; when the recording grows at `bytesPerSecond` (0: not known) and would fill
// the disk within a day, "Disk: 120.0 MB free, full in about 3 h 20 min" and *warning is set.
std::string DiskText(long long freeBytes, double bytesPerSecond, bool* warning);
// "Last frame 0.4 s ago"; "No frame yet" before the first.
std::string LastFrameText(bool any, double secondsAgo);
// "No data from the meter since HH:MM:SS".
std::string NoDataText(const std::string& clock);

// The notice line under them: what a run has to say while it goes on (an ancillary input that went
// silent or came back, a companion file that could not be written), as "HH:MM:SS text". It stays until
// the next notice, or until the next run starts, so that a notice of the night is still there in the
// morning.
// A long message is cut to its first clause to fit the line ("GPS on COM2 went silent: no fix for 4 s
// (nothing came); ..." -> "GPS on COM2 went silent").
std::string NoticeText(const std::string& said);
void ShowNotice(const std::string& said);
void ClearNotice();

// Keeps the status lines of one run up to date, at most once a second.
class StatusLine {
 public:
  // A run starts recording into `recording` (empty: the run records nothing).
  void Start(const std::string& recording, double now);
  // The state of the run at `now` (the platform's timer): bins written, when the last frame came
  // (`lastFrame`, on the same timer; `any` false before the first).
  void Update(double now, long bins, bool any, double lastFrame);
  // The run is over: the recording and frame lines are cleared, the disk line stays.
  void Finish();

 private:
  void Show(double now, long bins, bool any, double lastFrame);

  std::string recording_;
  std::string name_;
  double started_ = 0.0;
  long long startBytes_ = -1;
  double shown_ = -1.0;
};
