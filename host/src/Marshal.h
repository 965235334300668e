// Values between scripts and a module: the host type of a declared type name,
// its C width, conversion of Values to and from raw C values, and the libffi
// call interfaces of the rows.
#pragma once

#include <ffi.h>

#include <string>
#include <string_view>
#include <vector>

#include "DirectCall.h"
#include "HostImpl.h"

namespace orvex::host {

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

// What a value is for the choice of a row: a small code for scalars and nil,
// the class for a live object. Rows are chosen from these alone, so a choice
// made once holds for every call with the same codes.
using ArgTag = uintptr_t;
ArgTag TagOf(const Host& host, const Value& value);
// How well a value with the tag fits a declared type: -1 not at all, 0
// exactly, 1 with a conversion (between Integer, Color and Double, a path
// String to a FolderItem, nil to an object).
int FitTag(const Host& host, ArgTag tag, TypeKind kind, std::string_view type);
inline int Fit(const Host& host, const Value& value, std::string_view type) { return host.Fit(value, type); }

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

// Encodes a fitting value (Fit >= 0) for a parameter of the kind.
// EncodeScalar does the same for Integer, Color, Boolean and Double, which
// need no temporaries; it answers false for any other kind.
bool EncodeScalar(const Value& value, TypeKind kind, RawValue& out);
bool Encode(const Value& value, TypeKind kind, RawValue& out, Temporaries& temps, std::string* error);

// The reference a fitting value is kept as where it must hold one lock of
// its own (a record field, a handler's result): strings and paths become new
// host objects, an object is locked once more.
ObjectRef LockedReference(Host& host, TypeKind kind, const Value& value);

// Reads a raw C result. owned: the module handed over one lock (results), so
// objects keep it and strings are released once read; otherwise (fields)
// objects get a lock of their own for the caller.
Value Decode(Host& host, TypeKind kind, const RawValue& raw, bool owned);
inline Value Decode(Host& host, std::string_view type, const RawValue& raw, bool owned) {
    return Decode(host, KindOfType(type), raw, owned);
}

// A row's call interface: the instance first, then the declared parameters
// (ByRef ones by address); a setter takes the assigned value last.
struct PreparedCall {
    ffi_cif cif;
    std::vector<ffi_type*> types;
    void* function = nullptr;
    DirectInvoker direct = nullptr;  // set for the usual shapes
    bool ready = false;
};
// Prepares a call of fn; false when libffi cannot describe it.
bool Prepare(PreparedCall& call, void* fn, std::vector<ffi_type*> types, ffi_type* result);

// The count offered to modules as NIMBGetChangeCount: raised before every
// way module state can change from outside the module (a row's function
// called, a field written for a standard accessor, an event handler set),
// so that a module may keep what it derived from its state while the count
// stands still.
inline uint64_t gModuleChanges = 1;  // 0 is what a module reads from a host without the service
inline void NoteModuleChange() { ++gModuleChanges; }
inline uint64_t ModuleChangeCount() { return gModuleChanges; }

// Calls a prepared row; false when it has no function to call. The usual
// shapes are called straight; the others through libffi.
void CallThroughFfi(const PreparedCall& call, void** values, RawValue& out);
inline bool CallPrepared(const PreparedCall& call, void** values, RawValue& out) {
    out.bits = 0;
    if (!call.ready || call.function == nullptr || call.function == NIMB_STANDARD_ACCESSOR) return false;
    NoteModuleChange();
    if (call.direct)
        call.direct(call.function, values, out);
    else
        CallThroughFfi(call, values, out);
    return true;
}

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
