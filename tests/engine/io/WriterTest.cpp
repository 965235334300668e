// Objects of every kind the reader makes, written in each encoding and read
// back: the same objects (their text forms agree field by field), shared
// objects written once and referred to after.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "WriteHelpers.h"

namespace {

class WriterTest : public EngineTest {};

// The caller owns the returned set and must dispose it, as Scene does once its objects are built.
TQ3AttributeSet Colored(float r, float g, float b) {
    TQ3AttributeSet set = Q3AttributeSet_New();
    TQ3ColorRGB c{r, g, b};
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &c);
    return set;
}

// Builds a 2 by 2 texture of 32-bit pixels: 4 bytes each, so 8 bytes a row and 16 in all. The
// caller owns only the returned shader; the references to the texture and its image are released
// here.
TQ3ShaderObject Textured() {
    std::vector<uint8_t> pixels(2 * 2 * 4);
    // The bytes run 0, 17, 34 up to 15 * 17 = 255. All 16 differ, so a swapped byte, pixel or row
    // shows in the text form.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 17);
    TQ3StorageObject image = Q3MemoryStorage_New(pixels.data(), TQ3Uns32(pixels.size()));
    TQ3StoragePixmap pixmap{image, 2, 2, 8, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig};
    TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    Q3Object_Dispose(texture);
    Q3Object_Dispose(image);
    return shader;
}

