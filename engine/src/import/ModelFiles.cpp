#include "import/ModelFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>

namespace q3::import {
namespace {

// A read-only stream over one open regular file.
class FileStream : public Assimp::IOStream {
public:
    FileStream(std::FILE* file, size_t size) : file_(file), size_(size) {}
    ~FileStream() override { std::fclose(file_); }
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        return std::fread(buffer, size, count, file_);
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
        if (offset > size_ && origin != aiOrigin_CUR) return aiReturn_FAILURE;
        return std::fseek(file_, long(offset), whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
    }
    size_t Tell() const override {
        const long at = std::ftell(file_);
        return at < 0 ? 0 : size_t(at);
    }
    size_t FileSize() const override { return size_; }
    void Flush() override {}

private:
    std::FILE* file_;
    size_t size_;
};

// A read-only stream over bytes in memory.
class MemoryStream : public Assimp::IOStream {
public:
    MemoryStream(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0 || at_ >= size_) return 0;
        const size_t items = std::min(count, (size_ - at_) / size);
        std::memcpy(buffer, bytes_ + at_, items * size);
        at_ += items * size;
        return items;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? at_ : size_;
        if (offset > size_ - base) return aiReturn_FAILURE;
        at_ = base + offset;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return size_; }
    void Flush() override {}

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

// Opens path for reading when it is a regular file within the size bound;
// the check is made on the opened file, so it holds for what is read.
std::FILE* OpenRegular(const std::string& path, size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        uint64_t(st.st_size) > kMaxModelFileBytes) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    size = size_t(st.st_size);
    return file;
}

bool IsReadMode(const char* mode) { return mode == nullptr || std::strpbrk(mode, "wa+") == nullptr; }

}  // namespace

ModelFiles::ModelFiles(std::string modelPath) : model_(std::move(modelPath)) {
    const size_t slash = model_.rfind('/');
    if (slash != std::string::npos) folder_ = model_.substr(0, slash + 1);
}

ModelFiles::ModelFiles(std::string name, const uint8_t* bytes, size_t size)
    : model_(std::move(name)), memory_(bytes), memorySize_(size), inMemory_(true) {}

// The library forms the paths of a model's own files by putting the model's
// folder before the names the model gives; a model in the current folder has
// none, so its files are the relative paths.
bool ModelFiles::Allowed(const std::string& path) const {
    if (model_.empty() || path.empty()) return false;
    if (path == model_) return true;
    if (inMemory_) return false;
    if (folder_.empty()) return path[0] != '/';
    return path.compare(0, folder_.size(), folder_) == 0;
}

bool ModelFiles::Exists(const char* file) const {
    if (file == nullptr || !Allowed(file)) return false;
    if (inMemory_) return true;
    struct stat st {};
    return ::stat(file, &st) == 0 && S_ISREG(st.st_mode);
}

Assimp::IOStream* ModelFiles::Open(const char* file, const char* mode) {
    if (file == nullptr || !IsReadMode(mode) || !Allowed(file)) return nullptr;
    if (inMemory_) return new (std::nothrow) MemoryStream(memory_, memorySize_);
    size_t size = 0;
    std::FILE* handle = OpenRegular(file, size);
    if (handle == nullptr) return nullptr;
    return new (std::nothrow) FileStream(handle, size);
}

void ModelFiles::Close(Assimp::IOStream* stream) { delete stream; }

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes) {
    return ReadRegularFilePrefix(path, SIZE_MAX, bytes);
}

bool ReadRegularFilePrefix(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, uint64_t* fileSize) {
    size_t size = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegular(path, size), &std::fclose);
    if (!file) return false;
    if (fileSize != nullptr) *fileSize = size;
    size = std::min(size, limit);
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return size == 0 || std::fread(bytes.data(), 1, size, file.get()) == size;
}

bool ModelFiles::ReadReferenced(const std::string& name, std::vector<uint8_t>& bytes) const {
    if (inMemory_ || model_.empty() || name.empty() || name.find('\0') != std::string::npos) return false;
    // Names written on other systems use backslashes; URIs may say "file:" (nothing else is a file).
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\') c = '/';
    if (relative.rfind("file://", 0) == 0) relative.erase(0, 7);
    if (relative.find("://") != std::string::npos) return false;
    const bool absolute = relative[0] == '/' || (relative.size() > 1 && relative[1] == ':');
    if (!absolute && ReadRegularFile(folder_ + relative, bytes)) return true;
    // A path from the machine the model was made on: the file beside the model.
    const size_t slash = relative.rfind('/');
    const std::string last = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return !last.empty() && last != relative && ReadRegularFile(folder_ + last, bytes);
}

}  // namespace q3::import
