// The multi-resolution envelope of a column: every span's smallest and largest value against the data
// it summarises, spikes at every level, single rows, appends across level boundaries, and what a
// limited envelope still holds.
#include "platform/envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Noise around a slow drift, with a spike (up or down) now and then, as particles give a meter.
std::vector<double> Signal(std::size_t rows, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::uniform_int_distribution<int> spike(0, 499);
  std::vector<double> values(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    values[r] = 0.5 + 0.1 * static_cast<double>(r % 3000) / 3000.0 + noise(random);
    const int s = spike(random);
    if (s == 0) values[r] += 3.0;
    if (s == 1) values[r] -= 2.0;
  }
  return values;
}

Envelope Filled(const std::vector<double>& values, std::int64_t firstRow, int kept = 0, std::int64_t ring = 4096) {
  Envelope envelope(firstRow, kept, ring);
  for (double v : values) envelope.Append(v);
  return envelope;
}

// The smallest and largest of the data in span `index` of `level`, rows before `firstRow` not there.
Envelope::Span Expected(const std::vector<double>& values, std::int64_t firstRow, int level, std::int64_t index) {
  Envelope::Span span;
  const std::int64_t from = std::max(firstRow, index << level);
  const std::int64_t to = std::min(firstRow + static_cast<std::int64_t>(values.size()), (index + 1) << level);
  for (std::int64_t r = from; r < to; ++r) span.Add(values[static_cast<std::size_t>(r - firstRow)]);
  return span;
}

TEST(EnvelopeTest, EverySpanOfEveryLevelHoldsTheSmallestAndLargestOfItsRows) {
  // Lengths on both sides of level boundaries, and columns starting off a boundary.
  for (std::size_t rows : {1u, 2u, 3u, 7u, 8u, 9u, 255u, 256u, 257u, 5000u}) {
    for (std::int64_t first : {std::int64_t{0}, std::int64_t{5}, std::int64_t{1023}}) {
      const std::vector<double> values = Signal(rows, static_cast<unsigned>(rows + first));
      const Envelope envelope = Filled(values, first);
      ASSERT_EQ(envelope.EndRow(), first + static_cast<std::int64_t>(rows));
      for (int level = 0; level <= envelope.TopLevel(); ++level) {
        for (std::int64_t i = envelope.FirstSpan(level); i <= envelope.LastSpan(level); ++i) {
          ASSERT_TRUE(envelope.Held(level, i))
              << rows << " rows from " << first << ", level " << level << " span " << i;
          const Envelope::Span want = Expected(values, first, level, i), got = envelope.At(level, i);
          ASSERT_EQ(got.min, want.min) << rows << " rows from " << first << ", level " << level << " span " << i;
          ASSERT_EQ(got.max, want.max) << rows << " rows from " << first << ", level " << level << " span " << i;
        }
      }
      // One span holds everything at the top.
      const int top = envelope.TopLevel();
      EXPECT_EQ(envelope.FirstSpan(top), envelope.LastSpan(top));
      EXPECT_EQ(envelope.At(top, envelope.FirstSpan(top)).max, *std::max_element(values.begin(), values.end()));
      EXPECT_EQ(envelope.At(top, envelope.FirstSpan(top)).min, *std::min_element(values.begin(), values.end()));
      if (rows > 1) {
        EXPECT_NE(envelope.FirstSpan(top - 1), envelope.LastSpan(top - 1)) << "the top is the first level of one span";
      }
    }
  }
}

TEST(EnvelopeTest, EverySpikeShowsAtEveryLevel) {
  // A quiet column with single-row spikes up and down: the span holding a spike, at any level, reaches
  // the spike's value, and no span reaches beyond what it holds.
  const std::size_t rows = 70000;
  std::vector<double> values(rows, 1.0);
  const std::vector<std::size_t> up = {0, 1, 4095, 4096, 33333, 65535, 69999}, down = {17, 40000, 65536};
  for (std::size_t r : up) values[r] = 9.0;
  for (std::size_t r : down) values[r] = -4.0;
  const Envelope envelope = Filled(values, 0);
  for (int level = 0; level <= envelope.TopLevel(); ++level) {
    for (std::size_t r : up) EXPECT_EQ(envelope.At(level, static_cast<std::int64_t>(r) >> level).max, 9.0) << level;
    for (std::size_t r : down) EXPECT_EQ(envelope.At(level, static_cast<std::int64_t>(r) >> level).min, -4.0) << level;
    // A span of ordinary rows only stays at 1.
    const std::int64_t quiet = std::int64_t{50000} >> level;
    if (level < 12) {
      EXPECT_EQ(envelope.At(level, quiet).max, 1.0) << level;
    }
  }
}

TEST(EnvelopeTest, ASingleRowIsItsOwnSpanAtLevelZero) {
  const std::vector<double> values = Signal(3000, 11);
  const Envelope envelope = Filled(values, 40);
  for (std::int64_t r : {40, 41, 1000, 3039}) {
    EXPECT_EQ(envelope.FinestLevel(r), 0);
    EXPECT_EQ(envelope.Value(r), values[static_cast<std::size_t>(r - 40)]);
    EXPECT_EQ(envelope.At(0, r).min, values[static_cast<std::size_t>(r - 40)]);
    EXPECT_EQ(envelope.At(0, r).max, values[static_cast<std::size_t>(r - 40)]);
  }
  EXPECT_FALSE(envelope.Held(0, 39));
  EXPECT_FALSE(envelope.Held(0, 3040));
}

