#include "PictureMemory.h"

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace orvex::tool {
namespace {

// Copies of the picture a render holds at once: the control's surface and
// the drawing overlay of its redraw. Measured with the tiles below: 2.75x
// at 4096x4096, 2.19x at 8192x8192, 2.05x at 16384x16384.
constexpr double kPictureCopies = 2.0;
// The engine draws pictures of more than two 2048 x 2048 tiles' pixels in
// tiles of at most that side: a framebuffer (colour and depth) of one tile,
// plus what the software rasteriser keeps beside it, whatever the picture's
// size. Smaller pictures, drawn whole, hold at most as much again as the
// two copies and never come near kAlwaysFits.
constexpr uint64_t kTileBytes = uint64_t{2048} * 2048 * 4 * 4;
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
    return uint64_t(picture * kPictureCopies) + kTileBytes;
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
