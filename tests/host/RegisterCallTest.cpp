// Rows called without libffi get their arguments in the places the C
// convention gives them, whatever the order of integers and doubles; rows
// that do not fit the registers still go through libffi.
#include <gtest/gtest.h>

#include "Marshal.h"

namespace orvex::host {
namespace {

// Mixed and Store write here through their self pointer, which shows whether that pointer arrived
// intact.
struct Seen {
    double sum = 0;
};

// Each argument has its own weight, so a swapped or lost one changes the result: -7, 2.5, 1 and
// 0.125 give -7000 + 250 + 10 + 0.125 = -6739.875.
double Mixed(void* self, int32_t a, double b, uint8_t c, double d) {
    static_cast<Seen*>(self)->sum = a + b;
    return a * 1000.0 + b * 100.0 + c * 10.0 + d;
}
// The cast drops the fraction, so -7 and 2.5 give -14 - 2 = -16.
int32_t Negative(int32_t a, double b) { return a * 2 - int32_t(b); }
uint8_t Flip(void*, uint8_t b) { return b ? 0 : 1; }
void* Second(void*, int32_t, void* q) { return q; }
void Store(void* self, double a, int32_t b) { static_cast<Seen*>(self)->sum = a * b; }
int32_t Nine(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h, int32_t i) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i;
}
double Five(double a, double b, double c, double d, double e) { return a + 2 * b + 3 * c + 4 * d + 5 * e; }

template <typename F>
void* Word(F* f) {
    return reinterpret_cast<void*>(f);
}

// The registers flag is the route the caller expects, not a request: Prepare decides it and leaves
// the answer in call.shape.usable. Each entry of values points at an argument's storage, so a
// pointer argument is passed as the address of the variable holding it.
RawValue CallRow(void* fn, std::vector<ffi_type*> types, ffi_type* result, void** values, bool registers) {
    PreparedCall call;
    EXPECT_TRUE(Prepare(call, fn, std::move(types), result));
    EXPECT_EQ(call.shape.usable, registers);
    RawValue out;
    EXPECT_TRUE(CallPrepared(call, values, out));
    return out;
}

TEST(RegisterCalls, ArgumentsReachTheirParameters) {
    Seen seen;
    void* self = &seen;
    int32_t a = -7, nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    double b = 2.5, d = 0.125, five[5] = {1, 2, 3, 4, 5};
    uint8_t c = 1;
    ffi_type *P = &ffi_type_pointer, *I = &ffi_type_sint32, *D = &ffi_type_double, *B = &ffi_type_uint8;
    // Where register calls are not supported, the same rows must still give the same results by
    // the other route.
    const bool registers = RegisterCallsSupported();

    void* mixed[] = {&self, &a, &b, &c, &d};
    EXPECT_EQ(CallRow(Word(&Mixed), {P, I, D, B, D}, D, mixed, registers).d, Mixed(&seen, a, b, c, d));
    EXPECT_EQ(seen.sum, a + b);

    void* negative[] = {&a, &b};
    EXPECT_EQ(CallRow(Word(&Negative), {I, D}, I, negative, registers).i, -16);

    for (uint8_t flag : {uint8_t(0), uint8_t(1)}) {
        void* flip[] = {&self, &flag};
        EXPECT_EQ(CallRow(Word(&Flip), {P, B}, B, flip, registers).b, flag ? 0 : 1);
    }

    void* q = &d;
    void* second[] = {&self, &a, &q};
    EXPECT_EQ(CallRow(Word(&Second), {P, I, P}, P, second, registers).p, q);

    int32_t three = 3;
    void* store[] = {&self, &b, &three};
    // With no result to read, the product 2.5 * 3 = 7.5 is checked through seen.
    CallRow(Word(&Store), {P, D, I}, &ffi_type_void, store, registers);
    EXPECT_EQ(seen.sum, 7.5);

    // More than the registers hold: libffi makes the call.
    void* nineValues[9];
    for (int k = 0; k < 9; ++k) nineValues[k] = &nine[k];
    // The route is false here even where register calls are supported. The weighted sum is 1 + 4 +
    // 9 and so on up to 81, which makes 285.
    EXPECT_EQ(CallRow(Word(&Nine), {I, I, I, I, I, I, I, I, I}, I, nineValues, false).i, 285);
    void* fiveValues[] = {&five[0], &five[1], &five[2], &five[3], &five[4]};
    EXPECT_EQ(CallRow(Word(&Five), {D, D, D, D, D}, D, fiveValues, false).d, 55.0);
}

}  // namespace
}  // namespace orvex::host
