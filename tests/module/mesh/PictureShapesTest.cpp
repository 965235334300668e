// Pictures as shapes of an Object3D, through the host: the rectangle, its
// texture coordinates and its power-of-two texture, white and masks as
// transparency, and the arguments that add nothing.
#include "TextureFixture.h"

namespace orvex::mesh_test {
namespace {

// Colours are 0xRRGGBB, as NewPicture splits them. kInk has three different channels, so swapped
// bytes would be noticed.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kInk = 0x203040;

// The engine data of one shape of an object, freed at the end.
class ShapeMesh {
public:
    // Takes over the caller's reference and disposes it even when the shape is not a mesh. The
    // type is tested first, so data is asked only of a triangle mesh. The data stays valid after
    // the dispose because Q3TriMesh_GetData hands out its own copy.
    explicit ShapeMesh(TQ3Object shape) {
        ok_ = Q3Object_IsType(shape, kQ3GeometryTypeTriMesh) && Q3TriMesh_GetData(shape, &data_) == kQ3Success;
        Q3Object_Dispose(shape);
    }
    ~ShapeMesh() {
        if (ok_) Q3TriMesh_EmptyData(&data_);
    }
    // A copy would share the array pointers in data_, and both destructors would empty them.
    ShapeMesh(const ShapeMesh&) = delete;
    ShapeMesh& operator=(const ShapeMesh&) = delete;
    bool ok() const { return ok_; }
    const TQ3TriMeshData& operator*() const { return data_; }
    const TQ3TriMeshData* operator->() const { return &data_; }
    // Null unless the mesh has exactly one vertex attribute type and it is surface UV. Because
    // data_ starts zeroed, a shape that failed to load also gives null.
    const TQ3Param2D* Uvs() const {
        if (data_.numVertexAttributeTypes != 1) return nullptr;
        const TQ3TriMeshAttributeData& uvs = data_.vertexAttributeTypes[0];
        return uvs.attributeType == kQ3AttributeTypeSurfaceUV ? static_cast<const TQ3Param2D*>(uvs.data) : nullptr;
    }

private:
    TQ3TriMeshData data_{};
    bool ok_ = false;
};

class PictureShapesTest : public TextureTest {
protected:
    int32_t ShapeCount(ObjectRef object) { return int32_t(Get(object, "ShapeCount").integer); }
    CallResult AddPicture(ObjectRef object, ObjectRef image, double scale, int32_t insertPos = -1) {
        return Call(object, "AddShapePicture", {Value::Obj(image), Value::Dbl(scale), Value::Int(insertPos)});
    }
    CallResult AddMasked(ObjectRef object, ObjectRef image, ObjectRef mask, int32_t insertPos = -1) {
        return Call(object, "AddShapePictureWithMask",
                    {Value::Obj(image), Value::Obj(mask), Value::Dbl(1), Value::Int(insertPos)});
    }
    // The caller owns the returned reference; passing it to ShapeMesh is what releases it.
    TQ3Object Handle(ObjectRef object, int32_t index) {
        return TQ3Object(Call(object, "GetShapeHandle", {Value::Int(index)}).result.integer);
    }
    // The texture of the object's shape at index.
    std::optional<TextureImage> TextureAt(ObjectRef object, int32_t index) {
        // The set belongs to the mesh data, so the texture must be read before mesh goes out of
        // scope. The image returned holds its own bytes and outlives it.
        ShapeMesh mesh(Handle(object, index));
        EXPECT_TRUE(mesh.ok());
        if (!mesh.ok() || mesh->triMeshAttributeSet == 0) return std::nullopt;
        return SurfaceTexture(mesh->triMeshAttributeSet);
    }
};

void ExpectPoint(const TQ3Point3D& p, float x, float y) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
}

// halfX and halfY are the picture's size times scale / 2. pw and ph are the sides rounded up to
// powers of two. u is width / pw, and v is 1 - height / ph because v runs upwards. For w100h50:
// 100 * 0.01 / 2 = 0.5, the texture is 128 x 64, u = 100 / 128 = 0.78125 and v = 1 - 50 / 64 =
// 0.21875.
struct SizeCase {
    const char* name;
    int32_t width, height;
    double scale;
    float halfX, halfY;
    uint32_t pw, ph;
    float u, v;
};

// googletest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class PictureShapeSizeTest : public PictureShapesTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PictureShapeSizeTest, ARectangleWhoseCoordinatesAddressThePictureInItsTexture) {
    const SizeCase& c = GetParam();
    ObjectRef object = New("Object3D");
    EXPECT_TRUE(AddPicture(object, NewPicture(c.width, c.height, kInk), c.scale).exceptionClass.empty());
    ASSERT_EQ(ShapeCount(object), 1);
    ShapeMesh mesh(Handle(object, 0));
    ASSERT_TRUE(mesh.ok()) << "the shape is a bare triangle mesh";
    ASSERT_EQ(mesh->numPoints, 4u);
    // The corners run clockwise seen from +Z, starting at the top left, and the texture
    // coordinates further down use the same order.
    ExpectPoint(mesh->points[0], -c.halfX, c.halfY);
    ExpectPoint(mesh->points[1], c.halfX, c.halfY);
    ExpectPoint(mesh->points[2], c.halfX, -c.halfY);
    ExpectPoint(mesh->points[3], -c.halfX, -c.halfY);
    ASSERT_EQ(mesh->numTriangles, 2u);
    const TQ3TriMeshTriangleData& first = mesh->triangles[0];
    const TQ3TriMeshTriangleData& second = mesh->triangles[1];
    // Both triangles share the diagonal from corner 0 to corner 2. Their indices run against the
    // corner order, so they are counter-clockwise from +Z and the picture faces that way.
    EXPECT_EQ((std::array<TQ3Uns32, 6>{first.pointIndices[0], first.pointIndices[1], first.pointIndices[2],
                                       second.pointIndices[0], second.pointIndices[1], second.pointIndices[2]}),
              (std::array<TQ3Uns32, 6>{2, 1, 0, 0, 3, 2}));
    EXPECT_EQ(mesh->numEdges, 0u);
    EXPECT_EQ(mesh->numTriangleAttributeTypes, 0u);
    const TQ3Param2D* uv = mesh.Uvs();
    ASSERT_NE(uv, nullptr) << "one vertex attribute: surface UV";
    EXPECT_EQ(mesh->vertexAttributeTypes[0].attributeUseArray, nullptr);
    // The top edge has v = 1 and the bottom edge c.v, so the padding below and to the right of the
    // picture is never addressed.
    const TQ3Param2D expected[4] = {{0, 1}, {c.u, 1}, {c.u, c.v}, {0, c.v}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(uv[i].u, expected[i].u) << "vertex " << i;
        EXPECT_FLOAT_EQ(uv[i].v, expected[i].v) << "vertex " << i;
    }
    ExpectPoint(mesh->bBox.min, -c.halfX, -c.halfY);
    ExpectPoint(mesh->bBox.max, c.halfX, c.halfY);

