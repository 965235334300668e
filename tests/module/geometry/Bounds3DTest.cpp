/*
 * Checks how a Bounds3D object answers as a sphere, as a box or as neither, working through its
 * properties and methods by name as a script would. The fixture's helpers wrap those calls, and
 * the tests build shapes with them and compare the answers with values worked out by hand. A
 * sphere derives its corners and a box derives its centre and radius, so several tests look at one
 * shape through the other's properties. Intersection tests ask in both orders where the shapes
 * differ in kind.
 */
#include <cmath>
#include <ostream>

#include "GeometryFixture.h"

namespace orvex::geometry_test {
namespace {



class Bounds3DReadTest : public GeometryTest {
protected:
    // Reads a property that holds a vector object. A null object is reported as a failure and read
    // as zeros, so the test carries on instead of crashing.
    V3 Prop(ObjectRef bounds, const char* name) {
        Value v = Get(bounds, name);
        EXPECT_NE(v.object, nullptr) << name;
        return v.object != nullptr ? Read(v.object) : V3{};
    }
    int64_t Type(ObjectRef bounds) { return Get(bounds, "Type").integer; }
    double Radius(ObjectRef bounds) { return Get(bounds, "Radius").number; }
    bool Contains(ObjectRef bounds, const V3& p) { return CallBool(bounds, "ContainsPoint", {Value::Obj(Vec(p))}); }
    bool Meets(ObjectRef a, ObjectRef b) { return CallBool(a, "Intersects", {Value::Obj(b)}); }
    // Runs one of the two line methods through p1 and p2; the result is null when there is no hit,
    // so tests that expect a point pass it on to Read.
    ObjectRef Line(ObjectRef bounds, const char* method, const V3& p1, const V3& p2) {
        return CallObject(bounds, method, {Value::Obj(Vec(p1)), Value::Obj(Vec(p2))});
    }
};

// Type is 0 for neither, 1 for a sphere and 2 for a box. With type 0 even the object's own centre
// is not inside it.
TEST_F(Bounds3DReadTest, FreshBoundsAreNeitherSphereNorBox) {
    ObjectRef b = New("Bounds3D");
    EXPECT_EQ(Type(b), 0);
    ExpectEq(Prop(b, "Center"), {0, 0, 0});
    ExpectEq(Prop(b, "Minimum"), {0, 0, 0});
    ExpectEq(Prop(b, "Maximum"), {0, 0, 0});
    EXPECT_EQ(Radius(b), 0.0);
    EXPECT_FALSE(Contains(b, {0, 0, 0}));
    EXPECT_FALSE(Meets(b, New("Bounds3D")));
    EXPECT_FALSE(Meets(b, Sphere({0, 0, 0}, 5)));
}

TEST_F(Bounds3DReadTest, BoxOfASphere) {
    ObjectRef s = Sphere({1, 2, 3}, 2);
    EXPECT_EQ(Type(s), 1);
    // Centre minus and plus the radius on each axis: 1 - 2 = -1 and 1 + 2 = 3 for x.
    ExpectEq(Prop(s, "Minimum"), {-1, 0, 1});
    ExpectEq(Prop(s, "Maximum"), {3, 4, 5});
    ExpectEq(Prop(s, "Center"), {1, 2, 3});
    EXPECT_EQ(Radius(s), 2.0);
}

TEST_F(Bounds3DReadTest, SphereOfABox) {
    ObjectRef b = Box({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(Type(b), 2);
    ExpectEq(Prop(b, "Center"), {1, 1, 1});
    // Half the box's diagonal: sqrt(12) / 2 = sqrt(3).
    EXPECT_NEAR(Radius(b), F(std::sqrt(3.0)), 1e-7);
    ExpectEq(Prop(b, "Minimum"), {0, 0, 0});
}

// The corners are not sorted, so no x can be at least 2 and at most 0 and the box contains
// nothing. The centre is their midpoint and comes out the same either way.
TEST_F(Bounds3DReadTest, SwappedCornersAreKeptAsGiven) {
    ObjectRef b = Box({2, 2, 2}, {0, 0, 0});
    EXPECT_FALSE(Contains(b, {1, 1, 1}));
    ExpectEq(Prop(b, "Center"), {1, 1, 1});
    ExpectEq(Prop(b, "Minimum"), {2, 2, 2});
}

// The centre (1,1,1) of the box was derived from its corners. Once the type says sphere, the
// stored centre and radius are read instead, and those were never set.
TEST_F(Bounds3DReadTest, ChangingTheTypeChangesNothingElse) {
    ObjectRef b = Box({0, 0, 0}, {2, 2, 2});
    Set(b, "Type", Value::Int(1));
    EXPECT_EQ(Type(b), 1);
    ExpectEq(Prop(b, "Center"), {0, 0, 0});
    EXPECT_EQ(Radius(b), 0.0);
}

// One nil argument is enough to make a constructor leave the object as it was, which the type
// still being 0 shows. The queries answer false or null in the same case.
TEST_F(Bounds3DReadTest, NilArgumentsChangeNothing) {
    ObjectRef b = New("Bounds3D");
    Call(b, "Bounds3D", {Value::Nil(), Value::Dbl(2)});
    Call(b, "Bounds3D", {Value::Nil(), Value::Obj(Vec({1, 1, 1}))});
    Call(b, "Bounds3D", {Value::Obj(Vec({1, 1, 1})), Value::Nil()});
    EXPECT_EQ(Type(b), 0);
    ObjectRef s = Sphere({0, 0, 0}, 1);
    EXPECT_FALSE(CallBool(s, "ContainsPoint", {Value::Nil()}));
    EXPECT_FALSE(CallBool(s, "Intersects", {Value::Nil()}));
    EXPECT_EQ(CallObject(s, "LineIntersection", {Value::Nil(), Value::Obj(Vec({1, 0, 0}))}), nullptr);
    EXPECT_EQ(CallObject(s, "LineSegmentIntersection", {Value::Obj(Vec({1, 0, 0})), Value::Nil()}), nullptr);
}

struct Containment {
    bool sphere;  // else a box (0,0,0)-(2,2,2); the sphere is the unit sphere at the origin
    V3 point;
    bool inside;
};

void PrintTo(const Containment& c, std::ostream* os) {
    *os << (c.sphere ? "sphere_" : "box_") << c.point.x << "_" << c.point.y << "_" << c.point.z;
}

// Bounds3DReadTest already brings in the test base class, so the parameter is added through
// WithParamInterface rather than TestWithParam.
class Bounds3DContainsTest : public Bounds3DReadTest, public ::testing::WithParamInterface<Containment> {};

TEST_P(Bounds3DContainsTest, ContainsPoint) {
    const Containment& c = GetParam();
    ObjectRef b = c.sphere ? Sphere({0, 0, 0}, 1) : Box({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(Contains(b, c.point), c.inside);
}

// A sphere leaves out its surface while a box includes its faces. (0.5, 0.5, 0.5) has a squared
// length of 0.75 and is inside; (0.8, 0.8, 0) has 1.28 and is outside.
INSTANTIATE_TEST_SUITE_P(Cases, Bounds3DContainsTest,
                         ::testing::Values(Containment{true, {0, 0, 0}, true},
                                           Containment{true, {0.5, 0.5, 0.5}, true},
                                           Containment{true, {1, 0, 0}, false},  // on the surface
                                           Containment{true, {0.8, 0.8, 0}, false},
                                           Containment{false, {1, 1, 1}, true},
                                           Containment{false, {2, 1, 0}, true},  // on a face
                                           Containment{false, {2.001, 1, 1}, false},
                                           Containment{false, {1, -0.5, 1}, false}));

TEST_F(Bounds3DReadTest, BoxesSharingAFaceIntersect) {
    ObjectRef a = Box({0, 0, 0}, {1, 1, 1});
    // Sharing only the plane x = 1 is enough to meet; a gap of 0.01, or of 1 along z, is not.
    EXPECT_TRUE(Meets(a, Box({1, 0, 0}, {2, 1, 1})));
    EXPECT_FALSE(Meets(a, Box({1.01, 0, 0}, {2, 1, 1})));
    EXPECT_FALSE(Meets(a, Box({0, 0, 2}, {1, 1, 3})));
}

// Spheres meet when the distance of their centres is at most the sum of the
// radii, not when it is below the root of the summed squared radii.
TEST_F(Bounds3DReadTest, SpheresMeetWithinTheSumOfTheirRadii) {
    ObjectRef unit = Sphere({0, 0, 0}, 1);
    // 1.5 lies between sqrt(2), about 1.41, and the radii's sum of 2, so this case tells the two
    // rules apart.
    EXPECT_TRUE(Meets(unit, Sphere({1.5, 0, 0}, 1)));
    EXPECT_TRUE(Meets(unit, Sphere({0, 1.9, 0}, 1)));
    EXPECT_FALSE(Meets(unit, Sphere({2.1, 0, 0}, 1)));
}

TEST_F(Bounds3DReadTest, BoxAndSphereInEitherOrder) {
    // The sphere's centre is 2.9 from the box's, beyond the root of the summed
    // squared radii (sqrt 7) but within their sum; the two boxes overlap.
    ObjectRef box = Box({0, 0, 0}, {2, 2, 2});
    ObjectRef sphere = Sphere({3.9, 1, 1}, 2);
    EXPECT_TRUE(Meets(box, sphere));
    EXPECT_TRUE(Meets(sphere, box));

    // The centres are 5 apart, more than sqrt(3) + 1, so the sphere test alone settles it.
    ObjectRef far = Sphere({6, 1, 1}, 1);
    EXPECT_FALSE(Meets(box, far));
    EXPECT_FALSE(Meets(far, box));
    // Once the spheres meet, the boxes decide: this sphere's box starts at x = 2.3.
    ObjectRef near = Sphere({3.5, 1, 1}, 1.2);
    // The centres are 2.5 apart, within sqrt(3) + 1.2, so the spheres do meet; the box ends at x =
    // 2, short of 2.3.
    EXPECT_FALSE(Meets(box, near));
    EXPECT_FALSE(Meets(near, box));
}

TEST_F(Bounds3DReadTest, LineEntersTheSphere) {
    ObjectRef s = Sphere({0, 0, 0}, 1);
    // The hit is the entry point: -5 + 10t = -1 gives t = 0.4, which lies on the segment too.
    ExpectNear(Read(Line(s, "LineIntersection", {-5, 0, 0}, {5, 0, 0})), {-1, 0, 0});
    ExpectNear(Read(Line(s, "LineSegmentIntersection", {-5, 0, 0}, {5, 0, 0})), {-1, 0, 0});
    // From the centre outwards the entry lies behind the start (t = -0.2).
    ExpectNear(Read(Line(s, "LineIntersection", {0, 0, 0}, {5, 0, 0})), {-1, 0, 0});
    // The way out at t = 0.2 lies on the segment but does not count; only the entry is considered.
    EXPECT_EQ(Line(s, "LineSegmentIntersection", {0, 0, 0}, {5, 0, 0}), nullptr);
    // A segment ending before the sphere does not reach it.
    EXPECT_EQ(Line(s, "LineSegmentIntersection", {-5, 0, 0}, {-3, 0, 0}), nullptr);
    // The entry is at t = 2, past the second point, which a line allows and a segment does not.
    EXPECT_NE(Line(s, "LineIntersection", {-5, 0, 0}, {-3, 0, 0}), nullptr);
    EXPECT_EQ(Line(s, "LineIntersection", {-5, 2, 0}, {5, 2, 0}), nullptr);
}

// The points lie inside the sphere, yet without a direction there is no entry to compute, so both
// methods answer null.
TEST_F(Bounds3DReadTest, TwoEqualPointsMakeNoLine) {
    ObjectRef s = Sphere({0, 0, 0}, 1);
    EXPECT_EQ(Line(s, "LineIntersection", {0.5, 0, 0}, {0.5, 0, 0}), nullptr);
    EXPECT_EQ(Line(s, "LineSegmentIntersection", {0.5, 0, 0}, {0.5, 0, 0}), nullptr);
}

TEST_F(Bounds3DReadTest, BoxesAreCrossedThroughTheirBoundingSphere) {
    ObjectRef b = Box({-1, -1, -1}, {1, 1, 1});
    // y = 1.5 misses the box but crosses its sphere of radius sqrt 3.
    V3 hit = Read(Line(b, "LineIntersection", {-5, 1.5, 0}, {5, 1.5, 0}));
    // On the sphere x² + y² = 3 at z = 0, so y = 1.5 gives an entry at x = -sqrt(0.75), about
    // -0.866.
    EXPECT_NEAR(hit.x, -std::sqrt(3.0 - 2.25), 1e-5);
    EXPECT_NEAR(hit.y, 1.5, 1e-6);
}

TEST_F(Bounds3DReadTest, InViewAnswersFalseWithoutAView) {
    EXPECT_FALSE(CallBool(Sphere({0, 0, 0}, 1), "InView", {Value::Nil()}));
}

}  // namespace
}  // namespace orvex::geometry_test
