// What the reader makes of small files we write ourselves: the same scene in
// big-endian, little-endian and text form, shared objects, and malformed
// input of every kind.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ReadHelpers.h"
#include "geometry/Geometry.h"

namespace {

// Feeds hand-made 3DMF bytes through the whole reader and checks the objects that come out. Most
// tests build input with MetafileWriter or a text literal, call ReadAll, and inspect the entries
// of a ReadResult, where a zero entry marks an object that could not be read. The ReadResult owns
// those top-level objects and disposes them when it goes out of scope, while references obtained
// through getters are released by the tests themselves. The malformed inputs check how far damage
// spreads: to one object, to part of one, or to the rest of the file.
class ReaderTest : public EngineTest {};

enum class Encoding { kBig, kLittle, kText };

// The text form is copied without its terminating null, so the reader has to stop at the given
// size and not at a zero byte.
std::vector<uint8_t> SceneBytes(Encoding e) {
    if (e == Encoding::kText) return std::vector<uint8_t>(kSceneText, kSceneText + std::strlen(kSceneText));
    return SceneFixture(e == Encoding::kBig);
}

// A failed ASSERT returns from this helper only, so the caller still runs its remaining checks;
// the trace tells which encoding failed.
void ExpectScene(const ReadResult& result, const char* form) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(result.opened);
    // Four entries: mesh, group, unknown object and point. The translate and the box belong to the
    // group, and attributes belong to their geometry, so none of them appears at the top level.
    ASSERT_EQ(result.objects.size(), 4u);
    // The textured quad.
    TQ3Object mesh = result.objects[0];
    ASSERT_EQ(Q3Object_GetLeafType(mesh), kQ3GeometryTypeTriMesh);
    TQ3TriMeshData data;
    ASSERT_EQ(Q3TriMesh_GetData(mesh, &data), kQ3Success);
    EXPECT_EQ(data.numTriangles, 2u);
    EXPECT_EQ(data.numPoints, 4u);
    // The second triangle is 0 2 3, so its last corner is point 3. This holds for byte-wide
    // indices in the binary forms and plain numbers in the text.
    EXPECT_EQ(data.triangles[1].pointIndices[2], 3u);
    EXPECT_EQ(data.points[2].y, 1.0f);
    ASSERT_EQ(data.numTriangleAttributeTypes, 1u);
    EXPECT_EQ(data.triangleAttributeTypes[0].attributeType, kQ3AttributeTypeNormal);
    // The file stores the first normal as (0, 0, 2); a z of 1 shows that it was normalized on the
    // way in.
    EXPECT_EQ(static_cast<TQ3Vector3D*>(data.triangleAttributeTypes[0].data)[0].z, 1.0f) << "normals are unit";
    ASSERT_EQ(data.numVertexAttributeTypes, 1u);
    EXPECT_EQ(data.vertexAttributeTypes[0].attributeType, kQ3AttributeTypeShadingUV);
    // The uv pairs are (0,0), (1,0), (1,1) and (0,1), so entry 2 has v = 1. Reading u and v in the
    // wrong grouping would move it.
    EXPECT_EQ(static_cast<TQ3Param2D*>(data.vertexAttributeTypes[0].data)[2].v, 1.0f);
    EXPECT_FALSE(data.bBox.isEmpty);
    EXPECT_EQ(data.bBox.max.x, 1.0f);
    ASSERT_NE(data.triMeshAttributeSet, 0u);
    TQ3ShaderObject shader = 0;
    ASSERT_EQ(Q3AttributeSet_Get(data.triMeshAttributeSet, kQ3AttributeTypeSurfaceShader, &shader), kQ3Success);
    TQ3TextureObject texture = 0;
    ASSERT_EQ(Q3TextureShader_GetTexture(shader, &texture), kQ3Success);
    TQ3StoragePixmap pixmap;
    ASSERT_EQ(Q3PixmapTexture_GetPixmap(texture, &pixmap), kQ3Success);
    EXPECT_EQ(pixmap.width, 2u);
    EXPECT_EQ(pixmap.rowBytes, 4u);
    EXPECT_EQ(pixmap.pixelType, kQ3PixelTypeRGB16);
    // Two rows of 4 bytes make 8. The text form writes the same pixels as 0x7C007C00 and
    // 0x03E0001F, which must come out in big-endian byte order to match the binary fixtures.
    unsigned char pixels[8];
    TQ3Uns32 read = 0;
    ASSERT_EQ(Q3Storage_GetData(pixmap.image, 0, 8, pixels, &read), kQ3Success);
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(pixels[0], 0x7C);
    EXPECT_EQ(pixels[7], 0x1F);
    // The getters handed out references of their own, so they are released here, apart from what
    // the ReadResult owns.
    Q3Object_Dispose(pixmap.image);
    Q3Object_Dispose(texture);
    Q3Object_Dispose(shader);
    // Releases what GetData filled in, including the attribute set used above, so it has to come
    // after the last use of data.
    Q3TriMesh_EmptyData(&data);

