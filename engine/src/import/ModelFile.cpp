// A model file of any format: 3DMF through the engine's own reader, the rest
// through the importer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Q3Import.h"
#include "core/Engine.h"
#include "import/ModelFiles.h"

namespace q3::import {
namespace {

// The top-level objects of 3DMF bytes in a display group; 0 when the bytes are no 3DMF.
TQ3GroupObject ReadMetafile(std::vector<uint8_t>& bytes, TQ3ImportReport& report) {
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage =
        Q3MemoryStorage_NewBuffer(bytes.data(), TQ3Uns32(bytes.size()), TQ3Uns32(bytes.size()));
    Q3File_SetStorage(file, storage);
    if (storage != 0) Q3Object_Dispose(storage);
    TQ3FileMode mode = 0;
    TQ3GroupObject group = 0;
    if (file != 0 && Q3File_OpenRead(file, &mode) == kQ3Success) {
        const char* format = (mode & kQ3FileModeText) != 0   ? "3DMF text"
                             : std::memcmp(bytes.data(), "3DMF", 4) == 0 ? "3DMF binary big-endian"
                                                                         : "3DMF binary little-endian";
        std::snprintf(report.format, sizeof report.format, "%s", format);
        group = Q3DisplayGroup_New();
        // Every object takes at least one byte, so a reader that stops
        // advancing cannot keep the loop going past the end of the data.
        for (size_t reads = 0; group != 0 && reads <= bytes.size() && Q3File_IsEndOfFile(file) == kQ3False; ++reads)
            if (TQ3Object read = Q3File_ReadObject(file)) {
                Q3Group_AddObject(group, read);
                Q3Object_Dispose(read);
            }
        Q3File_Close(file);
    }
    if (file != 0) Q3Object_Dispose(file);
    return group;
}

}  // namespace
}  // namespace q3::import

using namespace q3;
using namespace q3::import;

extern "C" {

Q3_EXTERN TQ3GroupObject Q3Model_ReadFile(const char* path, TQ3ImportReport* report) {
    TQ3ImportReport scratch;
    TQ3ImportReport& r = report != nullptr ? *report : scratch;
    r = TQ3ImportReport{};
    if (!NotNull(path)) {
        std::snprintf(r.message, sizeof r.message, "no file named");
        return 0;
    }
    if (!RequireRunning()) return 0;
    std::vector<uint8_t> bytes;
    bool read = false;
    try {
        read = ReadRegularFile(path, bytes);
    } catch (const std::bad_alloc&) {
    }
    if (!read) {
        std::snprintf(r.message, sizeof r.message, "%s: cannot read the file", path);
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    if (!bytes.empty())
        if (TQ3GroupObject group = ReadMetafile(bytes, r)) return group;
    Q3Error_Get(nullptr);  // the 3DMF reader's refusal says nothing about the file
    return Q3Import_ReadFile(path, report);
}

}  // extern "C"
