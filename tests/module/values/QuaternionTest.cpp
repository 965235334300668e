/*
 * Checks the Quaternion class against two references: values worked out by hand, and the results
 * of the Q3 functions for the same input. Engine results are compared with tolerance 0 where the
 * module must give the same floats, while hand-worked ones mostly allow a small error. Methods
 * that return a new object are tested before their in-place counterparts, since the latter
 * overwrite the receiver. The remaining tests cover extreme magnitudes, interpolation and nil
 * arguments.
 */
#include <cmath>

#include "GeometryFixture.h"
#include "Q3Engine.h"

namespace orvex::geometry_test {
namespace {

using QuaternionTest = GeometryTest;

// Sine and cosine of 45 degrees. A quarter turn has half angle 45 degrees, so this is both its w
// and its component along the axis.
const double kHalfSqrt2 = std::sqrt(0.5);

// Widening float to double is exact, so the result can be compared with tolerance 0.
Q4 FromEngine(const TQ3Quaternion& q) { return Q4{q.w, q.x, q.y, q.z}; }

// The angle is in radians, and the reference is computed in single precision throughout.
TQ3Quaternion AboutAxis(float x, float y, float z, float angle) {
    TQ3Vector3D axis{x, y, z};
    TQ3Quaternion q;
    Q3Quaternion_SetRotateAboutAxis(&q, &axis, angle);
    return q;
}


TEST_F(QuaternionTest, NewQuaternionIsIdentity) {
    Q4 q = ReadQuat(New("Quaternion"));
    EXPECT_EQ(q.w, 1.0);
    EXPECT_EQ(q.x, 0.0);
    EXPECT_EQ(q.y, 0.0);
    EXPECT_EQ(q.z, 0.0);
}

TEST_F(QuaternionTest, ComponentsAreStoredInSinglePrecision) {
    ObjectRef q = New("Quaternion");
    Set(q, "Y", Value::Dbl(0.1));
    EXPECT_EQ(Get(q, "Y").number, F(0.1));
    // Setting one component must leave the others at their identity values.
    EXPECT_EQ(Get(q, "W").number, 1.0);
}

TEST_F(QuaternionTest, NormalizeScalesToUnitLength) {
    ObjectRef q = Quat({2, 0, 0, 0});
    Call(q, "Normalize");
    ExpectNear(ReadQuat(q), {1, 0, 0, 0}, 0);
    // The length is sqrt(1 + 1 + 1 + 1) = 2, so each component becomes exactly 0.5 and tolerance 0
    // is fair.
    ObjectRef r = Quat({1, 1, 1, 1});
    Call(r, "Normalize");
    ExpectNear(ReadQuat(r), {0.5, 0.5, 0.5, 0.5}, 0);
    // Zero has no direction to scale, so it must come back as zero and not as NaN from a division
    // by zero.
    ObjectRef zero = Quat({0, 0, 0, 0});
    Call(zero, "Normalize");
    ExpectNear(ReadQuat(zero), {0, 0, 0, 0}, 0);
}

TEST_F(QuaternionTest, ConstructorsAndCopy) {
    ObjectRef source = Quat({0.5, 0.5, -0.5, 0.5});
    ObjectRef q = New("Quaternion");
    Call(q, "Copy", {Value::Obj(source)});
    ExpectNear(ReadQuat(q), {0.5, 0.5, -0.5, 0.5}, 0);
    Call(q, "Quaternion", {});
    ExpectNear(ReadQuat(q), {1, 0, 0, 0}, 0);
    // Loads other values first, so that the nil call below has something to reset to the identity.
    Call(q, "Quaternion", {Value::Obj(source)});
    Call(q, "Quaternion", {Value::Nil()});
    ExpectNear(ReadQuat(q), {1, 0, 0, 0}, 0);
}

TEST_F(QuaternionTest, SetRotateAboutAxisNormalisesTheAxis) {
    ObjectRef q = New("Quaternion");
    // The axis has length 2, yet the result must equal the engine's for the unit axis to the last
    // bit.
    Call(q, "SetRotateAboutAxis", {Value::Dbl(0), Value::Dbl(0), Value::Dbl(2), Value::Dbl(M_PI / 2)});
    ExpectNear(ReadQuat(q), FromEngine(AboutAxis(0, 0, 1, static_cast<float>(M_PI / 2))), 0);
    ExpectNear(ReadQuat(q), {kHalfSqrt2, 0, 0, kHalfSqrt2});
}

// Large and tiny values are normalised and turned about as well as ordinary ones.
TEST_F(QuaternionTest, NormalizeLargeAndTinyQuaternions) {
    // Squared in single precision, 3e38 would overflow and 1e-30 would vanish; 1e-42 is already a
    // subnormal float. Both nonzero components round alike, so their ratio stays exact.
    for (double m : {3e38, 1e-30, 1e-42}) {
        ObjectRef q = Quat({m, m, 0, 0});
        Call(q, "Normalize");
        ExpectNear(ReadQuat(q), {kHalfSqrt2, kHalfSqrt2, 0, 0}, 1e-7);
    }
}

TEST_F(QuaternionTest, LargeAndTinyAxesAreNormalisedFirst) {
    const Q4 quarterTurn = FromEngine(AboutAxis(0, 1, 0, static_cast<float>(M_PI / 2)));
    // 2e19 fits in a float, but its square 4e38 lies above the largest one, about 3.4e38. The
    // squares of the two tiny values fall below the smallest.
    for (double m : {2e19, 3e38, 1e-25, 1e-40}) {
        ObjectRef q = New("Quaternion");
        Call(q, "SetRotateAboutAxis", {Value::Dbl(0), Value::Dbl(m), Value::Dbl(0), Value::Dbl(M_PI / 2)});
        ExpectNear(ReadQuat(q), quarterTurn, 1e-7);
    }
}

TEST_F(QuaternionTest, ProductsKeepTheReceiverFirst) {
    // Turns about different axes do not commute, so a product taken in the wrong order would fail
    // the comparison.
    TQ3Quaternion a = AboutAxis(0, 0, 1, 1.0f), b = AboutAxis(1, 0, 0, 0.5f), ab, inverse;
    Q3Quaternion_Multiply(&a, &b, &ab);
    ObjectRef qa = Quat(FromEngine(a));
    ObjectRef qb = Quat(FromEngine(b));
    ExpectNear(ReadQuat(CallObject(qa, "Times", {Value::Obj(qb)})), FromEngine(ab), 0);
    // Must follow Times, because it replaces qa with the product. Invert below likewise comes
    // after Inverse.
    Call(qa, "MultiplyBy", {Value::Obj(qb)});
    ExpectNear(ReadQuat(qa), FromEngine(ab), 0);

    Q3Quaternion_Invert(&b, &inverse);
    ExpectNear(ReadQuat(CallObject(qb, "Inverse")), FromEngine(inverse), 0);
    Call(qb, "Invert");
    ExpectNear(ReadQuat(qb), FromEngine(inverse), 0);
}

TEST_F(QuaternionTest, RotationFollowedByItsInverseIsIdentity) {
    ObjectRef q = Quat(FromEngine(AboutAxis(0, 1, 0, 0.7f)));
    ObjectRef product = CallObject(q, "Times", {Value::Obj(CallObject(q, "Inverse"))});
    ExpectNear(ReadQuat(product), {1, 0, 0, 0});
}

TEST_F(QuaternionTest, TransformRotatesAVector) {
    ObjectRef q = Quat({kHalfSqrt2, 0, 0, kHalfSqrt2});  // a quarter turn about z
    ObjectRef v = Vec({1, 0, 0});
    ExpectNear(Read(CallObject(q, "Transform", {Value::Obj(v)})), {0, 1, 0});
    // Transform returns a new vector and leaves its argument untouched.
    ExpectNear(Read(v), {1, 0, 0}, 0);
}

TEST_F(QuaternionTest, SetBetweenTakesTheShorterWay) {
    ObjectRef first = Quat({1, 0, 0, 0});
    ObjectRef second = Quat({-kHalfSqrt2, 0, 0, kHalfSqrt2});  // on the other side of the identity
    ObjectRef q = New("Quaternion");
    // The dot product of the two is -0.707, so the first is negated to shorten the path. At 0 the
    // result is therefore (-1, 0, 0, 0), the same rotation as the identity, and at 1 it is the
    // second as given.
    Call(q, "SetBetween", {Value::Obj(first), Value::Obj(second), Value::Dbl(0)});
    ExpectNear(ReadQuat(q), {-1, 0, 0, 0});
    Call(q, "SetBetween", {Value::Obj(first), Value::Obj(second), Value::Dbl(1)});
    ExpectNear(ReadQuat(q), {-kHalfSqrt2, 0, 0, kHalfSqrt2});

    // Here the dot product is +0.707, so nothing is negated and the start stays (1, 0, 0, 0).
    ObjectRef same = Quat({kHalfSqrt2, 0, 0, kHalfSqrt2});
    Call(q, "SetBetween", {Value::Obj(first), Value::Obj(same), Value::Dbl(0)});
    ExpectNear(ReadQuat(q), {1, 0, 0, 0});
}

TEST_F(QuaternionTest, NilArguments) {
    ObjectRef q = Quat({0.5, 0.5, 0.5, 0.5});
    ObjectRef copy = CallObject(q, "Times", {Value::Nil()});
    ASSERT_NE(copy, nullptr);
    // Times with nil still hands out a separate object with the receiver's values, not the
    // receiver itself.
    EXPECT_NE(copy, q);
    ExpectNear(ReadQuat(copy), {0.5, 0.5, 0.5, 0.5}, 0);

    // In-place methods ignore a nil operand, and SetBetween does so in either position.
    Call(q, "MultiplyBy", {Value::Nil()});
    Call(q, "SetBetween", {Value::Nil(), Value::Obj(copy), Value::Dbl(0.5)});
    Call(q, "SetBetween", {Value::Obj(copy), Value::Nil(), Value::Dbl(0.5)});
    ExpectNear(ReadQuat(q), {0.5, 0.5, 0.5, 0.5}, 0);

    ObjectRef transformed = CallObject(q, "Transform", {Value::Nil()});
    ASSERT_NE(transformed, nullptr);
    // With nothing to transform, the result is a zero vector rather than nil.
    ExpectEq(Read(transformed), {0, 0, 0});
}

}  // namespace
}  // namespace orvex::geometry_test
