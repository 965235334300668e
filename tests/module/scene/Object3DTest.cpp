// Object3D through the host: shapes from strings, files and handles, the
// Shape rules, removal, handles, cloning, the Render handler, and what the
// material, mesh and picture rows answer for a shape without sets or meshes
// and for nil pictures (those rows at work are tested with the meshes).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

// Drives objects through the host by class, method and property name and checks what comes back.
// Which shape is current is read indirectly: the tests load cubes of different edge lengths, and
// since a cube is centred on the origin, half its edge shows up as the maximum x of the computed
// bounds. An edge of 6, for example, reads as 3. Engine handles fetched on the way carry a
// reference that the test has to dispose. Temporary files are noted in a list as they are made,
// and the teardown deletes them before the base fixture's own teardown runs.
class Object3DTest : public SceneTest {
protected:
    int32_t ShapeCount(ObjectRef object) { return static_cast<int32_t>(Get(object, "ShapeCount").integer); }
    int32_t Shape(ObjectRef object) { return static_cast<int32_t>(Get(object, "Shape").integer); }
    // The default position of -1 appends. The result is returned unchecked, so a test can look for
    // an expected exception.
    CallResult AddText(ObjectRef object, const std::string& text, int32_t insertPos = -1) {
        return Call(object, "AddShapeFromString", {Value::Str(text), Value::Int(insertPos)});
    }
    // The handle comes with a reference of its own, so a test that gets a live one must pass it to
    // Q3Object_Dispose. A refused index gives 0.
    TQ3Object Handle(ObjectRef object, int32_t index) {
        return static_cast<TQ3Object>(Call(object, "GetShapeHandle", {Value::Int(index)}).result.integer);
    }
    // The box maximum x of the object's bounds: tells which shape is current.
    double MaxX(ObjectRef object) { return BoundsOf(CallObject(object, "ComputeBounds", {Value::Int(2)})).box.max.x; }
    // Relies on the empty flag of the box, because the coordinates of an empty box say nothing.
    bool DrawsNothing(ObjectRef object) {
        return BoundsOf(CallObject(object, "ComputeBounds", {Value::Int(2)})).box.isEmpty == kQ3True;
    }
    // A file of the test's own, removed at the end.
    std::string TempFile(const std::string& contents) {
        // mkstemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/orvex-scene-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        // EXPECT_GE lets the test go on after a failure, so the descriptor is checked again before
        // it is used.
        if (fd >= 0) {
            EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
            close(fd);
        }
        files_.push_back(name);
        return name;
    }
    void TearDown() override {
        // The result of remove is ignored: a file that is already gone is no failure.
        for (const std::string& file : files_) std::remove(file.c_str());
        SceneTest::TearDown();
    }

private:
    std::vector<std::string> files_;
};

TEST_F(Object3DTest, ANewObjectHasNoShapeAndDrawsNothing) {
    ObjectRef object = New("Object3D");
    EXPECT_EQ(ShapeCount(object), 0);
    // A fresh object starts at 0 although the list is empty. The -1 seen in other tests appears
    // only after an assignment or a removal.
    EXPECT_EQ(Shape(object), 0);
    EXPECT_TRUE(DrawsNothing(object));
}

// One row of the Shape rule: how many shapes are loaded, the value assigned, and the value read
// back.
struct ShapeCase {
    int32_t shapes;
    int32_t assigned;
    int32_t stored;
};

class ShapeRuleTest : public Object3DTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeRuleTest, ShapeIsKeptWithinTheList) {
    const ShapeCase& c = GetParam();
    ObjectRef object = New("Object3D");
    for (int32_t i = 0; i < c.shapes; ++i) AddText(object, CubeText(2));
    Set(object, "Shape", Value::Int(c.assigned));
    EXPECT_EQ(Shape(object), c.stored);
}

// A negative value becomes 0, and one past the end becomes ShapeCount - 1. With three shapes, 3
// and INT32_MAX both give 2. With none, 5 gives 0 - 1 = -1, while -3 still gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, ShapeRuleTest,
                         ::testing::Values(ShapeCase{0, 5, -1}, ShapeCase{0, -3, 0}, ShapeCase{3, 1, 1},
                                           ShapeCase{3, 3, 2}, ShapeCase{3, -1, 0}, ShapeCase{3, INT32_MAX, 2}));

