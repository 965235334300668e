// Bad input in the places other than a call's first handle: handles of the
// wrong kind (stale, forged, or live but unrelated) in second parameters and
// inside caller records, counts too large to be real, and numbers that are
// not numbers. Each is refused with an error or made harmless; the passes
// that follow still end soundly.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

using HostileInputTest = EngineTest;

// The first argument is a live object of the right kind throughout, so a refusal can only come
// from the handle under test in the second place.
TEST_F(HostileInputTest, SecondHandlesOfTheWrongKindAreRefused) {
    TQ3Object stale = Q3AttributeSet_New();
    Q3Object_Dispose(stale);
    TQ3StyleObject wrong = Q3FillStyle_New(kQ3FillStyleFilled);
    TQ3ViewObject view = Q3View_New();
    TQ3GroupObject group = Q3Group_New();
    // The group takes its own reference to the style. With the creator's that makes the count of 2
    // expected at the end, and position gives the replacement attempts below a real member to aim
    // at.
    TQ3GroupPosition position = Q3Group_AddObject(group, wrong);
    TQ3FileObject file = Q3File_New();
    TQ3ShaderObject phong = Q3PhongIllumination_New();
    TQ3AttributeSet set = Q3AttributeSet_New();
    TQ3BoxData boxData{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, nullptr, 0};
    TQ3GeometryObject box = Q3Box_New(&boxData);
    // The cone has its bottom cap and the cylinder has both, so the cap attribute calls in the
    // table address caps that exist.
    TQ3ConeData coneData{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1, kQ3EndCapMaskBottom, 0, 0, 0, 0};
    TQ3GeometryObject cone = Q3Cone_New(&coneData);
    TQ3CylinderData cylinderData{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1,
                                 kQ3EndCapMaskTop | kQ3EndCapMaskBottom, 0, 0, 0, 0, 0};
    TQ3GeometryObject cylinder = Q3Cylinder_New(&cylinderData);
    scene::Quad quad(0);
    TQ3TriMeshData quadRecord = quad.Record();
    TQ3Vector3D move{1, 0, 0};
    // A failed creation would leave a 0 first handle, and the calls would then fail for the wrong
    // reason; stop here instead.
    for (TQ3Object o : {view, group, file, phong, set, box, cone, cylinder}) ASSERT_NE(o, 0u);

    using Call = std::function<bool(TQ3Object)>;  // true when the call failed
    // Two entries differ from the rest. AttributeSet_Add receives the address of the handle, since
    // attribute data is passed by pointer, and Style_Submit uses the fill style as a proper first
    // argument, so with wrong it is offered the same object as style and as view.
    const std::vector<std::pair<std::string, Call>> calls = {
        {"View_SetCamera", [&](TQ3Object h) { return !Q3View_SetCamera(view, h); }},
        {"View_SetLightGroup", [&](TQ3Object h) { return !Q3View_SetLightGroup(view, h); }},
        {"View_SetRenderer", [&](TQ3Object h) { return !Q3View_SetRenderer(view, h); }},
        {"View_SetDrawContext", [&](TQ3Object h) { return !Q3View_SetDrawContext(view, h); }},
        {"View_StartPicking", [&](TQ3Object h) { return !Q3View_StartPicking(view, h); }},
        {"Object_Submit", [&](TQ3Object h) { return !Q3Object_Submit(box, h); }},
        {"Shader_Submit", [&](TQ3Object h) { return !Q3Shader_Submit(phong, h); }},
        {"Style_Submit", [&](TQ3Object h) { return !Q3Style_Submit(wrong, h); }},
        {"AttributeSet_Submit", [&](TQ3Object h) { return !Q3AttributeSet_Submit(set, h); }},
        {"TriMesh_Submit", [&](TQ3Object h) { return !Q3TriMesh_Submit(&quadRecord, h); }},
        {"TranslateTransform_Submit", [&](TQ3Object h) { return !Q3TranslateTransform_Submit(&move, h); }},
        {"File_SetStorage", [&](TQ3Object h) { return !Q3File_SetStorage(file, h); }},
        {"TextureShader_New", [&](TQ3Object h) { return Q3TextureShader_New(h) == 0; }},
        {"AttributeSet_Add shader", [&](TQ3Object h) { return !Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &h); }},
        {"Box_SetFaceAttributeSet", [&](TQ3Object h) { return !Q3Box_SetFaceAttributeSet(box, 2, h); }},
        {"Cone_SetBottomAttributeSet", [&](TQ3Object h) { return !Q3Cone_SetBottomAttributeSet(cone, h); }},
        {"Cylinder_SetTopAttributeSet", [&](TQ3Object h) { return !Q3Cylinder_SetTopAttributeSet(cylinder, h); }},
    };
    // Zero is left out, as it can be a legal way to say "none" in a second place; only nonzero
    // handles are tried.
    for (const auto& [name, call] : calls)
        for (TQ3Object handle : {stale, TQ3Object(0x12345678u), TQ3Object(0xFFFFFFFFu), wrong}) {
            // The calls share their targets across passes, so a handle accepted once would also
            // show in the counts checked at the end.
            EXPECT_TRUE(call(handle)) << name << " took " << handle;
            TQ3Error error = LastError();
            EXPECT_TRUE(error == kQ3ErrorInvalidObject || error == kQ3ErrorInvalidObjectType)
                << name << " with " << handle << ": error " << error;
        }
    // A plain group takes any live object, but never a dead one.
    for (TQ3Object handle : {stale, TQ3Object(0x12345678u)}) {
        // The live style is not in this loop because a plain group accepts it, as the setup did.
        EXPECT_EQ(Q3Group_AddObject(group, handle), 0u);
        // Only one code fits here: with no type restriction on members, a dead handle is the sole
        // ground for refusal.
        EXPECT_EQ(LastError(), kQ3ErrorInvalidObject);
        // The replacement must fail before the old member is let go; otherwise the style would
        // lose the group's reference.
        EXPECT_EQ(Q3Group_SetPositionObject(group, position, handle), kQ3Failure);
        EXPECT_EQ(LastError(), kQ3ErrorInvalidObject);
    }
    TQ3Uns32 count = 0;
    Q3Group_CountObjects(group, &count);
    // Still the one member from the setup, so the refused additions left no empty entries behind.
    EXPECT_EQ(count, 1u);
    // The refused shader must not have been stored, not even as an entry without a value.
    EXPECT_FALSE(Q3AttributeSet_Contains(set, kQ3AttributeTypeSurfaceShader));
    // The group and the attribute set above hold the only extra references.
    EXPECT_EQ(Q3Shared_GetReferenceCount(wrong), 2u);
    for (TQ3Object o : {view, group, file, phong, set, box, cone, cylinder, wrong}) Q3Object_Dispose(o);
}

