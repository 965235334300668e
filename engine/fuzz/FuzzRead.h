// Shared body of the reader's fuzz targets: the input (after a header for its
// encoding when it lacks one) is read to the end the way the module reads a
// model, what was read is written back in each encoding and read again (it
// must give the same objects: the same text form), every object is
// released, and nothing may be left alive.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Q3Engine.h"

// The input as a whole file: its own bytes when they begin like the header,
// else the header followed by them.
inline std::vector<uint8_t> WithHeader(const uint8_t* data, size_t size, const uint8_t* header, size_t headerSize) {
    std::vector<uint8_t> bytes;
    if (size < 4 || std::memcmp(data, header, 4) != 0) bytes.assign(header, header + headerSize);
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}

// Reads every top-level object of the bytes into the group.
inline void ReadInto(TQ3GroupObject group, std::vector<uint8_t>& bytes) {
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(bytes.data(), static_cast<TQ3Uns32>(bytes.size()),
                                                         static_cast<TQ3Uns32>(bytes.size()));
    Q3File_SetStorage(file, storage);
    Q3Object_Dispose(storage);
    Q3File_OpenRead(file, nullptr);
    for (size_t guard = 0; !Q3File_IsEndOfFile(file); ++guard) {
        if (guard > bytes.size()) std::abort();  // every read must make progress
        TQ3Object object = Q3File_ReadObject(file);
        if (object) {
            Q3Group_AddObject(group, object);
            Q3Object_Dispose(object);
        }
    }
    Q3File_Close(file);
    Q3Object_Dispose(file);
}

// Every object released, none may be left: a leak or an extra reference.
inline void CheckNothingAlive() {
    if (Q3Object_GetLiveCount() != 0) std::abort();
    Q3Error_Get(nullptr);
}

// The group's members written as a metafile's top level.
inline std::vector<uint8_t> WriteMembers(TQ3GroupObject group, TQ3MetafileEncoding encoding) {
    std::vector<TQ3Object> members;
    TQ3GroupPosition at = 0;
    if (Q3Group_GetFirstPosition(group, &at) != kQ3Success) at = 0;
    while (at != 0) {
        TQ3Object member = 0;
        if (Q3Group_GetPositionObject(group, at, &member) == kQ3Success && member) {
            members.push_back(member);  // the group keeps it alive
            Q3Object_Dispose(member);
        }
        if (Q3Group_GetNextPosition(group, &at) != kQ3Success) break;
    }
    TQ3StorageObject storage = Q3Metafile_Write(members.data(), static_cast<TQ3Uns32>(members.size()), encoding, nullptr);
    if (storage == 0) std::abort();  // what was read can be written
    TQ3Uns32 written = 0, got = 0;
    Q3Storage_GetSize(storage, &written);
    std::vector<uint8_t> out(written);
    if (written) Q3Storage_GetData(storage, 0, written, out.data(), &got);
    Q3Object_Dispose(storage);
    return out;
}

inline int FuzzRead(const uint8_t* data, size_t size, const uint8_t* header, size_t headerSize) {
    static bool started = Q3Initialize() == kQ3Success;
    if (!started || size > (1u << 24)) return 0;
    std::vector<uint8_t> bytes = WithHeader(data, size, header, headerSize);
    TQ3GroupObject group = Q3DisplayGroup_New();
    ReadInto(group, bytes);
    const std::vector<uint8_t> text = WriteMembers(group, kQ3MetafileText);
    for (TQ3MetafileEncoding encoding : {kQ3MetafileBinaryBigEndian, kQ3MetafileBinaryLittleEndian, kQ3MetafileText}) {
        std::vector<uint8_t> written = encoding == kQ3MetafileText ? text : WriteMembers(group, encoding);
        TQ3GroupObject again = Q3DisplayGroup_New();
        ReadInto(again, written);
        // Text holds no value that is not finite: only the binary forms must
        // give back exactly what was read.
        if (encoding != kQ3MetafileText && WriteMembers(again, kQ3MetafileText) != text) std::abort();
        Q3Object_Dispose(again);
    }
    Q3Object_Dispose(group);
    CheckNothingAlive();
    return 0;
}
