// Storage for envelopes (platform/envelope.h): chunks of a fixed size, carved from large blocks and
// given back to be used again. Fresh memory is dear (the system clears every page on its first use,
// and on some machines that costs more than the data written into it), so what a chart lets go of
// (the fine levels of an old stretch, a whole run when the graph is cleared) is kept here for what
// comes next rather than returned to the system: a run in its steady state allocates nothing. Blocks
// are asked for in huge pages where the system offers them.
#pragma once

#include <cstddef>
#include <vector>

class EnvelopePool {
 public:
  static constexpr std::size_t kChunkBytes = 8192;

  EnvelopePool() = default;
  EnvelopePool(const EnvelopePool&) = delete;
  EnvelopePool& operator=(const EnvelopePool&) = delete;
  ~EnvelopePool();

  // A chunk of kChunkBytes, aligned for any plain type; its contents are undefined.
  void* Take();
  void Give(void* chunk) { free_.push_back(chunk); }

  // Bytes taken from the system, and of those the chunks not in use.
  std::size_t Bytes() const { return blocks_.size() * kBlockBytes; }
  std::size_t FreeBytes() const { return free_.size() * kChunkBytes + (blocks_.empty() ? 0 : kBlockBytes - carved_); }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
  std::vector<void*> blocks_;
  std::vector<void*> free_;
  std::size_t carved_ = kBlockBytes;  // bytes of the newest block handed out
};
