#include "PictureMemory.h"

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace orvex::tool {
namespace {

// Copies of the picture a render holds at once: the view's surface, and
// the engine's framebuffer (colour and depth, with the driver's own
// overhead). Measured at 4096x4096 and 8192x8192.
constexpr double kPictureCopies = 4.0;
// Pictures below this size are never refused: what they need is small
// beside the program itself.
constexpr uint64_t kAlwaysFits = uint64_t{256} << 20;

// A field of /proc/self/status or /proc/meminfo, in bytes; 0 when absent.
uint64_t KilobyteField(const char* file, const std::string& name) {
    std::ifstream in(file);
    std::string key;
    uint64_t value = 0;
    while (in >> key) {
        if (key == name) {
            in >> value;
            return value * 1024;
        }
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}

std::string Gib(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(uint64_t{1} << 30));
    return text;
}

}  // namespace

uint64_t PictureMemoryNeeded(long width, long height) {
    const double picture = double(width) * double(height) * 4.0;
    return uint64_t(picture * kPictureCopies);
}

uint64_t MemoryAvailable() {
    // All the memory and swap there is, not what happens to be free now:
    // other programs come and go, and the kernel reclaims caches.
    uint64_t available = KilobyteField("/proc/meminfo", "MemTotal:") + KilobyteField("/proc/meminfo", "SwapTotal:");
    if (available == 0) available = UINT64_MAX;
    // Address-space and data limits count what the process already holds.
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
        const uint64_t used = KilobyteField("/proc/self/status", resource == RLIMIT_AS ? "VmSize:" : "VmData:");
        const uint64_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        if (left < available) available = left;
    }
    return available;
}

std::string PictureMemoryProblem(long width, long height) {
    const uint64_t needed = PictureMemoryNeeded(width, height);
    if (needed <= kAlwaysFits) return "";
    const uint64_t available = MemoryAvailable();
    if (needed <= available) return "";
    return "a " + std::to_string(width) + "x" + std::to_string(height) + " picture needs about " + Gib(needed) +
           " of memory, and " + Gib(available) + " is available";
}

}  // namespace orvex::tool
