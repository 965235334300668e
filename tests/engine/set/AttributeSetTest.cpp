/*
 * Checks attribute sets: storing and reading values by type, the references a set holds, and the
 * effect of submitting a set to a view. Plain values are copied in and out as bytes of a fixed
 * size per type, while a surface shader is stored as a handle with a counted reference. Submitting
 * needs an open pass; the values then go into the pass's current draw state, which push and pop
 * save and restore. The pass itself keeps the submitted shader alive until it ends.
 */
#include <cstring>

#include "EngineFixture.h"
#include "core/Object.h"
#include "render/RenderPass.h"
#include "set/AttributeSet.h"
#include "view/View.h"

namespace {

using AttributeSetTest = EngineTest;

TEST_F(AttributeSetTest, ValuesRoundTripWithTheirSizes) {
    struct Case {
        TQ3AttributeType type;
        TQ3Uns32 size;
    } cases[] = {
        {kQ3AttributeTypeSurfaceUV, 8},          {kQ3AttributeTypeShadingUV, 8},
        {kQ3AttributeTypeNormal, 12},            {kQ3AttributeTypeAmbientCoefficient, 4},
        {kQ3AttributeTypeDiffuseColor, 12},      {kQ3AttributeTypeSpecularColor, 12},
        {kQ3AttributeTypeSpecularControl, 4},    {kQ3AttributeTypeTransparencyColor, 12},
        {kQ3AttributeTypeSurfaceTangent, 24},    {kQ3AttributeTypeHighlightState, 4},
        {kQ3AttributeTypeSurfaceShader, 4},
    };
    TQ3AttributeSet set = Q3AttributeSet_New();
    for (const Case& c : cases) {
        EXPECT_EQ(Q3Attribute_GetSize(c.type), c.size);
        // This value is an object handle, not free data, so a byte pattern would be refused. The
        // next test covers it.
        if (c.type == kQ3AttributeTypeSurfaceShader) continue;
        unsigned char in[32], out[32] = {};
        // The pattern starts at a different byte for each type, for example at 48 for a type of
        // value 3, so a value stored under the wrong type would not compare equal.
        for (TQ3Uns32 i = 0; i < sizeof in; ++i) in[i] = static_cast<unsigned char>(c.type * 16 + i);
        ASSERT_EQ(Q3AttributeSet_Add(set, c.type, in), kQ3Success);
        EXPECT_TRUE(Q3AttributeSet_Contains(set, c.type));
        ASSERT_EQ(Q3AttributeSet_Get(set, c.type, out), kQ3Success);
        EXPECT_EQ(std::memcmp(in, out, c.size), 0);
        // The buffer starts as zeros and the pattern is not zero at this place, so a copy that ran
        // one byte too long would show. For type value 3 and size 12 that byte would be 60.
        EXPECT_EQ(out[c.size], 0) << "Get writes exactly the value's size";
    }
    // The walk starts from None and has ended when None comes back. Of the 11 types in the table
    // all but the surface shader were added, hence 10.
    TQ3AttributeType type = kQ3AttributeTypeNone;
    int seen = 0;
    while (Q3AttributeSet_GetNextAttributeType(set, &type) == kQ3Success && type != kQ3AttributeTypeNone) ++seen;
    EXPECT_EQ(seen, 10);
    Q3AttributeSet_Clear(set, kQ3AttributeTypeNormal);
    EXPECT_FALSE(Q3AttributeSet_Contains(set, kQ3AttributeTypeNormal));
    TQ3Vector3D n;
    EXPECT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeNormal, &n), kQ3Failure);
    // The types in use lie strictly between 0 and 12, so both ends and a negative number are
    // refused.
    EXPECT_EQ(Q3AttributeSet_Add(set, 0, &n), kQ3Failure);
    EXPECT_EQ(Q3AttributeSet_Add(set, 12, &n), kQ3Failure);
    EXPECT_EQ(Q3AttributeSet_Add(set, -3, &n), kQ3Failure);
    EXPECT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeNormal, nullptr), kQ3Failure);
    EXPECT_EQ(Q3Attribute_GetSize(99), 0u);
    Q3Object_Dispose(set);
}

