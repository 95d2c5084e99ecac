// Fixed-point number text, byte for byte as printf's "%.<decimals>lf" writes it (round to nearest,
// ties to even, decided on the exact binary value), several times faster than printf or
// std::to_chars: the record path writes a value of every trace of every record with it.
#pragma once

#include <cstddef>
#include <cstdint>

// Most characters WriteFixed writes: "%.20lf" of -DBL_MAX is 1 + 309 + 1 + 20 of them.
constexpr std::size_t kFixedTextMax = 332;
constexpr int kFixedMaxDecimals = 20;

// Writes `value` as "%.<decimals>lf" at `out`, which has room for kFixedTextMax characters; no NUL is
// written. `decimals` is clamped to [0, kFixedMaxDecimals]. Returns the end of the text. Values of up to
// about 1e13 with up to 9 decimals are done in integers; NaN, infinities, larger values and more
// decimals are left to snprintf.
char* WriteFixed(char* out, double value, int decimals);

// For each of values[0 .. count): `separator`, then the value as WriteFixed writes it, as long as a
// whole value surely fits in [out, end) (room for kFixedTextMax + 1 characters). `done` gets the number
// of values written. Returns the end of the text (no NUL). Faster per value than WriteFixed.
char* WriteFixedList(char* out, const char* end, const double* values, int count, int decimals, char separator,
                     int* done);

// Writes `value` as "%ld" at `out` (room for 20 characters), no NUL. Returns the end of the text.
char* WriteInteger(char* out, long value);