    // The group: its flags and members.
    TQ3Object group = result.objects[1];
    ASSERT_TRUE(Q3Object_IsType(group, kQ3GroupTypeDisplay));
    TQ3DisplayGroupState state = 0;
    ASSERT_EQ(Q3DisplayGroup_GetState(group, &state), kQ3Success);
    // The file's flags are partly negative: NoBoundingBox clears the engine's UseBoundingBox bit,
    // while the absence of DoNotDraw leaves IsDrawn set. Copying the file's bits straight across
    // would fail these checks.
    EXPECT_TRUE(state & kQ3DisplayGroupStateMaskIsInline);
    EXPECT_FALSE(state & kQ3DisplayGroupStateMaskUseBoundingBox);
    EXPECT_TRUE(state & kQ3DisplayGroupStateMaskIsDrawn);
    TQ3Uns32 count = 0;
    ASSERT_EQ(Q3Group_CountObjects(group, &count), kQ3Success);
    ASSERT_EQ(count, 2u);
    TQ3GroupPosition position = 0;
    // Member order matters, since a transform affects what is submitted after it: the translate
    // has to come before the box.
    Q3Group_GetFirstPosition(group, &position);
    TQ3Object member = 0;
    Q3Group_GetPositionObject(group, position, &member);
    EXPECT_EQ(Q3Object_GetLeafType(member), kQ3TransformTypeTranslate);
    Q3Object_Dispose(member);
    Q3Group_GetNextPosition(group, &position);
    Q3Group_GetPositionObject(group, position, &member);
    EXPECT_EQ(Q3Object_GetLeafType(member), kQ3GeometryTypeBox);
    TQ3AttributeSet boxSet = 0;
    ASSERT_EQ(Q3Geometry_GetAttributeSet(member, &boxSet), kQ3Success);
    TQ3ColorRGB color{};
    ASSERT_EQ(Q3AttributeSet_Get(boxSet, kQ3AttributeTypeDiffuseColor, &color), kQ3Success);
    // One half is exact in binary floating point, so plain equality works for the binary and text
    // forms alike.
    EXPECT_EQ(color.g, 0.5f);
    Q3Object_Dispose(boxSet);
    Q3Object_Dispose(member);

    // The unknown object still takes up an entry, which keeps the point behind it at index 3.
    EXPECT_EQ(result.objects[2], 0u) << "the unknown object reads as none";
    EXPECT_EQ(Q3Object_GetLeafType(result.objects[3]), kQ3GeometryTypePoint);
}

TEST_F(ReaderTest, TheSameSceneInEveryEncoding) {
    for (Encoding e : {Encoding::kBig, Encoding::kLittle, Encoding::kText}) {
        std::vector<uint8_t> bytes = SceneBytes(e);
        ReadResult result;
        ReadAll(bytes, result);
        ExpectScene(result, e == Encoding::kBig ? "big-endian" : e == Encoding::kLittle ? "little-endian" : "text");
        // Masks the mode down to the text bit, so other mode bits may differ without failing the
        // test.
        EXPECT_EQ(result.mode & kQ3FileModeText, e == Encoding::kText ? unsigned(kQ3FileModeText) : 0u);
    }
}

// Cutting a file anywhere keeps the objects that were whole and loses
// nothing else: no crash, no leak, no endless loop.
TEST_F(ReaderTest, TruncationAtEveryByteIsHarmless) {
    for (Encoding e : {Encoding::kBig, Encoding::kLittle, Encoding::kText}) {
        std::vector<uint8_t> bytes = SceneBytes(e);
        // Overwritten on each pass, so after the loop it holds the count for the uncut file: four
        // entries less the unknown one, which is 3.
        size_t lastCount = 0;
        for (size_t size = 0; size <= bytes.size(); ++size) {
            // A fresh copy of exactly `size` bytes, so reading past it is caught.
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
            {
                // The inner scope ends before the live count is taken. Its destructor disposes the
                // objects read, so anything still alive was leaked by the reader.
                ReadResult result;
                ReadAll(cut.data(), cut.size(), result);
                lastCount = result.Count();
            }
            ASSERT_EQ(Q3Object_GetLiveCount(), 0u) << "size " << size;
        }
        EXPECT_EQ(lastCount, 3u);
    }
}