TEST_F(Object3DTest, AShapeSetBeforeAnyIsLoadedSelectsNothingUntilSetAgain) {
    ObjectRef object = New("Object3D");
    Set(object, "Shape", Value::Int(5));
    AddText(object, CubeText(2));
    AddText(object, CubeText(4));
    // Loading does not touch Shape: the -1 stored while the list was empty stays, so nothing is
    // drawn even with two shapes present.
    EXPECT_EQ(Shape(object), -1);
    EXPECT_TRUE(DrawsNothing(object));
    // Removal brings Shape back into range. [2 4] becomes [4] and Shape goes from -1 to 0, so the
    // cube of edge 4 shows with a maximum x of 2.
    Call(object, "RemoveShape", {Value::Int(0)});
    EXPECT_EQ(ShapeCount(object), 1);
    EXPECT_EQ(Shape(object), 0);
    EXPECT_NEAR(MaxX(object), 2, 1e-4);
}

TEST_F(Object3DTest, InsertionPositions) {
    ObjectRef object = New("Object3D");
    AddText(object, CubeText(2));       // [2]
    AddText(object, CubeText(4), 0);    // [4 2]: Shape still 0, now the new one
    EXPECT_NEAR(MaxX(object), 2, 1e-4);
    AddText(object, CubeText(6), 2);    // [4 2 6]: at ShapeCount appends
    AddText(object, CubeText(8), -1);   // [4 2 6 8]
    ASSERT_EQ(ShapeCount(object), 4);
    // Half the edges of [4 2 6 8], in list order.
    const double expected[] = {2, 1, 3, 4};
    for (int32_t i = 0; i < 4; ++i) {
        Set(object, "Shape", Value::Int(i));
        EXPECT_NEAR(MaxX(object), expected[i], 1e-4) << i;
    }
    // With four shapes, 4 would still append, so 5 is the first position too high. On the low side
    // -1 means append, which makes -2 the first one refused.
    for (int32_t bad : {5, -2, INT32_MIN}) {
        CallResult result = AddText(object, CubeText(2), bad);
        EXPECT_EQ(result.exceptionClass, "OutOfBoundsException") << bad;
    }
    EXPECT_EQ(ShapeCount(object), 4);
}

TEST_F(Object3DTest, DataThatIsNot3DMFAddsAnEmptyShape) {
    ObjectRef object = New("Object3D");
    // The last text starts with zero bytes, so its length of 11 is given explicitly; without it
    // the string would end at the first of them.
    for (const std::string& text : {std::string("hello"), std::string(), std::string("3DMetafile ( 1 6"),
                                    std::string("\0\0\0\x01garbage", 11)}) {
        CallResult result = AddText(object, text);
        EXPECT_TRUE(result.exceptionClass.empty());
    }
    // Unreadable data still takes a place in the list, unlike a file that cannot be read, which
    // adds nothing.
    EXPECT_EQ(ShapeCount(object), 4);
    EXPECT_TRUE(DrawsNothing(object));
}

// A model several megabytes long reaches the reader whole: its last point
// (the one farthest along x) is part of the shape.
TEST_F(Object3DTest, ALongStringIsReadToItsLastByte) {
    constexpr uint32_t kTriangles = 140000, kPoints = 3 * kTriangles;
    std::string text = "3DMetafile ( 1 6 Normal toc> )\nTriMesh ( " + std::to_string(kTriangles) + " 0 0 0 " +
                       std::to_string(kPoints) + " 0\n";
    for (uint32_t t = 0; t < kTriangles; ++t)
        text += std::to_string(3 * t) + " " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + "\n";
    // Point p lies at x = p + 0.5, so x grows with the index and the last point alone sets the
    // maximum.
    for (uint32_t p = 0; p < kPoints; ++p) text += std::to_string(p) + ".5 " + std::to_string(p % 3) + " 0\n";
    // The mesh closes with its bounding box, whose maximum x is that of the last point. False
    // marks the box as not empty.
    text += "0.5 0 0 " + std::to_string(kPoints - 1) + ".5 2 0 False\n)\n";
    ASSERT_GT(text.size(), size_t(4) << 20);
    ObjectRef object = New("Object3D");
    EXPECT_TRUE(AddText(object, text).exceptionClass.empty());
    EXPECT_EQ(ShapeCount(object), 1);
    // The last of the 420000 points is at 419999.5. A float holds that value exactly, so no
    // tolerance is needed.
    EXPECT_EQ(MaxX(object), kPoints - 0.5);
}

