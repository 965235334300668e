// Picture shapes of pictures a real host never makes: sides of 0, beyond
// 32768 or negative, a description larger than its bitmap, textures too
// large for the engine's storage, bitmaps of too few bytes a pixel.
#include <ostream>

#include "PictureHostFixture.h"

namespace orvex::linked_test {
namespace {

class PictureShapeLimitsTest : public PictureHostTest {
protected:
    ObjectRef object_ = nullptr;
    void SetUp() override {
        PictureHostTest::SetUp();
        object_ = Hold(H().New("Object3D"));
    }
    int64_t ShapeCount() { return H().GetProperty(object_, "ShapeCount").result.integer; }
    host::CallResult Add(ObjectRef picture, ObjectRef mask = nullptr) {
        if (mask != nullptr)
            return CallFor(object_, "AddShapePictureWithMask", {Value::Obj(picture), Value::Obj(mask), Value::Dbl(1)});
        return CallFor(object_, "AddShapePicture", {Value::Obj(picture), Value::Dbl(1)});
    }
    // The surface texture's width, height and first texels (A, R, G, B each),
    // or nothing when the shape has no attribute set.
    struct Shape {
        bool mesh = false, textured = false;
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> texels;  // the first row, at most 8 texels
    };
    Shape LastShape() {
        Shape shape;
        auto handle = TQ3Object(CallFor(object_, "GetShapeHandle", {Value::Int(ShapeCount() - 1)}).result.integer);
        TQ3TriMeshData data{};
        shape.mesh = Q3TriMesh_GetData(handle, &data) == kQ3Success;
        Q3Object_Dispose(handle);
        if (!shape.mesh) return shape;
        TQ3ShaderObject shader = 0;
        TQ3TextureObject texture = 0;
        TQ3StoragePixmap pixmap{};
        if (data.triMeshAttributeSet != 0 &&
            Q3AttributeSet_Get(data.triMeshAttributeSet, kQ3AttributeTypeSurfaceShader, &shader) == kQ3Success &&
            Q3TextureShader_GetTexture(shader, &texture) == kQ3Success &&
            Q3PixmapTexture_GetPixmap(texture, &pixmap) == kQ3Success) {
            shape.textured = true;
            shape.width = pixmap.width;
            shape.height = pixmap.height;
            shape.texels.resize(std::min<uint32_t>(pixmap.width, 8) * 4);
            TQ3Uns32 read = 0;
            Q3Storage_GetData(pixmap.image, 0, TQ3Uns32(shape.texels.size()), shape.texels.data(), &read);
            Q3Object_Dispose(pixmap.image);
        }
        for (TQ3Object object : {texture, shader})
            if (object != 0) Q3Object_Dispose(object);
        Q3TriMesh_EmptyData(&data);
        return shape;
    }
};

// Blue, green, red (and a fourth byte) of pixel i: 10 i, 20 i, 30 i.
FakeBitmap Bitmap(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t padding = 0) {
    FakeBitmap bitmap;
    const int32_t step = bitsPerPixel / 8;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = bitsPerPixel;
    bitmap.rowBytes = width * step + padding;
    bitmap.bits.assign(size_t(bitmap.rowBytes) * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = bitmap.bits.data() + size_t(y) * bitmap.rowBytes + size_t(x) * step;
            for (int32_t b = 0; b < step && b < 3; ++b) p[b] = uint8_t(10 * (b + 1) * (x + 1));
        }
    }
    return bitmap;
}

struct RefusedSize {
    const char* name;
    int32_t width, height;
};

void PrintTo(const RefusedSize& c, std::ostream* os) { *os << c.name; }

class RefusedSizeTest : public PictureShapeLimitsTest, public ::testing::WithParamInterface<RefusedSize> {};

TEST_P(RefusedSizeTest, RaisesAndAddsNothing) {
    ObjectRef picture = FakePicture(GetParam().width, GetParam().height, Bitmap(2, 2, 32));
    EXPECT_EQ(Add(picture).exceptionClass, "OutOfBoundsException");
    EXPECT_EQ(ShapeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RefusedSizeTest,
                         ::testing::Values(RefusedSize{"noWidth", 0, 4}, RefusedSize{"noHeight", 4, 0},
                                           RefusedSize{"wide32769", 32769, 1}, RefusedSize{"tall32769", 1, 32769},
                                           RefusedSize{"negative", -5, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// 32768 is the last side with a power of two; the description is larger
// than its 4 x 1 bitmap, which is read and no further.
TEST_F(PictureShapeLimitsTest, ASideOf32768IsTakenAndOnlyTheBitmapIsRead) {
    ObjectRef picture = FakePicture(32768, 1, Bitmap(4, 1, 32));
    EXPECT_TRUE(Add(picture).exceptionClass.empty());
    ASSERT_EQ(ShapeCount(), 1);
    Shape shape = LastShape();
    ASSERT_TRUE(shape.textured);
    EXPECT_EQ(shape.width, 32768u);
    EXPECT_EQ(shape.height, 1u);
    EXPECT_EQ(std::vector<uint8_t>(shape.texels.begin() + 12, shape.texels.begin() + 20),
              (std::vector<uint8_t>{255, 120, 80, 40, 0, 0, 0, 0}));
}

// 30000 x 30000 needs a 32768 x 32768 texture: more bytes than a 32-bit
// size holds. The rectangle comes without a texture.
TEST_F(PictureShapeLimitsTest, ATextureTooLargeForItsSizeLeavesTheRectangleUntextured) {
    ObjectRef picture = FakePicture(30000, 30000, Bitmap(2, 2, 32));
    EXPECT_TRUE(Add(picture).exceptionClass.empty());
    ASSERT_EQ(ShapeCount(), 1);
    Shape shape = LastShape();
    EXPECT_TRUE(shape.mesh);
    EXPECT_FALSE(shape.textured);
}

struct BitmapCase {
    const char* name;
    int32_t bitsPerPixel;
    bool readable;
    bool textured;
};

void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

class BitmapKindTest : public PictureShapeLimitsTest, public ::testing::WithParamInterface<BitmapCase> {};

// Three bytes a pixel and padded rows are read as they stand; fewer bytes,
// or no bitmap at all, give no texture.
TEST_P(BitmapKindTest, OnlyBitmapsOfThreeBytesAPixelOrMoreGiveATexture) {
    const BitmapCase& c = GetParam();
    FakeBitmap bitmap = Bitmap(2, 2, c.bitsPerPixel, 2);
    bitmap.readable = c.readable;
    EXPECT_TRUE(Add(FakePicture(2, 2, bitmap)).exceptionClass.empty());
    ASSERT_EQ(ShapeCount(), 1);
    Shape shape = LastShape();
    EXPECT_TRUE(shape.mesh);
    ASSERT_EQ(shape.textured, c.textured);
    if (c.textured) {
        EXPECT_EQ(shape.texels, (std::vector<uint8_t>{255, 30, 20, 10, 255, 60, 40, 20}));
    }
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, BitmapKindTest,
                         ::testing::Values(BitmapCase{"bits32", 32, true, true}, BitmapCase{"bits24", 24, true, true},
                                           BitmapCase{"bits16", 16, true, false}, BitmapCase{"bits8", 8, true, false},
                                           BitmapCase{"unreadable", 32, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A mask that cannot be read counts as none: white is then clear.
TEST_F(PictureShapeLimitsTest, AMaskOfTooFewBytesAPixelIsTakenAsNone) {
    ObjectRef mask = FakePicture(1, 1, Bitmap(1, 1, 16));
    EXPECT_TRUE(Add(RealPicture(1, 1, 0xFFFFFF), mask).exceptionClass.empty());
    Shape shape = LastShape();
    ASSERT_TRUE(shape.textured);
    EXPECT_EQ(shape.texels, (std::vector<uint8_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace orvex::linked_test