TEST_F(ReaderTest, ReferencesShareOneObject) {
    // With the header pointing at the table, and without (the table is found
    // among the top-level objects).
    for (bool pointed : {true, false}) {
        SCOPED_TRACE(pointed ? "table in the header" : "table found by scanning");
        MetafileWriter w(true);
        w.Begin("cntr").Leaf("trng", {0, 0, 0, 1, 0, 0, 0, 1, 0});
        // Taken while the outer container is still open, so it points at the nested one: 24 header
        // bytes, 8 of container framing and 44 of triangle give 76. The table entry refers to this
        // container, though its type code is that of the attribute set inside.
        uint32_t target = static_cast<uint32_t>(w.Offset());
        w.Begin("cntr").Leaf("attr").Leaf("kdif", {0, 1, 0}).End().End();
        w.Begin("cntr").Leaf("trng", {0, 0, 1, 1, 0, 1, 0, 1, 1}).Begin("rfrn").U32(1).End().End();
        w.Begin("rfrn").U32(1).End();
        // The table lists only id 1, so this reference has no target.
        w.Begin("rfrn").U32(9).End();
        // Has to run right before the table is begun, because it stores the current end of the
        // bytes as the table's position. Without it the header keeps the zero written by the
        // constructor.
        if (pointed) w.MarkTable();
        // The 16 is the size of one entry: a 4-byte id, an 8-byte position and a 4-byte type code.
        // The single entry maps id 1 to the nested container.
        w.Begin("toc ").U64(0).U32(2).U32(0xFFFFFFFF).U32(1).U32(16).U32(1).U32(1).U64(target).Code("attr").End();
        ReadResult result;
        ReadAll(w.Bytes(), result);
        // Two geometries and two references make four; the table itself is not returned as an
        // object.
        ASSERT_EQ(result.objects.size(), 4u);
        TQ3AttributeSet first = 0, second = 0;
        ASSERT_EQ(Q3Geometry_GetAttributeSet(result.objects[0], &first), kQ3Success);
        ASSERT_EQ(Q3Geometry_GetAttributeSet(result.objects[1], &second), kQ3Success);
        EXPECT_NE(first, 0u);
        EXPECT_EQ(first, second);
        EXPECT_EQ(result.objects[2], first) << "a top-level reference is the shared object";
        EXPECT_EQ(result.objects[3], 0u) << "an unknown id reads as none";
        // Both handles are the same object, but each getter call added a reference, so each needs
        // its own release.
        Q3Object_Dispose(first);
        Q3Object_Dispose(second);
    }
}

TEST_F(ReaderTest, TextReferencesShareGroupsAndTextures) {
    // Both references come before the table that resolves them, so the reader needs the table
    // ahead of the objects. The table names its targets by label, and a label may stand inside a
    // container, as texture2 does.
    const char* text = R"(3DMetafile ( 1 6 Normal tableofcontents0> )
group1:
BeginGroup ( DisplayGroup ( ) )
  texshader:
  Container ( TextureShader ( ) texture2:
    PixmapTexture ( 1 1 4 32 RGB32 BigEndian BigEndian 0x00FF0000 ) )
  Container ( TextureShader ( ) Reference ( 2 ) )
EndGroup ( )
Reference ( 1 )
tableofcontents0:
TableOfContents ( tableofcontents1> 3 -1 1 16 2
  1 group1> DisplayGroup
  2 texture2> PixmapTexture )
)";
    ReadResult result;
    ReadAll(std::string(text), result);
    ASSERT_EQ(result.objects.size(), 2u);
    // Equal handles show that the reference gives back the group itself; a second group with equal
    // contents would fail here.
    EXPECT_EQ(result.objects[0], result.objects[1]);
    TQ3Uns32 count = 0;
    Q3Group_CountObjects(result.objects[0], &count);
    ASSERT_EQ(count, 2u);
    TQ3GroupPosition position = 0;
    TQ3Object shaders[2] = {0, 0};
    Q3Group_GetFirstPosition(result.objects[0], &position);
    // Fetches before it advances, so the second pass ends by stepping beyond the last member, and
    // that position is not used again.
    for (TQ3Object& shader : shaders) {
        Q3Group_GetPositionObject(result.objects[0], position, &shader);
        Q3Group_GetNextPosition(result.objects[0], &position);
    }
    TQ3TextureObject textures[2] = {0, 0};
    ASSERT_EQ(Q3TextureShader_GetTexture(shaders[0], &textures[0]), kQ3Success);
    ASSERT_EQ(Q3TextureShader_GetTexture(shaders[1], &textures[1]), kQ3Success);
    // The shaders are separate containers, but the second one names id 2, so both must hold the
    // one texture.
    EXPECT_EQ(textures[0], textures[1]);
    for (TQ3Object o : {shaders[0], shaders[1], textures[0], textures[1]}) Q3Object_Dispose(o);
}

