// The files a model may open while the library reads it: the model itself and
// what the library opens relative to it (buffers, material libraries), each
// a regular file no larger than kMaxModelFileBytes. Anything else — another
// folder, a device, a pipe, a write — is refused, so a model cannot make us
// read arbitrary paths or hang on a stream that never ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <assimp/IOSystem.hpp>

namespace q3::import {

constexpr uint64_t kMaxModelFileBytes = uint64_t(1) << 30;

// The whole of a regular file within the size bound; false when it is no
// such file or cannot be read.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes);
// Its first bytes, at most limit of them, and (when asked) its whole size.
bool ReadRegularFilePrefix(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                           uint64_t* fileSize = nullptr);

class ModelFiles : public Assimp::IOSystem {
public:
    explicit ModelFiles(std::string modelPath);
    // A model in memory, opened under the name given (the bytes must outlive
    // the reading); it may open nothing else.
    ModelFiles(std::string name, const uint8_t* bytes, size_t size);

    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;

    // The folder the model's own files are found in ("" for memory; else ends in '/').
    const std::string& Folder() const { return folder_; }
    // Reads a file the model refers to by name (a texture): found beside the
    // model as the name resolves relative to it, else by its last component
    // in the model's folder. False when there is no such file or it is refused.
    bool ReadReferenced(const std::string& name, std::vector<uint8_t>& bytes) const;

private:
    bool Allowed(const std::string& path) const;

    std::string model_;
    std::string folder_;
    const uint8_t* memory_ = nullptr;
    size_t memorySize_ = 0;
    bool inMemory_ = false;
};

}  // namespace q3::import