// Records whose handle fields are not live objects of the right kind are
// refused whole.
TEST_F(HostileInputTest, RecordsWithBadHandlesAreRefused) {
    // The codes are not compared in this test. What matters is that creation returns 0 and that no
    // reference survives it.
    TQ3Object stale = Q3AttributeSet_New();
    Q3Object_Dispose(stale);
    TQ3StyleObject wrong = Q3FillStyle_New(kQ3FillStyleFilled);
    for (TQ3Object bad : {stale, TQ3Object(0x0BADBEEFu), wrong}) {
        SCOPED_TRACE(bad);
        // The bad handle sits at index 3 among zeros, so checking only the first face would miss
        // it.
        TQ3AttributeSet faces[6] = {0, 0, 0, bad, 0, 0};
        TQ3BoxData box{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, faces, 0};
        EXPECT_EQ(Q3Box_New(&box), 0u);
        TQ3BoxData whole{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, nullptr, bad};
        EXPECT_EQ(Q3Box_New(&whole), 0u);
        scene::Quad quad(0);
        TQ3TriMeshData mesh = quad.Record();
        mesh.triMeshAttributeSet = bad;
        EXPECT_EQ(Q3TriMesh_New(&mesh), 0u);
        // Only the middle vertex is bad, so the check has to walk the vertex array.
        TQ3Vertex3D vertices[3] = {{{0, 0, 0}, 0}, {{1, 0, 0}, bad}, {{0, 1, 0}, 0}};
        TQ3PolygonData polygon{3, vertices, 0};
        EXPECT_EQ(Q3Polygon_New(&polygon), 0u);
        // The sizes agree with each other, 2 pixels of 32 bits making 8 bytes per row, which
        // leaves the image handle as the only fault.
        TQ3StoragePixmap pixmap{bad, 2, 2, 8, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig};
        EXPECT_EQ(Q3PixmapTexture_New(&pixmap), 0u);
        LastError();
    }
    // A constructor that took references before finding the bad field, and did not give them back,
    // would leave this above 1.
    EXPECT_EQ(Q3Shared_GetReferenceCount(wrong), 1u);
    Q3Object_Dispose(wrong);
}