TEST_F(ReaderTest, TrailingGarbageEndsTheFileAndKeepsWhatWasRead) {
    std::vector<uint8_t> bytes = MetafileWriter(true).Leaf("pnt ", {1, 2, 3}).Bytes();
    bytes.resize(bytes.size() + 96, 0);
    // Past the zeros stands a framing with a size of 0xFFFFFFF0. Its data would begin at byte 148,
    // and a 32-bit sum of the two wraps to 132, inside the 151-byte file, so an end check done by
    // plain addition would accept it.
    for (uint8_t b : {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xF0, 1, 2, 3}) bytes.push_back(b);
    ReadResult result;
    ReadAll(bytes, result);
    // The garbage adds no entry, not even a zero one, unlike an unknown object with sound framing.
    ASSERT_EQ(result.objects.size(), 1u);
    EXPECT_EQ(Q3Object_GetLeafType(result.objects[0]), kQ3GeometryTypePoint);
}

TEST_F(ReaderTest, HostileCountsAreRefusedBeforeAllocating) {
    // Each case claims more data than it carries or breaks an index limit. The sizes have to be
    // checked against the bytes that are left, and without 32-bit wraparound, before anything is
    // allocated.
    std::vector<std::vector<uint8_t>> cases;
    cases.push_back(MetafileWriter(true).Begin("tmsh").U32(0xFFFFFFFF).U32(0).U32(0).U32(0).U32(0xFFFFFFFF).U32(0).End().Bytes());
    cases.push_back(MetafileWriter(true).Begin("tmsh").U32(1).U32(0).U32(0xFFFFFFF0).U32(0).U32(3).U32(0).U8(0).U8(1).U8(2).End().Bytes());
    // At 12 bytes a point, 0x40000000 points need 0x300000000 bytes, which wraps to 0 in 32 bits
    // and would look like an empty list.
    cases.push_back(MetafileWriter(true).Begin("plyl").U32(0x40000000).End().Bytes());
    cases.push_back(MetafileWriter(true).Begin("mesh").U32(1).Floats({0, 0, 0}).U32(0x7FFFFFFF).U32(0x7FFFFFFF).End().Bytes());
    // 0x40000 bytes a row times 0x10000 rows is 2 to the 34th, again 0 in 32 bits.
    cases.push_back(MetafileWriter(true).Begin("txpm").U32(0x10000).U32(0x10000).U32(0x40000).U32(32).U32(0).U32(0).U32(0).End().Bytes());
    // 0x10000 rows by 0x10000 columns is 2 to the 32nd points, so even the count wraps to 0 before
    // it is multiplied by the point size.
    cases.push_back(MetafileWriter(true).Begin("trig").U32(0x10000).U32(0x10000).End().Bytes());
    cases.push_back(MetafileWriter(true).Begin("gpgn").U32(0xFFFFFFFF).End().Bytes());
    // A triangle pointing past the points.
    cases.push_back(MetafileWriter(true).Begin("tmsh").U32(1).U32(0).U32(0).U32(0).U32(3).U32(0).U8(0).U8(1).U8(9)
                        .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Floats({0, 0, 0, 1, 1, 0}).U32(0).End().Bytes());
    for (const auto& bytes : cases) {
        ReadResult result;
        ReadAll(bytes, result);
        // The refused object still yields its one zero entry, because its framing is sound and the
        // reader can step past it.
        ASSERT_EQ(result.objects.size(), 1u);
        EXPECT_EQ(result.objects[0], 0u);
    }
}