TEST_F(Object3DTest, ANilStringAddsAnEmptyShape) {
    ObjectRef object = New("Object3D");
    // Called on the host directly so that ok can be inspected: a host that refuses nil for a
    // String skips the test and does not fail it.
    CallResult result = H().Call(object, "AddShapeFromString", {Value::Nil()});
    if (!result.ok) GTEST_SKIP() << "the host passes no nil for a String: " << result.error;
    EXPECT_EQ(ShapeCount(object), 1);
}

TEST_F(Object3DTest, RemovingShapesKeepsShapeInRange) {
    ObjectRef object = New("Object3D");
    AddText(object, CubeText(2));
    AddText(object, CubeText(4));
    Set(object, "Shape", Value::Int(1));
    Call(object, "RemoveShape", {Value::Int(1)});
    // Shape pointed at the removed last entry, so it steps down to the one remaining index.
    EXPECT_EQ(Shape(object), 0);
    // One shape is left, so 1 is just past the end. Here -1 is an ordinary bad index and does not
    // mean the last shape, although it means append when inserting.
    for (int32_t bad : {1, -1}) {
        EXPECT_EQ(Call(object, "RemoveShape", {Value::Int(bad)}).exceptionClass, "OutOfBoundsException");
    }
    Call(object, "RemoveShape", {Value::Int(0)});
    EXPECT_EQ(ShapeCount(object), 0);
    // Emptying the list leaves -1, not the 0 of a new object.
    EXPECT_EQ(Shape(object), -1);
}

TEST_F(Object3DTest, ManyShapesGrowAndShrinkTheList) {
    ObjectRef object = New("Object3D");
    for (int i = 0; i < 40; ++i) AddText(object, CubeText(i + 1));
    for (int i = 0; i < 39; ++i) Call(object, "RemoveShape", {Value::Int(0)});
    ASSERT_EQ(ShapeCount(object), 1);
    // The edges run from 1 to 40 and removal is from the front, so the last cube added survives:
    // 40 / 2 = 20.
    EXPECT_NEAR(MaxX(object), 20, 1e-4);
}

TEST_F(Object3DTest, ShapeHandlesBelongToTheCaller) {
    ObjectRef object = New("Object3D");
    AddText(object, CubeText(2));
    TQ3Object handle = Handle(object, 0);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Q3Object_IsType(handle, kQ3GroupTypeDisplay), kQ3True);
    // One reference is the object's and the other came with the handle.
    EXPECT_EQ(Q3Shared_GetReferenceCount(handle), 2u);
    Q3Object_Dispose(handle);
    for (int32_t bad : {1, -1}) {
        CallResult result = Call(object, "GetShapeHandle", {Value::Int(bad)});
        EXPECT_EQ(result.exceptionClass, "OutOfBoundsException");
        EXPECT_EQ(result.result.integer, 0);
    }
}

TEST_F(Object3DTest, AHandleFromOneObjectShowsInAnother) {
    ObjectRef first = NewObjectWith(CubeText(6));
    ObjectRef second = New("Object3D");
    TQ3Object handle = Handle(first, 0);
    // The host takes a signed integer, so the handle is passed by its bit pattern; 0xffffffff, for
    // instance, travels as -1.
    CallResult added = Call(second, "AddShapeFromHandle", {Value::Int(static_cast<int32_t>(handle))});
    EXPECT_TRUE(added.exceptionClass.empty());
    Q3Object_Dispose(handle);  // the second object keeps a reference of its own
    // With the handle disposed and the first object released, only the second object's reference
    // keeps the shape alive.
    Release(first);
    EXPECT_NEAR(MaxX(second), 3, 1e-4);
}

