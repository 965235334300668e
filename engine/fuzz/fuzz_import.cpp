// The importer over any bytes: the first byte picks the format the bytes are
// offered as (by the extension the library is hinted), the rest is the model,
// read from memory as Q3Import_ReadMemory reads it; what it makes is measured
// (the summary walks every object and bounds it) and released, and nothing may
// be left alive. The library runs in a child there, which the fuzzer does not
// see; so each input the library survives is read again with the child's steps
// (read, the dump's writer, its reader) in this process, instrumented, and
// must give the same answer. The import library and stb_image are system
// libraries, not instrumented: the fuzzer checks our guards and our use of
// what they hand us.
#include <cstring>

#include "FuzzRead.h"
#include "import/IsolatedRead.h"

namespace {

constexpr const char* kExtensions[] = {"glb", "gltf", "obj", "ply", "stl", "off", "3ds", "dae", "fbx", "x", "ase", "lwo"};

bool Same(const TQ3ImportReport& a, const TQ3ImportReport& b) {
    return a.leftOut == b.leftOut && a.numMeshes == b.numMeshes && a.numTriangles == b.numTriangles &&
           a.numPoints == b.numPoints && a.numMaterials == b.numMaterials && a.numTextures == b.numTextures &&
           std::strcmp(a.message, b.message) == 0 && std::strcmp(a.format, b.format) == 0;
}

// Reads the bytes one way; checks a refusal says why on one line.
TQ3GroupObject Read(const uint8_t* data, size_t size, const char* extension, bool inProcess, TQ3ImportReport& report,
                    bool& libraryFailed) {
    TQ3GroupObject model = q3::import::ReadMemoryModel(data, TQ3Uns32(size), extension, &report, inProcess, &libraryFailed);
    if (model == 0) {
        if (report.message[0] == '\0') std::abort();
        for (const char* c = report.message; *c != '\0'; ++c)
            if (*c == '\n') std::abort();
    }
    Q3Error_Get(nullptr);
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Q3Initialize() == kQ3Success;
    if (!started || size < 2 || size > (1u << 20)) return 0;
    const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
    TQ3ImportReport report{};
    bool libraryFailed = false;
    TQ3GroupObject model = Read(data + 1, size - 1, extension, false, report, libraryFailed);
    if (!libraryFailed) {
        TQ3ImportReport again{};
        bool unused = false;
        TQ3GroupObject inProcess = Read(data + 1, size - 1, extension, true, again, unused);
        if ((inProcess == 0) != (model == 0) || !Same(report, again)) std::abort();
        if (inProcess != 0) Q3Object_Dispose(inProcess);
    }
    if (model != 0) {
        TQ3ModelSummary summary{};
        Q3Model_GetSummary(model, &summary);
        Q3Object_Dispose(model);
    }
    CheckNothingAlive();
    return 0;
}