TEST(EnvelopeTest, AppendingAcrossLevelBoundariesKeepsTheNewestSpanWhole) {
  // After every append the newest (incomplete) span of each level already holds its rows.
  const std::vector<double> values = Signal(1100, 5);
  for (std::int64_t first : {std::int64_t{0}, std::int64_t{3}}) {
    Envelope envelope(first);
    for (std::size_t n = 0; n < values.size(); ++n) {
      envelope.Append(values[n]);
      const std::vector<double> sofar(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n + 1));
      for (int level = 0; level <= envelope.TopLevel(); ++level) {
        const std::int64_t newest = envelope.LastSpan(level);
        const Envelope::Span want = Expected(sofar, first, level, newest), got = envelope.At(level, newest);
        ASSERT_EQ(got.min, want.min) << "after " << n + 1 << " rows, level " << level;
        ASSERT_EQ(got.max, want.max) << "after " << n + 1 << " rows, level " << level;
      }
    }
  }
}

TEST(EnvelopeTest, ALimitedEnvelopeHoldsTheNewestRowsAndEverySpanAboveTheKeptLevel) {
  const std::size_t rows = 100000;
  const std::vector<double> values = Signal(rows, 3);
  const int kept = 6;
  const std::int64_t ring = 64;
  const Envelope envelope = Filled(values, 0, kept, ring);
  for (int level = 0; level <= envelope.TopLevel(); ++level) {
    const std::int64_t last = envelope.LastSpan(level);
    for (std::int64_t i = 0; i <= last; ++i) {
      // Every span from the kept level up, the newest `ring` of the rows and of level 4 (the written
      // levels below it), and of the levels between what their rows or halves give; what is held is
      // exact. (A few more of the newest may be held: those of rows not summarised yet.)
      if (level >= kept || ((level == 0 || level == 4) && i > last - ring)) {
        ASSERT_TRUE(envelope.Held(level, i)) << "level " << level << " span " << i;
      }
      if (level < kept && i < last - 2 * ring) {
        ASSERT_FALSE(envelope.Held(level, i)) << "level " << level << " span " << i;
      }
      if (!envelope.Held(level, i)) continue;
      const Envelope::Span want = Expected(values, 0, level, i), got = envelope.At(level, i);
      ASSERT_EQ(got.min, want.min) << "level " << level << " span " << i;
      ASSERT_EQ(got.max, want.max) << "level " << level << " span " << i;
    }
  }
  // The oldest rows are held only from the kept level up; the newest at full resolution.
  EXPECT_EQ(envelope.FinestLevel(0), kept);
  EXPECT_EQ(envelope.FinestLevel(static_cast<std::int64_t>(rows) - 1), 0);
  EXPECT_EQ(envelope.Value(static_cast<std::int64_t>(rows) - 1), values.back());
  // Between them, the finest level held coarsens with age.
  int finest = 0;
  for (std::int64_t age = 1; age < static_cast<std::int64_t>(rows); age *= 2) {
    const int level = envelope.FinestLevel(static_cast<std::int64_t>(rows) - age);
    EXPECT_GE(level, finest) << age;
    finest = level;
  }
  EXPECT_GT(envelope.FinestLevel(static_cast<std::int64_t>(rows) - 1000), 0);
  EXPECT_LT(envelope.FinestLevel(static_cast<std::int64_t>(rows) - 1000), kept);
}

TEST(EnvelopeTest, LimitingLetsGoOfTheFineLevelsAndAppendingGoesOnExactly) {
  const std::vector<double> values = Signal(60000, 9);
  Envelope envelope(0);
  for (std::size_t r = 0; r < 40000; ++r) envelope.Append(values[r]);
  const std::size_t before = envelope.Bytes();
  envelope.Limit(4, 128);
  EXPECT_LT(envelope.Bytes(), before / 4);
  EXPECT_FALSE(envelope.Held(0, 0));
  // The newest 128 rows at least; storage goes back a chunk at a time, so up to a chunk's more.
  EXPECT_TRUE(envelope.Held(0, 39999 - 127));
  const std::int64_t rowsPerChunk = EnvelopePool::kChunkBytes / sizeof(double);
  EXPECT_FALSE(envelope.Held(0, 39999 - 128 - rowsPerChunk));
  for (std::size_t r = 40000; r < values.size(); ++r) envelope.Append(values[r]);
  for (int level = 4; level <= envelope.TopLevel(); ++level) {
    for (std::int64_t i = 0; i <= envelope.LastSpan(level); ++i) {
      const Envelope::Span want = Expected(values, 0, level, i), got = envelope.At(level, i);
      ASSERT_EQ(got.min, want.min) << "level " << level << " span " << i;
      ASSERT_EQ(got.max, want.max) << "level " << level << " span " << i;
    }
  }
  EXPECT_EQ(envelope.Value(59999), values.back());
  EXPECT_EQ(envelope.FinestLevel(100), 4);
}

TEST(EnvelopeTest, MemoryOfAColumnOfRingsGrowsWithItsLevelsNotItsRows) {
  // Rings only (every level below the kept one): a ring's worth of spans per level, however many rows.
  const std::int64_t ring = 256;
  for (int rows : {1 << 14, 1 << 17, 1 << 20}) {
    Envelope envelope(0, 40, ring);
    for (int r = 0; r < rows; ++r) envelope.Append(r % 7);
    const std::size_t perLevel = ring * sizeof(Envelope::Span) + 128;
    EXPECT_LE(envelope.Bytes(), static_cast<std::size_t>(envelope.TopLevel() + 1) * perLevel) << rows;
    EXPECT_EQ(envelope.At(envelope.TopLevel(), 0).max, 6.0);
    EXPECT_EQ(envelope.Value(rows - 1), (rows - 1) % 7);
  }
}

}  // namespace