TEST_F(Object3DTest, AHandleThatIsNoLiveEngineObjectIsRefused) {
    ObjectRef object = NewObjectWith(CubeText(2));
    // Fetched while the shape still exists. RemoveShape and the dispose then drop both references,
    // which leaves the number of a dead object.
    TQ3Object stale = Handle(object, 0);
    Call(object, "RemoveShape", {Value::Int(0)});
    Q3Object_Dispose(stale);
    for (TQ3Object bad : {TQ3Object{0}, stale, TQ3Object{0x7fff1234}, TQ3Object{0xffffffff}}) {
        CallResult result = Call(object, "AddShapeFromHandle", {Value::Int(static_cast<int32_t>(bad))});
        EXPECT_EQ(result.exceptionClass, "NilObjectException") << bad;
    }
    EXPECT_EQ(ShapeCount(object), 0);
    ObjectRef other = NewObjectWith(CubeText(2));
    TQ3Object live = Handle(other, 0);
    // The handle is good but position 1 is past the end of an empty list, so the position is what
    // gets refused.
    CallResult result = Call(object, "AddShapeFromHandle", {Value::Int(static_cast<int32_t>(live)), Value::Int(1)});
    EXPECT_EQ(result.exceptionClass, "OutOfBoundsException");
    EXPECT_EQ(ShapeCount(object), 0);
    Q3Object_Dispose(live);
}

