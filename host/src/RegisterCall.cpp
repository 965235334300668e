/*
 * Calls native functions through ordinary function pointers picked from a table built at compile
 * time. ShapeOf turns libffi types into a shape once; CallInRegisters then uses that shape to sort
 * argument bits into an integer array and a double array, and the two totals plus the result kind
 * select the thunk. The thunk casts the function to a matching type, calls it and copies the
 * result out. CallInRegisters checks nothing itself, so a shape must be usable before it is passed
 * in.
 */
#include "RegisterCall.h"

#include <array>
#include <cstring>
#include <utility>

namespace orvex::host {
namespace {

// The C conventions whose register files are filled independently: the
// System V one of x86-64 and the standard one of 64-bit Arm.
#if defined(__x86_64__) && !defined(_WIN32)
constexpr size_t kIntRegisters = 6;
constexpr bool kSupported = true;
#elif defined(__aarch64__) && !defined(__APPLE__) && !defined(_WIN32)
constexpr size_t kIntRegisters = 8;
constexpr bool kSupported = true;
#else
// Without support the table is still built, so it needs a size, but ShapeOf then leaves each shape
// unusable.
constexpr size_t kIntRegisters = 6;
constexpr bool kSupported = false;
#endif
// Rows rarely take more doubles than this; more go through libffi.
constexpr size_t kFloatRegisters = 4;

using Thunk = void (*)(void* fn, const intptr_t* ints, const double* floats, void* out);

// Ignores its index, so expanding an index pack yields that many intptr_t parameters.
template <size_t>
using IntArg = intptr_t;
template <size_t>
using FloatArg = double;

template <typename R, size_t... I, size_t... F>
R Invoke(void* fn, const intptr_t* ints, const double* floats, std::index_sequence<I...>, std::index_sequence<F...>) {
    using Fn = R (*)(IntArg<I>..., FloatArg<F>...);
    return reinterpret_cast<Fn>(fn)(ints[I]..., floats[F]...);
}

// Each instantiation has the same signature, which lets calls of different arity and result share
// one table.
template <int Result, size_t Ints, size_t Floats>
void Call(void* fn, const intptr_t* ints, const double* floats, void* out) {
    auto is = std::make_index_sequence<Ints>{};
    auto fs = std::make_index_sequence<Floats>{};
    if constexpr (Result == RegisterShape::Void) {
        Invoke<void>(fn, ints, floats, is, fs);
    } else if constexpr (Result == RegisterShape::Int32) {
        int32_t r = Invoke<int32_t>(fn, ints, floats, is, fs);
        std::memcpy(out, &r, sizeof r);
    } else if constexpr (Result == RegisterShape::Byte) {
        uint8_t r = Invoke<uint8_t>(fn, ints, floats, is, fs);
        std::memcpy(out, &r, sizeof r);
    } else if constexpr (Result == RegisterShape::Pointer) {
        void* r = Invoke<void*>(fn, ints, floats, is, fs);
        std::memcpy(out, &r, sizeof r);
    } else {
        double r = Invoke<double>(fn, ints, floats, is, fs);
        std::memcpy(out, &r, sizeof r);
    }
}

// The table covers zero up to the full register count, hence the + 1 in each dimension. With 6
// integer and 4 floating registers it holds 5 * 7 * 5 = 175 thunks.
template <int Result, size_t Ints, size_t... Floats>
constexpr std::array<Thunk, sizeof...(Floats)> FloatRow(std::index_sequence<Floats...>) {
    return {&Call<Result, Ints, Floats>...};
}

template <int Result, size_t... Ints>
constexpr auto IntRows(std::index_sequence<Ints...>) {
    return std::array<std::array<Thunk, kFloatRegisters + 1>, sizeof...(Ints)>{
        FloatRow<Result, Ints>(std::make_index_sequence<kFloatRegisters + 1>{})...};
}

template <int... Results>
constexpr auto Table(std::integer_sequence<int, Results...>) {
    return std::array{IntRows<Results>(std::make_index_sequence<kIntRegisters + 1>{})...};
}

// [result kind][integer arguments][double arguments]
constexpr auto kThunks = Table(std::integer_sequence<int, RegisterShape::Void, RegisterShape::Int32,
                                                     RegisterShape::Byte, RegisterShape::Pointer,
                                                     RegisterShape::Double>{});

// Compares descriptor addresses, so a type outside these five is refused whatever its size.
bool KindOf(const ffi_type* type, RegisterShape::Kind* kind) {
    if (type == &ffi_type_sint32) *kind = RegisterShape::Int32;
    else if (type == &ffi_type_uint8) *kind = RegisterShape::Byte;
    else if (type == &ffi_type_pointer) *kind = RegisterShape::Pointer;
    else if (type == &ffi_type_double) *kind = RegisterShape::Double;
    else if (type == &ffi_type_void) *kind = RegisterShape::Void;
    else return false;
    return true;
}

}  // namespace

bool RegisterCallsSupported() { return kSupported; }

RegisterShape ShapeOf(const std::vector<ffi_type*>& types, ffi_type* result) {
    RegisterShape shape;
    // Early returns leave usable false, which is how a caller learns to take another route.
    if (!kSupported || types.size() > RegisterShape::kMaxArguments || !KindOf(result, &shape.result)) return shape;
    for (size_t i = 0; i < types.size(); ++i) {
        RegisterShape::Kind kind;
        if (!KindOf(types[i], &kind) || kind == RegisterShape::Void) return shape;
        shape.arguments[i] = kind;
        (kind == RegisterShape::Double ? shape.floats : shape.ints)++;
    }
    shape.count = uint8_t(types.size());
    // Seven pointers give ints = 7, which exceeds 6 and makes the shape unusable on x86-64.
    shape.usable = shape.ints <= kIntRegisters && shape.floats <= kFloatRegisters;
    return shape;
}

// Arguments (pointer, double, int32) become ints {pointer, int32} and floats {double}, so the
// thunk at [2][1] is called.
void CallInRegisters(const RegisterShape& shape, void* fn, void** values, void* out) {
    intptr_t ints[kIntRegisters] = {};
    double floats[kFloatRegisters] = {};
    size_t ni = 0, nf = 0;
    for (size_t i = 0; i < shape.count; ++i) {
        switch (shape.arguments[i]) {
        case RegisterShape::Int32: {
            int32_t v;
            std::memcpy(&v, values[i], sizeof v);
            // Widening keeps the sign, so -1 fills the whole word; the byte case below widens with
            // zeros.
            ints[ni++] = v;
            break;
        }
        case RegisterShape::Byte: {
            uint8_t v;
            std::memcpy(&v, values[i], sizeof v);
            ints[ni++] = v;
            break;
        }
        case RegisterShape::Pointer: {
            void* v;
            std::memcpy(&v, values[i], sizeof v);
            ints[ni++] = reinterpret_cast<intptr_t>(v);
            break;
        }
        case RegisterShape::Double: std::memcpy(&floats[nf++], values[i], sizeof(double)); break;
        case RegisterShape::Void: break;
        }
    }
    // Thunks copy only the result's own width, or nothing for void, so the remaining bytes must be
    // cleared first.
    std::memset(out, 0, 8);
    // The result kind is used as an index, so the table's order must follow the enum's values.
    kThunks[shape.result][ni][nf](fn, ints, floats, out);
}

}  // namespace orvex::host