// One of each: the reader's geometries, with the attribute sets their
// containers carry, a shared set, a texture, a group with a transform and styles.
std::vector<TQ3Object> Scene() {
    // The order matters: the group at the end picks the triangle by its index, 3. The caller owns
    // every object in the returned vector and must dispose each one.
    std::vector<TQ3Object> objects;
    // These two sets are used again and again below, which gives the writer shared objects to
    // refer to.
    TQ3AttributeSet red = Colored(1, 0, 0), blue = Colored(0, 0, 1);
    TQ3ShaderObject shader = Textured();
    TQ3AttributeSet textured = Colored(0.5f, 0.5f, 0.5f);
    Q3AttributeSet_Add(textured, kQ3AttributeTypeSurfaceShader, &shader);
    // A null entry is a face without a set of its own, and these gaps must keep their places. Red
    // comes twice within this one box, and blue is both a face's set and the whole box's.
    TQ3AttributeSet faces[6] = {red, 0, blue, 0, 0, red};
    TQ3BoxData box{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, faces, blue};
    objects.push_back(Q3Box_New(&box));
    TQ3ConeData cone{{0, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1, kQ3EndCapMaskBottom, 0, red, blue, textured};
    objects.push_back(Q3Cone_New(&cone));
    TQ3TorusData torus{{0, 0, 0}, {0, 0.2f, 0}, {0, 0, 1}, {1, 0, 0}, 0.5f, 0, 1, 0, 1, 0, 0, red};
    objects.push_back(Q3Torus_New(&torus));
    TQ3TriangleData triangle{{{{0, 0, 0}, red}, {{1, 0, 0}, 0}, {{0, 1, 0}, blue}}, 0};
    objects.push_back(Q3Triangle_New(&triangle));
    TQ3Vertex3D line[3] = {{{0, 0, 0}, 0}, {{1, 1, 0}, 0}, {{2, 0, 1}, 0}};
    // Three points make two segments, so there is one set for each segment.
    TQ3AttributeSet segments[2] = {red, blue};
    TQ3PolyLineData polyline{3, line, segments, 0};
    objects.push_back(Q3PolyLine_New(&polyline));
    TQ3Vertex3D square[4] = {{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{1, 1, 0}, red}, {{0, 1, 0}, 0}};
    // Contours are lists of indices into the four vertices. The second one reuses corners 0, 1 and
    // 2: what counts here is that both lists come back, not that the face is a sensible shape.
    TQ3Uns32 outline[4] = {0, 1, 2, 3}, hole[3] = {0, 1, 2};
    TQ3MeshContourData contours[2] = {{4, outline}, {3, hole}};
    TQ3MeshFaceData face{2, contours, red};
    TQ3MeshData mesh{4, square, 1, &face, 0};
    objects.push_back(Q3Mesh_New(&mesh));
    TQ3RationalPoint4D control[3] = {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1}};
    // A NURB curve needs as many knots as its order plus its control points: 3 + 3 = 6.
    float knots[6] = {0, 0, 0, 1, 1, 1};
    TQ3NURBCurveData curve{3, 3, control, knots, 0};
    objects.push_back(Q3NURBCurve_New(&curve));
    TQ3Point3D points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    TQ3Param2D uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
    TQ3TriMeshTriangleData tri{{0, 1, 2}};
    TQ3TriMeshAttributeData uv{kQ3AttributeTypeSurfaceUV, uvs, nullptr};
    TQ3TriMeshData trimesh{textured, 1, &tri, 0, nullptr, 0, nullptr, 0, nullptr, 3, points, 1, &uv, {}};
    objects.push_back(Q3TriMesh_New(&trimesh));
    // The rest of the kinds, each in its plainest form.
    TQ3CylinderData cylinder{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1,
                             kQ3EndCapMaskTop | kQ3EndCapMaskBottom, 0, blue, 0, red, 0};
    objects.push_back(Q3Cylinder_New(&cylinder));
    TQ3DiskData disk{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1, 0};
    objects.push_back(Q3Disk_New(&disk));
    TQ3EllipseData ellipse{{0, 0, 0}, {0, 0, 2}, {1, 0, 0}, 0, 0.5f, red};
    objects.push_back(Q3Ellipse_New(&ellipse));
    TQ3EllipsoidData ellipsoid{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1, 0, 0, 0};
    objects.push_back(Q3Ellipsoid_New(&ellipsoid));
    TQ3PolygonData polygon{4, square, red};
    objects.push_back(Q3Polygon_New(&polygon));
    // Both contours read from the same vertex array, the second taking just its first three
    // entries.
    TQ3GeneralPolygonContourData rings[2] = {{4, square}, {3, square}};
    TQ3GeneralPolygonData general{2, rings, kQ3GeneralPolygonShapeHintComplex, 0};
    objects.push_back(Q3GeneralPolygon_New(&general));
    TQ3LineData lineData{{{{0, 0, 0}, blue}, {{1, 1, 1}, 0}}, 0};
    objects.push_back(Q3Line_New(&lineData));
    TQ3PointData point{{1, 2, 3}, red};
    objects.push_back(Q3Point_New(&point));
    // The bitmap is 8 pixels wide and 2 high at one bit each, so one byte a row. The rows differ,
    // so their order is checked, and the offset of -2 checks that a sign survives.
    uint8_t bits[2] = {0xA5, 0x5A};
    TQ3MarkerData marker{{0, 1, 0}, -2, 3, {bits, 8, 2, 1, kQ3EndianBig}, 0};
    objects.push_back(Q3Marker_New(&marker));
    uint8_t rgb[2 * 3] = {1, 2, 3, 4, 5, 6};
    // One storage serves both the pixmap marker and the mipmap below, so this reference is
    // released only after both are made. It holds 2 pixels of 3 bytes, which is the row size of 6
    // given in each.
    TQ3StorageObject markerImage = Q3MemoryStorage_New(rgb, sizeof rgb);
    TQ3PixmapMarkerData pixmapMarker{{1, 0, 0}, 1, -1, {markerImage, 2, 1, 6, 24, kQ3PixelTypeRGB24, kQ3EndianBig, kQ3EndianLittle}, 0};
    objects.push_back(Q3PixmapMarker_New(&pixmapMarker));
    // The last weight is 2, so a writer or reader that took every weight for 1 would be caught.
    // With order 2 and 2 points each way, each direction needs 2 + 2 = 4 knots.
    TQ3RationalPoint4D grid[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 2}};
    float patchKnots[4] = {0, 0, 1, 1};
    TQ3NURBPatchData patch{2, 2, 2, 2, grid, patchKnots, patchKnots, 0, nullptr, blue};
    objects.push_back(Q3NURBPatch_New(&patch));
    TQ3Mipmap mipmap{};
    mipmap.image = markerImage;
    mipmap.pixelType = kQ3PixelTypeRGB24;
    // Only the first level is filled in: 2 wide, 1 high, 6 bytes a row, starting at offset 0.
    mipmap.mipmaps[0] = {2, 1, 6, 0};
    TQ3TextureObject mip = Q3MipmapTexture_New(&mipmap);
    objects.push_back(Q3TextureShader_New(mip));
    // This changes the shader just added, so it must come before anything else is pushed. The V
    // boundary is left alone, so the two directions differ if clamping isn't the default.
    Q3Shader_SetUBoundary(objects.back(), kQ3ShaderUVBoundaryClamp);
    Q3Object_Dispose(mip);
    Q3Object_Dispose(markerImage);
    // A triangle mesh with edges, arrays per triangle (one with use flags),
    // per edge and per vertex, highlight states and shaders per triangle.
    TQ3Point3D quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    TQ3TriMeshTriangleData halves[2] = {{{0, 1, 2}}, {{0, 2, 3}}};
    // Each edge names its two points, then the triangles on either side. Edge 0-2 is the diagonal
    // between triangles 0 and 1; edge 0-1 is on the border, and 0xFFFFFFFF stands for the absent
    // second triangle.
    TQ3TriMeshEdgeData edges[2] = {{{0, 2}, {0, 1}}, {{0, 1}, {0, 0xFFFFFFFFu}}};
    TQ3ColorRGB halfColors[2] = {{1, 0, 0}, {0, 1, 0}};
    // The flags mark the first triangle's color as used and the second's as not.
    char halfUse[2] = {1, 0};
    TQ3Switch states[2] = {kQ3On, kQ3Off};
    TQ3ShaderObject halfShaders[2] = {shader, 0};
    TQ3ColorRGB edgeColors[2] = {{0, 0, 1}, {1, 1, 0}};
    TQ3Vector3D normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    TQ3TriMeshAttributeData perTriangle[3] = {{kQ3AttributeTypeDiffuseColor, halfColors, halfUse},
                                              {kQ3AttributeTypeHighlightState, states, nullptr},
                                              {kQ3AttributeTypeSurfaceShader, halfShaders, nullptr}};
    TQ3TriMeshAttributeData perEdge{kQ3AttributeTypeDiffuseColor, edgeColors, nullptr};
    TQ3TriMeshAttributeData perVertex{kQ3AttributeTypeNormal, normals, nullptr};
    // Each count must match its array: 2 triangles with 3 attribute arrays, 2 edges with 1, 4
    // points with 1. Per-triangle arrays have 2 entries, per-edge arrays 2 and per-vertex arrays
    // 4.
    TQ3TriMeshData full{0, 2, halves, 3, perTriangle, 2, edges, 1, &perEdge, 4, quad, 1, &perVertex, {}};
    objects.push_back(Q3TriMesh_New(&full));
    TQ3GroupObject group = Q3DisplayGroup_New();
    TQ3Vector3D move{1, 2, 3};
    TQ3TransformObject translate = Q3TranslateTransform_New(&move);
    TQ3RotateTransformData rotate{kQ3AxisY, 0.7f};
    // The axis has unit length (0.36 + 0.64 = 1), as does the quaternion below (4 * 0.25 = 1), so
    // neither needs normalizing, which could alter the numbers.
    TQ3RotateAboutAxisTransformData about{{1, 0, 0}, {0, 0.6f, 0.8f}, 1.25f};
    TQ3Quaternion quaternion{0.5f, 0.5f, 0.5f, 0.5f};
    TQ3Vector3D scale{2, 3, 4};
    TQ3Matrix4x4 matrix{};
    for (int i = 0; i < 4; ++i) matrix.value[i][i] = 1;
    // One entry off the diagonal keeps this matrix from being the identity.
    matrix.value[1][0] = 0.25f;
    TQ3FogStyleData fog{kQ3On, kQ3FogModeExponential, 1, 10, 0.5f, {1, 0.2f, 0.3f, 0.4f}};
    TQ3DepthRangeStyleData depth{0.1f, 0.9f};
    std::vector<TQ3Object> members = {translate,
                                      Q3RotateTransform_New(&rotate),
                                      Q3RotateAboutAxisTransform_New(&about),
                                      Q3QuaternionTransform_New(&quaternion),
                                      Q3ScaleTransform_New(&scale),
                                      Q3MatrixTransform_New(&matrix),
                                      Q3ResetTransform_New(),
                                      Q3FillStyle_New(kQ3FillStyleEdges),
                                      Q3BackfacingStyle_New(kQ3BackfacingStyleRemove),
                                      Q3InterpolationStyle_New(kQ3InterpolationStyleNone),
                                      Q3OrientationStyle_New(kQ3OrientationStyleClockwise),
                                      Q3FogStyle_New(&fog),
                                      Q3PickIDStyle_New(42),
                                      Q3DepthRangeStyle_New(&depth),
                                      Q3WriteSwitchStyle_New(kQ3WriteSwitchMaskColor),
                                      Q3HighlightStyle_New(blue),
                                      Q3PhongIllumination_New(),
                                      red};
    for (TQ3Object member : members) {
        // A constructor that failed shows up here instead of leaving the group one member short
        // unnoticed.
        EXPECT_NE(member, 0u);
        Q3Group_AddObject(group, member);
    }
    // The triangle is now both a top-level object and a group member, so a geometry is shared as
    // well as the sets.
    Q3Group_AddObject(group, objects[3]);
    for (TQ3Object member : members)
        if (member != red) Q3Object_Dispose(member);
    Q3DisplayGroup_SetState(group, kQ3DisplayGroupStateMaskIsDrawn | kQ3DisplayGroupStateMaskIsInline);
    objects.push_back(group);
    // The geometries and the group hold their own references to these, so only the creating
    // references end here.
    for (TQ3Object o : {red, blue, shader, textured}) Q3Object_Dispose(o);
    return objects;
}

