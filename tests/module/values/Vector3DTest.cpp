/*
 * Checks the Vector3D class: storage, construction, length, rescaling, arithmetic and nil
 * arguments. Many comparisons are exact, so the expected values repeat the roundings to float that
 * the module must make, in the same order. Two tables drive parameterised tests, one for assigning
 * a length and one for vectors of extreme size. Assignments to Length and LenSquared go straight
 * to the host through H(), while other calls use the fixture's helpers.
 */
#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>

#include "GeometryFixture.h"

namespace orvex::geometry_test {
namespace {

// Assigned as lengths below, where neither value may alter the vector.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

using Vector3DTest = GeometryTest;

TEST_F(Vector3DTest, NewVectorIsZeroWithoutAnyConstructor) {
    ExpectEq(Read(New("Vector3D")), {0, 0, 0});
}

TEST_F(Vector3DTest, ComponentsAreStoredInSinglePrecision) {
    ObjectRef v = New("Vector3D");
    Set(v, "X", Value::Dbl(0.1));
    EXPECT_EQ(Get(v, "X").number, F(0.1));
    // Shows that 0.1 really changes when stored as a float, so the check above cannot pass on an
    // unrounded double.
    EXPECT_NE(Get(v, "X").number, 0.1);
    Call(v, "Vector3D", {Value::Dbl(0.2), Value::Dbl(1e-3), Value::Dbl(-7.7)});
    ExpectEq(Read(v), {F(0.2), F(1e-3), F(-7.7)});
}

TEST_F(Vector3DTest, ConstructorMethodsAndCopy) {
    ObjectRef v = Vec({1, 2, 3});
    ObjectRef w = New("Vector3D");
    Call(w, "Copy", {Value::Obj(v)});
    ExpectEq(Read(w), {1, 2, 3});
    // Clears w between the two copies, so the last check cannot pass on values left over from
    // Copy.
    Call(w, "Vector3D", {});
    ExpectEq(Read(w), {0, 0, 0});
    Call(w, "Vector3D", {Value::Obj(v)});
    ExpectEq(Read(w), {1, 2, 3});
}

TEST_F(Vector3DTest, LengthAndNormalize) {
    ObjectRef v = Vec({3, 4, 0});
    EXPECT_EQ(CallDouble(v, "Length"), 5.0);
    EXPECT_EQ(CallDouble(v, "LenSquared"), 25.0);
    Call(v, "Normalize");
    // Normalize multiplies by the reciprocal of the length, itself rounded to float, and each
    // product is rounded again when stored.
    ExpectEq(Read(v), {F(3 * F(1.0 / 5)), F(4 * F(1.0 / 5)), 0});
    ExpectNear(Read(v), {0.6, 0.8, 0});
}

TEST_F(Vector3DTest, LengthCarriesSinglePrecisionOnlyAndLenSquaredDoesNot) {
    ObjectRef v = Vec({1, 1, 0});
    EXPECT_EQ(CallDouble(v, "Length"), F(std::sqrt(2.0)));
    ObjectRef w = Vec({0.1, 0, 0});
    // The component is rounded when stored, but its square is not: the product of two floats fits
    // exactly in a double.
    EXPECT_EQ(CallDouble(w, "LenSquared"), F(0.1) * F(0.1));
}

// One assignment to a length property: the vector before it, the value assigned and the exact
// vector after it.
struct Rescale {
    const char* method;
    V3 start;
    double assigned;
    V3 expected;
};

void PrintTo(const Rescale& c, std::ostream* os) {
    *os << c.method << "_" << c.start.x << "_" << c.start.y << "_" << c.start.z << "_to_" << c.assigned;
}

class Vector3DRescaleTest : public GeometryTest, public ::testing::WithParamInterface<Rescale> {};

TEST_P(Vector3DRescaleTest, AssigningLengthRescales) {
    const Rescale& c = GetParam();
    ObjectRef v = Vec(c.start);
    // Assigns to the member as a script would write to a property; the empty list means that no
    // index arguments are passed.
    CallResult r = H().Assign(v, c.method, {}, Value::Dbl(c.assigned));
    ASSERT_TRUE(r.ok) << r.error;
    ExpectEq(Read(v), c.expected);
}

// The vector is scaled by the new length over the old. LenSquared = 16 on (0, 3, 0) means length 4
// and gives (0, 4, 0), while a Length of -2 on (0, 0, 3) also reverses the direction. A zero
// vector has no direction and stays zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, Vector3DRescaleTest,
    ::testing::Values(Rescale{"Length", {0, 0, 3}, 2, {0, 0, 2}},
                      Rescale{"Length", {0, 0, 3}, -2, {0, 0, -2}},
                      Rescale{"Length", {0, 0, 3}, 3, {0, 0, 3}},
                      Rescale{"Length", {0, 0, 0}, 5, {0, 0, 0}},
                      Rescale{"LenSquared", {0, 3, 0}, 16, {0, 4, 0}},
                      Rescale{"LenSquared", {0, 0, 0}, 16, {0, 0, 0}},
                      // No length has a negative square: the vector stays as it was.
                      Rescale{"LenSquared", {0, 3, 0}, -4, {0, 3, 0}},
                      Rescale{"LenSquared", {1, 2, 3}, kNaN, {1, 2, 3}},
                      // Nor has any a length that is not a finite number.
                      Rescale{"Length", {1, 2, 3}, kNaN, {1, 2, 3}},
                      Rescale{"Length", {1, 2, 3}, kInfinity, {1, 2, 3}},
                      Rescale{"LenSquared", {1, 2, 3}, kInfinity, {1, 2, 3}}));

// Lengths are taken on components brought near 1 first, so that neither
// squares beyond the float range nor squares below it lose the vector.
struct Magnitude {
    // Given in double but stored as floats, so a value can be rounded before any length is taken.
    V3 start;
    double length;  // what Length reads, to single precision
    V3 unit;        // what Normalize leaves, to single precision
};

void PrintTo(const Magnitude& c, std::ostream* os) { *os << c.start.x << "_" << c.start.y << "_" << c.start.z; }

class Vector3DMagnitudeTest : public GeometryTest, public ::testing::WithParamInterface<Magnitude> {};

TEST_P(Vector3DMagnitudeTest, LengthAndNormalize) {
    const Magnitude& c = GetParam();
    ObjectRef v = Vec(c.start);
    // The tolerance is relative: one rounding to float moves a normal value by at most about 6e-8
    // of itself.
    EXPECT_NEAR(CallDouble(v, "Length"), c.length, c.length * 1e-7);
    Call(v, "Normalize");
    ExpectNear(Read(v), c.unit, 1e-7);
}

// At 1e-40 floats are about 1.4e-45 apart, a relative step far coarser than the tolerance, so that
// row expects the stored value F(1e-40) and not 1e-40 itself.
INSTANTIATE_TEST_SUITE_P(Cases, Vector3DMagnitudeTest,
                         ::testing::Values(Magnitude{{2e19, 0, 0}, 2e19, {1, 0, 0}},
                                           Magnitude{{0, -1e-25, 0}, 1e-25, {0, -1, 0}},
                                           // A component too small for a normal float.
                                           Magnitude{{0, 0, 1e-40}, F(1e-40), {0, 0, 1}},
                                           // A length beyond the float range reads finite.
                                           Magnitude{{FLT_MAX, 0, FLT_MAX}, FLT_MAX * std::sqrt(2.0),
                                                     {std::sqrt(0.5), 0, std::sqrt(0.5)}}));

// Scaling by a power of two is exact: within range the plain rule's results
// stand to the last bit, and far outside it they are the same.
TEST_F(Vector3DTest, LengthsAreTheSameAtEveryScale) {
    // The squares at 2^100 and 2^-120 lie outside the float range, though the components fit. The
    // length must still be exactly 5 times the scale, and the unit vector the same at every scale.
    for (double scale : {1.0, 0x1p100, 0x1p-120}) {
        ObjectRef v = Vec({3 * scale, 4 * scale, 0});
        EXPECT_EQ(CallDouble(v, "Length"), 5 * scale) << scale;
        Call(v, "Normalize");
        ExpectEq(Read(v), {F(3 * F(1.0 / 5)), F(4 * F(1.0 / 5)), 0});
    }
}

TEST_F(Vector3DTest, AssignedLengthsOfLargeAndTinyVectors) {
    ObjectRef large = Vec({0, 2e19, 0});
    ASSERT_TRUE(H().Assign(large, "Length", {}, Value::Dbl(3)).ok);
    ExpectEq(Read(large), {0, 3, 0});
    // 1e-60 is too small for a float but its root 1e-30 is not, so the root has to be taken before
    // anything is rounded to single precision.
    ASSERT_TRUE(H().Assign(large, "LenSquared", {}, Value::Dbl(1e-60)).ok);
    ExpectNear(Read(large), {0, 1e-30, 0}, 1e-37);
    ObjectRef tiny = Vec({1e-30, 0, 0});
    // The scale factor here is -1e60, far beyond the float range, although the start and the
    // result both fit.
    ASSERT_TRUE(H().Assign(tiny, "Length", {}, Value::Dbl(-1e30)).ok);
    EXPECT_NEAR(Read(tiny).x, -1e30, 1e23);
}

TEST_F(Vector3DTest, NormalizeLeavesZeroAndUnitVectorsAlone) {
    ObjectRef zero = New("Vector3D");
    Call(zero, "Normalize");
    ExpectEq(Read(zero), {0, 0, 0});
    ObjectRef unit = Vec({0, 1, 0});
    // The length is exactly 1, so scaling must not disturb a single bit.
    Call(unit, "Normalize");
    ExpectEq(Read(unit), {0, 1, 0});
}

TEST_F(Vector3DTest, ArithmeticGivesNewVectors) {
    ObjectRef a = Vec({1, 2, 3});
    // Halves and small integers are exact in single precision, so the results below can be
    // compared exactly.
    ObjectRef b = Vec({0.5, -1, 4});
    ExpectEq(Read(CallObject(a, "Plus", {Value::Obj(b)})), {1.5, 1, 7});
    ExpectEq(Read(CallObject(a, "Minus", {Value::Obj(b)})), {0.5, 3, -1});
    EXPECT_EQ(CallDouble(a, "Dot", {Value::Obj(b)}), 0.5 - 2 + 12);
    ExpectEq(Read(CallObject(Vec({1, 0, 0}), "Cross", {Value::Obj(Vec({0, 1, 0}))})), {0, 0, 1});
    // Works out to (11, -2.5, -2). Unlike the axis case above, every component is nonzero, so a
    // swapped term or sign would show.
    ExpectEq(Read(CallObject(a, "Cross", {Value::Obj(b)})), {2 * 4 - 3 * -1, 3 * 0.5 - 1 * 4, 1 * -1 - 2 * 0.5});
    // None of the calls above may have written to its operands.
    ExpectEq(Read(a), {1, 2, 3});
    ExpectEq(Read(b), {0.5, -1, 4});
}

TEST_F(Vector3DTest, InPlaceArithmetic) {
    // Each step starts from the previous result: (1, 2, 3), (2, 3, 4), (0, 3, 3), then (0, -6,
    // -6).
    ObjectRef a = Vec({1, 2, 3});
    Call(a, "Add", {Value::Obj(Vec({1, 1, 1}))});
    ExpectEq(Read(a), {2, 3, 4});
    Call(a, "Subtract", {Value::Obj(Vec({2, 0, 1}))});
    ExpectEq(Read(a), {0, 3, 3});
    Call(a, "MultiplyBy", {Value::Dbl(-2)});
    ExpectEq(Read(a), {0, -6, -6});
}

TEST_F(Vector3DTest, ScalarsAreRoundedToSinglePrecisionFirst) {
    ObjectRef a = Vec({9, 13, 1});
    V3 expected{F(9 * F(0.1)), F(13 * F(0.1)), F(0.1)};
    // 9 * 0.1 rounds to about 0.89999998, but with the scalar rounded first it gives about
    // 0.90000004. If the two agreed, the test would prove nothing.
    ASSERT_NE(expected.x, F(9 * 0.1)) << "the case must tell the two roundings apart";
    ExpectEq(Read(CallObject(a, "Times", {Value::Dbl(0.1)})), expected);
    // Comes after Times, which needs the original values of a.
    Call(a, "MultiplyBy", {Value::Dbl(0.1)});
    ExpectEq(Read(a), expected);
}

TEST_F(Vector3DTest, NilArguments) {
    ObjectRef a = Vec({1, 2, 3});
    const Value nil = Value::Nil();

    ObjectRef plus = CallObject(a, "Plus", {nil});
    ASSERT_NE(plus, nullptr);
    EXPECT_NE(plus, a);
    ExpectEq(Read(plus), {1, 2, 3});
    // Writing to the result must not reach a, which proves that the two share no storage.
    Set(plus, "X", Value::Dbl(9));
    ExpectEq(Read(a), {1, 2, 3});

    // Minus takes nil as a zero vector, and so do Cross and Dot, which give zero results.
    ExpectEq(Read(CallObject(a, "Minus", {nil})), {1, 2, 3});
    ExpectEq(Read(CallObject(a, "Cross", {nil})), {0, 0, 0});
    EXPECT_EQ(CallDouble(a, "Dot", {nil}), 0.0);
    Call(a, "Add", {nil});
    Call(a, "Subtract", {nil});
    ExpectEq(Read(a), {1, 2, 3});
    // Copy differs from Add and Subtract: nil clears the vector instead of leaving it alone.
    Call(a, "Copy", {nil});
    ExpectEq(Read(a), {0, 0, 0});
}

}  // namespace
}  // namespace orvex::geometry_test
