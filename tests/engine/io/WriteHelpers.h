// Writing objects as 3DMF and reading them back, for the writer's tests.
#pragma once

#include <string>
#include <vector>

#include "Q3Engine.h"
#include "ReadHelpers.h"

inline std::vector<uint8_t> StorageBytes(TQ3StorageObject storage) {
    TQ3Uns32 size = 0;
    Q3Storage_GetSize(storage, &size);
    std::vector<uint8_t> bytes(size);
    TQ3Uns32 read = 0;
    if (size) Q3Storage_GetData(storage, 0, size, bytes.data(), &read);
    return bytes;
}

// The objects written in one encoding (empty when the write failed).
inline std::vector<uint8_t> WriteObjects(const std::vector<TQ3Object>& objects, TQ3MetafileEncoding encoding,
                                         TQ3Uns32* leftOut = nullptr) {
    std::vector<TQ3Object> present;
    for (TQ3Object o : objects)
        if (o) present.push_back(o);
    TQ3StorageObject storage =
        Q3Metafile_Write(present.data(), static_cast<TQ3Uns32>(present.size()), encoding, leftOut);
    if (!storage) return {};
    std::vector<uint8_t> bytes = StorageBytes(storage);
    Q3Object_Dispose(storage);
    return bytes;
}

inline std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

constexpr TQ3MetafileEncoding kEncodings[] = {kQ3MetafileBinaryBigEndian, kQ3MetafileBinaryLittleEndian,
                                              kQ3MetafileText};
inline const char* EncodingName(TQ3MetafileEncoding e) {
    return e == kQ3MetafileText ? "text" : e == kQ3MetafileBinaryBigEndian ? "big-endian" : "little-endian";
}

// The text form of what reading `bytes` gives: two files hold the same
// objects when these are equal, as the text form spells out every field,
// attribute, texture pixel and shared object the reader makes.
inline std::string TextOfRead(const std::vector<uint8_t>& bytes) {
    ReadResult read;
    ReadAll(bytes, read);
    return AsText(WriteObjects(read.objects, kQ3MetafileText));
}