TEST_F(WriterTest, EveryKindReadsBackAsTheSameObjectsInEachEncoding) {
    std::vector<TQ3Object> objects = Scene();
    // WriteObjects leaves out null objects, so a failed constructor would otherwise just shrink
    // the scene and the test would still pass.
    for (TQ3Object o : objects) ASSERT_NE(o, 0u);
    const std::string text = AsText(WriteObjects(objects, kQ3MetafileText));
    // A set used by several geometries is written once, then referred to.
    EXPECT_NE(text.find("TableOfContents"), std::string::npos);
    EXPECT_NE(text.find("Reference ("), std::string::npos);
    // Transforms keep their class, not only their matrix.
    for (const char* kind : {"Rotate (", "RotateAboutAxis (", "Quaternion (", "Scale (", "Matrix (", "Reset ("})
        EXPECT_NE(text.find(kind), std::string::npos) << kind;
    // The text encoding is in this list too, so writing, reading and writing again must give the
    // very same text.
    for (TQ3MetafileEncoding encoding : kEncodings) {
        SCOPED_TRACE(EncodingName(encoding));
        const std::vector<uint8_t> bytes = WriteObjects(objects, encoding);
        ASSERT_FALSE(bytes.empty());
        ReadResult read;
        ReadAll(bytes, read);
        // This counts the top-level objects; what lies inside the group is covered by the text
        // comparison.
        EXPECT_EQ(read.Count(), objects.size());
        EXPECT_EQ(AsText(WriteObjects(read.objects, kQ3MetafileText)), text);
    }
    for (TQ3Object o : objects) Q3Object_Dispose(o);
}

