#include "core/fixed_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull,
                               10000000000000000000ull};

// Largest decimals done in integers, and below which magnitude: value * 10^decimals must stay below
// 2^64 once rounded, and the value below 2^53 so that it is an integer mantissa over a power of two.
constexpr int kIntegerDecimals = 9;
constexpr double kIntegerLimit = 1e13;  // * 1e9 = 1e22 > 2^64: checked per decimals below
constexpr double kLimit[kIntegerDecimals + 1] = {kIntegerLimit, kIntegerLimit, kIntegerLimit, kIntegerLimit,
                                                 kIntegerLimit, kIntegerLimit, kIntegerLimit, 1e12,
                                                 1e11,          1e10};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int DigitCount(uint64_t value) {
  int count = 1;
  while (count < 20 && value >= kPow10[count]) ++count;
  return count;
}

// Exactly `count` digits of `value` (which has no more), right-aligned in out[0 .. count).
inline void PutDigits(char* out, uint64_t value, int count) {
  char* p = out + count;
  while (count >= 2) {
    const auto pair = static_cast<unsigned>(value % 100);
    value /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * pair, 2);
    count -= 2;
  }
  if (count == 1) *--p = static_cast<char>('0' + value % 10);
}

// Exactly Count digits of `value` (< 10^Count) at out[0 .. Count). Every pair of digits is cut out of
// the value on its own, so that the divisions (multiplications by constants) run side by side instead
// of one after the other.
template <int Count>
inline void PutFraction(char* out, uint32_t value) {
  [&]<int... Pair>(std::integer_sequence<int, Pair...>) {
    (std::memcpy(out + 2 * Pair, kDigitPairs + 2 * (value / static_cast<uint32_t>(kPow10[Count - 2 - 2 * Pair]) % 100), 2),
     ...);
  }(std::make_integer_sequence<int, Count / 2>{});
  if constexpr (Count % 2 == 1) out[Count - 1] = static_cast<char>('0' + value % 10);
}

// The digits of `scaled` / 10^Decimals, the point and the decimals; the constant divisor keeps the
// division a multiplication.
template <int Decimals>
char* PutScaled(char* p, uint64_t scaled) {
  constexpr uint64_t kUnit = kPow10[Decimals];
  const uint64_t whole = scaled / kUnit;
  const uint64_t fraction = scaled - whole * kUnit;
  if (whole < 10) {
    *p++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    std::memcpy(p, kDigitPairs + 2 * whole, 2);
    p += 2;
  } else {
    const int count = DigitCount(whole);
    PutDigits(p, whole, count);
    p += count;
  }
  if constexpr (Decimals > 0) {
    *p++ = '.';
    PutFraction<Decimals>(p, static_cast<uint32_t>(fraction));
    p += Decimals;
  }
  return p;
}

char* WriteByPrintf(char* out, double value, int decimals) {
  char text[kFixedTextMax + 8];
  int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  length = std::clamp(length, 0, static_cast<int>(kFixedTextMax));
  std::memcpy(out, text, static_cast<std::size_t>(length));
  return out + length;
}

}  // namespace

namespace {

// WriteFixed for a fixed number of decimals (at most kIntegerDecimals), inlined into the loops below.
template <int Decimals>
[[gnu::always_inline]] inline char* WriteFixedOf(char* out, double value) {
  if (!(std::fabs(value) < kLimit[Decimals])) return WriteByPrintf(out, value, Decimals);

  // value = mantissa * 2^-shift exactly; |value| < 2^53 makes shift >= 0.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
  } else {
    biased = 1;  // subnormal
  }
  const int shift = 1075 - biased;

  // scaled = round(mantissa * 10^decimals / 2^shift), ties to even, in exact integers: adding half less
  // one, plus one when the quotient is odd, carries into the quotient exactly when printf rounds up.
  // The product is below 2^83, so from a shift of 84 on it is under one half and rounds to 0.
  uint64_t scaled = 0;
  const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kPow10[Decimals];
  if (shift == 0) {
    scaled = static_cast<uint64_t>(product);
  } else if (shift < 84) {
    const unsigned __int128 halfLess = (static_cast<unsigned __int128>(1) << (shift - 1)) - 1;
    const unsigned __int128 odd = (product >> shift) & 1;
    scaled = static_cast<uint64_t>((product + halfLess + odd) >> shift);
  }

  // printf keeps the minus of a negative value that rounds to zero, and of -0.0.
  char* p = out;
  if (negative) *p++ = '-';
  return PutScaled<Decimals>(p, scaled);
}

template <int Decimals>
char* WriteListOf(char* out, const char* end, const double* values, int count, char separator, int* done) {
  int i = 0;
  for (; i < count && static_cast<std::size_t>(end - out) > kFixedTextMax; ++i) {
    *out++ = separator;
    out = WriteFixedOf<Decimals>(out, values[i]);
  }
  *done = i;
  return out;
}

}  // namespace

char* WriteFixed(char* out, double value, int decimals) {
  decimals = std::clamp(decimals, 0, kFixedMaxDecimals);
  switch (decimals) {
    case 0: return WriteFixedOf<0>(out, value);
    case 1: return WriteFixedOf<1>(out, value);
    case 2: return WriteFixedOf<2>(out, value);
    case 3: return WriteFixedOf<3>(out, value);
    case 4: return WriteFixedOf<4>(out, value);
    case 5: return WriteFixedOf<5>(out, value);
    case 6: return WriteFixedOf<6>(out, value);
    case 7: return WriteFixedOf<7>(out, value);
    case 8: return WriteFixedOf<8>(out, value);
    case 9: return WriteFixedOf<9>(out, value);
    default: return WriteByPrintf(out, value, decimals);
  }
}

char* WriteFixedList(char* out, const char* end, const double* values, int count, int decimals, char separator,
                     int* done) {
  decimals = std::clamp(decimals, 0, kFixedMaxDecimals);
  switch (decimals) {
    case 1: return WriteListOf<1>(out, end, values, count, separator, done);
    case 2: return WriteListOf<2>(out, end, values, count, separator, done);
    case 5: return WriteListOf<5>(out, end, values, count, separator, done);
    case 6: return WriteListOf<6>(out, end, values, count, separator, done);
    default: {
      int i = 0;
      for (; i < count && static_cast<std::size_t>(end - out) > kFixedTextMax; ++i) {
        *out++ = separator;
        out = WriteFixed(out, values[i], decimals);
      }
      *done = i;
      return out;
    }
  }
}

char* WriteInteger(char* out, long value) {
  char* p = out;
  // The magnitude in unsigned arithmetic, so that LONG_MIN has one too.
  auto magnitude = static_cast<unsigned long>(value);
  if (value < 0) {
    *p++ = '-';
    magnitude = 0ul - magnitude;
  }
  const int count = DigitCount(magnitude);
  PutDigits(p, magnitude, count);
  return p + count;
}
