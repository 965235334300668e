// Materials bound to attribute sets that already exist, as the mesh and
// shape classes make them: a loaded shape's colour switched off and on, two
// materials sharing one set, and a material that cannot be made.
#include "mesh/Material.h"

#include "PictureHostFixture.h"

namespace orvex::linked_test {
namespace {

// A box whose own attribute set has the diffuse colour (0.2, 0.4, 0.6).
constexpr const char* kColouredBox =
    "3DMetafile ( 1 6 Normal tableofcontents0> )\n"
    "Container ( Box ( ) Container ( AttributeSet ( ) DiffuseColor ( 0.2 0.4 0.6 ) ) )\n";

class MaterialOverTest : public PictureHostTest {
protected:
    // The loaded box's attribute set (a new reference).
    TQ3AttributeSet LoadedBoxSet() {
        // The fixture holds the object until TearDown, so the loaded shape stays alive while a
        // test works on its set.
        object_ = Hold(H().New("Object3D"));
        CallFor(object_, "AddShapeFromString", {Value::Str(kColouredBox)});
        // The handle comes with a reference of its own, which is disposed of below. It names a
        // group, and the box is the object at the group's first position.
        auto group = TQ3Object(CallFor(object_, "GetShapeHandle", {Value::Int(0)}).result.integer);
        TQ3GroupPosition position = 0;
        TQ3Object box = 0;
        TQ3AttributeSet set = 0;
        if (Q3Group_GetFirstPosition(group, &position) == kQ3Success &&
            Q3Group_GetPositionObject(group, position, &box) == kQ3Success) {
            // This call hands out a reference too, so the set stays valid after the box and the
            // group are disposed of.
            Q3Geometry_GetAttributeSet(box, &set);
            Q3Object_Dispose(box);
        }
        Q3Object_Dispose(group);
        EXPECT_NE(set, 0u) << "the loaded box has no attribute set";
        return set;
    }
    // The material takes over the reference passed in. A test that goes on using the set
    // afterwards passes an extra one from Q3Shared_GetReference and disposes of its own at the
    // end.
    ObjectRef Over(TQ3AttributeSet set) { return Hold(NewMaterialOver(set)); }
    void SetProperty(ObjectRef material, const std::string& name, const Value& value) {
        EXPECT_TRUE(H().SetProperty(material, name, value).ok) << name;
    }
    int64_t Property(ObjectRef material, const std::string& name) {
        // Flags and numbers come back through one integer type, so a test can compare either kind.
        Value v = H().GetProperty(material, name).result;
        return v.kind == host::ValueKind::Boolean ? v.boolean : v.integer;
    }
    ObjectRef object_ = nullptr;
};

TEST_F(MaterialOverTest, ALoadedShapesColourIsRestoredAfterSwitchingOffAndOn) {
    TQ3AttributeSet set = LoadedBoxSet();
    ObjectRef material = Over(Q3Shared_GetReference(set));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(TQ3AttributeSet(Property(material, "Handle")), set);
    EXPECT_EQ(MaterialRecord(material)->DiffuseColor, 0xFFFFFF) << "white until the colour is read";
    EXPECT_TRUE(Property(material, "HasDiffuseColor"));
    // The colour has not been read through the material yet, so its record still says white.
    // Switching off must first save the colour from the set, or switching on again would paint the
    // shape white.
    SetProperty(material, "HasDiffuseColor", Value::Bool(false));
    EXPECT_FALSE(Q3AttributeSet_Contains(set, kQ3AttributeTypeDiffuseColor)) << "the shape's own set changed";
    SetProperty(material, "HasDiffuseColor", Value::Bool(true));
    TQ3ColorRGB color{};
    ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeDiffuseColor, &color), kQ3Success);
    // The three parts survive a trip through a 24-bit colour: 0.2, 0.4 and 0.6 of 255 are exactly
    // 51, 102 and 153.
    EXPECT_FLOAT_EQ(color.r, 0.2f);
    EXPECT_FLOAT_EQ(color.g, 0.4f);
    EXPECT_FLOAT_EQ(color.b, 0.6f);
    Q3Object_Dispose(set);
}

TEST_F(MaterialOverTest, TwoMaterialsOverOneSetShareTheColourOnlyWhileItIsOn) {
    TQ3AttributeSet set = LoadedBoxSet();
    ObjectRef first = Over(Q3Shared_GetReference(set));
    // The second material gets the test's own reference, which is why nothing is disposed of at
    // the end.
    ObjectRef second = Over(set);
    SetProperty(first, "DiffuseColor", Value::Col(0x00FF00));
    EXPECT_EQ(Property(second, "DiffuseColor"), 0x00FF00);
    // The flag is the presence of the colour in the shared set, so switching it off through one
    // material switches it off for the other.
    SetProperty(second, "HasDiffuseColor", Value::Bool(false));
    EXPECT_FALSE(Property(first, "HasDiffuseColor"));
    // With no colour in the set, each write stays in the material it was made through, and the two
    // may differ.
    SetProperty(first, "DiffuseColor", Value::Col(0xFF0000));
    SetProperty(second, "DiffuseColor", Value::Col(0x0000FF));
    EXPECT_EQ(Property(first, "DiffuseColor"), 0xFF0000);
    EXPECT_EQ(Property(second, "DiffuseColor"), 0x0000FF);
}

TEST_F(MaterialOverTest, WhenNoMaterialCanBeMadeTheReferenceIsGivenBack) {
    TQ3AttributeSet set = LoadedBoxSet();
    // The count is taken before the extra reference is made. If the failed call kept that
    // reference, the count would end up one higher.
    const TQ3Uns32 references = Q3Shared_GetReferenceCount(set);
    HideService("PluginNewInstance");
    EXPECT_EQ(NewMaterialOver(Q3Shared_GetReference(set)), nullptr);
    EXPECT_EQ(Q3Shared_GetReferenceCount(set), references);
    Q3Object_Dispose(set);
}

}  // namespace
}  // namespace orvex::linked_test
