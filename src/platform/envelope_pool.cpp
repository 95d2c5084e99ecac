/*
 * Hands out chunks from the free list first, then from the untouched tail of the newest block,
 * starting a new block when that runs out; blocks return to the system only in the destructor.
 */
#include "platform/envelope_pool.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstdlib>
#include <new>

EnvelopePool::~EnvelopePool() {
  for (void* block : blocks_) std::free(block);
}

void* EnvelopePool::Take() {
  if (!free_.empty()) {
    void* chunk = free_.back();
    free_.pop_back();
    return chunk;
  }
  if (carved_ + kChunkBytes > kBlockBytes) {
    // The slot is made first, so a push_back that throws cannot leak a block.
    blocks_.push_back(nullptr);
    void* block = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (!block) {
      blocks_.pop_back();
      throw std::bad_alloc();
    }
#ifdef __linux__
    madvise(block, kBlockBytes, MADV_HUGEPAGE);
#endif
    blocks_.back() = block;
    carved_ = 0;
  }
  void* chunk = static_cast<char*>(blocks_.back()) + carved_;
  carved_ += kChunkBytes;
  return chunk;
}