TEST_F(Object3DTest, CloneSharesTheShapesAndNothingElse) {
    ObjectRef object = New("Object3D");
    AddText(object, CubeText(2));
    AddText(object, CubeText(4));
    Place(object, {1, 2, 3});
    Set(object, "Shape", Value::Int(1));
    ObjectRef clone = CallObject(object, "Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(H().IsA(clone, "Object3D"));
    EXPECT_EQ(ShapeCount(clone), 2);
    // The original has Shape 1; the clone starts at 0 like a new object.
    EXPECT_EQ(Shape(clone), 0);
    ExpectNear(PositionOf(clone), {0, 0, 0}, 0);
    TQ3Object mine = Handle(object, 1);
    TQ3Object theirs = Handle(clone, 1);
    // Equal handles mean that both lists refer to one engine object, not to copies. Each fetch
    // added a reference, so both are disposed.
    EXPECT_EQ(mine, theirs);
    Q3Object_Dispose(mine);
    Q3Object_Dispose(theirs);
}

TEST_F(Object3DTest, CloneKeepsTheScriptClass) {
    const host::ClassInfo* sprite = H().DefineScriptClass("Sprite", H().FindClass("Object3D"));
    ASSERT_NE(sprite, nullptr);
    ObjectRef object = New("Sprite");
    ObjectRef clone = CallObject(object, "Clone");
    ASSERT_NE(clone, nullptr);
    // Clone is inherited from Object3D, yet the result must be of the receiver's class, not of the
    // class that defines the method.
    EXPECT_EQ(H().ClassOf(clone), sprite);
}

TEST_F(Object3DTest, ShapesFromAFile) {
    ObjectRef object = New("Object3D");
    const std::string path = TempFile(BoxText({-3, -2, -1}, {3, 2, 1}));
    CallResult added = Call(object, "AddShapeFromFile", {Value::Path(path)});
    EXPECT_TRUE(added.exceptionClass.empty());
    ASSERT_EQ(ShapeCount(object), 1);
    EXPECT_NEAR(MaxX(object), 3, 1e-4);
    // The file is readable, so the bad position counts: the list holds one shape and 3 lies past
    // its end.
    EXPECT_EQ(Call(object, "AddShapeFromFile", {Value::Path(path), Value::Int(3)}).exceptionClass,
              "OutOfBoundsException");
    EXPECT_EQ(ShapeCount(object), 1);
}

TEST_F(Object3DTest, FilesThatCannotBeReadAddNothing) {
    ObjectRef object = New("Object3D");
    const std::string empty = TempFile("");
    for (const std::string& path : {std::string("/nonexistent/orvex.3dmf"), empty, std::string("/tmp"),
                                    std::string()}) {
        // Position 7 is out of range for an empty list, yet no exception is expected: a file that
        // yields nothing is dropped before the position matters.
        CallResult result = Call(object, "AddShapeFromFile", {Value::Path(path), Value::Int(7)});
        EXPECT_TRUE(result.exceptionClass.empty()) << path;
    }
    EXPECT_EQ(ShapeCount(object), 0);
    CallResult nilFile = H().Call(object, "AddShapeFromFile", {Value::Nil()});
    EXPECT_TRUE(nilFile.exceptionClass.empty());
    EXPECT_EQ(ShapeCount(object), 0);
}

// A file that delivers fewer bytes than its size says: kernel attribute files
// report a page and hold a few bytes. The first of these that reads short here.
std::string ShortReadingFile() {
    for (const char* path : {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
                             "/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state",
                             "/sys/class/net/lo/address"}) {
        struct stat info {};
        // Paths that this system lacks, or that are not regular files, are passed over.
        if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        std::ifstream in(path, std::ios::binary);
        const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The contents must not be empty, because an empty file adds no shape and the test using
        // this path expects one.
        if (!contents.empty() && static_cast<off_t>(contents.size()) < info.st_size) return path;
    }
    return {};
}

TEST_F(Object3DTest, AShortReadParsesOnlyWhatWasRead) {
    const std::string path = ShortReadingFile();
    if (path.empty()) GTEST_SKIP() << "no file here reads shorter than its size";
    ObjectRef object = New("Object3D");
    CallResult added = Call(object, "AddShapeFromFile", {Value::Path(path)});
    EXPECT_TRUE(added.exceptionClass.empty());
    EXPECT_EQ(ShapeCount(object), 1);  // the bytes read are no 3DMF: an empty shape
    EXPECT_TRUE(DrawsNothing(object));
}

TEST_F(Object3DTest, ASampleModelFile) {
    const std::string path = std::string(ORVEX_SAMPLES_DIR) + "/Models/Test/Geometry/Box.3dmf";
    if (!std::ifstream(path)) GTEST_SKIP() << "sample folder absent: " << ORVEX_SAMPLES_DIR;
    ObjectRef object = New("Object3D");
    Call(object, "AddShapeFromFile", {Value::Path(path)});
    ASSERT_EQ(ShapeCount(object), 1);
    ObjectRef bounds = CallObject(object, "ComputeBounds", {Value::Int(2)});
    ExpectNear(VectorProperty(bounds, "Minimum"), {-3, -2, -1});
    ExpectNear(VectorProperty(bounds, "Maximum"), {3, 2, 1});
}

// A bare box has no attribute set and is no triangle mesh.
TEST_F(Object3DTest, ABareBoxHasNoMaterialsOrMeshesAndNilPicturesAddNothing) {
    ObjectRef object = NewObjectWith(CubeText(2));
    EXPECT_EQ(Get(object, "MaterialCount").integer, 0);
    EXPECT_EQ(Get(object, "TrimeshCount").integer, 0);
    // Index 0 is already out of range with a count of 0, and the answer is nil, not an exception.
    EXPECT_EQ(CallObject(object, "Material", {Value::Int(0)}), nullptr);
    EXPECT_EQ(CallObject(object, "Trimesh", {Value::Int(0)}), nullptr);
    EXPECT_TRUE(H().Assign(object, "Material", {Value::Int(0)}, Value::Nil()).ok);
    for (const char* method : {"AddShapePicture", "AddShapePictureWithMask"}) {
        std::vector<Value> args{Value::Nil(), Value::Dbl(1)};
        // The variant with a mask takes it as second argument, before the number, so the list
        // becomes nil, nil, 1.
        if (std::string(method) == "AddShapePictureWithMask") args.insert(args.begin() + 1, Value::Nil());
        CallResult result = H().Call(object, method, args);
        EXPECT_TRUE(result.ok) << method << ": " << result.error;
        EXPECT_TRUE(result.exceptionClass.empty()) << method;
    }
    // Only the cube loaded at the start is left: a nil picture adds not even an empty shape.
    EXPECT_EQ(ShapeCount(object), 1);
}

}  // namespace
}  // namespace orvex::scene_test