// Counts no caller could have filled are refused before anything is read
// or allocated.
TEST_F(HostileInputTest, ImpossibleCountsAreRefused) {
    // The arrays behind these records are tiny, so trusting a count would read far past them.
    scene::Quad quad(0);
    TQ3TriMeshData mesh = quad.Record();
    mesh.numTriangles = 0xFFFFFFFFu;
    EXPECT_EQ(Q3TriMesh_New(&mesh), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    // Start again from a good record so that the point count is the only fault this time.
    mesh = quad.Record();
    // At three floats, or 12 bytes, per point, 0x80000000 points need 0x600000000 bytes, which is
    // 0 when cut to 32 bits. A size computed that way would look harmless.
    mesh.numPoints = 0x80000000u;
    EXPECT_EQ(Q3TriMesh_New(&mesh), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    TQ3Vertex3D vertices[3] = {{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{0, 1, 0}, 0}};
    TQ3PolygonData polygon{0xFFFFFFFFu, vertices, 0};
    EXPECT_EQ(Q3Polygon_New(&polygon), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    // Each count is huge, and the two add up to 0x100000000, which a 32-bit total would hold as 0.
    TQ3GeneralPolygonContourData contours[2] = {{0x80000000u, vertices}, {0x80000000u, vertices}};
    TQ3GeneralPolygonData general{2, contours, kQ3GeneralPolygonShapeHintComplex, 0};
    EXPECT_EQ(Q3GeneralPolygon_New(&general), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    std::vector<unsigned char> bytes(16);
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), 16);
    // The row size is consistent, 0x10000 pixels of 4 bytes being 0x40000, but 0x10000 rows need
    // 0x400000000 bytes. That is 16 GiB against 16 bytes of storage, and 0 in 32 bits.
    TQ3StoragePixmap pixmap{storage, 0x10000u, 0x10000u, 0x40000u, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig};
    EXPECT_EQ(Q3PixmapTexture_New(&pixmap), 0u);  // larger than its storage
    EXPECT_NE(LastError(), kQ3ErrorNone);
    Q3Object_Dispose(storage);
    TQ3PointData point{{0, 0, 0}, 0};
    TQ3GeometryObject g = Q3Point_New(&point);
    TQ3Object member = 0;
    TQ3GroupObject group = Q3Group_New();
    // The group is empty, so no position can be valid in it.
    EXPECT_EQ(Q3Group_GetPositionObject(group, 0xFFFFFFFFu, &member), kQ3Failure);
    EXPECT_EQ(Q3Box_SetFaceAttributeSet(g, 0xFFFFFFFFu, 0), kQ3Failure);
    LastError();
    Q3Object_Dispose(group);
    Q3Object_Dispose(g);
}

// Positions, offsets and sizes from a caller are checked against what is
// there, with no sum allowed to wrap.
TEST_F(HostileInputTest, PositionsOffsetsAndSizesAreChecked) {
    TQ3GroupObject group = Q3Group_New();
    TQ3StyleObject style = Q3FillStyle_New(kQ3FillStyleEdges);
    TQ3GroupPosition kept = Q3Group_AddObject(group, style);
    // The same style is added twice on purpose: each addition gets its own position, and removing
    // one must leave the other usable.
    TQ3GroupPosition removed = Q3Group_AddObject(group, style);
    // Removal hands the member's reference to the caller, who has to dispose it.
    TQ3Object taken = Q3Group_RemovePosition(group, removed);
    if (taken) Q3Object_Dispose(taken);
    TQ3Object member = 0;
    // The candidates are a position that was once valid, a neighbour of the live one, the live one
    // with its top bit flipped, and all ones.
    for (TQ3GroupPosition forged : {removed, kept + 1, kept ^ 0x80000000u, 0xFFFFFFFFu}) {
        if (forged == kept) continue;
        EXPECT_EQ(Q3Group_GetPositionObject(group, forged, &member), kQ3Failure) << forged;
        EXPECT_EQ(Q3Group_RemovePosition(group, forged), 0u) << forged;
        // Q3Group_GetNextPosition updates its argument in place, so it works on a copy and forged
        // stays intact for the message.
        TQ3GroupPosition walk = forged;
        EXPECT_EQ(Q3Group_GetNextPosition(group, &walk), kQ3Failure) << forged;
        LastError();
    }
    // The surviving position still works after all the refusals. The lookup returns a reference of
    // its own, hence the dispose below.
    ASSERT_EQ(Q3Group_GetPositionObject(group, kept, &member), kQ3Success);
    EXPECT_EQ(member, style);
    Q3Object_Dispose(member);

    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char out[8] = {};
    // Starts at 99 so that the 0 expected after the failed read must have been written by the
    // call.
    TQ3Uns32 read = 99;
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes, 8);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, and the offset alone is already past the 8
    // bytes.
    EXPECT_EQ(Q3Storage_GetData(storage, 0xFFFFFFF0u, 0x20, out, &read), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorParameterOutOfRange);
    EXPECT_EQ(read, 0u);
    // An offset inside the storage with too large a size is cut short, not refused: 8 - 6 leaves 2
    // bytes, 7 and 8, so out[1] is 8. Adding first would wrap 6 + 0xFFFFFFFF to 5.
    EXPECT_EQ(Q3Storage_GetData(storage, 6, 0xFFFFFFFFu, out, &read), kQ3Success);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(Q3MemoryStorage_NewBuffer(bytes, 16, 8), 0u);  // more valid bytes than the buffer holds
    LastError();

    TQ3Mipmap mipmap{};
    mipmap.image = storage;
    mipmap.pixelType = kQ3PixelTypeARGB32;
    // The level needs 8 bytes, and 0xFFFFFFFC + 8 wraps to 4, which would seem to fit the 8-byte
    // storage.
    mipmap.mipmaps[0] = {2, 1, 8, 0xFFFFFFFCu};  // an offset that wraps past the storage
    EXPECT_EQ(Q3MipmapTexture_New(&mipmap), 0u);
    // A row of 0x40000000 four-byte pixels is 0x100000000 bytes, which wraps to 0 and would then
    // match the row size of 0 given here.
    mipmap.mipmaps[0] = {0x40000000u, 0x40000000u, 0, 0};
    EXPECT_EQ(Q3MipmapTexture_New(&mipmap), 0u);
    LastError();

    // Left uninitialized, so isEmpty can only be true below if the failing call sets it.
    TQ3BoundingBox box;
    TQ3Point3D points[2] = {{1, 2, 3}, {4, 5, 6}};
    Q3BoundingBox_SetFromPoints3D(&box, points, 2, 4);  // a stride shorter than a point
    EXPECT_TRUE(box.isEmpty);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    // A stride of 0 gets past the stride check that refused 4; here the count is what fails, hence
    // the different error code.
    Q3BoundingBox_SetFromPoints3D(&box, points, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(box.isEmpty);
    EXPECT_EQ(LastError(), kQ3ErrorOutOfMemory);
    Q3Object_Dispose(storage);
    // The group still holds a reference to the style, which therefore lives until the group goes.
    Q3Object_Dispose(style);
    Q3Object_Dispose(group);
}

}  // namespace
