// Shapes of an Object3D from 3DMF bytes (a host string or a whole file), from
// a model file in another format (through the engine's importer) and from
// engine handles a script holds.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "OsWindows.h"
#include "plugin/HostServices.h"
#include "scene/Object3D.h"

namespace orvex {
namespace {

// The bytes of a host string, read in place: its text and the 32-bit length
// at byte 12. They stay valid while the caller holds the string.
std::string_view StringBytes(NIMBObject string) {
    if (string == nullptr) return {};
    const char* text = nimb::StringGetCString(string);
    uint32_t length = 0;
    std::memcpy(&length, reinterpret_cast<const char*>(string) + NIMB_STRING_LENGTH_OFFSET, sizeof length);
    if (text == nullptr) return {};
    return std::string_view(text, length);
}

// The top-level objects of 3DMF bytes in a new display group. Bytes that are
// no 3DMF give an empty group, or 0 when onlyMetafile (so another reader may try).
TQ3GroupObject ReadShapes(const unsigned char* bytes, uint32_t length, bool onlyMetafile) {
    TQ3GroupObject group = Q3DisplayGroup_New();
    if (group == 0) return 0;
    TQ3FileObject file = Q3File_New();
    // The storage reads the bytes in place; the file keeps its own reference to it.
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(const_cast<unsigned char*>(bytes), length, length);
    Q3File_SetStorage(file, storage);
    if (storage != 0) Q3Object_Dispose(storage);
    TQ3FileMode mode = 0;
    const bool opened = Q3File_OpenRead(file, &mode) == kQ3Success;
    // Every object takes at least one byte, so a reader that stops advancing
    // cannot keep the loop going past the end of the data.
    for (uint64_t reads = 0; reads <= length && Q3File_IsEndOfFile(file) == kQ3False; ++reads) {
        if (TQ3Object read = Q3File_ReadObject(file)) {
            Q3Group_AddObject(group, read);
            Q3Object_Dispose(read);
        }
    }
    Q3File_Close(file);
    if (file != 0) Q3Object_Dispose(file);
    if (!opened && onlyMetafile) {
        Q3Object_Dispose(group);
        Q3Error_Get(nullptr);  // the refusal only means another reader is asked
        return 0;
    }
    return group;
}

// A model in another format, read by the engine's importer. One it cannot
// read is an empty shape, as a file of nothing the readers know always gave.
TQ3GroupObject ImportShapes(const std::string& path) {
    if (TQ3GroupObject group = Q3Import_ReadFile(path.c_str(), nullptr)) return group;
    Q3Error_Get(nullptr);  // a file that is no model is no failure of the engine
    return Q3DisplayGroup_New();
}

}  // namespace

void AddShapeFromBuffer(NIMBObject self, const unsigned char* bytes, uint32_t length, int32_t insertPos) {
    Object3DData* object = ObjectRecord(self);
    if (object == nullptr || !CheckInsertPosition(*object, insertPos)) return;
    if (TQ3GroupObject group = ReadShapes(bytes, length, false)) InsertShape(*object, group, insertPos);
}

// The reader works on the host's bytes themselves: nothing it runs can give
// up the caller's string before the read is done.
void AddShapeFromString(NIMBObject self, NIMBObject data, int32_t insertPos) {
    const std::string_view bytes = StringBytes(data);
    AddShapeFromBuffer(self, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                       insertPos);
}

void AddShapeFromFile(NIMBObject self, NIMBObject file, int32_t insertPos) {
    if (ObjectRecord(self) == nullptr || file == nullptr) return;
    NIMBObject pathString = nimb::NIMBpathFromFolderItem(file);
    if (pathString == nullptr) return;
    // The path ends at its first zero byte, as the open call reads it.
    const std::string path = std::string(StringBytes(pathString)).c_str();
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    nimb::NIMBUnlockString(pathString);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;

    const int32_t size = static_cast<int32_t>(GetFileSize(handle, nullptr));
    unsigned char* buffer = size > 0 ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    DWORD read = 0;
    if (buffer != nullptr && ReadFile(handle, buffer, static_cast<DWORD>(size), &read, nullptr) == FALSE) read = 0;
    CloseHandle(handle);
    // Only what the read delivered is parsed; nothing read is an empty file.
    if (read > static_cast<DWORD>(size)) read = 0;
    // Bytes that are no 3DMF are a model in another format: the importer reads
    // it from its path, so the files beside it (buffers, textures) are found.
    Object3DData* object = ObjectRecord(self);
    if (buffer != nullptr && read > 0 && CheckInsertPosition(*object, insertPos)) {
        TQ3GroupObject group = ReadShapes(buffer, read, true);
        if (group == 0) {
            // The importer reads the file itself; its bytes here are let go first.
            std::free(buffer);
            buffer = nullptr;
            group = ImportShapes(path);
        }
        if (group != 0) InsertShape(*object, group, insertPos);
    }
    std::free(buffer);
}

void AddShapeFromHandle(NIMBObject self, int32_t handle, int32_t insertPos) {
    Object3DData* object = ObjectRecord(self);
    if (object == nullptr || !CheckInsertPosition(*object, insertPos)) return;
    const TQ3Object shape = static_cast<TQ3Object>(handle);
    // A zero, stale or forged handle is refused: only live engine objects are drawn.
    TQ3Object reference = Q3Object_IsValid(shape) == kQ3True ? Q3Shared_GetReference(shape) : 0;
    if (reference == 0) {
        RaiseException("NilObjectException");
        return;
    }
    InsertShape(*object, reference, insertPos);
}

namespace {

// Object3D's loading rows.
const MethodRow kLoadingMethods[] = {
    Method(&AddShapeFromString, "AddShapeFromString(data as String, insertPos as Integer=-1)").At(1),
    Method(&AddShapeFromFile, "AddShapeFromFile(file as FolderItem, insertPos as Integer=-1)").At(4),
    Method(&AddShapeFromHandle, "AddShapeFromHandle(TQ3Object as Integer, insertPos as Integer=-1)").At(5),
};

const MemberRows gLoadingRows(gObject3DMembers, kLoadingMethods);

}  // namespace

}  // namespace orvex