// A highlight style's own set, however deep its groups, reads back whole:
// the writer must not nest it deeper than the form it was read from, or near
// the reader's depth limit its attributes are dropped.
TEST_F(WriterTest, HighlightSetReadsBackWholeAtEveryGroupDepth) {
    // The two forms hold the same color. In the first the set sits directly in the style's
    // container; in the second it has a container of its own, one level deeper.
    const char* const kStyles[] = {
        "Container ( HighlightStyle ( ) AttributeSet ( ) DiffuseColor ( 1 1 0.3 ) )\n",
        "Container ( HighlightStyle ( ) Container ( AttributeSet ( ) DiffuseColor ( 1 1 0.3 ) ) )\n",
    };
    for (const char* style : kStyles) {
        // Both ends are included, so each form is tried at 65 depths, from no group at all to 64.
        for (int depth = 0; depth <= 64; ++depth) {
            SCOPED_TRACE(std::string(style) + " in groups " + std::to_string(depth) + " deep");
            std::string fixture = "3DMetafile ( 1 6 Normal tableofcontents0> )\n";
            // At depth 2 the fixture has two BeginGroup lines, the style, then two EndGroup lines,
            // so the groups are balanced at every depth.
            for (int i = 0; i < depth; ++i) fixture += "BeginGroup ( DisplayGroup ( ) )\n";
            fixture += style;
            for (int i = 0; i < depth; ++i) fixture += "EndGroup ( )\n";
            ReadResult read;
            ReadAll(fixture, read);
            const std::string text = AsText(WriteObjects(read.objects, kQ3MetafileText));
            // Only the ungrouped case must show the color, which proves that the fixture is read
            // at all. Deeper down the measure is what the first read gave, as the reader itself
            // may drop attributes near its limit.
            if (depth == 0) {
                ASSERT_NE(text.find("DiffuseColor"), std::string::npos);
            }
            for (TQ3MetafileEncoding encoding : kEncodings) {
                SCOPED_TRACE(EncodingName(encoding));
                // The objects are written from the first read each time, so any set nested deeper
                // by the writer is lost on this second read and the texts differ.
                EXPECT_EQ(TextOfRead(WriteObjects(read.objects, encoding)), text);
            }
        }
    }
}

TEST_F(WriterTest, BadArgumentsFailWithAnError) {
    TQ3Object none = 0;
    // The writer is called directly because WriteObjects would filter the null object out. The
    // next call passes no array at all with a count of 1.
    EXPECT_EQ(Q3Metafile_Write(&none, 1, kQ3MetafileText, nullptr), 0u);
    EXPECT_EQ(Q3Metafile_Write(nullptr, 1, kQ3MetafileText, nullptr), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    TQ3Object box = Q3Box_New(nullptr);
    EXPECT_EQ(Q3Metafile_Write(&box, 1, TQ3MetafileEncoding(7), nullptr), 0u);
    // Box_New got no data and may have returned 0, so the dispose is guarded.
    if (box) Q3Object_Dispose(box);
}

}  // namespace