    std::optional<TextureImage> texture = SurfaceTexture(mesh->triMeshAttributeSet);
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(texture->width, c.pw);
    EXPECT_EQ(texture->height, c.ph);
    EXPECT_EQ(texture->type, kQ3PixelTypeRGB32);
    // Picture row 0 is texture row 0; the texels beyond the picture stay 0.
    EXPECT_EQ(texture->At(0, 0), (Texel{255, 0x20, 0x30, 0x40}));
    EXPECT_EQ(texture->At(c.width - 1, c.height - 1), (Texel{255, 0x20, 0x30, 0x40}));
    // A side that already is a power of two has no padding, and column c.width would then lie
    // outside the texture.
    if (c.pw > uint32_t(c.width)) {
        EXPECT_EQ(texture->At(c.width, 0), (Texel{0, 0, 0, 0}));
    }
    if (c.ph > uint32_t(c.height)) {
        EXPECT_EQ(texture->At(0, c.height), (Texel{0, 0, 0, 0}));
    }
}

// w64h64 and w1h1 need no padding and so reach u = 1 and v = 0. w3h5 pads each side to a different
// power: 3 / 4 = 0.75 and 1 - 5 / 8 = 0.375.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureShapeSizeTest,
    ::testing::Values(SizeCase{"w100h50", 100, 50, 0.01, 0.5f, 0.25f, 128, 64, 0.78125f, 0.21875f},
                      SizeCase{"w64h64", 64, 64, 1.0, 32.0f, 32.0f, 64, 64, 1.0f, 0.0f},
                      SizeCase{"w1h1", 1, 1, 2.0, 1.0f, 1.0f, 1, 1, 1.0f, 0.0f},
                      SizeCase{"w3h5", 3, 5, 1.0, 1.5f, 2.5f, 4, 8, 0.75f, 0.375f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureShapesTest, ANegativeScaleTurnsThePictureHalfATurnStillFacingPlusZ) {
    ObjectRef object = New("Object3D");
    AddPicture(object, NewPicture(4, 2, kInk), -1.0);
    ShapeMesh mesh(Handle(object, 0));
    ASSERT_TRUE(mesh.ok());
    // Corner 0 would be (-2, 1) at scale 1; both coordinates change sign. Negating two axes is a
    // half turn and keeps the winding, while negating one would mirror the picture and turn its
    // face away.
    ExpectPoint(mesh->points[0], 2.0f, -1.0f);
    ExpectPoint(mesh->points[2], -2.0f, 1.0f);
    for (const TQ3TriMeshTriangleData& t : {mesh->triangles[0], mesh->triangles[1]}) {
        const TQ3Point3D& a = mesh->points[t.pointIndices[0]];
        const TQ3Point3D& b = mesh->points[t.pointIndices[1]];
        const TQ3Point3D& c = mesh->points[t.pointIndices[2]];
        // This is twice the signed area in the xy plane. For the first triangle, (-2, 1), (-2,
        // -1), (2, -1), it is 0 * -2 - (-2 * 4) = 8, hence positive.
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f) << "counter-clockwise from +Z";
    }
}

