// Whole-file reads over POSIX. A handle is a heap record with a tag, so a
// garbage handle is refused rather than used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>

#include "OsWindows.h"

namespace {

constexpr uint32_t kFileTag = 0x46494C45;  // 'FILE'

struct FileRecord {
    uint32_t tag = kFileTag;
    int fd = -1;
};

std::set<FileRecord*>& OpenFiles() {
    static std::set<FileRecord*> files;
    return files;
}

FileRecord* FromHandle(HANDLE handle) {
    auto* record = static_cast<FileRecord*>(handle);
    if (!record || handle == INVALID_HANDLE_VALUE) return nullptr;
    if (OpenFiles().count(record) == 0) return nullptr;
    return record;
}

}  // namespace

extern "C" HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void* security, DWORD creation,
                              DWORD flagsAndAttributes, HANDLE templateFile) {
    (void)shareMode;
    (void)security;
    (void)flagsAndAttributes;
    (void)templateFile;
    // Only what the module asks for: reading an existing file.
    if (!path || (access & ~GENERIC_READ) != 0 || creation != OPEN_EXISTING) return INVALID_HANDLE_VALUE;
    // Only regular files are read. Opening a pipe waits for a writer and
    // opening a device may act on it, so the path is checked before it is
    // opened, opened without waiting (and without becoming a terminal's
    // controller), and checked again on what was opened, which the path may
    // no longer name.
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return INVALID_HANDLE_VALUE;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    auto* record = new FileRecord;
    record->fd = fd;
    OpenFiles().insert(record);
    return record;
}

extern "C" DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    FileRecord* record = FromHandle(file);
    if (!record) return INVALID_FILE_SIZE;
    struct stat st {};
    if (::fstat(record->fd, &st) != 0) return INVALID_FILE_SIZE;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

extern "C" BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
    (void)overlapped;
    if (bytesRead) *bytesRead = 0;
    FileRecord* record = FromHandle(file);
    if (!record || (!buffer && bytesToRead > 0)) return FALSE;
    auto* out = static_cast<uint8_t*>(buffer);
    DWORD total = 0;
    while (total < bytesToRead) {
        ssize_t n = ::read(record->fd, out + total, bytesToRead - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (bytesRead) *bytesRead = total;
            return FALSE;
        }
        if (n == 0) break;  // end of file: a short read
        total += static_cast<DWORD>(n);
    }
    if (bytesRead) *bytesRead = total;
    return TRUE;
}

extern "C" BOOL CloseHandle(HANDLE handle) {
    FileRecord* record = FromHandle(handle);
    if (!record) return FALSE;
    OpenFiles().erase(record);
    ::close(record->fd);
    record->tag = 0;
    delete record;
    return TRUE;
}
