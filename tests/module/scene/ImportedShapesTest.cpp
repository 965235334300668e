// Object3D shapes from files in today's formats: AddShapeFromFile reads a file
// that is no 3DMF through the engine's importer; strings stay 3DMF only.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

// Builds the path from the source directory compiled into the test, so the fixtures are read from
// the source tree.
std::string Fixture(const std::string& name) {
    return std::string(ORVEX_SOURCE_DIR) + "/tests/engine/import/fixtures/" + name;
}

class ImportedShapesTest : public SceneTest {
protected:
    int32_t ShapeCount(ObjectRef object) { return static_cast<int32_t>(Get(object, "ShapeCount").integer); }
    // Reads the raw record because the tests need its isEmpty flag as well as the corners.
    TQ3BoundingBox Box(ObjectRef object) { return BoundsOf(CallObject(object, "ComputeBounds", {Value::Int(2)})).box; }
};

TEST_F(ImportedShapesTest, FilesInOtherFormatsLoadThroughTheImporter) {
    struct Case {
        const char* fixture;
        Vec3 min, max;
    } cases[] = {
        {"textured.obj", {-1, -1, 0}, {3, 1, 0}},
        {"moved_triangle.gltf", {10, 0, 0}, {12, 2, 0}},
        {"triangle_binary.stl", {0, 0, 0}, {2, 3, 0}},
        {"coloured.ply", {0, 0, 0}, {1, 1, 0}},
    };
    // Each file gets a new object, so a count of 1 and the box can come from that file alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ObjectRef object = New("Object3D");
        CallResult added = Call(object, "AddShapeFromFile", {Value::Path(Fixture(c.fixture))});
        EXPECT_TRUE(added.exceptionClass.empty());
        ASSERT_EQ(ShapeCount(object), 1);
        const TQ3BoundingBox box = Box(object);
        // The corners are compared only once the box is known to hold something.
        ASSERT_FALSE(box.isEmpty);
        ExpectNear({box.min.x, box.min.y, box.min.z}, c.min);
        ExpectNear({box.max.x, box.max.y, box.max.z}, c.max);
        Release(object);
    }
}

// A broken model is an empty shape, as any file of nothing the readers know.
TEST_F(ImportedShapesTest, AFileNoReaderTakesAddsAnEmptyShape) {
    char name[] = "/tmp/orvex-broken-XXXXXX.stl";
    // The 4 is the length of ".stl"; mkstemps replaces the X's before it in place, so name then
    // holds the real path.
    const int fd = mkstemps(name, 4);
    ASSERT_GE(fd, 0);
    // Breaks off after two of the first vertex's three coordinates, so no facet is complete.
    const std::string cut = "solid cut\n facet normal 0 0 1\n  outer loop\n   vertex 0 0";
    ASSERT_EQ(write(fd, cut.data(), cut.size()), ssize_t(cut.size()));
    close(fd);
    ObjectRef object = New("Object3D");
    EXPECT_TRUE(Call(object, "AddShapeFromFile", {Value::Path(name)}).exceptionClass.empty());
    // The shape still counts, unlike a pipe or device, which leaves ShapeCount at 0.
    EXPECT_EQ(ShapeCount(object), 1);
    EXPECT_TRUE(Box(object).isEmpty);
    std::remove(name);
}

TEST_F(ImportedShapesTest, StringsStayMetafilesOnly) {
    std::ifstream in(Fixture("textured.obj"));
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string obj((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ObjectRef object = New("Object3D");
    // The same OBJ loads by path in the first test, so only the route differs.
    Call(object, "AddShapeFromString", {Value::Str(obj)});
    EXPECT_EQ(ShapeCount(object), 1);
    EXPECT_TRUE(Box(object).isEmpty) << "OBJ text in a string is no 3DMF";
}

}  // namespace
}  // namespace orvex::scene_test
