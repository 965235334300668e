// The two encodings of 3DMF (binary in either byte order, and text) behind
// one interface: a Form frames objects, and Fields reads one object's data
// in the order the class lays it out. Bulk arrays are read in one call, so
// the per-value work stays inside each encoding's own loops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Q3Engine.h"

namespace q3::io {

// One framed object. Positions are byte offsets into the file.
struct Node {
    TQ3ObjectType type = 0;  // class code; 0 when the class is not known
    uint32_t start = 0;      // where the object begins (its framing or keyword)
    uint32_t begin = 0;      // first byte of its data (or of its members)
    uint32_t end = 0;        // one past its data
    uint32_t next = 0;       // where the following object begins
    bool cut = false;        // the data ends inside the object (text: no closing parenthesis)
};

// A keyword of an enumerated field in text, and its value.
struct EnumName {
    const char* name;
    uint32_t value;
};

class Fields {
public:
    virtual ~Fields() = default;
    virtual bool U32(uint32_t& value) = 0;
    virtual bool U64(uint64_t& value) = 0;
    virtual bool F32(float& value) = 0;
    virtual bool Floats(float* values, size_t count) = 0;
    // Point or triangle indices of a mesh over `range` elements. Binary files
    // store them in the narrowest width that holds the range; all-ones in
    // that width is the null index and reads as 0xFFFFFFFF.
    virtual bool Indices(uint32_t* values, size_t count, uint32_t range) = 0;
    // An enumerated value: a keyword in text (any case), or a number.
    virtual bool Enum(const EnumName* names, uint32_t& value) = 0;
    // Flag keywords joined with `|` in text; a plain number in binary.
    virtual bool Flags(const EnumName* names, uint32_t& value) = 0;
    virtual bool Bytes(uint8_t* bytes, size_t count) = 0;
    virtual bool String(std::string& value) = 0;
    // Whether the data left could hold `count` items of `bytesEach` binary
    // bytes or `valuesEach` text values: checked before allocating.
    virtual bool Fits(uint64_t count, uint32_t bytesEach, uint32_t valuesEach) const = 0;
    virtual bool AtEnd() = 0;

    bool I32(int32_t& value) {
        uint32_t raw;
        if (!U32(raw)) return false;
        value = static_cast<int32_t>(raw);
        return true;
    }
    bool Vectors(void* vectors, size_t count) { return Floats(static_cast<float*>(vectors), count * 3); }
};

class Form {
public:
    virtual ~Form() = default;
    // Frames the object at `pos` (which lies before `limit`). False when
    // there is none: the end of the enclosing object, or bytes that do not
    // frame (a size past the end, a zero type at top level, ...).
    virtual bool Next(uint32_t pos, uint32_t limit, Node& node, bool topLevel) = 0;
    // Whether nothing but padding follows pos at top level (spaces and
    // comments in text, zero bytes or a zero type in binary): where Next
    // fails there, the file has ended rather than stopped short.
    virtual bool RestIsPadding(uint32_t pos) const = 0;
    virtual std::unique_ptr<Fields> Data(const Node& node) = 0;
    // Where the object that reference `id` names begins.
    virtual bool Target(uint32_t id, uint32_t& pos) = 0;
    // Whether some reference may name the object beginning at pos.
    virtual bool IsTarget(uint32_t pos) = 0;
    virtual uint32_t Size() const = 0;
    // Where the first object after the header begins.
    virtual uint32_t FirstObject() const = 0;
    virtual TQ3Uns32 Mode() const = 0;
};

// The form for the data, or null with the error posted when it is not 3DMF.
std::unique_ptr<Form> OpenForm(const uint8_t* data, uint32_t size);

}  // namespace q3::io
