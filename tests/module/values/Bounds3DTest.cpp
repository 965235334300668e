#include <cmath>
#include <ostream>

#include "GeometryFixture.h"

namespace orvex::geometry_test {
namespace {



class Bounds3DReadTest : public GeometryTest {
protected:
    V3 Prop(ObjectRef bounds, const char* name) {
        Value v = Get(bounds, name);
        EXPECT_NE(v.object, nullptr) << name;
        return v.object != nullptr ? Read(v.object) : V3{};
    }
    int64_t Type(ObjectRef bounds) { return Get(bounds, "Type").integer; }
    double Radius(ObjectRef bounds) { return Get(bounds, "Radius").number; }
    bool Contains(ObjectRef bounds, const V3& p) { return CallBool(bounds, "ContainsPoint", {Value::Obj(Vec(p))}); }
    bool Meets(ObjectRef a, ObjectRef b) { return CallBool(a, "Intersects", {Value::Obj(b)}); }
    ObjectRef Line(ObjectRef bounds, const char* method, const V3& p1, const V3& p2) {
        return CallObject(bounds, method, {Value::Obj(Vec(p1)), Value::Obj(Vec(p2))});
    }
};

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
    ExpectEq(Prop(s, "Minimum"), {-1, 0, 1});
    ExpectEq(Prop(s, "Maximum"), {3, 4, 5});
    ExpectEq(Prop(s, "Center"), {1, 2, 3});
    EXPECT_EQ(Radius(s), 2.0);
}

TEST_F(Bounds3DReadTest, SphereOfABox) {
    ObjectRef b = Box({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(Type(b), 2);
    ExpectEq(Prop(b, "Center"), {1, 1, 1});
    EXPECT_NEAR(Radius(b), F(std::sqrt(3.0)), 1e-7);
    ExpectEq(Prop(b, "Minimum"), {0, 0, 0});
}

TEST_F(Bounds3DReadTest, SwappedCornersAreKeptAsGiven) {
    ObjectRef b = Box({2, 2, 2}, {0, 0, 0});
    EXPECT_FALSE(Contains(b, {1, 1, 1}));
    ExpectEq(Prop(b, "Center"), {1, 1, 1});
    ExpectEq(Prop(b, "Minimum"), {2, 2, 2});
}

TEST_F(Bounds3DReadTest, ChangingTheTypeChangesNothingElse) {
    ObjectRef b = Box({0, 0, 0}, {2, 2, 2});
    Set(b, "Type", Value::Int(1));
    EXPECT_EQ(Type(b), 1);
    ExpectEq(Prop(b, "Center"), {0, 0, 0});
    EXPECT_EQ(Radius(b), 0.0);
}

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

class Bounds3DContainsTest : public Bounds3DReadTest, public ::testing::WithParamInterface<Containment> {};

TEST_P(Bounds3DContainsTest, ContainsPoint) {
    const Containment& c = GetParam();
    ObjectRef b = c.sphere ? Sphere({0, 0, 0}, 1) : Box({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(Contains(b, c.point), c.inside);
}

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
    EXPECT_TRUE(Meets(a, Box({1, 0, 0}, {2, 1, 1})));
    EXPECT_FALSE(Meets(a, Box({1.01, 0, 0}, {2, 1, 1})));
    EXPECT_FALSE(Meets(a, Box({0, 0, 2}, {1, 1, 3})));
}

// Spheres meet when the distance of their centres is at most the sum of the
// radii, not when it is below the root of the summed squared radii.
TEST_F(Bounds3DReadTest, SpheresMeetWithinTheSumOfTheirRadii) {
    ObjectRef unit = Sphere({0, 0, 0}, 1);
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

    ObjectRef far = Sphere({6, 1, 1}, 1);
    EXPECT_FALSE(Meets(box, far));
    EXPECT_FALSE(Meets(far, box));
    // Once the spheres meet, the boxes decide: this sphere's box starts at x = 2.3.
    ObjectRef near = Sphere({3.5, 1, 1}, 1.2);
    EXPECT_FALSE(Meets(box, near));
    EXPECT_FALSE(Meets(near, box));
}

TEST_F(Bounds3DReadTest, LineEntersTheSphere) {
    ObjectRef s = Sphere({0, 0, 0}, 1);
    ExpectNear(Read(Line(s, "LineIntersection", {-5, 0, 0}, {5, 0, 0})), {-1, 0, 0});
    ExpectNear(Read(Line(s, "LineSegmentIntersection", {-5, 0, 0}, {5, 0, 0})), {-1, 0, 0});
    // From the centre outwards the entry lies behind the start (t = -0.2).
    ExpectNear(Read(Line(s, "LineIntersection", {0, 0, 0}, {5, 0, 0})), {-1, 0, 0});
    EXPECT_EQ(Line(s, "LineSegmentIntersection", {0, 0, 0}, {5, 0, 0}), nullptr);
    // A segment ending before the sphere does not reach it.
    EXPECT_EQ(Line(s, "LineSegmentIntersection", {-5, 0, 0}, {-3, 0, 0}), nullptr);
    EXPECT_NE(Line(s, "LineIntersection", {-5, 0, 0}, {-3, 0, 0}), nullptr);
    EXPECT_EQ(Line(s, "LineIntersection", {-5, 2, 0}, {5, 2, 0}), nullptr);
}

TEST_F(Bounds3DReadTest, TwoEqualPointsMakeNoLine) {
    ObjectRef s = Sphere({0, 0, 0}, 1);
    EXPECT_EQ(Line(s, "LineIntersection", {0.5, 0, 0}, {0.5, 0, 0}), nullptr);
    EXPECT_EQ(Line(s, "LineSegmentIntersection", {0.5, 0, 0}, {0.5, 0, 0}), nullptr);
}

TEST_F(Bounds3DReadTest, BoxesAreCrossedThroughTheirBoundingSphere) {
    ObjectRef b = Box({-1, -1, -1}, {1, 1, 1});
    // y = 1.5 misses the box but crosses its sphere of radius sqrt 3.
    V3 hit = Read(Line(b, "LineIntersection", {-5, 1.5, 0}, {5, 1.5, 0}));
    EXPECT_NEAR(hit.x, -std::sqrt(3.0 - 2.25), 1e-5);
    EXPECT_NEAR(hit.y, 1.5, 1e-6);
}

// The line is measured from p1 - c: at coordinates of 10000 a sum of
// squared coordinates in single precision would cancel the sphere away.
struct FarLine {
    V3 center;
    double radius;
    V3 p1, p2;
    bool hits;
    V3 entry;
};

void PrintTo(const FarLine& c, std::ostream* os) {
    *os << "sphere_" << c.center.x << "_r" << c.radius << "_from_" << c.p1.x << "_" << c.p1.y << "_" << c.p1.z;
}

class Bounds3DFarLineTest : public Bounds3DReadTest, public ::testing::WithParamInterface<FarLine> {};

TEST_P(Bounds3DFarLineTest, LineEntry) {
    const FarLine& c = GetParam();
    ObjectRef s = Sphere(c.center, c.radius);
    ObjectRef hit = Line(s, "LineIntersection", c.p1, c.p2);
    ASSERT_EQ(hit != nullptr, c.hits);
    if (c.hits) ExpectNear(Read(hit), c.entry, std::fabs(c.entry.x) * 1e-6 + c.radius * 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bounds3DFarLineTest,
    ::testing::Values(
        FarLine{{1e4, 1e4, 1e4}, 1, {0, 1e4, 1e4}, {1, 1e4, 1e4}, true, {9999, 1e4, 1e4}},
        FarLine{{1e4, 1e4, 1e4}, 1, {9990, 1e4, 1e4}, {10010, 1e4, 1e4}, true, {9999, 1e4, 1e4}},
        FarLine{{1e4, 1e4, 1e4}, 1, {0, 10000.5, 1e4}, {1, 10000.5, 1e4}, true,
                {1e4 - std::sqrt(0.75), 10000.5, 1e4}},
        FarLine{{1e4, 1e4, 1e4}, 1, {0, 10001.5, 1e4}, {1, 10001.5, 1e4}, false, {}},
        // A line that starts far away, compared with the radius.
        FarLine{{0, 0, 0}, 1, {-1e7, 0.5, 0}, {1e7, 0.5, 0}, true, {-std::sqrt(0.75), 0.5, 0}},
        FarLine{{0, 0, 0}, 1, {-1e7, 1.01, 0}, {1e7, 1.01, 0}, false, {}},
        // Spheres too large or too small for squares in single precision.
        FarLine{{0, 0, 0}, 1e20, {-3e20, 0, 0}, {3e20, 0, 0}, true, {-1e20, 0, 0}},
        FarLine{{0, 0, 0}, 1e-25, {-3e-25, 0, 0}, {3e-25, 0, 0}, true, {-1e-25, 0, 0}},
        FarLine{{0, 0, 0}, 1e-25, {-3e-25, 2e-25, 0}, {3e-25, 2e-25, 0}, false, {}}));

// Containment and meeting are measured without squaring in single precision,
// so large and distant bounds answer as small and near ones do.
TEST_F(Bounds3DReadTest, LargeBoundsContainAndMeet) {
    ObjectRef huge = Sphere({0, 0, 0}, 1e20);
    EXPECT_TRUE(Contains(huge, {5e19, 5e19, 5e19}));
    EXPECT_FALSE(Contains(huge, {1e20, 1e19, 0}));
    EXPECT_TRUE(Meets(huge, Sphere({1.5e20, 0, 0}, 1e20)));
    EXPECT_FALSE(Meets(huge, Sphere({2.1e20, 0, 0}, 1e20)));
    EXPECT_NEAR(Radius(Box({-2e19, -2e19, -2e19}, {2e19, 2e19, 2e19})), 2e19 * std::sqrt(3.0), 1e13);
    ObjectRef tiny = Sphere({0, 0, 0}, 1e-25);
    EXPECT_TRUE(Contains(tiny, {5e-26, 0, 0}));
    EXPECT_FALSE(Contains(tiny, {2e-25, 0, 0}));
}

// A type set on bounds made as the other kind names a representation that is
// marked empty: like bounds of nothing, it contains, meets and is crossed by nothing.
TEST_F(Bounds3DReadTest, ATypeNamingAnEmptyRepresentationHoldsNothing) {
    ObjectRef s = Sphere({0, 0, 0}, 2);
    ObjectRef b = Box({-1, -1, -1}, {1, 1, 1});
    Set(s, "Type", Value::Int(2));
    Set(b, "Type", Value::Int(1));
    for (ObjectRef empty : {s, b}) {
        EXPECT_FALSE(Contains(empty, {0, 0, 0}));
        EXPECT_FALSE(Meets(empty, Box({-1, -1, -1}, {1, 1, 1})));
        EXPECT_FALSE(Meets(Sphere({0, 0, 0}, 1), empty));
        EXPECT_EQ(Line(empty, "LineIntersection", {-5, 0, 0}, {5, 0, 0}), nullptr);
    }
}

TEST_F(Bounds3DReadTest, InViewAnswersFalseWithoutAView) {
    EXPECT_FALSE(CallBool(Sphere({0, 0, 0}, 1), "InView", {Value::Nil()}));
}

}  // namespace
}  // namespace orvex::geometry_test
