// Bounds of nothing: an element that draws nothing bounds to a box or sphere
// marked empty, and such bounds contain, meet and are crossed by nothing,
// wherever the element stands.
#include <ostream>
#include <string>

#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

// Runs a bounds pass over elements that submit no geometry and checks that the result behaves as
// an empty set. Make builds one of the four kinds of element, ComputeBounds turns it into a
// Bounds3D of the requested type, and the queries are then put to it from both sides. Box and
// Sphere supply ordinary partners to compare against. The queries come before the other
// representation is read, since that read changes the record. A final test with a real cube guards
// against answers that are simply always negative.
enum class Drawing { PlainElement, EmptyGroup, ShapelessObject, GroupOfAShapelessObject };

// Pairs what is submitted with the bounds type asked for: 1 for a sphere, 2 for a box.
struct NothingCase {
    Drawing drawing;
    int32_t type;
};

// GoogleTest finds this by its argument's namespace and uses it to describe the parameter in
// failure output.
void PrintTo(const NothingCase& c, std::ostream* os) {
    // Indexed by the enumerator's value, so the names must stay in the order in which Drawing
    // declares them.
    const char* names[] = {"PlainElement", "EmptyGroup", "ShapelessObject", "GroupOfAShapelessObject"};
    *os << names[static_cast<int>(c.drawing)] << "_type" << c.type;
}

// The helpers go through the host, so the Bounds3D partners are built the way a script would build
// them.
class BoundsOfNothingTest : public SceneTest, public ::testing::WithParamInterface<NothingCase> {
protected:
    ObjectRef Make(Drawing drawing) {
        switch (drawing) {
            case Drawing::PlainElement: return New("Element3D");
            case Drawing::EmptyGroup: return New("Group3D");
            case Drawing::ShapelessObject: {
                ObjectRef object = New("Object3D");
                // Away from the origin on purpose, at a point the test later probes: a pass that
                // wrongly counted the element's position would produce bounds there.
                Place(object, {5, -3, 2});
                return object;
            }
            case Drawing::GroupOfAShapelessObject: {
                ObjectRef group = New("Group3D");
                Call(group, "Append", {Value::Obj(Make(Drawing::ShapelessObject))});
                return group;
            }
        }
        // Every enumerator returns above; this line only serves a value outside the enumeration.
        return nullptr;
    }
    ObjectRef Box(const Vec3& min, const Vec3& max) {
        ObjectRef box = New("Bounds3D");
        // Calls the constructor by name on an instance that already exists. Two vectors select the
        // box form, while a vector and a number select the sphere form used below.
        Call(box, "Bounds3D", {Value::Obj(NewVector(min)), Value::Obj(NewVector(max))});
        return box;
    }
    ObjectRef Sphere(const Vec3& center, double radius) {
        ObjectRef sphere = New("Bounds3D");
        Call(sphere, "Bounds3D", {Value::Obj(NewVector(center)), Value::Dbl(radius)});
        return sphere;
    }
    bool Bool(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
        CallResult r = Call(object, method, args);
        // Checks the kind because most callers expect false, and a result of another kind could
        // otherwise pass as one.
        EXPECT_EQ(r.result.kind, host::ValueKind::Boolean) << method;
        return r.result.boolean;
    }
};

TEST_P(BoundsOfNothingTest, ContainMeetAndAreCrossedByNothing) {
    const NothingCase& c = GetParam();
    ObjectRef bounds = CallObject(Make(c.drawing), "ComputeBounds", {Value::Int(c.type)});
    ASSERT_NE(bounds, nullptr);
    const BoundsRecord record = BoundsOf(bounds);
    ASSERT_EQ(record.type, c.type);
    // Confirms the starting condition first; if the pass had found something, the negative answers
    // below would mean nothing.
    ASSERT_TRUE(c.type == 1 ? record.sphere.isEmpty : record.box.isEmpty) << "the pass found something";

    // The origin is where zeroed bounds would lie, and the second point is where the shapeless
    // object stands.
    for (const Vec3& point : {Vec3{0, 0, 0}, Vec3{5, -3, 2}}) {
        EXPECT_FALSE(Bool(bounds, "ContainsPoint", {Value::Obj(NewVector(point))}));
        // The partners include the bounds itself, so an empty set does not even meet itself. The
        // large box reaches 10 in each direction and holds both probe points.
        for (ObjectRef other : {Box({-10, -10, -10}, {10, 10, 10}), Sphere(point, 10), bounds}) {
            EXPECT_FALSE(Bool(bounds, "Intersects", {Value::Obj(other)}));
            // Asked in both directions, since either operand may be the empty one.
            EXPECT_FALSE(Bool(other, "Intersects", {Value::Obj(bounds)}));
        }
        // The line runs 10 units along x with the probe point in its middle, so bounds wrongly
        // placed at that point would be crossed.
        const Vec3 before{point.x - 5, point.y, point.z}, after{point.x + 5, point.y, point.z};
        for (const char* method : {"LineIntersection", "LineSegmentIntersection"})
            EXPECT_EQ(CallObject(bounds, method, {Value::Obj(NewVector(before)), Value::Obj(NewVector(after))}),
                      nullptr)
                << method;
    }
    // Reading the other representation derives it, and what it derives is empty too.
    VectorProperty(bounds, c.type == 1 ? "Minimum" : "Center");
    const BoundsRecord derived = BoundsOf(bounds);
    EXPECT_TRUE(derived.box.isEmpty);
    EXPECT_TRUE(derived.sphere.isEmpty);
    // Asked again now that both representations are filled in, in case the derived one changes the
    // answer.
    EXPECT_FALSE(Bool(bounds, "ContainsPoint", {Value::Obj(NewVector({0, 0, 0}))}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundsOfNothingTest,
                         ::testing::Values(NothingCase{Drawing::PlainElement, 1}, NothingCase{Drawing::PlainElement, 2},
                                           NothingCase{Drawing::EmptyGroup, 1}, NothingCase{Drawing::EmptyGroup, 2},
                                           NothingCase{Drawing::ShapelessObject, 1},
                                           NothingCase{Drawing::ShapelessObject, 2},
                                           NothingCase{Drawing::GroupOfAShapelessObject, 1},
                                           NothingCase{Drawing::GroupOfAShapelessObject, 2}));

// Something drawn still bounds, contains and meets as before.
TEST_F(BoundsOfNothingTest, AShapeStillBounds) {
    // Uses the parameterised fixture only for its helpers. GetParam has no value in a plain TEST_F
    // and must not be called here.
    ObjectRef object = NewObjectWith(CubeText(2));
    Place(object, {5, -3, 2});
    for (int32_t type : {1, 2}) {
        ObjectRef bounds = CallObject(object, "ComputeBounds", {Value::Int(type)});
        EXPECT_TRUE(Bool(bounds, "ContainsPoint", {Value::Obj(NewVector({5, -3, 2}))})) << type;
        // The cube reaches 1 from its centre along each axis, while the origin is sqrt(25 + 9 +
        // 4), about 6.2, away.
        EXPECT_FALSE(Bool(bounds, "ContainsPoint", {Value::Obj(NewVector({0, 0, 0}))})) << type;
        // The small sphere lies wholly inside the bounds, so Intersects must count containment and
        // not only crossing surfaces.
        EXPECT_TRUE(Bool(bounds, "Intersects", {Value::Obj(Sphere({5, -3, 2}, 0.5))})) << type;
    }
}

}  // namespace
}  // namespace orvex::scene_test
