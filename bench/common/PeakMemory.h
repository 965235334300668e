// Peak resident memory of work run in a child process, for the benchmarks'
// memory figures.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace benchcommon {

inline long StatusKb(const char* field) {
    long value = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
                value = std::atol(line + n + 1);
                break;
            }
        std::fclose(status);
    }
    return value;
}

// Peaks (kB) of a child that runs work: its own, the largest of the
// processes it started and reaped (none: -1 or 0), and what it held when work began.
struct Peaks {
    long self = -1, children = -1, atStart = -1;
};

// The peaks of a child that runs work, from where the child starts: freed
// memory it inherited is given back first and the peak reset (clear_refs 5),
// so only what it holds counts.
inline Peaks PeaksInChild(const std::function<void()>& work) {
    Peaks peaks;
    int fds[2];
    if (pipe(fds) != 0) return peaks;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        malloc_trim(0);
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        Peaks measured;
        measured.atStart = StatusKb("VmRSS");
        work();
        measured.self = StatusKb("VmHWM");
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        measured.children = children.ru_maxrss;
        if (write(fds[1], &measured, sizeof measured) != sizeof measured) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    if (pid < 0 || read(fds[0], &peaks, sizeof peaks) != sizeof peaks) peaks = Peaks{};
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return peaks;
}

// The peak resident memory (kB) of a child that runs work.
inline long PeakInChild(const std::function<void()>& work) { return PeaksInChild(work).self; }

}  // namespace benchcommon
