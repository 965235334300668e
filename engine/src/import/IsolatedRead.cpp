// The child reads, post-processes and writes the dump into a memory file the
// caller made before the fork, then leaves with _exit: no destructors or exit
// handlers of the caller's copy run there, and it starts no threads. Through
// the pipe it sends a header (whether a dump was written, the length of the
// dump or of the error text that follows). The child lets go of its mapping
// before it says the dump is written; the caller then seals the memory file
// (which fails while any process maps it writable), so nothing can change or
// shrink it while it is read.
#include "import/IsolatedRead.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "import/SceneChecks.h"

#if defined(__SANITIZE_ADDRESS__)
#define Q3_IMPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Q3_IMPORT_ASAN 1
#endif
#endif
#ifdef Q3_IMPORT_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace q3::import {
namespace {

struct Header {
    uint32_t hasDump;
    uint32_t unused;
    uint64_t length;
};

// The child's dump: the memory file, mapped shared and grown as it fills.
class SharedBuffer final : public dump::Buffer {
public:
    explicit SharedBuffer(int fd) : fd_(fd) {}
    // The file cut to what was written, for the caller to map whole.
    bool Finish() { return ftruncate(fd_, off_t(size_)) == 0; }
    // Lets go of the mapping, so the caller can seal the file against writes
    // while this process still exits.
    void Release() {
        if (data_ != nullptr) munmap(data_, capacity_);
        data_ = nullptr;
    }

protected:
    bool Reserve(size_t capacity) override {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        capacity = (capacity + page - 1) / page * page;
        if (ftruncate(fd_, off_t(capacity)) != 0) return false;
        // Pages made in one go cost less than one fault each.
        void* mapped = data_ == nullptr ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, 0)
                                        : mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (mapped == MAP_FAILED) return false;
        data_ = static_cast<uint8_t*>(mapped);
        capacity_ = capacity;
        return true;
    }

private:
    int fd_;
};

constexpr uint64_t kMiB = uint64_t(1) << 20;

// Seconds the child may take: a few per MB, within bounds.
int TimeLimitMs(uint64_t inputBytes) {
    const uint64_t seconds = 10 + 3 * (inputBytes / kMiB);
    return int(std::min<uint64_t>(seconds, 300) * 1000);
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= size_t(n);
    }
    return true;
}

// The address space the child may grow by: enough for the library's scene of
// a model of this size, bounded, so a size field it trusts cannot take the machine.
void LimitMemory(uint64_t inputBytes) {
#ifndef Q3_IMPORT_ASAN  // the address sanitizer reserves more address space than any such limit
    uint64_t used = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(statm, "%lu", &pages) == 1) used = uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    const uint64_t extra = std::clamp<uint64_t>(inputBytes * 64, 2048 * kMiB, 16384 * kMiB);
    const rlimit limit{rlim_t(used + extra), rlim_t(used + extra)};
    setrlimit(RLIMIT_AS, &limit);
#else
    (void)inputBytes;
#endif
}

[[noreturn]] void Child(int out, int memory, Assimp::Importer& importer, const std::string& name,
                        unsigned postProcessing, uint64_t inputBytes, const ModelFiles& files) {
    // A fault dies by its signal, for the caller to report: no handler the
    // caller installed (a sanitizer's, a fuzzer's) reports it as the caller's own.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) std::signal(sig, SIG_DFL);
#ifdef Q3_IMPORT_ASAN
    // A fault the sanitizer catches inside the library is still printed, and
    // the child still dies of it; a fuzzer's death hook would record it as
    // the caller's own finding.
    __sanitizer_set_death_callback(nullptr);
#endif
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    LimitMemory(inputBytes);
    // The caller's free heap is given back first: filling it would copy each
    // of its pages from the caller's (copy on write), costing more than fresh ones.
    malloc_trim(0);
    Header header{0, 0, 0};
    std::string error;
    SharedBuffer dump(memory);
    const bool written = ReadAndDump(importer, name, postProcessing, files, dump, error) && dump.Finish();
    dump.Release();
    if (!written && error.empty()) error = "the model could not be handed back from the import library";
    bool sent;
    if (written) {
        header.hasDump = 1;
        header.length = dump.Size();
        sent = WriteAll(out, &header, sizeof header);
    } else {
        header.length = error.size();
        sent = WriteAll(out, &header, sizeof header) && WriteAll(out, error.data(), error.size());
    }
    _exit(sent ? 0 : 1);
}

