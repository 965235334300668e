// Values between scripts and a module: the host type of a declared type name,
// its C width, and conversion of Values to and from raw C values.
#pragma once

#include <ffi.h>

#include <string>
#include <vector>

#include "HostImpl.h"

namespace orvex::host {

enum class TypeKind { Void, Integer, Color, Boolean, Double, String, FolderItem, Object };

TypeKind KindOfType(const std::string& type);
// Strings, folder items and objects cross as host object references.
inline bool IsReference(TypeKind kind) {
    return kind == TypeKind::String || kind == TypeKind::FolderItem || kind == TypeKind::Object;
}
ffi_type* FfiTypeOf(TypeKind kind);
// Bytes a value of the kind takes in a record field or an argument slot;
// whatever is not a scalar takes a reference's width.
size_t ValueWidth(TypeKind kind);
const char* KindName(ValueKind kind);

// One raw C value, wide enough for what libffi writes back for results.
union RawValue {
    int32_t i;
    uint8_t b;
    double d;
    void* p;
    ffi_arg wide;
    uint64_t bits;
};

// How well a Value fits a declared type: -1 not at all, 0 exactly, 1 with a
// conversion (Integer to Double or Color, a path String to a FolderItem).
int Fit(const Host& host, const Value& value, const std::string& type);

// Objects a call made for its arguments (strings, folder items); released
// when the call is over.
class Temporaries {
public:
    explicit Temporaries(Host& host) : host_(host) {}
    ~Temporaries();
    void Add(ObjectRef object) { objects_.push_back(object); }
    Host& host() { return host_; }

private:
    Host& host_;
    std::vector<ObjectRef> objects_;
};

// Encodes a fitting value (Fit >= 0) for a parameter of the type.
// EncodeScalar does the same for Integer, Color, Boolean and Double, which
// need no temporaries; it answers false for any other kind.
bool EncodeScalar(const Value& value, TypeKind kind, RawValue& out);
bool Encode(const Value& value, const std::string& type, RawValue& out, Temporaries& temps, std::string* error);

// The reference a fitting value is kept as where it must hold one lock of
// its own (a record field, a handler's result): strings and paths become new
// host objects, an object is locked once more.
ObjectRef LockedReference(Host& host, TypeKind kind, const Value& value);

// Reads a raw C result. owned: the module handed over one lock (results), so
// objects keep it and strings are released once read; otherwise (fields)
// objects get a lock of their own for the caller.
Value Decode(Host& host, const std::string& type, const RawValue& raw, bool owned);

// The Value of a declared default literal, or nullopt when it does not parse.
std::optional<Value> DefaultValue(const std::string& type, const std::string& literal);

}  // namespace orvex::host

namespace orvex::host {

// Calls fn through libffi with the given argument types and value addresses.
bool Invoke(void* fn, std::vector<ffi_type*>& types, std::vector<void*>& values, ffi_type* result,
            RawValue& out);

// Checks that an object can take member calls; answers an error text or "".
std::string CheckReceiver(const Host& host, ObjectRef object);

// A member access that could not be made, with its reason.
inline CallResult Failure(std::string text) {
    CallResult r;
    r.ok = false;
    r.error = std::move(text);
    return r;
}

}  // namespace orvex::host
