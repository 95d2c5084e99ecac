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

// Writes `value` as "%ld" at `out` (room for 20 characters), no NUL. Returns the end of the text.
char* WriteInteger(char* out, long value);
