#include "control/DebugCube.h"

#include <cstring>

#include "plugin/ByteOrder.h"

namespace orvex {
namespace {

constexpr uint16_t kRunBit = 0x8000;
constexpr uint16_t kCountMask = 0x7FFF;

uint16_t WordAt(const uint8_t* bytes) { return uint16_t(bytes[0] << 8 | bytes[1]); }

// Appends the two bytes of a word as stored, high byte first, dropping what
// lies past the end.
void Put(uint8_t* out, uint32_t size, uint32_t& at, const uint8_t* word) {
    for (int i = 0; i < 2 && at < size; ++i) out[at++] = word[i];
}

}  // namespace

ByteBuffer* UnpackModel(const uint8_t* packed, size_t length) {
    if (packed == nullptr || length < 4) return nullptr;
    uint32_t unpacked;
    std::memcpy(&unpacked, packed, sizeof unpacked);
    unpacked = FromBigEndian32(unpacked);
    ByteBuffer* buffer = NewByteBuffer(unpacked);
    if (buffer == nullptr) return nullptr;
    // Words that stop short of the length leave the rest zero, never whatever
    // the allocator handed out.
    auto* out = static_cast<uint8_t*>(buffer->data);
    std::memset(out, 0, unpacked);

    uint32_t at = 0;
    size_t pos = 4;
    // A control word or a data word cut off by the end of the array ends the
    // decoding; so does a full buffer.
    while (pos + 2 <= length && at < unpacked) {
        uint16_t control = WordAt(packed + pos);
        pos += 2;
        uint32_t count = control & kCountMask;
        if (control & kRunBit) {
            // A run always carries its one data word, even when it repeats it no times.
            if (pos + 2 > length) break;
            for (uint32_t i = 0; i < count && at < unpacked; ++i) Put(out, unpacked, at, packed + pos);
            pos += 2;
        } else {
            size_t available = (length - pos) / 2;
            size_t words = count < available ? count : available;
            for (size_t i = 0; i < words; ++i) Put(out, unpacked, at, packed + pos + 2 * i);
            pos += 2 * words;
            if (words < count) break;
        }
    }
    return buffer;
}

ByteBuffer* UnpackModel() { return UnpackModel(DebugCubeModel, DebugCubeModelLength); }

TQ3GroupObject LoadDebugCube() {
    ByteBuffer* buffer = UnpackModel();
    if (buffer == nullptr) return 0;
    TQ3GroupObject group = Q3DisplayGroup_New();
    if (group == 0) {
        DisposeByteBuffer(buffer);
        return 0;
    }
    TQ3FileObject file = Q3File_New();
    // The storage reads the buffer in place, so the buffer outlives the file.
    TQ3StorageObject storage =
        file ? Q3MemoryStorage_NewBuffer(static_cast<unsigned char*>(buffer->data), buffer->size, buffer->size) : 0;
    if (storage != 0) {
        Q3File_SetStorage(file, storage);
        Q3Object_Dispose(storage);
    }
    if (storage != 0 && Q3File_OpenRead(file, nullptr) == kQ3Success) {
        while (!Q3File_IsEndOfFile(file)) {
            // An object the engine cannot read is skipped.
            TQ3Object object = Q3File_ReadObject(file);
            if (object == 0) continue;
            Q3Group_AddObject(group, object);
            Q3Object_Dispose(object);
        }
        Q3File_Close(file);
    }
    if (file != 0) Q3Object_Dispose(file);
    DisposeByteBuffer(buffer);
    return group;
}

}  // namespace orvex