TEST_F(ReaderTest, DeepNestingAndCyclesEnd) {
    // Containers and groups nested far deeper than any model.
    MetafileWriter nested(true);
    // A reader that recursed without a depth limit could exhaust the stack on input like this.
    for (int i = 0; i < 5000; ++i) nested.Begin("cntr");
    nested.Leaf("pnt ", {1, 1, 1});
    for (int i = 0; i < 5000; ++i) nested.End();
    // Each group begin is closed at once but leaves its group open; the matching endg objects come
    // after the point.
    for (int i = 0; i < 5000; ++i) nested.Begin("bgng").Leaf("dspg").End();
    nested.Leaf("pnt ", {2, 2, 2});
    for (int i = 0; i < 5000; ++i) nested.Leaf("endg");
    nested.Leaf("pnt ", {3, 3, 3});
    ReadResult deep;
    ReadAll(nested.Bytes(), deep);
    // One entry each for the containers, the outermost group and the last point. The last shows
    // that the reader got past all 5000 group ends without losing its place.
    ASSERT_EQ(deep.objects.size(), 3u);
    EXPECT_EQ(deep.objects[0], 0u);
    EXPECT_TRUE(Q3Object_IsType(deep.objects[1], kQ3GroupTypeDisplay));
    EXPECT_EQ(Q3Object_GetLeafType(deep.objects[2]), kQ3GeometryTypePoint);

    std::string text = "3DMetafile ( 1 6 Stream toc> )\n";
    // None of these is closed, so the text reader meets the end of the input at full depth and has
    // to unwind from there.
    for (int i = 0; i < 20000; ++i) text += "Container ( ";
    ReadResult open;
    ReadAll(text, open);
    EXPECT_EQ(open.Count(), 0u);

    // A container that refers to itself.
    MetafileWriter cycle(true);
    // The start of the outer container, byte 24. The shader inside it refers to id 1, which is
    // that container, so resolving the reference leads back to an object still being read.
    uint32_t self = static_cast<uint32_t>(cycle.Offset());
    cycle.Begin("cntr").Leaf("attr").Begin("cntr").Leaf("txsu").Begin("rfrn").U32(1).End().End().End();
    cycle.Begin("rfrn").U32(1).End();
    cycle.MarkTable();
    cycle.Begin("toc ").U64(0).U32(2).U32(0xFFFFFFFF).U32(1).U32(16).U32(1).U32(1).U64(self).Code("attr").End();
    ReadResult looped;
    ReadAll(cycle.Bytes(), looped);
    // Only the number of entries is checked, for the container and the top-level reference: the
    // point is that reading ends, not what the loop turns into.
    EXPECT_EQ(looped.objects.size(), 2u);

    // Shaders that each name the next one twice, none of them readable: the
    // references fan out exponentially unless a failed target stays failed.
    MetafileWriter fan(true);
    std::vector<uint32_t> targets;
    constexpr uint32_t kLevels = 40;
    // Level 40 names id 41, which the table lacks, so failure spreads back through all levels.
    // Followed afresh each time, two references a level over 40 levels come to about 2 to the 40th
    // lookups.
    for (uint32_t level = 1; level <= kLevels; ++level) {
        targets.push_back(static_cast<uint32_t>(fan.Offset()));
        fan.Begin("cntr").Leaf("txsu");
        for (int i = 0; i < 2; ++i) fan.Begin("rfrn").U32(level + 1).End();
        fan.End();
    }
    fan.MarkTable();
    fan.Begin("toc ").U64(0).U32(kLevels + 1).U32(0xFFFFFFFF).U32(1).U32(16).U32(kLevels);
    // Ids start at 1 and the vector at 0, hence level - 1. Each container takes 40 bytes, so id 1
    // is at 24 and id 2 at 64.
    for (uint32_t level = 1; level <= kLevels; ++level) fan.U32(level).U64(targets[level - 1]).Code("txsu");
    fan.End();
    ReadResult fanned;
    ReadAll(fan.Bytes(), fanned);
    EXPECT_EQ(fanned.objects.size(), size_t(kLevels));
    EXPECT_EQ(fanned.Count(), 0u);
}

