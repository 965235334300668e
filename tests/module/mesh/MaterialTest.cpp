// Material through the host: its rows, the diffuse colour switched on and
// off, the texture made from a picture (white as transparency, masks) and
// read back as a picture.
#include <cmath>
#include <limits>

#include "TextureFixture.h"

namespace orvex::mesh_test {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;

// Looks at a material from two sides: through its host properties, and through the engine's
// attribute set behind Handle. Comparing them shows whether a value is in the set or just
// remembered by the material.
class MaterialTest : public TextureTest {
protected:
    // The tests use this set without disposing of it.
    TQ3AttributeSet SetOf(ObjectRef material) { return TQ3AttributeSet(Get(material, "Handle").integer); }
    bool HasColor(ObjectRef material) { return Get(material, "HasDiffuseColor").boolean; }
    uint32_t ColorOf(ObjectRef material) { return uint32_t(Get(material, "DiffuseColor").integer); }
    // Asks the engine directly, because DiffuseColor also answers when the set holds no colour. A
    // failed lookup becomes nullopt.
    std::optional<TQ3ColorRGB> SetColor(ObjectRef material) {
        TQ3ColorRGB color{};
        if (Q3AttributeSet_Get(SetOf(material), kQ3AttributeTypeDiffuseColor, &color) != kQ3Success)
            return std::nullopt;
        return color;
    }
    // Changes the set without going through the material's properties, as other code holding the
    // handle could.
    void PutSetColor(ObjectRef material, TQ3ColorRGB color) {
        ASSERT_EQ(Q3AttributeSet_Add(SetOf(material), kQ3AttributeTypeDiffuseColor, &color), kQ3Success);
    }
    // Reads what was stored in the set, not the picture that the Texture property makes from it.
    std::optional<TextureImage> TextureOf(ObjectRef material) { return SurfaceTexture(SetOf(material)); }
};

void ExpectColor(const std::optional<TQ3ColorRGB>& color, float r, float g, float b) {
    // Returns from this helper on failure, before the empty optional is dereferenced; the calling
    // test carries on.
    ASSERT_TRUE(color.has_value()) << "the set has no diffuse colour";
    EXPECT_FLOAT_EQ(color->r, r);
    EXPECT_FLOAT_EQ(color->g, g);
    EXPECT_FLOAT_EQ(color->b, b);
}

TEST_F(MaterialTest, DeclaresItsFourPropertiesWithHandleReadOnly) {
    const host::ClassInfo* cls = H().FindClass("Material");
    ASSERT_NE(cls, nullptr);
    // Joins the properties into one string, so a change in name, type, order or access shows up in
    // a single comparison. Handle ends in r alone because it cannot be written.
    std::string rows;
    for (const host::PropertyInfo& p : cls->properties)
        rows += p.name + ":" + p.type + (p.readable ? "r" : "") + (p.writable ? "w" : "") + " ";
    EXPECT_EQ(rows, "Texture:Picturerw DiffuseColor:Colorrw HasDiffuseColor:Booleanrw Handle:Integerr ");
    EXPECT_TRUE(cls->methods.empty());
}

TEST_F(MaterialTest, ANewMaterialHasAFreshSetWithoutColourAndReadsWhite) {
    ObjectRef material = New("Material");
    // The set exists from the start, before any property is assigned.
    EXPECT_TRUE(Q3Object_IsType(SetOf(material), kQ3SetTypeAttribute));
    EXPECT_FALSE(HasColor(material));
    EXPECT_EQ(ColorOf(material), kWhite);
    EXPECT_EQ(Get(material, "Texture").object, nullptr);
}

TEST_F(MaterialTest, AColourSetWhileOffIsOnlyRememberedUntilSwitchedOn) {
    ObjectRef material = New("Material");
    Set(material, "DiffuseColor", Value::Col(kRed));
    EXPECT_FALSE(HasColor(material));
    // The colour is kept by the material while off; the set must stay without one.
    EXPECT_FALSE(SetColor(material).has_value());
    EXPECT_EQ(ColorOf(material), kRed);
    Set(material, "HasDiffuseColor", Value::Bool(true));
    EXPECT_TRUE(HasColor(material));
    ExpectColor(SetColor(material), 1.0f, 0.0f, 0.0f);
    // While on, a colour goes to the set at once.
    Set(material, "DiffuseColor", Value::Col(0x0000FF));
    ExpectColor(SetColor(material), 0.0f, 0.0f, 1.0f);
}

TEST_F(MaterialTest, SwitchingOffAndOnRestoresTheSetsColourNeverReadBefore) {
    ObjectRef material = New("Material");
    PutSetColor(material, {0.2f, 0.4f, 0.6f});
    Set(material, "HasDiffuseColor", Value::Bool(false));
    // Switching off takes the colour out of the set, so it has to be saved at that moment: nothing
    // has read it through the material yet.
    EXPECT_FALSE(SetColor(material).has_value());
    // 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, or 0x33, 0x66 and 0x99.
    EXPECT_EQ(ColorOf(material), 0x336699u);
    Set(material, "HasDiffuseColor", Value::Bool(true));
    ExpectColor(SetColor(material), 0.2f, 0.4f, 0.6f);
}

TEST_F(MaterialTest, SwitchingOnTwiceChangesNothingTheSecondTime) {
    ObjectRef material = New("Material");
    Set(material, "HasDiffuseColor", Value::Bool(true));
    // With no colour ever given, switching on stores white.
    ExpectColor(SetColor(material), 1.0f, 1.0f, 1.0f);
    // Makes the set differ from the remembered white. If the second switch-on wrote the remembered
    // colour again, this green would be lost.
    PutSetColor(material, {0.0f, 1.0f, 0.0f});
    Set(material, "HasDiffuseColor", Value::Bool(true));
    ExpectColor(SetColor(material), 0.0f, 1.0f, 0.0f);
}

struct PackCase {
    const char* name;
    TQ3ColorRGB color;
    // The full 32-bit value, since components outside 0 to 1 can spill beyond their own byte.
    uint32_t packed;
};

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class MaterialPackingTest : public MaterialTest, public ::testing::WithParamInterface<PackCase> {};

// Components are truncated, neither clamped nor masked; values no integer
// holds (a file may give any float) saturate instead of overflowing.
TEST_P(MaterialPackingTest, SetColoursPackByTruncation) {
    ObjectRef material = New("Material");
    PutSetColor(material, GetParam().color);
    EXPECT_EQ(ColorOf(material), GetParam().packed);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, MaterialPackingTest,
    ::testing::Values(PackCase{"halves", {1.0f, 0.5f, 0.0f}, 0xFF7F00}, PackCase{"nearlyOne", {0.999f, 0, 0}, 0xFE0000},
                      PackCase{"aboveOne", {2.0f, 0, 0}, 510u << 16}, PackCase{"negative", {-1.0f, 0, 0}, 0xFF010000u},
                      PackCase{"notANumber", {std::numeric_limits<float>::quiet_NaN(), 0, 0.5f}, 0x7F},
                      PackCase{"huge", {0, 0, 1e30f}, 0x7FFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2 x 1 picture: white, then red.
struct TransparencyCase {
    const char* name;
    int32_t transparent;  // the picture's "Transparent" property
    bool blackMask;
    // ARGB32 is expected when a pixel is clear, RGB32 when the whole picture is opaque.
    TQ3PixelType type;
    // Expected texel for the white pixel, in the order alpha, red, green, blue.
    Texel white;
};

void PrintTo(const TransparencyCase& c, std::ostream* os) { *os << c.name; }

class MaterialTransparencyTest : public MaterialTest, public ::testing::WithParamInterface<TransparencyCase> {};

TEST_P(MaterialTransparencyTest, WhiteIsClearOnlyForATransparentPictureWithoutMask) {
    const TransparencyCase& c = GetParam();
    ObjectRef picture = NewPicture(2, 1, [](int32_t x, int32_t) { return x == 0 ? kWhite : kRed; });
    Set(picture, "Transparent", Value::Int(c.transparent));
    // A mask takes the place of the white rule, and a black one leaves all pixels opaque even
    // though Transparent is 1.
    if (c.blackMask) SetMask(picture, NewPicture(2, 1, 0x000000u));
    ObjectRef material = New("Material");
    Set(material, "Texture", Value::Obj(picture));
    std::optional<TextureImage> texture = TextureOf(material);
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(texture->width, 2u);
    EXPECT_EQ(texture->height, 1u);
    // Two pixels of four bytes each, with no padding.
    EXPECT_EQ(texture->rowBytes, 8u);
    EXPECT_EQ(texture->type, c.type);
    EXPECT_EQ(texture->At(0, 0), c.white);
    // The red pixel is opaque in all the cases, so transparency applies to white alone.
    EXPECT_EQ(texture->At(1, 0), (Texel{255, 255, 0, 0}));
}

// A clear white pixel loses its colour as well as its alpha, giving four zeros.
INSTANTIATE_TEST_SUITE_P(
    Pictures, MaterialTransparencyTest,
    ::testing::Values(TransparencyCase{"transparent", 1, false, kQ3PixelTypeARGB32, {0, 0, 0, 0}},
                      TransparencyCase{"opaque", 0, false, kQ3PixelTypeRGB32, {255, 255, 255, 255}},
                      TransparencyCase{"transparentWithBlackMask", 1, true, kQ3PixelTypeRGB32, {255, 255, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaterialTest, APictureWithoutWhiteStaysRGB32EvenWhenTransparent) {
    // One step of red away from white: the match must be exact, so no pixel becomes clear and no
    // alpha is needed.
    ObjectRef picture = NewPicture(3, 2, 0xFEFFFFu);
    Set(picture, "Transparent", Value::Int(1));
    ObjectRef material = New("Material");
    Set(material, "Texture", Value::Obj(picture));
    std::optional<TextureImage> texture = TextureOf(material);
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(texture->type, kQ3PixelTypeRGB32);
    EXPECT_EQ(texture->At(2, 1), (Texel{255, 254, 255, 255}));
}

TEST_F(MaterialTest, TheMasksGreenByteGivesTheAlpha) {
    // The four pixels are 0, 0x40, 0x4000 and 0x4040, so a mix-up of rows or columns would show in
    // the texels.
    ObjectRef picture = NewPicture(2, 2, [](int32_t x, int32_t y) { return uint32_t(x * 0x40 + y * 0x4000); });
    // Green 128 (red and blue do not count) and white.
    SetMask(picture, NewPicture(2, 2, [](int32_t x, int32_t y) {
                return x == 1 && y == 0 ? 0xFF80FFu : x == 1 && y == 1 ? kWhite : 0x0000FFu;
            }));
    ObjectRef material = New("Material");
    Set(material, "Texture", Value::Obj(picture));
    std::optional<TextureImage> texture = TextureOf(material);
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(texture->type, kQ3PixelTypeARGB32);
    // The mask pixel here is full blue with no green, and the result is fully opaque.
    EXPECT_EQ(texture->At(0, 0), (Texel{255, 0, 0, 0}));
    // Alpha is 255 less the mask's green: 255 - 128 = 127.
    EXPECT_EQ(texture->At(1, 0), (Texel{127, 0, 0, 0x40}));
    EXPECT_EQ(texture->At(0, 1), (Texel{255, 0, 0x40, 0}));
    // Clear through the mask, yet the colour stays, unlike the white rule, which zeroes it.
    EXPECT_EQ(texture->At(1, 1), (Texel{0, 0, 0x40, 0x40}));
}

TEST_F(MaterialTest, NilRemovesTheTextureAndAPictureWithoutPixelsKeepsTheOldOne) {
    ObjectRef material = New("Material");
    Set(material, "Texture", Value::Obj(NewPicture(1, 1, kRed)));
    ASSERT_TRUE(TextureOf(material).has_value());
    // A new picture has no pixels to make a texture from, so the assignment leaves the red one in
    // place.
    Set(material, "Texture", Value::Obj(New("Picture")));
    std::optional<TextureImage> kept = TextureOf(material);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->At(0, 0), (Texel{255, 255, 0, 0}));
    Set(material, "Texture", Value::Nil());
    EXPECT_FALSE(TextureOf(material).has_value());
    EXPECT_EQ(Get(material, "Texture").object, nullptr);
}

// The 32-bit path: every read is a new picture with the texture's pixels
// and their alpha.
TEST_F(MaterialTest, ATextureReadsBackAsANewPictureWithItsAlpha) {
    // Columns get different colours, up to 0x306090, with no carry between bytes; the one white
    // pixel, at (1, 1), becomes clear.
    ObjectRef picture =
        NewPicture(3, 2, [](int32_t x, int32_t y) { return x == 1 && y == 1 ? kWhite : 0x102030u * (x + 1); });
    Set(picture, "Transparent", Value::Int(1));
    ObjectRef material = New("Material");
    Set(material, "Texture", Value::Obj(picture));
    ObjectRef first = Get(material, "Texture").object;
    ObjectRef second = Get(material, "Texture").object;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Get(first, "Width").integer, 3);
    EXPECT_EQ(Get(first, "Height").integer, 2);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            const bool clear = x == 1 && y == 1;
            // The clear pixel comes back as black, not white, because its colour was zeroed when
            // the texture was made.
            EXPECT_EQ(PixelOf(first, x, y), clear ? 0u : 0x102030u * (x + 1)) << x << ", " << y;
            EXPECT_EQ(AlphaOf(first, x, y), clear ? 0 : 255) << x << ", " << y;
        }
    }
}

TEST_F(MaterialTest, AMipmapTextureReadsAsNil) {
    ObjectRef material = New("Material");
    const std::vector<uint8_t> bytes(16, 0x80);
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size()));
    TQ3Mipmap mipmap{};
    mipmap.image = storage;
    mipmap.pixelType = kQ3PixelTypeARGB32;
    // Width 2, height 2, 8 bytes a row and offset 0: with four bytes a pixel this uses exactly the
    // 16 bytes supplied.
    mipmap.mipmaps[0] = TQ3MipmapImage{2, 2, 8, 0};
    TQ3TextureObject texture = Q3MipmapTexture_New(&mipmap);
    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    ASSERT_NE(shader, 0u);
    Q3AttributeSet_Add(SetOf(material), kQ3AttributeTypeSurfaceShader, &shader);
    // Gives up this test's own references once the shader is in the set; the engine counts
    // references, so the set's shader and what it uses stay alive.
    for (TQ3Object object : {shader, texture, storage}) Q3Object_Dispose(object);
    // A texture is present, but it is not a pixmap, so the property reads nil without failing.
    EXPECT_EQ(Get(material, "Texture").object, nullptr);
}

TEST_F(MaterialTest, A16BitPixmapReadsBackExpanded) {
    ObjectRef material = New("Material");
    // 0x7FFF and 0x0421, little-endian words.
    TQ3ShaderObject shader = PixmapShader(2, 1, 4, kQ3PixelTypeRGB16, kQ3EndianLittle, {0xFF, 0x7F, 0x21, 0x04});
    Q3AttributeSet_Add(SetOf(material), kQ3AttributeTypeSurfaceShader, &shader);
    Q3Object_Dispose(shader);
    ObjectRef picture = Get(material, "Texture").object;
    ASSERT_NE(picture, nullptr);
    // A five-bit component of 31 must widen to 255, which a plain shift by three would leave at
    // 248.
    EXPECT_EQ(PixelOf(picture, 0, 0), 0xFFFFFFu);
    // 0x0421 has a 1 in each five-bit field, and 1 widens to 8.
    EXPECT_EQ(PixelOf(picture, 1, 0), 0x080808u);
}

}  // namespace
}  // namespace orvex::mesh_test
