// Utilities of the run-time platform: the seconds timer, date and time texts, the program's
// directory, paths and files, and the Windows private-profile (INI) functions.
#pragma once

#include <string>

// Seconds since an arbitrary start, from a monotonic clock.
double Timer();
// The same clock read where it is cheapest, at the resolution of the system's tick (a few
// milliseconds at most, never ahead of Timer): for the checks made for every record of a replay, at
// thousands a second, whose intervals are tens of milliseconds or more.
double CoarseTimer();
// Today's date as "MM-DD-YYYY" and the time of day as "HH:MM:SS" (local time).
std::string DateStr();
std::string TimeStr();
// Waits `seconds` without processing user events.
void Delay(double seconds);

// The program's directory, with no trailing separator: the directory of the running executable,
// unless SetProjectDir chose another (tests, and marsolt-cli's --home option).
std::string GetProjectDir();
void SetProjectDir(const std::string& dir);
// `dir` + separator + `name`.
std::string MakePathname(const std::string& dir, const std::string& name);

// Splits a path into drive ("" on Unix, "C:" on Windows), directory (ending in a separator, or empty)
// and file name.
void SplitPath(const std::string& path, std::string* drive, std::string* directory, std::string* file);
// 1 when the file exists (its size goes to *size when size is not null), 0 when not, negative on error.
int GetFileInfo(const std::string& path, long* size);
// The bytes free for this program's files on the disk that holds `path` (a file or a folder; for a
// file that does not exist yet, its folder); 0, or -1 when the disk cannot be asked.
int GetFreeDiskSpace(const std::string& path, long long* bytes);
// The date the file was last written (local time); 0, or negative when it does not exist.
int GetFileDate(const std::string& path, int* month, int* day, int* year);
// 0 on success; -1 when the file does not exist, -6 when it could not be deleted.
int DeleteFile(const std::string& path);

// Private-profile functions with Windows semantics: sections and keys matched without regard to case;
// the default when the file, section or key is absent; the file and section created on write; every
// other line of the file kept as it was. GetPrivateProfileStringA copies at most size - 1 characters
// and returns the number copied. As on Windows, a null section gives the list of section names and a
// null key the list of the section's key names, each name ended by a NUL and the list by another.
// Keys and values are read without the blanks around them, and a value without one pair of matching
// double or single quotes around it; a value written that would lose its quotes or its blanks at
// either end so is written inside a pair of double quotes.
int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                             int size, const char* file);
int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* file);
// Returns non-zero on success. As on Windows, a null value deletes the key and a null key deletes the
// whole section. A section, key or value with a line break, a section with "]" and a key with "=" or
// without a name are refused (0), since the file would read back differently.
int WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);
// The startup settings file "Marsolt.ini" in the program's directory.
std::string StartupFilePath();
// The directory a file dialog of one kind opens in: key `key` of section "General" of the start-up
// settings ("DataDirectory", "DeviceDirectory", "ReportDirectory"), the program's directory when
// absent. At most 260 characters.
std::string ReadStartupDirectory(const char* key);
// Stores the drive and directory of `chosenPath` under `key`, ending in a separator.
void WriteStartupDirectory(const char* key, const std::string& chosenPath);
