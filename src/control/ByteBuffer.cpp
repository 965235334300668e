// The reference cube's unpacked model lives in a byte buffer whose record
// comes from a pool of small blocks; nothing else in the module uses either.
#include "control/ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace orvex {

namespace {

// In front of each chunk: the previous chunk, padded so blocks start 16-aligned.
constexpr size_t kChunkHeader = 16;

int SizeClass(int32_t size) { return static_cast<int>((static_cast<int64_t>(size) + 3) / 4); }

// Free blocks are cut at 8-byte steps, so a link is stored aligned; memcpy
// keeps it well-defined whatever the block held before.
void* NextFree(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void SetNextFree(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

SmallBlockPool gModulePool;

}  // namespace

size_t SmallBlockPool::BlockBytes(int sizeClass) { return (static_cast<size_t>(sizeClass) * 4 + 7) & ~size_t{7}; }

SmallBlockPool::~SmallBlockPool() {
    while (chunks_ != nullptr) {
        void* previous = NextFree(chunks_);
        std::free(chunks_);
        chunks_ = previous;
    }
}

void* SmallBlockPool::Allocate(int32_t size) {
    if (size <= 0) return nullptr;
    int c = SizeClass(size);
    if (c >= kClassCount) return std::malloc(static_cast<size_t>(size));
    if (freeLists_[c] != nullptr) {
        void* block = freeLists_[c];
        freeLists_[c] = NextFree(block);
        return block;
    }
    size_t bytes = BlockBytes(c);
    if (chunkRestBytes_ < bytes) {
        // The rest of the old chunk is abandoned.
        auto* chunk = static_cast<unsigned char*>(std::malloc(kChunkHeader + kChunkBytes));
        if (chunk == nullptr) return nullptr;
        SetNextFree(chunk, chunks_);
        chunks_ = chunk;
        chunkRest_ = chunk + kChunkHeader;
        chunkRestBytes_ = kChunkBytes;
    }
    void* block = chunkRest_;
    chunkRest_ += bytes;
    chunkRestBytes_ -= bytes;
    return block;
}

void SmallBlockPool::Free(void* block, int32_t size) {
    if (block == nullptr || size <= 0) return;
    int c = SizeClass(size);
    if (c >= kClassCount) {
        std::free(block);
        return;
    }
    SetNextFree(block, freeLists_[c]);
    freeLists_[c] = block;
}

void* PoolAllocate(int32_t size) { return gModulePool.Allocate(size); }

void PoolFree(void* block, int32_t size) { gModulePool.Free(block, size); }


ByteBuffer* NewByteBuffer(uint32_t size) {
    void* record = PoolAllocate(sizeof(ByteBuffer));
    if (record == nullptr) return nullptr;
    // A zero-byte buffer still gets a real block, so it is told apart from a failure.
    void* data = std::malloc(size != 0 ? size : 1);
    if (data == nullptr) {
        PoolFree(record, sizeof(ByteBuffer));
        return nullptr;
    }
    return new (record) ByteBuffer{data, size};
}

uint32_t ByteBufferSize(const ByteBuffer* buffer) { return buffer != nullptr ? buffer->size : 0; }

void DisposeByteBuffer(ByteBuffer* buffer) {
    if (buffer == nullptr) return;
    std::free(buffer->data);
    PoolFree(buffer, sizeof(ByteBuffer));
}

}  // namespace orvex