// Reads what the child sends until it closes its end, it has exited (another
// thread's fork may hold a copy of the write end open), the time is up, or
// (handedOver) it has said its dump is written, when all it has left is to exit.
bool Collect(int in, pid_t pid, int timeLimitMs, std::vector<char>& bytes, int& status, bool& timedOut,
             bool& handedOver) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    bool reaped = false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
            Header header{};
            if (bytes.size() == sizeof header && (std::memcpy(&header, bytes.data(), sizeof header), header.hasDump != 0)) {
                handedOver = true;
                return false;
            }
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (reaped) break;  // exited, and the pipe is drained
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{in, POLLIN, 0};
        poll(&wait, 1, int(std::min<long long>(left.count(), 50)));
    }
    return reaped;
}

// Maps the dump the header in bytes announces, once sealed: no process can
// write, grow or shrink it any more (the seal fails while one maps it
// writable). The result's reaper reaps child, when one is named.
bool MapSealed(int memory, const std::vector<char>& bytes, pid_t child, IsolatedRead& result) {
    Header header{};
    if (bytes.size() != sizeof header) return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    struct stat info{};
    if (header.hasDump == 0 ||
        fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        fstat(memory, &info) != 0 || info.st_size <= 0 || uint64_t(info.st_size) != header.length)
        return false;
    void* mapped = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED | MAP_POPULATE, memory, 0);
    if (mapped == MAP_FAILED) return false;
    const size_t size = size_t(info.st_size);
    result.size = size;
    result.dump.reset(static_cast<const uint8_t*>(mapped),
                      [size](const uint8_t* p) { munmap(const_cast<uint8_t*>(p), size); });
    if (child > 0)
        result.reaper = std::shared_ptr<void>(nullptr, [child](void*) {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        });
    result.libraryFailed = false;
    return true;
}

}  // namespace

bool ReadAndDump(Assimp::Importer& importer, const std::string& name, unsigned postProcessing,
                 const ModelFiles& files, dump::Buffer& out, std::string& error) {
    try {
        const aiScene* read = importer.ReadFile(name, 0);
        const bool faceless = read != nullptr && RemoveFacelessMeshes(*const_cast<aiScene*>(read));
        const aiScene* scene = read != nullptr ? importer.ApplyPostProcessing(postProcessing) : nullptr;
        if (scene == nullptr) {
            const char* reason = importer.GetErrorString();
            error = reason != nullptr && *reason != '\0' ? reason : "the model could not be read";
            return false;
        }
        return WriteSceneDump(*scene, files, faceless ? kQ3ImportLeftOutPoints : 0, out, error);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "the model could not be read";
    }
    return false;
}

IsolatedRead ReadIsolated(Assimp::Importer& importer, const std::string& name, unsigned postProcessing,
                          uint64_t inputBytes, const ModelFiles& files) {
    IsolatedRead result;
    const int memory = memfd_create("orvex-import", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    int fds[2];
    if (memory < 0 || pipe2(fds, O_CLOEXEC) != 0) {
        result.error = std::string("the import library could not be started: ") + std::strerror(errno);
        if (memory >= 0) close(memory);
        return result;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        result.error = std::string("the import library could not be started: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        close(memory);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        Child(fds[1], memory, importer, name, postProcessing, inputBytes, files);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::vector<char> bytes;
    int status = 0;
    bool timedOut = false;
    bool handedOver = false;
    const bool reaped = Collect(fds[0], pid, TimeLimitMs(inputBytes), bytes, status, timedOut, handedOver);
    close(fds[0]);
    // The dump is read while the child's memory is let go (most of the time
    // its exit takes), once the seal shows it no longer maps the dump; the
    // child is reaped when the result's reaper goes.
    if (handedOver && MapSealed(memory, bytes, pid, result)) {
        close(memory);
        return result;
    }
    if (!reaped) {
        if (timedOut) kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Header header{};
    const bool whole = bytes.size() >= sizeof header &&
                       (std::memcpy(&header, bytes.data(), sizeof header),
                        bytes.size() - sizeof header == (header.hasDump != 0 ? 0 : header.length));
    result.libraryFailed = true;
    if (timedOut) {
        result.error = "the import library took too long on it (stopped after " +
                       std::to_string(TimeLimitMs(inputBytes) / 1000) + " s)";
    } else if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        result.error = "the import library failed on it (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !whole) {
        // Out of its memory limit the library throws or exits.
        result.error = "the import library failed on it (it stopped with status " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    } else if (header.hasDump == 0) {
        result.libraryFailed = false;
        result.error.assign(bytes.data() + sizeof header, header.length);
    } else {
        result.libraryFailed = false;
        if (!MapSealed(memory, bytes, 0, result))
            result.error = "the scene handed back from the import library could not be read";
    }
    close(memory);
    return result;
}

}  // namespace q3::import
