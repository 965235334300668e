// Rows of the usual shapes are called straight from C++: each must pass the
// arguments and give back the raw result exactly as the libffi call of the
// same interface does (sign extension, booleans, every register class).
#include <gtest/gtest.h>

#include <cstring>

#include "Marshal.h"

namespace orvex::host {
namespace {

// Each argument changes the result in its own way: a = -6, b = -3.5 and c = 0 give -6 + 7 - 0 = 1.
int32_t Mixed(void* self, int32_t a, double b, uint8_t c) { return self ? a - int32_t(b * 2) - c : 0; }
// The pointer sits between a double and an integer, and the 0.5 shows whether it arrived as the
// instance.
double Doubles(void* self, double a, void* p, int32_t b) { return a * b + (p == self ? 0.5 : 0); }
uint8_t Flip(void*, uint8_t b) { return b ? 0 : 1; }
void* Pick(void* self, double a, void* p) { return a < 0 ? self : p; }
// Returns nothing, so its effect shows only in the word self points to. The weights reveal swapped
// arguments: -6, -5, -4 store -654. Unsigned arithmetic lets the large inputs wrap instead of
// overflowing.
void Store(void* self, int32_t a, int32_t b, int32_t c) {
    static_cast<int32_t*>(self)[0] = int32_t(uint32_t(a) * 100u + uint32_t(b) * 10u + uint32_t(c));
}
double NoParameters(void* self) { return self ? -1.25 : 0; }

// One function with its libffi signature; types starts with the instance pointer, and the
// parameters follow.
struct Shape {
    const char* name;
    void* fn;
    std::vector<ffi_type*> types;
    ffi_type* result;
};

TEST(DirectCalls, GiveWhatLibffiGives) {
    // Serves both as the instance and as the place Store writes to.
    int32_t selfWord = 0;
    void* self = &selfWord;
    int otherWord = 0;
    void* other = &otherWord;
    const Shape shapes[] = {
        {"Mixed", (void*)&Mixed, {&ffi_type_pointer, &ffi_type_sint32, &ffi_type_double, &ffi_type_uint8}, &ffi_type_sint32},
        {"Doubles", (void*)&Doubles, {&ffi_type_pointer, &ffi_type_double, &ffi_type_pointer, &ffi_type_sint32}, &ffi_type_double},
        {"Flip", (void*)&Flip, {&ffi_type_pointer, &ffi_type_uint8}, &ffi_type_uint8},
        {"Pick", (void*)&Pick, {&ffi_type_pointer, &ffi_type_double, &ffi_type_pointer}, &ffi_type_pointer},
        {"Store", (void*)&Store, {&ffi_type_pointer, &ffi_type_sint32, &ffi_type_sint32, &ffi_type_sint32}, &ffi_type_void},
        {"NoParameters", (void*)&NoParameters, {&ffi_type_pointer}, &ffi_type_double},
    };
    // Arguments by register class; each shape reads the ones its types name.
    const int32_t ints[] = {-7, 2147483000, 0};
    // The negative value makes Pick return self and the positive one its pointer argument. Both
    // are exact in binary.
    const double doubles[] = {-3.5, 12345.25};
    for (const Shape& shape : shapes) {
        for (int32_t i : ints)
            for (double d : doubles)
                for (uint8_t b : {uint8_t(0), uint8_t(1)}) {
                    // Four entries are enough for the longest shape, the instance included.
                    RawValue args[4];
                    void* values[4];
                    args[0].p = self;
                    for (size_t k = 1; k < shape.types.size(); ++k) {
                        // Clears the whole value first, so that a one-byte argument leaves no
                        // stray bits beside it.
                        args[k].bits = 0;
                        const ffi_type* t = shape.types[k];
                        // Adding the position gives neighbouring integers different values;
                        // 2147483000 leaves room for this and for Mixed's sum below the int32_t
                        // limit.
                        if (t == &ffi_type_sint32) args[k].i = i + int32_t(k);
                        if (t == &ffi_type_double) args[k].d = d;
                        if (t == &ffi_type_uint8) args[k].b = b;
                        if (t == &ffi_type_pointer) args[k].p = b ? self : other;
                    }
                    // As libffi expects, values holds the address of each argument, and both calls
                    // read the same ones.
                    for (size_t k = 0; k < shape.types.size(); ++k) values[k] = &args[k];
                    PreparedCall direct, viaFfi;
                    ASSERT_TRUE(Prepare(direct, shape.fn, shape.types, shape.result)) << shape.name;
                    ASSERT_TRUE(Prepare(viaFfi, shape.fn, shape.types, shape.result)) << shape.name;
                    // Without a direct caller the test would only compare libffi with itself.
                    ASSERT_NE(direct.direct, nullptr) << shape.name;
                    // Clearing the pointer sends this call through libffi.
                    viaFfi.direct = nullptr;
                    RawValue a, f;
                    selfWord = 0;
                    ASSERT_TRUE(CallPrepared(direct, values, a));
                    const int32_t storedDirect = selfWord;
                    // Reset again, or a second call that stored nothing would still show the first
                    // one's word.
                    selfWord = 0;
                    ASSERT_TRUE(CallPrepared(viaFfi, values, f));
                    // Compares all the bits, so the extension of narrow results counts too, and
                    // both paths must agree even for the void Store.
                    EXPECT_EQ(a.bits, f.bits) << shape.name << " " << i << " " << d << " " << int(b);
                    EXPECT_EQ(storedDirect, selfWord) << shape.name;
                }
    }
}

// The functions are only prepared here and never called, so the signatures need not match them.
// Five pointers are one argument more than the longest shape above.
TEST(DirectCalls, OtherShapesGoThroughLibffi) {
    PreparedCall call;
    const std::vector<ffi_type*> tooMany(5, &ffi_type_pointer);
    ASSERT_TRUE(Prepare(call, (void*)&Store, tooMany, &ffi_type_void));
    EXPECT_EQ(call.direct, nullptr);
    ASSERT_TRUE(Prepare(call, (void*)&Flip, {&ffi_type_sint32}, &ffi_type_uint8));
    EXPECT_EQ(call.direct, nullptr);  // the instance comes first
}

}  // namespace
}  // namespace orvex::host
