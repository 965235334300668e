// The importer over any bytes: the first byte picks the format the bytes are
// offered as (by the extension the library is hinted), the rest is the model,
// read from memory as Q3Import_ReadMemory reads it; what it makes is measured
// (the summary walks every object and bounds it) and released, and nothing may
// be left alive. The import library and stb_image are system libraries, not
// instrumented: the fuzzer checks our guards and our use of what they hand us.
#include "FuzzRead.h"

namespace {

constexpr const char* kExtensions[] = {"glb", "gltf", "obj", "ply", "stl", "off", "3ds", "dae", "fbx", "x", "ase", "lwo"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Q3Initialize() == kQ3Success;
    if (!started || size < 2 || size > (1u << 20)) return 0;
    const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
    TQ3ImportReport report{};
    TQ3GroupObject model = Q3Import_ReadMemory(data + 1, TQ3Uns32(size - 1), extension, &report);
    if (model == 0) {
        // A refusal says why, on one line.
        if (report.message[0] == '\0') std::abort();
        for (const char* c = report.message; *c != '\0'; ++c)
            if (*c == '\n') std::abort();
    } else {
        TQ3ModelSummary summary{};
        Q3Model_GetSummary(model, &summary);
        Q3Object_Dispose(model);
    }
    CheckNothingAlive();
    return 0;
}