TEST_F(ReaderTest, TextToleratesWhatRealFilesDo) {
    // The lines end in a bare carriage return, which must also end a comment: otherwise the .5
    // after "# axis" would be swallowed. Commas count as blanks, and flag and keyword case is
    // ignored.
    const char* text =
        "3DMetafile ( 1 6 Normal tableofcontents0> )\r"
        "PolyLine ( 3 -1.0, -1.0, -1.0, 1 1 1, 2 2 2 )\r"
        "Container ( Cylinder ( ) Caps ( bottom | TOP ) )\r"
        "Container ( Triangle ( 0 0 0 1 0 0 0 1 0 )\r"
        "  Container ( VertexAttributeSetList ( 3 include 2 0 2 )\r"
        "    Container ( AttributeSet ( ) DiffuseColor ( 2 0 -1 ) )\r"
        "    Container ( AttributeSet ( ) DiffuseColor ( 0 0 1 ) ) ) )\r"
        "Rotate ( Z # axis\r .5 ) )\r"  // one parenthesis too many
        "Container ( Box ( ) Container ( AttributeSet ( ) DiffuseColor ( 1 1 0 )\r";
    ReadResult result;
    ReadAll(std::string(text), result);
    // The surplus parenthesis after the rotate must neither become an entry nor swallow the box
    // that follows.
    ASSERT_EQ(result.objects.size(), 5u);
    for (TQ3Object o : result.objects) EXPECT_NE(o, 0u);
    EXPECT_EQ(Q3Object_GetLeafType(result.objects[0]), kQ3GeometryTypePolyLine);
    EXPECT_EQ(Q3Object_GetLeafType(result.objects[2]), kQ3GeometryTypeTriangle);
    EXPECT_EQ(Q3Object_GetLeafType(result.objects[1]), kQ3GeometryTypeCylinder);
    TQ3CylinderData cylinder;
    ASSERT_EQ(Q3Cylinder_GetData(result.objects[1], &cylinder), kQ3Success);
    // Both caps have to come through, though the file spells one in lower case and the other in
    // capitals.
    EXPECT_EQ(cylinder.caps, unsigned(kQ3EndCapMaskTop | kQ3EndCapMaskBottom));
    Q3Cylinder_EmptyData(&cylinder);
    EXPECT_EQ(Q3Object_GetLeafType(result.objects[3]), kQ3TransformTypeRotate);
    EXPECT_EQ(Q3Object_GetLeafType(result.objects[4]), kQ3GeometryTypeBox) << "an unclosed container closes at the end";
}

}  // namespace