// Follows the shader's count: 1 when made, 2 once added, 3 while the handle from Get is held, and
// back to 1 after that handle is disposed and the attribute cleared.
TEST_F(AttributeSetTest, SurfaceShaderAttributeHoldsItsOwnReference) {
    TQ3ShaderObject shader = Q3TextureShader_New(0);
    ASSERT_NE(shader, 0u);
    TQ3AttributeSet set = Q3AttributeSet_New();
    // The value of this attribute is the handle itself, so the address of the handle variable is
    // passed.
    ASSERT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &shader), kQ3Success);
    EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 2u);
    // Adding the same shader again keeps one reference for the set.
    ASSERT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &shader), kQ3Success);
    EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 2u);
    TQ3ShaderObject got = 0;
    ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeSurfaceShader, &got), kQ3Success);
    EXPECT_EQ(got, shader);
    EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 3u);
    Q3Object_Dispose(got);
    Q3AttributeSet_Clear(set, kQ3AttributeTypeSurfaceShader);
    EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 1u);
    // Only surface shaders are accepted.
    TQ3ShaderObject phong = Q3PhongIllumination_New();
    EXPECT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &phong), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
    // A number that no New call returned must be refused as well, not followed as a handle.
    TQ3Object garbage = 0x00500001u;
    EXPECT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &garbage), kQ3Failure);
    // The set's reference goes with the set.
    Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &shader);
    Q3Object_Dispose(set);
    EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 1u);
    Q3Object_Dispose(shader);
    Q3Object_Dispose(phong);
}

TEST_F(AttributeSetTest, SubmitFoldsIntoThePassState) {
    TQ3ViewObject view = Q3View_New();
    TQ3AttributeSet set = Q3AttributeSet_New();
    TQ3ColorRGB red{1, 0, 0}, half{0.5f, 0.5f, 0.5f};
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &red);
    Q3AttributeSet_Add(set, kQ3AttributeTypeTransparencyColor, &half);
    TQ3ShaderObject shader = Q3TextureShader_New(0);
    Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &shader);
    // From here the set holds the only reference to the shader. The variable stays usable as a
    // number to compare with.
    Q3Object_Dispose(shader);

    // A bounding pass serves only to have a draw state; no geometry is submitted in it.
    ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
    Q3Push_Submit(view);
    EXPECT_EQ(Q3AttributeSet_Submit(set, view), kQ3Success);
    Q3Object_Dispose(set);  // the pass keeps what the state borrows
    const q3::DrawState* state = q3::CurrentDrawState(view);
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(state->diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(state->diffuse.g, 0.0f);
    EXPECT_FLOAT_EQ(state->alpha, 0.5f);
    // With the set gone, only the pass can be keeping this shader alive.
    EXPECT_EQ(state->surfaceShader, shader);
    EXPECT_TRUE(Q3Object_IsValid(shader));
    TQ3ShaderObject unlit = Q3NULLIllumination_New();
    Q3Shader_Submit(unlit, view);
    EXPECT_FALSE(q3::CurrentDrawState(view)->lit);
    Q3Pop_Submit(view);
    state = q3::CurrentDrawState(view);
    // Green tells the two colours apart: it is 0 in the submitted red and 1 in the default, while
    // red is 1 in both.
    EXPECT_FLOAT_EQ(state->diffuse.g, 1.0f);
    EXPECT_EQ(state->surfaceShader, 0u);
    EXPECT_TRUE(state->lit);
    TQ3BoundingBox box;
    Q3View_EndBoundingBox(view, &box);
    EXPECT_FALSE(Q3Object_IsValid(shader)) << "released with the pass";
    EXPECT_EQ(q3::CurrentDrawState(view), nullptr);
    Q3Object_Dispose(unlit);
    Q3Object_Dispose(view);
}

}  // namespace
