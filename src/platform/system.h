// Utilities of the run-time platform: the seconds timer, date and time texts, the program's
// directory, paths and files, and the Windows private-profile (INI) functions.
#pragma once

#include <string>

// Seconds since an arbitrary start, from a monotonic clock.
double Timer();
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
// 0 on success, negative when the file could not be deleted.
int DeleteFile(const std::string& path);

// Private-profile functions with Windows semantics: sections and keys matched without regard to case;
// the default when the file, section or key is absent; the file and section created on write; every
// other line of the file kept as it was. GetPrivateProfileStringA copies at most size - 1 characters
// and returns the number copied.
int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                             int size, const char* file);
int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* file);
// Returns non-zero on success.
int WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);
// The startup settings file "Marsolt.ini" in the program's directory.
std::string StartupFilePath();
