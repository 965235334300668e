// A file object: reads 3DMF from the storage it is given, one top-level
// object at a time.
#pragma once

#include <memory>

#include "core/Object.h"
#include "io/Reader.h"

namespace q3 {

class File : public Object {
public:
    File() : Object({kQ3ObjectTypeShared, kQ3SharedTypeFile}) {}
    ~File() override;

    TQ3StorageObject storage = 0;        // the file's own reference
    std::unique_ptr<io::Reader> reader;  // while open
    bool open = false;
    // The report of the last open: see Q3File_GetReport.
    bool metafile = false;
    uint32_t size = 0, stoppedAt = 0;
    const char* looksLike = "";
};

}  // namespace q3