TEST_F(PictureShapesTest, ANilImageAddsNothingWhateverThePosition) {
    ObjectRef object = New("Object3D");
    // 5 and -7 would be out of bounds for a real picture, so the missing image has to be noticed
    // before the position is judged.
    for (int32_t insertPos : {-1, 0, 5, -7}) {
        EXPECT_TRUE(AddPicture(object, nullptr, 1.0, insertPos).exceptionClass.empty()) << insertPos;
        EXPECT_TRUE(AddMasked(object, nullptr, NewPicture(1, 1, 0u), insertPos).exceptionClass.empty()) << insertPos;
    }
    EXPECT_EQ(ShapeCount(object), 0);
}

TEST_F(PictureShapesTest, BadPositionsAndEmptyPicturesRaiseAndAddNothing) {
    ObjectRef object = NewObjectWith(scene_test::CubeText(1));
    ObjectRef picture = NewPicture(2, 2, kInk);
    // With one shape loaded, -2 and 2 are the nearest values on either side of the accepted range
    // of -1 to 1.
    for (int32_t insertPos : {-2, 2}) {
        EXPECT_EQ(AddPicture(object, picture, 1.0, insertPos).exceptionClass, "OutOfBoundsException") << insertPos;
        EXPECT_EQ(AddMasked(object, picture, picture, insertPos).exceptionClass, "OutOfBoundsException") << insertPos;
    }
    // A picture without pixels has width and height 0.
    EXPECT_EQ(AddPicture(object, New("Picture"), 1.0).exceptionClass, "OutOfBoundsException");
    EXPECT_EQ(ShapeCount(object), 1);
    // Inserting at the front leaves Shape at 0, which now selects the picture.
    EXPECT_TRUE(AddPicture(object, picture, 1.0, 0).exceptionClass.empty());
    EXPECT_EQ(ShapeCount(object), 2);
    EXPECT_EQ(Get(object, "Shape").integer, 0);
    EXPECT_TRUE(ShapeMesh(Handle(object, 0)).ok());
    EXPECT_FALSE(ShapeMesh(Handle(object, 1)).ok()) << "the loaded box moved to index 1";
}

