// Calls of rows whose arguments all travel in registers, made through a
// function pointer of the same register shape instead of libffi. On the
// platforms named in RegisterCall.cpp integer-like arguments (int32, bytes,
// pointers) take the integer registers in order and doubles the floating
// ones, whatever their interleaving, so a row of any such signature is
// called as one taking its integer-like arguments first and its doubles
// after. Other rows, and other platforms, go through libffi.
#pragma once

#include <ffi.h>

#include <cstdint>
#include <vector>

namespace orvex::host {

struct RegisterShape {
    static constexpr size_t kMaxArguments = 12;
    enum Kind : uint8_t { Void, Int32, Byte, Pointer, Double };
    bool usable = false;
    uint8_t ints = 0, floats = 0, count = 0;
    Kind arguments[kMaxArguments] = {};
    Kind result = Void;
};

// Whether this platform's C convention is one the calls are made for.
bool RegisterCallsSupported();
// The register shape of a call with these libffi types; not usable when an
// argument is of another type or the registers do not hold them all.
RegisterShape ShapeOf(const std::vector<ffi_type*>& types, ffi_type* result);
// Calls fn with the arguments values point to (each of its declared type);
// the result's bits go to out, 8 bytes, zero-filled beyond the result.
void CallInRegisters(const RegisterShape& shape, void* fn, void** values, void* out);

}  // namespace orvex::host
