// Calls of a row made straight from C++ where its shape is a usual one (the
// instance and up to three more parameters, each a reference, an Integer, a
// Boolean or a Double), so that the common getters, setters and methods skip
// libffi's interpretation of the interface. Every other row goes through
// libffi; both pass the same raw values with the same conventions.
#pragma once

#include <ffi.h>

#include <vector>

namespace orvex::host {

union RawValue;
// Calls fn with the raw values (each the address of one argument) and
// writes its result into out as libffi would.
using DirectInvoker = void (*)(void* fn, void** values, RawValue& out);

// The invoker for a row of those types and that result, or nullptr when
// the shape is not one of the usual ones.
DirectInvoker DirectInvokerFor(const std::vector<ffi_type*>& types, const ffi_type* result);

}  // namespace orvex::host
