/*
 * Checks the caller's handles and encoding, runs a Writer over a text or binary sink, and returns
 * the sink's bytes as a memory storage object. The checks come before any output, so one bad
 * handle stops the whole call with null.
 */
#include <cstdint>
#include <new>

#include "Q3Engine.h"
#include "core/Engine.h"
#include "core/Object.h"
#include "io/MemoryStorage.h"
#include "io/Sink.h"
#include "io/Writer.h"

using namespace q3;

extern "C" {

Q3_EXTERN TQ3StorageObject Q3Metafile_Write(const TQ3Object* objects, TQ3Uns32 count, TQ3MetafileEncoding encoding,
                                            TQ3Uns32* leftOut) {
    if (!RequireRunning()) return 0;
    // A null array is accepted when count is zero, which writes a file with no objects.
    if (count > 0 && !NotNull(objects)) return 0;
    if (encoding != kQ3MetafileBinaryBigEndian && encoding != kQ3MetafileBinaryLittleEndian &&
        encoding != kQ3MetafileText) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    for (TQ3Uns32 i = 0; i < count; ++i)
        if (!Find(objects[i])) return 0;
    try {
        std::unique_ptr<io::Sink> sink = encoding == kQ3MetafileText
                                             ? io::NewTextSink()
                                             : io::NewBinarySink(encoding == kQ3MetafileBinaryBigEndian);
        io::Writer writer(*sink);
        writer.Write(objects, count);
        // Set before the size test, so the caller gets the count even when that test fails.
        if (leftOut) *leftOut = writer.LeftOut();
        // The reader addresses files with 32-bit offsets.
        if (sink->Data().size() > UINT32_MAX) {
            PostError(kQ3ErrorOutOfMemory);
            return 0;
        }
        return NewMemoryStorage(std::move(sink->Data()));
    } catch (const std::bad_alloc&) {
        // An exception must not leave a C function, so running out of memory becomes an engine
        // error.
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
}

}  // extern "C"
