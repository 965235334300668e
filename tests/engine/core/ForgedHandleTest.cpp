// Every entry point that takes a handle refuses zero, stale and wrong-typed
// handles with an error instead of touching anything.
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace {

using ForgedHandleTest = EngineTest;

// The table pairs each call's name with a lambda, and the loops below run it once for every bad
// handle. The expectations are non-fatal, so one call that accepts a handle is reported by name
// and the rest are still tried. A new entry point that takes a handle is covered by adding one
// row.
TEST_F(ForgedHandleTest, EveryCallRefusesBadHandles) {
    // Creating a set and disposing of it at once leaves a handle whose value was really issued but
    // whose object is gone. That exercises a different path from the made-up numbers further down.
    TQ3Object stale = Q3AttributeSet_New();
    Q3Object_Dispose(stale);
    TQ3StyleObject wrong = Q3FillStyle_New(kQ3FillStyleFilled);  // a live object of an unrelated type
    // These locals exist so that the out and data pointers in the table are real addresses. A
    // refusal can then be put down to the handle and not to a null parameter.
    TQ3Uns32 u = 0;
    float f = 0;
    TQ3Object o = 0;
    TQ3Matrix4x4 m;
    TQ3CameraData cameraData{};
    TQ3CameraPlacement placement{};
    TQ3TriMeshData mesh{};
    TQ3BoxData box{};
    TQ3ConeData cone{};
    TQ3CylinderData cylinder{};
    TQ3StoragePixmap pixmap{};
    TQ3Mipmap mipmap{};
    TQ3PickDetail detail = 0;
    TQ3PickTreeBuilding building = kQ3PickTreesAtOnce;
    TQ3BoundingBox bounds;
    TQ3DisplayGroupState state;
    TQ3AttributeType type = 0;
    TQ3ColorRGB color{};
    using Call = std::function<bool(TQ3Object)>;  // true when the call failed
    // Each lambda folds its call's own way of reporting failure into one bool. Adding to a group
    // or removing a position fails by returning 0, ending a bounding box by returning the error
    // status, and the others by a false status.
    const std::vector<std::pair<std::string, Call>> calls = {
        {"Group_AddObject", [&](TQ3Object h) { return Q3Group_AddObject(h, wrong) == 0; }},
        {"Group_CountObjects", [&](TQ3Object h) { return !Q3Group_CountObjects(h, &u); }},
        {"Group_GetFirstPosition", [&](TQ3Object h) { return !Q3Group_GetFirstPosition(h, &u); }},
        {"Group_GetPositionObject", [&](TQ3Object h) { return !Q3Group_GetPositionObject(h, 1, &o); }},
        {"Group_RemovePosition", [&](TQ3Object h) { return Q3Group_RemovePosition(h, 1) == 0; }},
        {"DisplayGroup_GetState", [&](TQ3Object h) { return !Q3DisplayGroup_GetState(h, &state); }},
        {"AttributeSet_Add", [&](TQ3Object h) { return !Q3AttributeSet_Add(h, kQ3AttributeTypeDiffuseColor, &color); }},
        {"AttributeSet_GetNextAttributeType", [&](TQ3Object h) { return !Q3AttributeSet_GetNextAttributeType(h, &type); }},
        {"Geometry_GetAttributeSet", [&](TQ3Object h) { return !Q3Geometry_GetAttributeSet(h, &o); }},
        {"TriMesh_GetData", [&](TQ3Object h) { return !Q3TriMesh_GetData(h, &mesh); }},
        {"Box_GetData", [&](TQ3Object h) { return !Q3Box_GetData(h, &box); }},
        {"Box_SetFaceAttributeSet", [&](TQ3Object h) { return !Q3Box_SetFaceAttributeSet(h, 0, 0); }},
        {"Cone_GetData", [&](TQ3Object h) { return !Q3Cone_GetData(h, &cone); }},
        {"Cylinder_GetData", [&](TQ3Object h) { return !Q3Cylinder_GetData(h, &cylinder); }},
        {"Texture_GetWidth", [&](TQ3Object h) { return !Q3Texture_GetWidth(h, &u); }},
        {"PixmapTexture_GetPixmap", [&](TQ3Object h) { return !Q3PixmapTexture_GetPixmap(h, &pixmap); }},
        {"MipmapTexture_GetMipmap", [&](TQ3Object h) { return !Q3MipmapTexture_GetMipmap(h, &mipmap); }},
        {"TextureShader_SetTexture", [&](TQ3Object h) { return !Q3TextureShader_SetTexture(h, 0); }},
        {"Shader_Submit", [&](TQ3Object h) { return !Q3Shader_Submit(h, 0); }},
        {"Camera_GetData", [&](TQ3Object h) { return !Q3Camera_GetData(h, &cameraData); }},
        {"Camera_SetPlacement", [&](TQ3Object h) { return !Q3Camera_SetPlacement(h, &placement); }},
        {"Camera_GetWorldToFrustum", [&](TQ3Object h) { return !Q3Camera_GetWorldToFrustum(h, &m); }},
        {"ViewAngleAspectCamera_GetFOV", [&](TQ3Object h) { return !Q3ViewAngleAspectCamera_GetFOV(h, &f); }},
        {"Transform_GetMatrix", [&](TQ3Object h) { return !Q3Transform_GetMatrix(h, &m); }},
        {"Push_Submit", [&](TQ3Object h) { return !Q3Push_Submit(h); }},
        {"View_SetCamera", [&](TQ3Object h) { return !Q3View_SetCamera(h, 0); }},
        {"View_StartRendering", [&](TQ3Object h) { return !Q3View_StartRendering(h); }},
        {"View_EndBoundingBox", [&](TQ3Object h) { return Q3View_EndBoundingBox(h, &bounds) == kQ3ViewStatusError; }},
        {"View_StartPicking", [&](TQ3Object h) { return !Q3View_StartPicking(h, h); }},
        {"Pick_GetNumHits", [&](TQ3Object h) { return !Q3Pick_GetNumHits(h, &u); }},
        {"Pick_GetPickDetailValidMask", [&](TQ3Object h) { return !Q3Pick_GetPickDetailValidMask(h, 0, &detail); }},
        {"Pick_EmptyHitList", [&](TQ3Object h) { return !Q3Pick_EmptyHitList(h); }},
        {"Pick_SetTreeBuilding", [&](TQ3Object h) { return !Q3Pick_SetTreeBuilding(h, kQ3PickTreesWhenRepaid); }},
        {"Pick_GetTreeBuilding", [&](TQ3Object h) { return !Q3Pick_GetTreeBuilding(h, &building); }},
    };
    // Four kinds of bad value are tried: zero, a disposed handle, the highest 32-bit number and an
    // arbitrary number that the test never obtained from the engine.
    const TQ3Object bad[] = {0u, stale, 0xFFFFFFFFu, 0x12345678u};
    for (const auto& [name, call] : calls) {
        for (TQ3Object handle : bad) {
            EXPECT_TRUE(call(handle)) << name << " took " << handle;
            // The error is read after each call, so that it belongs to this handle and not to an
            // earlier one. Two codes are accepted, because the refusal may come from the lookup or
            // from the type check.
            TQ3Error error = LastError();
            EXPECT_TRUE(error == kQ3ErrorInvalidObject || error == kQ3ErrorInvalidObjectType) << name << " " << error;
        }
        // For the live fill style only the failure itself is required. The error is read and
        // dropped so that it does not carry over into the next row.
        EXPECT_TRUE(call(wrong)) << name << " took a fill style";
        LastError();
    }
    // Optional set arguments take 0 but nothing else that is not a live set.
    TQ3PointData data{{0, 0, 0}, 0};
    // The point is built with no attribute set, and setting 0 on it must succeed. This shows that
    // the failures in the following loop come from the set argument and not from the point.
    TQ3GeometryObject point = Q3Point_New(&data);
    EXPECT_EQ(Q3Geometry_SetAttributeSet(point, 0), kQ3Success);
    for (TQ3Object handle : {stale, wrong, TQ3Object(0x12345678u)})
        EXPECT_EQ(Q3Geometry_SetAttributeSet(point, handle), kQ3Failure) << handle;
    Q3Object_Dispose(point);
    // The fill style was offered to a group, to every call in the table and as an attribute set. A
    // count of 1 is the test's own reference, so no refused call kept one.
    EXPECT_EQ(Q3Shared_GetReferenceCount(wrong), 1u);
    Q3Object_Dispose(wrong);
}

}  // namespace
