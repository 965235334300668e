// The caller's reader of the dump the importer's child hands back, over any
// bytes: the child runs code we do not trust, so its dump may be anything.
// The reader must build a model or refuse on one line, never read outside the
// bytes; what it builds is measured and released, and nothing may be left
// alive. Seeds are dumps of small models (corpus/fuzz_import_dump).
#include "FuzzRead.h"
#include "import/SceneDump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Q3Initialize() == kQ3Success;
    if (!started || size > (1u << 24)) return 0;
    // The fuzzer's copy of the input is exactly its size (a read past it is
    // caught) and aligned as an allocation is, as a mapping is too.
    TQ3ImportReport report{};
    TQ3GroupObject model = q3::import::ReadSceneDump(data, size, report);
    if (model == 0) {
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
