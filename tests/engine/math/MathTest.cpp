/*
 * Checks quaternion, matrix and bounds calls against results worked out by hand or reached by a
 * second route, such as rotating by a quaternion and by the matrix made from it. The helpers build
 * rotations and compare vectors within a tolerance; the tests share no objects. Matrices act on
 * row vectors, so in a product the left factor applies first, and quaternion products follow the
 * same order. Errors are read from the engine's error state and not from a return value, so a test
 * looks there after the calls it judges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Q3Engine.h"

namespace {

constexpr float kEps = 1e-5f;

// The tolerance is absolute and applies to the components one by one, so it suits values of about
// size 1; larger or less exact results need a wider eps.
void ExpectNear(const TQ3Vector3D& a, const TQ3Vector3D& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The angle is in radians. The callers pass axes of length 1.
TQ3Quaternion Axis(float x, float y, float z, float angle) {
    TQ3Vector3D axis{x, y, z};
    TQ3Quaternion q;
    Q3Quaternion_SetRotateAboutAxis(&q, &axis, angle);
    return q;
}

TEST(Quaternion, RotatesAboutItsAxis) {
    // The quarter turns are right-handed: about z, x goes to y; about y, z goes to x; about x, y
    // goes to z. The half turn negates x and y and leaves the part along the axis, 3, as it was.
    struct Case {
        TQ3Vector3D axis;
        float angle;
        TQ3Vector3D in, out;
    } cases[] = {
        {{0, 0, 1}, kQ3Pi / 2, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, kQ3Pi / 2, {0, 0, 1}, {1, 0, 0}},
        {{1, 0, 0}, kQ3Pi / 2, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, kQ3Pi, {1, 2, 3}, {-1, -2, 3}},
    };
    for (const Case& c : cases) {
        TQ3Quaternion q = Axis(c.axis.x, c.axis.y, c.axis.z, c.angle);
        TQ3Vector3D r;
        Q3Vector3D_TransformQuaternion(&c.in, &q, &r);
        ExpectNear(r, c.out);
        TQ3Point3D p{c.in.x, c.in.y, c.in.z}, rp;
        Q3Point3D_TransformQuaternion(&p, &q, &rp);
        ExpectNear({rp.x, rp.y, rp.z}, c.out);
        // The matrix of the quaternion agrees (row vectors).
        TQ3Matrix4x4 m;
        Q3Matrix4x4_SetQuaternion(&m, &q);
        Q3Vector3D_Transform(&c.in, &m, &r);
        ExpectNear(r, c.out);
    }
}

TEST(Quaternion, MultiplyIsFirstThenSecond) {
    TQ3Quaternion yaw = Axis(0, 1, 0, kQ3Pi / 2), pitch = Axis(1, 0, 0, kQ3Pi / 2);
    TQ3Quaternion yawThenPitch, pitchThenYaw;
    Q3Quaternion_Multiply(&yaw, &pitch, &yawThenPitch);
    Q3Quaternion_Multiply(&pitch, &yaw, &pitchThenYaw);
    const TQ3Vector3D z{0, 0, 1};
    TQ3Vector3D a, b, stepwise;
    Q3Vector3D_TransformQuaternion(&z, &yawThenPitch, &a);
    Q3Vector3D_TransformQuaternion(&z, &yaw, &stepwise);
    // Source and result are the same vector here, so the transform has to read its input before it
    // writes over it.
    Q3Vector3D_TransformQuaternion(&stepwise, &pitch, &stepwise);
    ExpectNear(a, stepwise);
    ExpectNear(a, {1, 0, 0});  // yaw takes +z to +x, pitch leaves x alone
    Q3Vector3D_TransformQuaternion(&z, &pitchThenYaw, &b);
    ExpectNear(b, {0, -1, 0});  // pitch takes +z to -y, yaw leaves y alone
    // The result may alias an operand.
    TQ3Quaternion alias = yaw;
    Q3Quaternion_Multiply(&alias, &pitch, &alias);
    EXPECT_NEAR(alias.w, yawThenPitch.w, kEps);
    EXPECT_NEAR(alias.x, yawThenPitch.x, kEps);
}

TEST(Quaternion, InvertNormalizeMatchInterpolate) {
    TQ3Quaternion q = Axis(0, 0, 1, 0.7f), inv, product;
    Q3Quaternion_Invert(&q, &inv);
    Q3Quaternion_Multiply(&q, &inv, &product);
    EXPECT_TRUE(Q3Quaternion_IsIdentity(&product));

    TQ3Quaternion raw{2, 0, 0, 0}, unit;
    Q3Quaternion_Normalize(&raw, &unit);
    EXPECT_FLOAT_EQ(unit.w, 1.0f);

    // q and -q are the same rotation. Their dot product is -1, so matching has to flip neg back to
    // q; q against itself gives 1 and must stay as it is.
    TQ3Quaternion neg{-q.w, -q.x, -q.y, -q.z}, matched;
    Q3Quaternion_MatchReflection(&neg, &q, &matched);
    EXPECT_GE(Q3Quaternion_Dot(&matched, &q), 0.0f);
    EXPECT_FLOAT_EQ(matched.w, q.w);
    Q3Quaternion_MatchReflection(&q, &q, &matched);
    EXPECT_FLOAT_EQ(matched.w, q.w);

    TQ3Quaternion id, half;
    Q3Quaternion_SetIdentity(&id);
    TQ3Quaternion quarter = Axis(0, 0, 1, kQ3Pi / 2);
    // The plain mean of the two in (w, z) is (0.854, 0.354), of length 0.924. Brought to length 1
    // it is (0.924, 0.383), the eighth turn expected below, so the result must be normalized to
    // pass.
    Q3Quaternion_InterpolateLinear(&id, &quarter, 0.5f, &half);
    TQ3Quaternion expected = Axis(0, 0, 1, kQ3Pi / 4);
    EXPECT_NEAR(half.w, expected.w, kEps);
    EXPECT_NEAR(half.z, expected.z, kEps);
}

TEST(Quaternion, FromMatrixRoundTrips) {
    // The rows make w, y, z and x the largest component in turn. In the last, w is about cos(1.55)
    // = 0.02, where finding the other components by dividing by w would lose precision.
    const float angles[][3] = {{0.3f, 0, 0}, {0, 2.5f, 0}, {0.1f, 0.2f, 3.0f}, {3.1f, 0.1f, 0.1f}};
    for (const auto& a : angles) {
        TQ3Matrix4x4 m;
        Q3Matrix4x4_SetRotate_XYZ(&m, a[0], a[1], a[2]);
        TQ3Quaternion q;
        Q3Quaternion_SetMatrix(&q, &m);
        const TQ3Vector3D v{0.3f, -0.5f, 0.8f};
        TQ3Vector3D byMatrix, byQuaternion;
        Q3Vector3D_Transform(&v, &m, &byMatrix);
        // The rotations are compared by what they do to a vector, because the conversion may
        // rightly answer q or -q.
        Q3Vector3D_TransformQuaternion(&v, &q, &byQuaternion);
        ExpectNear(byMatrix, byQuaternion, 1e-4f);
    }
}

TEST(Matrix, InvertTimesOriginalIsIdentity) {
    TQ3Matrix4x4 t, s, r, m, tmp;
    Q3Matrix4x4_SetTranslate(&t, 10, -3, 7);
    Q3Matrix4x4_SetScale(&s, 2, 0.5f, 4);
    Q3Matrix4x4_SetRotate_XYZ(&r, 0.4f, 1.1f, -0.3f);
    // With row vectors this scales first, then rotates, then moves. The uneven scale keeps the
    // inverse from being a mere transpose.
    Q3Matrix4x4_Multiply(&s, &r, &tmp);
    Q3Matrix4x4_Multiply(&tmp, &t, &m);
    // Row 0 with a zero pivot needs row exchange.
    TQ3Matrix4x4 swap{};
    // This matrix exchanges x and y and is its own inverse.
    swap.value[0][1] = swap.value[1][0] = swap.value[2][2] = swap.value[3][3] = 1;
    for (const TQ3Matrix4x4& input : {m, swap}) {
        TQ3Matrix4x4 inverse, product;
        Q3Matrix4x4_Invert(&input, &inverse);
        EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNone);
        Q3Matrix4x4_Multiply(&input, &inverse, &product);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.value[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    }
    // The determinant of a scale is the product of its factors: 2 * 0.5 * 4 = 4.
    EXPECT_NEAR(Q3Matrix4x4_Determinant(&s), 4.0f, 1e-5f);
}

TEST(Matrix, SingularInverseIsZerosWithError) {
    TQ3Matrix4x4 singular;
    // Scaling y by 0 flattens space, so the determinant is 0 and there is nothing to invert.
    Q3Matrix4x4_SetScale(&singular, 1, 0, 1);
    TQ3Matrix4x4 inverse;
    Q3Matrix4x4_Invert(&singular, &inverse);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNonInvertibleMatrix);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(inverse.value[i][j], 0.0f);
    TQ3Matrix4x4 nan;
    Q3Matrix4x4_SetIdentity(&nan);
    // A value that is not a number fails every ordered comparison, so a test for a determinant
    // equal to zero would let this matrix through. It has to count as non-invertible too.
    nan.value[1][1] = NAN;
    Q3Matrix4x4_Invert(&nan, &inverse);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNonInvertibleMatrix);
}

TEST(Matrix, TransformsRowVectorsWithTranslationInRowThree) {
    TQ3Matrix4x4 t, s, ts;
    Q3Matrix4x4_SetTranslate(&t, 1, 2, 3);
    Q3Matrix4x4_SetScale(&s, 2, 2, 2);
    Q3Matrix4x4_Multiply(&t, &s, &ts);  // translate first, then scale
    TQ3Point3D p{1, 1, 1}, r;
    // (1, 1, 1) moves to (2, 3, 4) and doubles to (4, 6, 8). Scaling first would give (3, 4, 5).
    Q3Point3D_Transform(&p, &ts, &r);
    ExpectNear({r.x, r.y, r.z}, {4, 6, 8});
    TQ3Vector3D v{1, 1, 1}, rv;
    // A vector is a direction, so the translation must leave it alone.
    Q3Vector3D_Transform(&v, &t, &rv);
    ExpectNear(rv, {1, 1, 1});
}

TEST(Bounds, BoxFromStridedPoints) {
    struct Vertex {
        TQ3Point3D point;
        float extra;
    } vertices[] = {{{1, 5, -2}, 99}, {{-3, 0, 4}, -99}, {{2, 2, 2}, 1000}};
    TQ3BoundingBox box;
    // The stride steps over extra. Its values, up to 1000, lie far outside the points' range, so a
    // wrong stride would show in the box.
    Q3BoundingBox_SetFromPoints3D(&box, &vertices[0].point, 3, sizeof(Vertex));
    EXPECT_FALSE(box.isEmpty);
    ExpectNear({box.min.x, box.min.y, box.min.z}, {-3, 0, -2});
    ExpectNear({box.max.x, box.max.y, box.max.z}, {2, 5, 4});
    Q3BoundingBox_SetFromPoints3D(&box, nullptr, 0, 0);
    EXPECT_TRUE(box.isEmpty);
    // A null array is fine with a count of 0, but with a count of 5 it is an error; the box comes
    // out empty both times.
    Q3BoundingBox_SetFromPoints3D(&box, nullptr, 5, 0);
    EXPECT_TRUE(box.isEmpty);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNULLParameter);

    TQ3BoundingBox other;
    TQ3Point3D far{10, 10, 10};
    Q3BoundingBox_SetFromPoints3D(&other, &far, 1, 0);
    Q3BoundingBox_SetFromPoints3D(&box, &vertices[0].point, 3, sizeof(Vertex));
    // The result is also the first operand. The minimum must survive from box while the maximum
    // comes from other.
    Q3BoundingBox_Union(&box, &other, &box);
    EXPECT_FLOAT_EQ(box.max.x, 10);
    EXPECT_FLOAT_EQ(box.min.x, -3);
}

TEST(Bounds, SphereEnclosesEveryPointTightly) {
    std::vector<TQ3Point3D> points;
    for (int i = 0; i < 200; ++i) {
        float a = i * 0.37f, b = i * 0.11f;
        // The points lie on the sphere of radius 3 about (5, -2, 1), so a tight answer has a
        // radius close to 3.
        points.push_back({5 + 3 * std::cos(a) * std::cos(b), -2 + 3 * std::sin(a) * std::cos(b), 1 + 3 * std::sin(b)});
    }
    TQ3BoundingSphere sphere;
    // The stride of 0 has to mean closely packed points: reading the first point over and over
    // would leave the others outside.
    Q3BoundingSphere_SetFromPoints3D(&sphere, points.data(), static_cast<TQ3Uns32>(points.size()), 0);
    ASSERT_FALSE(sphere.isEmpty);
    for (const TQ3Point3D& p : points) EXPECT_LE(Q3Point3D_Distance(&p, &sphere.origin), sphere.radius);
    // Up to 5% of excess is accepted, a radius below 3.15, so the sphere need not be the smallest
    // one.
    EXPECT_LT(sphere.radius, 3.0f * 1.05f);
    Q3BoundingSphere_SetFromPoints3D(&sphere, nullptr, 0, 0);
    EXPECT_TRUE(sphere.isEmpty);
}

}  // namespace

namespace {

TEST(MathArguments, MissingPointersAreRefusedNotFollowed) {
    TQ3Vector3D v{1, 2, 3};
    TQ3Quaternion q{1, 0, 0, 0};
    TQ3Matrix4x4 m;
    Q3Matrix4x4_SetIdentity(&m);
    TQ3Point3D p{0, 0, 0};
    Q3Error_Get(nullptr);
    EXPECT_EQ(Q3Vector3D_Normalize(nullptr, &v), nullptr);
    EXPECT_EQ(Q3Vector3D_Cross(&v, &v, nullptr), nullptr);
    EXPECT_EQ(Q3Vector3D_Length(nullptr), 0.0f);
    EXPECT_EQ(Q3Vector3D_Dot(&v, nullptr), 0.0f);
    EXPECT_EQ(Q3Point3D_Transform(&p, nullptr, &p), nullptr);
    EXPECT_EQ(Q3Point3D_AffineComb(nullptr, nullptr, 2, &p), nullptr);
    EXPECT_EQ(Q3Quaternion_Multiply(&q, nullptr, &q), nullptr);
    EXPECT_EQ(Q3Quaternion_IsIdentity(nullptr), kQ3False);
    EXPECT_EQ(Q3Matrix4x4_Invert(nullptr, &m), nullptr);
    EXPECT_EQ(Q3Matrix4x4_Determinant(nullptr), 0.0f);
    EXPECT_EQ(Q3BoundingBox_Union(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Q3BoundingSphere_SetFromPoints3D(nullptr, &p, 1, 0), nullptr);
    // One look after the whole run: it shows that a missing pointer was reported, not which call
    // reported it.
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNULLParameter);
    // An empty combination needs no arrays.
    EXPECT_EQ(Q3Point3D_AffineComb(nullptr, nullptr, 0, &p), &p);
}

}  // namespace

namespace {

TEST(Quaternion, LengthDoesNotScaleTheRotation) {
    // The components are in the order w, x, y, z. Rotating without dividing out the length would
    // scale by its square, 9, and give (-9, -18, 27).
    TQ3Quaternion q{0, 0, 0, 3};  // half a turn about z, three times too long
    const TQ3Vector3D v{1, 2, 3};
    TQ3Vector3D r;
    Q3Vector3D_TransformQuaternion(&v, &q, &r);
    EXPECT_NEAR(r.x, -1, 1e-5f);
    EXPECT_NEAR(r.y, -2, 1e-5f);
    EXPECT_NEAR(r.z, 3, 1e-5f);
    TQ3Matrix4x4 m;
    // The matrix made from the same quaternion must drop the length as well.
    Q3Matrix4x4_SetQuaternion(&m, &q);
    Q3Vector3D_Transform(&v, &m, &r);
    EXPECT_NEAR(r.x, -1, 1e-5f);
    EXPECT_NEAR(r.z, 3, 1e-5f);
}

}  // namespace