// A 2 x 1 picture, white then red, whose own "Transparent" is 0.
struct MaskCase {
    const char* name;
    int32_t mask;  // -1: none; else the mask's pixel (1, 0), pixel (0, 0) being black
    // ARGB32 is expected as soon as one texel is clear, RGB32 when both are opaque.
    TQ3PixelType type;
    Texel white, red;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class PictureShapeMaskTest : public PictureShapesTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(PictureShapeMaskTest, WhiteIsClearWithoutAMaskAndTheMaskDecidesWithOne) {
    const MaskCase& c = GetParam();
    ObjectRef object = New("Object3D");
    ObjectRef picture = NewPicture(2, 1, [](int32_t x, int32_t) { return x == 0 ? kWhite : kRed; });
    // Only a mask of 0 or more reaches the conversion to uint32_t in the other branch.
    if (c.mask < 0) {
        AddPicture(object, picture, 1.0);
    } else {
        const uint32_t right = uint32_t(c.mask);
        AddMasked(object, picture, NewPicture(2, 1, [right](int32_t x, int32_t) { return x == 0 ? 0u : right; }));
    }
    std::optional<TextureImage> texture = TextureAt(object, 0);
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(texture->type, c.type);
    EXPECT_EQ(texture->At(0, 0), c.white);
    EXPECT_EQ(texture->At(1, 0), c.red);
}

// Without a mask the white pixel loses its colour too and becomes all zeros. Under a white mask
// the red pixel gets alpha 0 but keeps 255, 0, 0. blackMask shows that having any mask switches
// off the clearing of white.
INSTANTIATE_TEST_SUITE_P(
    Masks, PictureShapeMaskTest,
    ::testing::Values(MaskCase{"noMask", -1, kQ3PixelTypeARGB32, {0, 0, 0, 0}, {255, 255, 0, 0}},
                      MaskCase{"blackMask", 0x000000, kQ3PixelTypeRGB32, {255, 255, 255, 255}, {255, 255, 0, 0}},
                      MaskCase{"whiteOverRed", 0xFFFFFF, kQ3PixelTypeARGB32, {255, 255, 255, 255}, {0, 255, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureShapesTest, ANilMaskBehavesAsNone) {
    ObjectRef object = New("Object3D");
    AddMasked(object, NewPicture(1, 1, kWhite), nullptr);
    std::optional<TextureImage> texture = TextureAt(object, 0);
    ASSERT_TRUE(texture.has_value());
    // White turning into an all-zero texel is the behaviour without a mask; a mask taken as all
    // black would have left it opaque.
    EXPECT_EQ(texture->At(0, 0), (Texel{0, 0, 0, 0}));
}

// The part of the picture beyond a smaller mask stays opaque, white included.
TEST_F(PictureShapesTest, AMaskSmallerThanThePictureLeavesTheRestOpaque) {
    ObjectRef object = New("Object3D");
    // Only mask pixel (0, 0) is white. Pixel (1, 0) is covered by black, and columns 2 and 3 and
    // row 1 lie beyond the mask. Were those treated as having no mask, their white would turn
    // clear.
    ObjectRef mask = NewPicture(2, 1, [](int32_t x, int32_t) { return x == 0 ? kWhite : 0u; });
    AddMasked(object, NewPicture(4, 2, kWhite), mask);
    std::optional<TextureImage> texture = TextureAt(object, 0);
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(texture->type, kQ3PixelTypeARGB32);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(texture->At(x, y)[0], x == 0 && y == 0 ? 0 : 255) << x << ", " << y;
}

}  // namespace
}  // namespace orvex::mesh_test
