// Byte buffers (data and size, the record itself from a pool of small blocks)
// and that pool. They serve the reference cube unpacker alone (DebugCube).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvex {

// Small blocks by size class c = (size + 3) / 4, classes 1..63, each with a
// free list; larger requests go to the general allocator. A free block holds
// the link to the next free block of its class, so on this 64-bit port every
// block is cut as 4 * c bytes rounded up to a multiple of 8: links and the
// records kept in blocks stay aligned, and sizes 5..8 still take exactly 8.
// Chunks of 8192 usable bytes are chained (a header in front of each) so they
// stay reachable and a pool object can free them when it goes; the module's
// own pool lives as long as the module.
class SmallBlockPool {
public:
    static constexpr int kClassCount = 64;
    static constexpr size_t kChunkBytes = 8192;

    constexpr SmallBlockPool() = default;
    ~SmallBlockPool();
    SmallBlockPool(const SmallBlockPool&) = delete;
    SmallBlockPool& operator=(const SmallBlockPool&) = delete;

    // None for size <= 0 or when no memory can be had.
    void* Allocate(int32_t size);
    // size is the one the block was asked for; a null block is ignored.
    void Free(void* block, int32_t size);

    // Bytes a block of the given class occupies in a chunk.
    static size_t BlockBytes(int sizeClass);

private:
    void* freeLists_[kClassCount] = {};
    unsigned char* chunkRest_ = nullptr;  // remaining part of the current chunk
    size_t chunkRestBytes_ = 0;
    void* chunks_ = nullptr;  // newest chunk; each chunk's header links the previous one
};

// The module-wide pool.
void* PoolAllocate(int32_t size);
void PoolFree(void* block, int32_t size);

// The data comes from the general allocator and is not cleared.
struct ByteBuffer {
    void* data;
    uint32_t size;
};

// None when either allocation fails.
ByteBuffer* NewByteBuffer(uint32_t size);
// 0 for none.
uint32_t ByteBufferSize(const ByteBuffer* buffer);
// Releases the data, then gives the record back to the pool; none is ignored.
void DisposeByteBuffer(ByteBuffer* buffer);

}  // namespace orvex
