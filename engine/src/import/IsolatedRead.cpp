// The child reads, post-processes and serialises, then leaves with _exit: no
// destructors or exit handlers of the caller's copy run there, and it starts no
// threads. What it sends: a header (whether a scene follows, whether faceless
// meshes were left out, the payload's length), then the dump or the error text.
#include "import/IsolatedRead.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Exporter.hpp>

#include "import/SceneChecks.h"

#if defined(__SANITIZE_ADDRESS__)
#define Q3_IMPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Q3_IMPORT_ASAN 1
#endif
#endif

namespace q3::import {
namespace {

struct Header {
    uint32_t hasScene;
    uint32_t facelessRemoved;
    uint64_t length;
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

[[noreturn]] void Child(int out, Assimp::Importer& importer, const std::string& name, unsigned postProcessing,
                        uint64_t inputBytes) {
    // A fault dies by its signal, for the caller to report: no handler the
    // caller installed (a sanitizer's, a fuzzer's) reports it as the caller's own.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) std::signal(sig, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    LimitMemory(inputBytes);
    Header header{0, 0, 0};
    std::string error;
    const aiExportDataBlob* blob = nullptr;
    Assimp::Exporter exporter;
    try {
        const aiScene* read = importer.ReadFile(name, 0);
        if (read != nullptr && RemoveFacelessMeshes(*const_cast<aiScene*>(read))) header.facelessRemoved = 1;
        const aiScene* scene = read != nullptr ? importer.ApplyPostProcessing(postProcessing) : nullptr;
        if (scene == nullptr) {
            const char* reason = importer.GetErrorString();
            error = reason != nullptr && *reason != '\0' ? reason : "the model could not be read";
        } else if ((blob = exporter.ExportToBlob(scene, "assbin")) == nullptr) {
            error = "the model could not be handed back from the import library";
        }
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "the model could not be read";
    }
    bool sent;
    if (blob != nullptr) {
        header.hasScene = 1;
        header.length = blob->size;
        sent = WriteAll(out, &header, sizeof header) && WriteAll(out, blob->data, blob->size);
    } else {
        header.length = error.size();
        sent = WriteAll(out, &header, sizeof header) && WriteAll(out, error.data(), error.size());
    }
    _exit(sent ? 0 : 1);
}

// Reads what the child sends until it closes its end, it has exited (another
// thread's fork may hold a copy of the write end open) or the time is up.
bool Collect(int in, pid_t pid, int timeLimitMs, std::vector<char>& bytes, int& status, bool& timedOut) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    bool reaped = false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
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

}  // namespace

IsolatedRead ReadIsolated(Assimp::Importer& importer, const std::string& name, unsigned postProcessing,
                          uint64_t inputBytes) {
    IsolatedRead result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.error = std::string("the import library could not be started: ") + std::strerror(errno);
        return result;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        result.error = std::string("the import library could not be started: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        Child(fds[1], importer, name, postProcessing, inputBytes);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::vector<char> bytes;
    int status = 0;
    bool timedOut = false;
    const bool reaped = Collect(fds[0], pid, TimeLimitMs(inputBytes), bytes, status, timedOut);
    close(fds[0]);
    if (!reaped) {
        if (timedOut) kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Header header{};
    const bool whole = bytes.size() >= sizeof header &&
                       (std::memcpy(&header, bytes.data(), sizeof header), bytes.size() - sizeof header == header.length);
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
    } else if (header.hasScene == 0) {
        result.error.assign(bytes.data() + sizeof header, header.length);
    } else {
        result.facelessRemoved = header.facelessRemoved != 0;
        // Our own dump, read without post-processing: it was done in the child.
        result.scene = importer.ReadFileFromMemory(bytes.data() + sizeof header, size_t(header.length), 0, "assbin");
        if (result.scene == nullptr) result.error = "the scene handed back from the import library could not be read";
    }
    return result;
}

}  // namespace q3::import