namespace {

// An empty quadric is its class default as the files that use one state it:
// cones, cylinders, ellipsoids and tori along +x with major radius +y and
// minor radius +z; disks and ellipses with those radii, in the yz plane.
TEST_F(ReaderTest, EmptyQuadricsTakeTheirClassDefaults) {
    const char* const header = "3DMetafile ( 1 6 Normal tableofcontents0> )\n";
    struct Case {
        const char* text;
        TQ3Point3D min, max;
    } cases[] = {
        {"Cone ( )", {0, -1, -1}, {1, 1, 1}},       {"Cylinder ( )", {0, -1, -1}, {1, 1, 1}},
        {"Disk ( )", {0, -1, -1}, {0, 1, 1}},       {"Ellipse ( )", {0, -1, -1}, {0, 1, 1}},
        {"Torus ( )", {-1, -2, -2}, {1, 2, 2}},     {"Ellipsoid ( )", {-1, -1, -1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReadResult result;
        ReadAll(std::string(header) + c.text + "\n", result);
        ASSERT_EQ(result.Count(), 1u);
        const TQ3BoundingBox box = Bounds(result);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR((&box.min.x)[i], (&c.min.x)[i], 1e-3f) << "axis " << i;
            EXPECT_NEAR((&box.max.x)[i], (&c.max.x)[i], 1e-3f) << "axis " << i;
        }
    }
    // Generic because the cone and cylinder structs are different types sharing these field names.
    // Exact comparison suits values that are defaults and not results of arithmetic.
    const auto expectDefault = [](const auto& d) {
        EXPECT_TRUE(d.orientation.x == 1 && d.orientation.y == 0 && d.orientation.z == 0);
        EXPECT_TRUE(d.majorRadius.x == 0 && d.majorRadius.y == 1 && d.majorRadius.z == 0);
        EXPECT_TRUE(d.minorRadius.x == 0 && d.minorRadius.y == 0 && d.minorRadius.z == 1);
        EXPECT_TRUE(d.origin.x == 0 && d.origin.y == 0 && d.origin.z == 0);
        EXPECT_TRUE(d.uMin == 0 && d.uMax == 1 && d.vMin == 0 && d.vMax == 1);
    };
    ReadResult result;
    ReadAll(std::string(header) + "Cone ( )\nCylinder ( )\n", result);
    ASSERT_EQ(result.Count(), 2u);
    TQ3ConeData cone;
    ASSERT_EQ(Q3Cone_GetData(result.objects[0], &cone), kQ3Success);
    expectDefault(cone);
    Q3Cone_EmptyData(&cone);
    TQ3CylinderData cylinder;
    ASSERT_EQ(Q3Cylinder_GetData(result.objects[1], &cylinder), kQ3Success);
    expectDefault(cylinder);
    Q3Cylinder_EmptyData(&cylinder);
    // The ellipsoid's poles, where its rings close, are on the x axis.
    ReadResult ellipsoid;
    ReadAll(std::string(header) + "Ellipsoid ( )\n", ellipsoid);
    ASSERT_EQ(ellipsoid.Count(), 1u);
    // Goes past the public calls to the engine's own mesh, since the bounds of a unit sphere are
    // the same whichever axis its poles are on.
    const q3::MeshView& mesh = q3::Get<q3::Geometry>(ellipsoid.objects[0], kQ3ShapeTypeGeometry)->Mesh();
    for (const float x : {-1.0f, 1.0f}) {
        int atPole = 0;
        for (TQ3Uns32 i = 0; i < mesh.numPoints; ++i)
            atPole += std::fabs(mesh.points[i].x - x) < 1e-5f && std::fabs(mesh.points[i].y) < 1e-5f &&
                      std::fabs(mesh.points[i].z) < 1e-5f;
        // A ring that closes at a pole puts many points on one spot. Asking for more than two
        // rules out a lone vertex or a doubled one that merely happens to lie there.
        EXPECT_GT(atPole, 2) << "pole at x = " << x;
    }
}

TEST_F(ReaderTest, BoxFaceSetsLandOnTheirFaces) {
    // File faces: 0 and 1 across orientation, 2 and 3 across majorAxis, 4 and 5 across minorAxis.
    const char* text = R"(3DMetafile ( 1 6 Stream toc> )
Container ( Box ( )
  Container ( FaceAttributeSetList ( 6 Include 2 0 4 )
    Container ( AttributeSet ( ) DiffuseColor ( 1 0 0 ) )
    Container ( AttributeSet ( ) DiffuseColor ( 0 0 1 ) ) ) )
)";
    ReadResult result;
    ReadAll(std::string(text), result);
    ASSERT_EQ(result.objects.size(), 1u);
    TQ3Object box = result.objects[0];
    ASSERT_EQ(Q3Object_GetLeafType(box), kQ3GeometryTypeBox);
    struct Face {
        TQ3Uns32 engineFace;
        bool hasSet;
        float red;
    };
    // Engine faces: left, right (minorAxis), front, back (majorAxis), top, bottom (orientation).
    for (Face f : {Face{4, true, 1}, Face{1, true, 0}, Face{0, false, 0}, Face{5, false, 0}, Face{2, false, 0}}) {
        TQ3AttributeSet set = 0;
        ASSERT_EQ(Q3Box_GetFaceAttributeSet(box, f.engineFace, &set), kQ3Success);
        EXPECT_EQ(set != 0, f.hasSet) << "face " << f.engineFace;
        if (!set) continue;
        TQ3ColorRGB color{};
        ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeDiffuseColor, &color), kQ3Success);
        EXPECT_EQ(color.r, f.red) << "face " << f.engineFace;
        Q3Object_Dispose(set);
    }
}

