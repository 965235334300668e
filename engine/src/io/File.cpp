/*
 * Lets callers open a storage object as a metafile and read it one object at a time through C
 * functions that take a file handle. Each function looks the handle up and then works on the
 * File's own fields or hands over to its Reader. A caller sets a storage, opens, reads or skips
 * until the end is reported, and closes. Opening also records what the report returns, and that
 * record outlives the reader.
 */
#include "io/File.h"

#include <new>

#include "core/Engine.h"
#include "io/MemoryStorage.h"
#include "io/Signature.h"

#include <cstring>

namespace q3 {

File::~File() {
    // The reader goes first: its form may point straight into the bytes of the storage released
    // next.
    reader.reset();
    ReleaseAndClear(storage);
}

}  // namespace q3

using namespace q3;

namespace {

// Null covers both a handle that is no file and a file that is closed; only the second posts its
// error here.
File* OpenFile(TQ3FileObject handle) {
    File* file = Get<File>(handle, kQ3SharedTypeFile);
    if (file && !file->open) {
        PostError(kQ3ErrorFileNotOpen);
        return nullptr;
    }
    return file;
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3FileObject Q3File_New(void) {
    std::unique_ptr<Object> file(new (std::nothrow) File());
    return Register(std::move(file));
}

Q3_EXTERN TQ3Status Q3File_SetStorage(TQ3FileObject handle, TQ3StorageObject storage) {
    File* file = Get<File>(handle, kQ3SharedTypeFile);
    if (!file) return kQ3Failure;
    if (file->open) {
        PostError(kQ3ErrorFileAlreadyOpen);
        return kQ3Failure;
    }
    // The new reference is taken before the old one is released, so setting the same storage again
    // cannot drop its last reference in between. A zero storage just clears the field.
    TQ3StorageObject reference = 0;
    if (storage) {
        if (!Get<MemoryStorage>(storage, kQ3SharedTypeStorage)) return kQ3Failure;
        reference = AddReference(storage);
        if (!reference) return kQ3Failure;
    }
    ReleaseAndClear(file->storage);
    file->storage = reference;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3File_GetStorage(TQ3FileObject handle, TQ3StorageObject* storage) {
    File* file = Get<File>(handle, kQ3SharedTypeFile);
    if (!file || !NotNull(storage)) return kQ3Failure;
    *storage = file->storage ? AddReference(file->storage) : 0;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3File_OpenRead(TQ3FileObject handle, TQ3FileMode* mode) {
    File* file = Get<File>(handle, kQ3SharedTypeFile);
    if (!file) return kQ3Failure;
    if (file->open) {
        PostError(kQ3ErrorFileAlreadyOpen);
        return kQ3Failure;
    }
    if (mode) *mode = 0;
    auto* storage = file->storage ? Get<MemoryStorage>(file->storage, kQ3SharedTypeStorage) : nullptr;
    if (!storage) {
        PostError(kQ3ErrorNoStorageSetForFile);
        return kQ3Failure;
    }
    // Recorded before the data is recognized, so a failed open still has a size to report.
    file->size = file->stoppedAt = storage->Size();
    std::unique_ptr<io::Form> form = io::OpenForm(storage->Data(), storage->Size());
    file->metafile = form != nullptr;
    file->looksLike = form ? "" : io::LooksLike(storage->Data(), storage->Size());
    // OpenForm has already posted the error.
    if (!form) return kQ3Failure;
    try {
        file->reader = std::make_unique<io::Reader>(std::move(form), file->storage);
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return kQ3Failure;
    }
    // Set last: the other functions use reader without a null check whenever open is true.
    file->open = true;
    if (mode) *mode = file->reader->Mode();
    return kQ3Success;
}

Q3_EXTERN TQ3Object Q3File_ReadObject(TQ3FileObject handle) {
    File* file = OpenFile(handle);
    if (!file) return 0;
    try {
        return file->reader->ReadObject();
    } catch (const std::bad_alloc&) {
        // What was read before stays; this object is lost.
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
}

Q3_EXTERN TQ3Status Q3File_SkipObject(TQ3FileObject handle) {
    File* file = OpenFile(handle);
    if (!file) return kQ3Failure;
    return file->reader->SkipObject() ? kQ3Success : kQ3Failure;
}

Q3_EXTERN TQ3Boolean Q3File_IsEndOfFile(TQ3FileObject handle) {
    File* file = Get<File>(handle, kQ3SharedTypeFile);
    // A file that is not open has nothing more to read, so read loops end.
    if (!file || !file->open) return kQ3True;
    return file->reader->AtEnd() ? kQ3True : kQ3False;
}

Q3_EXTERN TQ3Boolean Q3File_IsOpen(TQ3FileObject handle) {
    File* file = Get<File>(handle, kQ3SharedTypeFile);
    return file && file->open ? kQ3True : kQ3False;
}

// The storage stays set, so the file can be opened again and read from the start.
Q3_EXTERN TQ3Status Q3File_Close(TQ3FileObject handle) {
    File* file = Get<File>(handle, kQ3SharedTypeFile);
    if (!file) return kQ3Failure;
    if (!file->open) {
        PostError(kQ3ErrorFileNotOpen);
        return kQ3Failure;
    }
    // The position must be fetched while the reader still exists; later reports use this copy.
    file->stoppedAt = file->reader->StoppedAt();
    file->reader.reset();
    file->open = false;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3File_GetReport(TQ3FileObject handle, TQ3FileReport* report) {
    File* file = Get<File>(handle, kQ3SharedTypeFile);
    if (!file || !NotNull(report)) return kQ3Failure;
    *report = TQ3FileReport{};
    report->isMetafile = file->metafile ? kQ3True : kQ3False;
    report->size = file->size;
    report->stoppedAt = file->open ? file->reader->StoppedAt() : file->stoppedAt;
    // The report was zeroed above, so copying at most one byte less than the array leaves it
    // terminated even when the text is cut.
    std::strncpy(report->looksLike, file->looksLike, sizeof report->looksLike - 1);
    return kQ3Success;
}

}  // extern "C"
