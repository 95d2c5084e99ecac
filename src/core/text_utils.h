// Reading helpers for the system's line-oriented text files (one value per line, then blanks and a
// comment from ";"), the identification header shared by configuration and data files, big-endian
// field conversion, and small string helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <string>

// The next character that is neither a blank nor a tab, left unread; 0 at end of file.
int nextNonwhite(FILE* file);
// Reads and discards up to and including the next `stop` character, or to the end of the file.
void ignore(FILE* file, int stop);
// Skips blanks and tabs, then every comment (";" to end of line) and line break, repeatedly; stops in
// front of the first other character, or at end of file. A line break is a line feed, a carriage
// return, or both.
void eatComment(FILE* file);
// One line (at most size - 1 characters), its line break removed; null at end of file or on error.
char* fgetline(FILE* file, char* buffer, int size);
// Characters up to `delimiter` (consumed, not stored), at most size - 1 stored, the rest of the field
// discarded. Returns the number stored; 0 for an empty field or when end of file or an error comes
// before the delimiter.
int fgetstring(FILE* file, char* buffer, int size, int delimiter);
// Identification header: first line (at most 63 characters, trailing characters <= 32 removed) into
// `text` (room for 64), then a hexadecimal serial number (after white space, "0x" allowed). 1,
// ERR_CFG_PREMATURE_EOF (also for a first line that is blank), or ERR_BAD_CONFIG_FORMAT when no
// number follows or it does not fit 32 bits.
int ReadID(FILE* file, uint32_t* serial, char* text);
// Replaces the extension of the file-name part of `path` in place (`path` must have room for the
// result); appends `ext` when the name has no dot. Null arguments change nothing.
void changeExt(char* path, const char* ext);
// The same on a string, which grows as needed. The file-name part starts after the last backslash,
// slash or colon.
void changeExt(std::string& path, const char* ext);
// Big-endian 16- and 32-bit fields.
uint16_t swapShort(const unsigned char* bytes);
uint32_t swapLong(const unsigned char* bytes);
int min(int a, int b);
// Case-blind comparison of at most the first 255 characters of each text.
int stricmp(const char* a, const char* b);

// Appends `value` as printf's "%.<decimals>lf" writes it, at `cursor`, keeping a terminating NUL
// inside [cursor, end); what does not fit is cut. Returns the new end of the text. Several times faster
// than snprintf, which matters on the record path.
char* AppendFixed(char* cursor, const char* end, double value, int decimals);
// Appends a tab the same way.
char* AppendTab(char* cursor, const char* end);
