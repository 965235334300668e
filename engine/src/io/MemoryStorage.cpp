/*
 * Creates storage objects over a run of bytes and answers size and ranged reads on them.
 * Q3MemoryStorage_New copies the caller's bytes into a vector, which NewMemoryStorage moves into
 * the object; Q3MemoryStorage_NewBuffer keeps just the pointer. The two read calls work through
 * Data() and Size(), so they treat both kinds alike.
 */
#include "io/MemoryStorage.h"

#include <cstring>
#include <new>

#include "core/Engine.h"

namespace q3 {

MemoryStorage::MemoryStorage(std::vector<uint8_t> bytes)
    : Object({kQ3ObjectTypeShared, kQ3SharedTypeStorage, kQ3StorageTypeMemory}), owned_(std::move(bytes)) {
    // Taken from owned_, since the parameter has been moved from by now. owned_ must not be
    // resized later, or data_ would dangle.
    data_ = owned_.data();
    size_ = static_cast<uint32_t>(owned_.size());
}

// Nothing is copied and owned_ stays empty, so the buffer has to outlive every read of this
// storage.
MemoryStorage::MemoryStorage(const uint8_t* buffer, uint32_t validSize)
    : Object({kQ3ObjectTypeShared, kQ3SharedTypeStorage, kQ3StorageTypeMemory}), data_(buffer), size_(validSize), inPlace_(true) {}

TQ3StorageObject NewMemoryStorage(std::vector<uint8_t> bytes) {
    // Sizes are held in 32 bits; the constructor's cast would silently cut a longer vector.
    if (bytes.size() > UINT32_MAX) {
        PostError(kQ3ErrorParameterOutOfRange);
        return 0;
    }
    std::unique_ptr<Object> storage(new (std::nothrow) MemoryStorage(std::move(bytes)));
    return Register(std::move(storage));
}

}  // namespace q3

using namespace q3;

extern "C" {

Q3_EXTERN TQ3StorageObject Q3MemoryStorage_New(const unsigned char* buffer, TQ3Uns32 size) {
    // A null buffer is accepted with size 0 and gives an empty storage.
    if (size > 0 && !NotNull(buffer)) return 0;
    std::vector<uint8_t> bytes;
    // The exception must not cross the C interface, so a failed allocation becomes a posted error.
    try {
        bytes.assign(buffer, buffer + size);
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
    return NewMemoryStorage(std::move(bytes));
}

Q3_EXTERN TQ3StorageObject Q3MemoryStorage_NewBuffer(unsigned char* buffer, TQ3Uns32 validSize, TQ3Uns32 bufferSize) {
    if (validSize > 0 && !NotNull(buffer)) return 0;
    // Bytes past the buffer's end are not ours to read.
    if (validSize > bufferSize) {
        PostError(kQ3ErrorParameterOutOfRange);
        return 0;
    }
    std::unique_ptr<Object> storage(new (std::nothrow) MemoryStorage(buffer, validSize));
    return Register(std::move(storage));
}

Q3_EXTERN TQ3Status Q3Storage_GetSize(TQ3StorageObject storage, TQ3Uns32* size) {
    auto* memory = Get<MemoryStorage>(storage, kQ3SharedTypeStorage);
    if (!memory || !NotNull(size)) return kQ3Failure;
    *size = memory->Size();
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Storage_GetData(TQ3StorageObject storage, TQ3Uns32 offset, TQ3Uns32 dataSize,
                                      unsigned char* data, TQ3Uns32* sizeRead) {
    auto* memory = Get<MemoryStorage>(storage, kQ3SharedTypeStorage);
    if (!memory || !NotNull(sizeRead)) return kQ3Failure;
    *sizeRead = 0;
    if (dataSize > 0 && !NotNull(data)) return kQ3Failure;
    // An offset equal to the size is allowed and reads nothing: with 10 bytes, offset 10 succeeds
    // with a count of 0 and 11 fails. This also keeps the subtraction below from wrapping.
    if (offset > memory->Size()) {
        PostError(kQ3ErrorParameterOutOfRange);
        return kQ3Failure;
    }
    uint32_t available = memory->Size() - offset;
    // With 10 bytes, offset 8 and dataSize 5, available is 2 and so is the count.
    uint32_t count = dataSize < available ? dataSize : available;
    if (count > 0) std::memcpy(data, memory->Data() + offset, count);
    // A short read near the end is still a read; the count tells the caller.
    *sizeRead = count;
    return kQ3Success;
}

}  // extern "C"