TEST_F(ReaderTest, GroupsOfEveryKind) {
    // The proxy group holds an unknown object, a box and a point, so the box is the first readable
    // one. The second group nests a plain group, and the third is never closed.
    const char* text = R"(3DMetafile ( 1 6 Stream toc> )
BeginGroup ( IOProxyDisplayGroup ( ) )
  Unknown Thing ( )
  Box ( )
  Point ( 1 2 3 )
EndGroup ( )
BeginGroup ( OrderedDisplayGroup ( ) DisplayGroupState ( DoNotDraw | DoNotPick ) )
  BeginGroup ( Group ( ) ) Point ( 0 0 0 ) EndGroup ( )
EndGroup ( )
BeginGroup ( DisplayGroup ( ) )
  Point ( 0 0 0 )
)";
    ReadResult result;
    ReadAll(std::string(text), result);
    ASSERT_EQ(result.objects.size(), 3u);
    TQ3Uns32 count = 0;
    ASSERT_EQ(Q3Group_CountObjects(result.objects[0], &count), kQ3Success);
    EXPECT_EQ(count, 1u) << "a proxy group keeps the first alternative it can read";
    EXPECT_EQ(Q3Object_GetLeafType(result.objects[1]), kQ3DisplayGroupTypeOrdered);
    TQ3DisplayGroupState state = 0;
    ASSERT_EQ(Q3DisplayGroup_GetState(result.objects[1], &state), kQ3Success);
    EXPECT_FALSE(state & kQ3DisplayGroupStateMaskIsDrawn);
    EXPECT_FALSE(state & kQ3DisplayGroupStateMaskIsPicked);
    // The file names only DoNotDraw and DoNotPick, so the bounding box bit must keep its default.
    EXPECT_TRUE(state & kQ3DisplayGroupStateMaskUseBoundingBox);
    ASSERT_EQ(Q3Group_CountObjects(result.objects[1], &count), kQ3Success);
    // The nested group counts as one member; its point must not be lifted into the outer group.
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(Q3Group_CountObjects(result.objects[2], &count), kQ3Success);
    EXPECT_EQ(count, 1u) << "a group left open closes at the end of the file";
}

TEST_F(ReaderTest, MeshEdgesAndWideIndices) {
    // 256 points need 16-bit point indices; 2 triangles keep 8-bit triangle
    // indices in the edges, where 0xFF is "no triangle".
    for (bool big : {true, false}) {
        for (bool badPoint : {false, true}) {
            SCOPED_TRACE(std::string(big ? "big" : "little") + (badPoint ? ", edge to a missing point" : ""));
            MetafileWriter w(big);
            // The counts are 2 triangles, 2 edges with one attribute type, and 256 points. Index
            // widths follow from them and are not stored, so a wrong guess shifts everything read
            // after it.
            w.Begin("cntr").Begin("tmsh").U32(2).U32(0).U32(2).U32(1).U32(256).U32(0);
            for (uint16_t i : {0, 1, 255, 0, 255, 254}) w.U16(i);
            w.U16(0).U16(1).U8(0).U8(0xFF);                       // a boundary edge
            // Point 300 is past the 256 points, while 7 is past the 2 triangles. The first costs
            // the mesh its edges, the second only that side of the edge.
            w.U16(0).U16(badPoint ? 300 : 255).U8(1).U8(7);       // triangle 7 does not exist
            for (int i = 0; i < 256; ++i) w.Floats({float(i), float(i % 16), 0});
            w.Floats({0, 0, 0, 255, 15, 0}).U32(0).End();
            // The third number says what the array belongs to: 0 for triangles and 2 for vertices
            // in the scene fixture, 1 for edges here. It holds one colour for each of the two
            // edges.
            w.Begin("atar").U32(5).U32(0).U32(1).U32(0).U32(0).Floats({1, 0, 0, 0, 1, 0}).End().End();
            ReadResult result;
            ReadAll(w.Bytes(), result);
            ASSERT_EQ(result.objects.size(), 1u);
            TQ3TriMeshData data;
            ASSERT_EQ(Q3TriMesh_GetData(result.objects[0], &data), kQ3Success);
            EXPECT_EQ(data.triangles[0].pointIndices[2], 255u);
            EXPECT_EQ(data.triangles[1].pointIndices[2], 254u);
            EXPECT_EQ(data.points[255].x, 255.0f);
            if (badPoint) {
                // The mesh itself survives. The edge colours have to go along with the edges,
                // since they would otherwise describe edges that are gone.
                EXPECT_EQ(data.numEdges, 0u) << "edges naming missing points are dropped";
                EXPECT_EQ(data.numEdgeAttributeTypes, 0u);
            } else {
                ASSERT_EQ(data.numEdges, 2u);
                // The byte 0xFF has to be widened to the 32-bit "none" value; kept as 255 it would
                // pass for a triangle number.
                EXPECT_EQ(data.edges[0].triangleIndices[1], 0xFFFFFFFFu);
                EXPECT_EQ(data.edges[1].pointIndices[1], 255u);
                EXPECT_EQ(data.edges[1].triangleIndices[1], 0xFFFFFFFFu) << "a missing triangle is no triangle";
                ASSERT_EQ(data.numEdgeAttributeTypes, 1u);
                EXPECT_EQ(data.edgeAttributeTypes[0].attributeType, kQ3AttributeTypeDiffuseColor);
            }
            Q3TriMesh_EmptyData(&data);
        }
    }
}

}  // namespace
