#include "control/ByteBuffer.h"

#include <cstdlib>
#include <new>

namespace orvex {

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
