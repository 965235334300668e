// Memory storage: a byte run the file objects read 3DMF from. It either owns
// a copy of the bytes or reads the caller's buffer in place.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Object.h"

namespace q3 {

class MemoryStorage : public Object {
public:
    explicit MemoryStorage(std::vector<uint8_t> bytes);
    MemoryStorage(const uint8_t* buffer, uint32_t validSize);

    const uint8_t* Data() const { return data_; }
    uint32_t Size() const { return size_; }
    // Whether the bytes are the caller's, read in place: the caller may then
    // change them without telling the engine.
    bool InPlace() const { return inPlace_; }

private:
    std::vector<uint8_t> owned_;
    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    bool inPlace_ = false;
};

// A storage that takes over bytes the reader has already copied (textures).
TQ3StorageObject NewMemoryStorage(std::vector<uint8_t> bytes);

}  // namespace q3
