// The writing side of the two encodings: a Sink frames objects and lays out
// one object's data in the order the class holds it, the same calls the
// reader's Fields answer, so that a class's layout reads like its reader.
// Bulk arrays go in one call each, so the per-value work stays inside each
// encoding's own loops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/Form.h"
#include "io/Keywords.h"

namespace q3::io {

// An object a reference may name, listed in the table of contents.
struct TocEntry {
    uint32_t id;
    TQ3ObjectType type;  // the class of the object (of a container's root)
};

class Sink {
public:
    virtual ~Sink() = default;
    // The metafile header; withToc when a table of contents will end the file.
    virtual void Header(TQ3FileMode mode, bool withToc) = 0;
    // Opens an object of a class (its framing or keyword); End closes the latest.
    virtual void Begin(TQ3ObjectType type) = 0;
    virtual void End() = 0;
    // Marks the object begun next as the target of reference id.
    virtual void Target(uint32_t id) = 0;
    // The table of contents of every target, and the header's pointer to it.
    virtual void Finish(const std::vector<TocEntry>& entries) = 0;

    virtual void U32(uint32_t value) = 0;
    virtual void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    virtual void F32(float value) = 0;
    virtual void Floats(const float* values, size_t count) = 0;
    // Point or triangle indices over `range` elements (binary: the narrowest
    // width that holds the range, all-ones in it for the null index).
    virtual void Indices(const uint32_t* values, size_t count, uint32_t range) = 0;
    virtual void Enum(const EnumName* names, uint32_t value) = 0;
    virtual void Flags(const EnumName* names, uint32_t value) = 0;
    virtual void Bytes(const uint8_t* bytes, size_t count) = 0;

    // Room for about `bytes` binary bytes more, so large arrays grow the output once.
    virtual void Reserve(size_t bytes) = 0;
    // The bytes written so far.
    virtual std::vector<uint8_t>& Data() = 0;

    void Vectors(const void* vectors, size_t count) { Floats(static_cast<const float*>(vectors), count * 3); }
    void Boolean(bool value) { Enum(names::kBoolean, value ? 1u : 0u); }
};

std::unique_ptr<Sink> NewBinarySink(bool big);
std::unique_ptr<Sink> NewTextSink();

}  // namespace q3::io
