#include "DirectCall.h"

#include <cstdint>
#include <utility>

#include "Marshal.h"

namespace orvex::host {
namespace {

constexpr size_t kMostParameters = 3;  // beyond the instance

// The row's function is called through the C type its declaration stands
// for: the same registers and widths libffi would fill for it.
template <typename R, typename... A>
struct Direct {
    template <size_t... I>
    static R Call(void* fn, void** values, std::index_sequence<I...>) {
        auto f = reinterpret_cast<R (*)(void*, A...)>(fn);
        return f(*static_cast<void**>(values[0]), *static_cast<A*>(values[I + 1])...);
    }
    static void Run(void* fn, void** values, RawValue& out) {
        auto order = std::index_sequence_for<A...>{};
        if constexpr (std::is_void_v<R>) {
            Call(fn, values, order);
        } else if constexpr (std::is_same_v<R, int32_t>) {
            out.wide = static_cast<ffi_arg>(static_cast<ffi_sarg>(Call(fn, values, order)));  // sign-extended, as libffi
        } else if constexpr (std::is_same_v<R, uint8_t>) {
            out.wide = static_cast<ffi_arg>(Call(fn, values, order));
        } else if constexpr (std::is_same_v<R, double>) {
            out.d = Call(fn, values, order);
        } else {
            out.p = Call(fn, values, order);
        }
    }
};

// Walks the parameter types, one C type added per step.
template <typename R, typename... A>
DirectInvoker Pick(ffi_type* const* rest, size_t count) {
    if (count == 0) return &Direct<R, A...>::Run;
    if constexpr (sizeof...(A) < kMostParameters) {
        const ffi_type* t = rest[0];
        if (t == &ffi_type_pointer) return Pick<R, A..., void*>(rest + 1, count - 1);
        if (t == &ffi_type_sint32) return Pick<R, A..., int32_t>(rest + 1, count - 1);
        if (t == &ffi_type_uint8) return Pick<R, A..., uint8_t>(rest + 1, count - 1);
        if (t == &ffi_type_double) return Pick<R, A..., double>(rest + 1, count - 1);
    }
    return nullptr;
}

}  // namespace

DirectInvoker DirectInvokerFor(const std::vector<ffi_type*>& types, const ffi_type* result) {
    if (types.empty() || types[0] != &ffi_type_pointer || types.size() > kMostParameters + 1) return nullptr;
    ffi_type* const* rest = types.data() + 1;
    const size_t count = types.size() - 1;
    if (result == &ffi_type_void) return Pick<void>(rest, count);
    if (result == &ffi_type_pointer) return Pick<void*>(rest, count);
    if (result == &ffi_type_sint32) return Pick<int32_t>(rest, count);
    if (result == &ffi_type_uint8) return Pick<uint8_t>(rest, count);
    if (result == &ffi_type_double) return Pick<double>(rest, count);
    return nullptr;
}

}  // namespace orvex::host
