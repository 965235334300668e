// The importer on small models written for these tests: materials, textures,
// node transforms and vertex attributes become engine objects; a model reads
// only its own files; broken input is one error line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ImportHelpers.h"

namespace {

using gltest::PixmapTarget;
using gltest::Rgb;
using importtest::CollectTriMeshes;
using importtest::Fixture;
using importtest::MeshRecord;

// A file that cannot be opened gives an empty string, not an error, so a misspelt fixture name
// shows up only in the checks that use the bytes.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream closes when the function returns, so the bytes are on disk before the importer opens
// the file. An existing file of that name is replaced.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A fresh folder under the temporary one, removed with what it holds.
struct TempFolder {
    TempFolder() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-import-XXXXXX";
        path = mkdtemp(pattern);
    }
    // Runs on every way out of a test, also after a failed ASSERT. Keep the folder as a plain
    // local: a copy's destructor would remove the same folder while the first is still in use.
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// googletest builds a new fixture object for each test, so report starts zeroed in each one.
// Within a test the successive reads share it, so its values have to be checked before the next
// read.
class ImportTest : public importtest::ModelScene {
protected:
    // The model at path, with its meshes; fails the test when it does not load.
    TQ3GroupObject Load(const std::string& path, std::vector<TQ3GeometryObject>& meshes) {
        TQ3GroupObject group = Q3Import_ReadFile(path.c_str(), &report);
        // EXPECT and not ASSERT, because ASSERT only compiles in functions returning void. A
        // failed load therefore comes back as 0 with no meshes, and the caller's own ASSERT on the
        // mesh count ends the test.
        EXPECT_NE(group, 0u) << report.message;
        EXPECT_STREQ(report.message, "");
        // Each mesh collected is a new reference, held apart from the group's own. The caller owns
        // both kinds and hands them back through Release.
        if (group != 0) CollectTriMeshes(group, meshes);
        return group;
    }
    // Gives up what Load handed out: one reference per mesh and the group itself. A group of 0 is
    // accepted.
    void Release(TQ3GroupObject group, std::vector<TQ3GeometryObject>& meshes) {
        for (TQ3GeometryObject mesh : meshes) Q3Object_Dispose(mesh);
        meshes.clear();
        if (group != 0) Q3Object_Dispose(group);
    }
    TQ3ImportReport report{};
};

// Each channel may differ by less than 1e-5, because decimals such as 0.8 have no exact float
// form. A NaN in either colour compares false and so fails.
bool Near(TQ3ColorRGB a, TQ3ColorRGB b) {
    return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f;
}

TEST_F(ImportTest, ObjMaterialsBecomeTheMeshesAttributeSets) {
    std::vector<TQ3GeometryObject> meshes;
    TQ3GroupObject group = Load(Fixture("textured.obj"), meshes);
    // Also guards the loop below, which uses the mesh index to pick from the two cases. The cases
    // are in the order in which CollectTriMeshes meets the meshes, so that order is tested too.
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(report.numMaterials, 2u);
    EXPECT_EQ(report.numTextures, 1u);
    struct Case {
        TQ3ColorRGB diffuse;
        bool specular;  // the square's material names a specular colour and control
        bool shader;
        float transparency;  // 1: opaque, no transparency attribute
        bool uvs;
    } cases[] = {
        {{0.8f, 0.6f, 0.4f}, true, true, 1.0f, true},
        {{0.0f, 1.0f, 0.0f}, false, false, 0.25f, false},
    };
    for (size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // Declared inside the loop, so each mesh's data is emptied before the next one is fetched.
        MeshRecord mesh(meshes[i]);
        ASSERT_TRUE(mesh.ok);
        // Borrowed from the record, whose destructor empties the data. It must not be disposed of
        // here or used once mesh is gone.
        const TQ3AttributeSet set = mesh.data.triMeshAttributeSet;
        ASSERT_NE(set, 0u);
        TQ3ColorRGB color{};
        ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeDiffuseColor, &color), kQ3Success);
        EXPECT_TRUE(Near(color, c.diffuse));
        if (c.specular) {
            ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeSpecularColor, &color), kQ3Success);
            EXPECT_TRUE(Near(color, {0.5f, 0.25f, 0.125f}));
            float control = 0;
            ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeSpecularControl, &control), kQ3Success);
            EXPECT_FLOAT_EQ(control, 20.0f);
        }
        // The shader is the attribute that carries a material's texture, so only the first mesh,
        // whose material has the one texture counted above, holds one.
        EXPECT_EQ(Q3AttributeSet_Contains(set, kQ3AttributeTypeSurfaceShader), c.shader ? kQ3True : kQ3False);
        EXPECT_EQ(Q3AttributeSet_Contains(set, kQ3AttributeTypeTransparencyColor),
                  c.transparency < 1.0f ? kQ3True : kQ3False);
        // Opacity is stored as a grey colour: 0.25 in the case becomes (0.25, 0.25, 0.25). A fully
        // opaque material gets no attribute at all, which the check before this one covers.
        if (c.transparency < 1.0f) {
            Q3AttributeSet_Get(set, kQ3AttributeTypeTransparencyColor, &color);
            EXPECT_TRUE(Near(color, {c.transparency, c.transparency, c.transparency}));
        }
        EXPECT_EQ(mesh.Vertex(kQ3AttributeTypeSurfaceUV) != nullptr, c.uvs);
        // Asked of both meshes, with UVs or without.
        EXPECT_NE(mesh.Vertex(kQ3AttributeTypeNormal), nullptr);
    }
    Release(group, meshes);
}

// The picture is red above blue: UV (0, 0) is its lower left corner, as the
// model's UVs mean it, so the square shows red at its top.
TEST_F(ImportTest, ObjTextureShowsUpright) {
    // The report may be null when the caller does not want the counts.
    TQ3GroupObject group = Q3Import_ReadFile(Fixture("textured.obj").c_str(), nullptr);
    ASSERT_NE(group, 0u);
    PixmapTarget target(64, 64, gltest::kClear);
    RenderObjects(target, {group});
    // Rows count downwards from the top, so row 29 is three above the middle row 32 of the 64 and
    // row 35 three below it. The two samples lie on either side of the line between the colour
    // bands.
    const Rgb top = target.At(32, 29), bottom = target.At(32, 35);
    // Compares the two channels of one pixel, not the pixel with a fixed colour, so shading may
    // change the brightness. A picture upside down would swap the bands and fail both checks.
    EXPECT_GT(top.r, top.b + 60) << top.r << " " << top.g << " " << top.b;
    EXPECT_GT(bottom.b, bottom.r + 60) << bottom.r << " " << bottom.g << " " << bottom.b;
    Q3Object_Dispose(group);
}

TEST_F(ImportTest, GltfNodeTransformsPlaceTheMeshAndItsPictureIsEmbedded) {
    TQ3GroupObject group = Q3Import_ReadFile(Fixture("moved_triangle.gltf").c_str(), &report);
    ASSERT_NE(group, 0u) << report.message;
    TQ3ModelSummary summary{};
    // The summary measures the whole model with its transforms applied, so the bounds below show
    // where the nodes put the mesh, not the mesh's own coordinates.
    ASSERT_EQ(Q3Model_GetSummary(group, &summary), kQ3Success);
    // The triangle (0,0,0) (1,0,0) (0,1,0), scaled by 2 and then moved by 10 along x.
    EXPECT_FLOAT_EQ(summary.bounds.min.x, 10.0f);
    // 1 * 2 + 10 = 12. The two transforms in the other order would give (1 + 10) * 2 = 22, so this
    // also fixes the order.
    EXPECT_FLOAT_EQ(summary.bounds.max.x, 12.0f);
    EXPECT_FLOAT_EQ(summary.bounds.min.y, 0.0f);
    EXPECT_FLOAT_EQ(summary.bounds.max.y, 2.0f);
    EXPECT_EQ(summary.numTextures, 1u);
    EXPECT_EQ(summary.numTriangles, 1u);
    // leftOut is a set of bits, one for each kind of thing the importer skipped; 0 means that
    // nothing was.
    EXPECT_EQ(report.leftOut, 0u);
    PixmapTarget target(48, 48, gltest::kClear);
    // An ASSERT that fails inside RenderFramed only leaves that function. The test goes on, and
    // the count of yellow pixels then fails as well if nothing was drawn.
    RenderFramed(group, target);
    int yellow = 0;
    for (uint32_t y = 0; y < target.height; ++y)
        for (uint32_t x = 0; x < target.width; ++x) yellow += gltest::IsColor(target.At(x, y), {255, 255, 0}, 8);
    // 20 of the 48 * 48 = 2304 pixels is a low bar: it asks that the picture's colour arrives on
    // the triangle, not how much of the target the triangle covers.
    EXPECT_GT(yellow, 20) << "the embedded picture colours the triangle";
    Q3Object_Dispose(group);
}

TEST_F(ImportTest, AsciiAndBinaryStlReadAlike) {
    // Both files have to meet the same numbers, so the two readers are compared through one set of
    // wanted values.
    for (const char* name : {"triangle_ascii.stl", "triangle_binary.stl"}) {
        SCOPED_TRACE(name);
        std::vector<TQ3GeometryObject> meshes;
        TQ3GroupObject group = Load(Fixture(name), meshes);
        ASSERT_EQ(meshes.size(), 1u);
        // This record outlives the Release at the end of the loop body. Its destructor touches
        // only the data it fetched and not the mesh object, so that order works.
        MeshRecord mesh(meshes[0]);
        ASSERT_EQ(mesh.data.numTriangles, 1u);
        ASSERT_EQ(mesh.data.numPoints, 3u);
        const TQ3Point3D want[3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
        for (int i = 0; i < 3; ++i) {
            // Goes through the triangle's indices, so the points may be stored in any order, but
            // the corners have to come in the file's order, which decides the side the triangle
            // faces.
            const TQ3Point3D& p = mesh.data.points[mesh.data.triangles[0].pointIndices[i]];
            EXPECT_FLOAT_EQ(p.x, want[i].x);
            EXPECT_FLOAT_EQ(p.y, want[i].y);
            EXPECT_FLOAT_EQ(p.z, want[i].z);
        }
        const TQ3TriMeshAttributeData* normals = mesh.Vertex(kQ3AttributeTypeNormal);
        ASSERT_NE(normals, nullptr);
        // The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), which as a unit
        // vector is (0, 0, 1). A reversed winding would give -1.
        EXPECT_FLOAT_EQ(static_cast<const TQ3Vector3D*>(normals->data)[0].z, 1.0f);
        Release(group, meshes);
    }
}

TEST_F(ImportTest, PlyVertexColoursBecomeDiffuseColours) {
    std::vector<TQ3GeometryObject> meshes;
    TQ3GroupObject group = Load(Fixture("coloured.ply"), meshes);
    ASSERT_EQ(meshes.size(), 1u);
    MeshRecord mesh(meshes[0]);
    const TQ3TriMeshAttributeData* colors = mesh.Vertex(kQ3AttributeTypeDiffuseColor);
    ASSERT_NE(colors, nullptr);
    const TQ3ColorRGB want[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Vertex data has one entry per point, in the order of the points, so entry i is the colour of
    // point i: red, green, then blue.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(static_cast<const TQ3ColorRGB*>(colors->data)[i], want[i])) << i;
    Release(group, meshes);
}

TEST_F(ImportTest, ModelInMemoryOpensNoOtherFile) {
    const std::string obj = Slurp(Fixture("textured.obj"));
    TQ3GroupObject group = Q3Import_ReadMemory(reinterpret_cast<const unsigned char*>(obj.data()),
                                               TQ3Uns32(obj.size()), "obj", &report);
    ASSERT_NE(group, 0u) << report.message;
    // The same bytes give one texture when read from their file. From memory there is no folder to
    // look in, and the model still loads, only without its materials' picture.
    EXPECT_EQ(report.numTextures, 0u) << "the material library beside the fixture is not read";
    Q3Object_Dispose(group);

    const std::string stl = Slurp(Fixture("triangle_binary.stl"));
    // The format hint may carry a leading dot and capitals; the call above gave it as plain "obj".
    group = Q3Import_ReadMemory(reinterpret_cast<const unsigned char*>(stl.data()), TQ3Uns32(stl.size()), ".STL",
                                &report);
    ASSERT_NE(group, 0u) << report.message;
    EXPECT_EQ(report.numTriangles, 1u);
    Q3Object_Dispose(group);
}

// A material naming a picture elsewhere (an absolute path) is not followed
// there: the picture is looked for beside the model only.
TEST_F(ImportTest, TexturesAreReadOnlyFromBesideTheModel) {
    TempFolder model, elsewhere;
    // The picture really exists at the absolute path, so an importer that followed the path would
    // count one texture. Without this file the 0 expected below would prove nothing.
    Write(elsewhere / "picture.png", Slurp(Fixture("two_bands.png")));
    Write(model / "square.obj", "mtllib square.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                                "usemtl m\nf 1/1 2/2 3/3\n");
    Write(model / "square.mtl", "newmtl m\nKd 1 1 1\nmap_Kd " + (elsewhere / "picture.png") + "\n");
    TQ3GroupObject group = Q3Import_ReadFile((model / "square.obj").c_str(), &report);
    ASSERT_NE(group, 0u) << report.message;
    EXPECT_EQ(report.numTextures, 0u);
    // A picture that is not found does not fail the read: the model comes back and the loss is
    // noted as a bit in leftOut. The test looks at that bit alone, so others may be set too.
    EXPECT_NE(report.leftOut & kQ3ImportLeftOutMissingTextures, 0u);
    Q3Object_Dispose(group);

    // The material file is unchanged and still names the absolute path. Only its last part,
    // picture.png, now matches a file in the model's folder.
    Write(model / "picture.png", Slurp(Fixture("two_bands.png")));
    group = Q3Import_ReadFile((model / "square.obj").c_str(), &report);
    ASSERT_NE(group, 0u) << report.message;
    EXPECT_EQ(report.numTextures, 1u) << "the picture of that name beside the model";
    Q3Object_Dispose(group);
}

// A PLY header whose last property line runs into binary bytes.
const char kPlyAttack[] = "ply\nformat binary_little_endian 1.0\nelement vertex 8\nproperty float x\nproperty "
                          "\x00\x00\x00\x09\x07\x00\x00\x00\x03\x00\x00\x00";

TEST_F(ImportTest, BrokenInputsGiveOneErrorLine) {
    TempFolder folder;
    // A binary STL has 80 bytes of header, a 4-byte count and 50 bytes per triangle. The cut at
    // 100 ends inside the first triangle, and the count 65535 would need 84 + 65535 * 50 = 3276834
    // bytes. substr(84) throws on anything shorter than 84 bytes, so the fixture has to be whole.
    const std::string binaryStl = Slurp(Fixture("triangle_binary.stl"));
    // OBJ counts vertices from 1, so with three of them both 0 and 99 name none. OFF and PLY count
    // from 0, so their 9 and 7 lie beyond the last index, 2.
    struct Case {
        const char* name;
        // A string and not a char pointer, because several inputs hold zero bytes. Those are built
        // with an explicit length, as a plain literal would end at its first zero.
        std::string bytes;
    } cases[] = {
        {"empty.obj", ""},
        {"out_of_range.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99\n"},
        {"infinite.obj", "v inf 0 0\nv 1 nan 0\nv 0 1 inf\nf 1 2 3\n"},
        {"normal_absent.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n"},
        {"obj_by_content.gltf", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n"},
        {"corners_differ.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2 3\n"},
        {"index_zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"},
        {"colours_in_part.obj", "v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"counts_beyond.off", "OFF\n353535235358 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"counts_after_keyword.off", "OFF9999999999\n1 0 0\n0 0 0\n"},
        {"face_beyond.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 9\n"},
        {"cut_short.stl", binaryStl.substr(0, 100)},
        {"count_too_large.stl", binaryStl.substr(0, 80) + std::string("\xff\xff\x00\x00", 4) + binaryStl.substr(84)},
        {"cut_short.glb", std::string("glTF\x02\x00\x00\x00\xff\xff\x00\x00", 12)},
        {"attack.ply", std::string(kPlyAttack, sizeof kPlyAttack - 1)},
        {"face_out_of_range.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                  "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                  "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n"},
        {"missing_buffer.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"absent.bin"}],
            "bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,
            "count":3,"type":"VEC3"}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
            "nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})"},
        {"schema.gltf", R"({"asset":{"version":"2.0"},"scene":"first","scenes":[{"nodes":[]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(folder / c.name, c.bytes);
        // Takes any error still pending from the previous case, so that the error checked below
        // comes from this read.
        Q3Error_Get(nullptr);
        TQ3GroupObject group = Q3Import_ReadFile((folder / c.name).c_str(), &report);
        EXPECT_EQ(group, 0u);
        // Reached only when a broken file was accepted; disposing of the model keeps one failed
        // case from disturbing those after it.
        if (group != 0) Q3Object_Dispose(group);
        const std::string message = report.message;
        // rfind with position 0 can match only at the start, so this means "begins with the path
        // and a colon".
        EXPECT_EQ(message.rfind(folder / c.name + ": ", 0), 0u) << message;
        // The 2 stands for the colon and the space: something has to follow them.
        EXPECT_GT(message.size(), (folder / c.name).size() + 2) << "says why";
        EXPECT_EQ(message.find('\n'), std::string::npos);
        EXPECT_EQ(LastError(), kQ3ErrorInvalidMetafile);
    }
    // Not a file a model can be: none, a folder, a device.
    for (const std::string& path : {folder / "absent.obj", folder.path, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // /dev/zero never reaches an end, so a reader that took in the whole file first would not
        // return. The importer has to turn it down for what it is, not for its contents.
        TQ3GroupObject group = Q3Import_ReadFile(path.c_str(), &report);
        EXPECT_EQ(group, 0u);
        EXPECT_EQ(std::string(report.message).rfind(path + ": ", 0), 0u) << report.message;
    }
    // Null arguments are refused with 0 like a broken file. The message is not checked here.
    EXPECT_EQ(Q3Import_ReadFile(nullptr, &report), 0u);
    EXPECT_EQ(Q3Import_ReadMemory(nullptr, 0, "obj", &report), 0u);
    Q3Error_Get(nullptr);
}

// A file on which the import library itself faults (it reads address 0 in its
// glTF reader) gives the one error line, from a file or memory, on any thread,
// and leaves no child process or descriptor behind.
TEST_F(ImportTest, FaultsOfTheImportLibraryGiveOneErrorLine) {
    // The fuzz input: its first byte picks the format (here glTF binary).
    const std::string input =
        Slurp(std::string(ORVEX_SOURCE_DIR) + "/engine/fuzz/corpus/fuzz_import/7f947119bd8d6a21bf7e43c626da2f6a3f6d5a7b");
    // Also catches an input file that is not there, as Slurp then returns an empty string. More
    // than one byte is needed so that something is left once the first is dropped.
    ASSERT_GT(input.size(), 1u);
    const std::string bytes = input.substr(1);
    TempFolder folder;
    const std::string path = folder / "fault.glb";
    Write(path, bytes);
    // Counts the open descriptors of this process. Listing the folder opens a descriptor of its
    // own, which is in every count alike and so drops out when two counts are compared.
    const auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    const auto before = descriptors();
    // Signal 11 is SIGSEGV on Linux. The bracket stays open because only the start of the message
    // is compared, leaving the rest free.
    const std::string fault = ": the import library failed on it (signal 11";
    struct Case {
        const char* how;
        bool fromMemory, onThread;
    } cases[] = {{"file", false, false}, {"memory", true, false}, {"file on a thread", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TQ3GroupObject group = 0;
        // Writes its results to group and the fixture's report by reference, so one body serves
        // the direct call and the thread.
        const auto read = [&] {
            group = c.fromMemory ? Q3Import_ReadMemory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                       TQ3Uns32(bytes.size()), "glb", &report)
                                 : Q3Import_ReadFile(path.c_str(), &report);
        };
        // Joined at once: the thread has ended before group and report are read below, so they
        // need no lock.
        if (c.onThread)
            std::thread(read).join();
        else
            read();
        EXPECT_EQ(group, 0u);
        if (group != 0) Q3Object_Dispose(group);
        const std::string message = report.message;
        // A model from memory has no path, so its message begins with "model in memory" in the
        // path's place.
        EXPECT_EQ(message.rfind((c.fromMemory ? std::string("model in memory") : path) + fault, 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
        // Asked on the test's own thread, also when the read ran on another: the error has to be
        // visible from here too.
        EXPECT_EQ(LastError(), kQ3ErrorInvalidMetafile);
        // -1 means that there is no child at all. A child still running would give 0, and one
        // ended but not waited for would give its process id.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "the child was reaped";
        EXPECT_EQ(descriptors(), before);
    }
}

// The same measures for a model read from 3DMF as for an imported one.
TEST_F(ImportTest, ModelFilesOfEitherKindAreMeasuredAlike) {
    TempFolder folder;
    // The twelve numbers are three edge vectors, (0,0,1), (1,0,0) and (0,1,0), and the origin
    // (0,0,0). Together they span the unit cube from (0,0,0) to (1,1,1) that the first case
    // expects.
    Write(folder / "box.3dmf", "3DMetafile ( 1 6 Normal tableofcontents0> )\nBox ( 0 0 1 1 0 0 0 1 0 0 0 0 )\n");
    struct Case {
        std::string path;
        const char* format;
        TQ3ObjectType kind;
        TQ3BoundingBox bounds;
    } cases[] = {
        {folder / "box.3dmf", "3DMF text", kQ3GeometryTypeBox, {{0, 0, 0}, {1, 1, 1}, kQ3False}},
        {Fixture("coloured.ply"), "Stanford Polygon Library (PLY)", kQ3GeometryTypeTriMesh,
         {{0, 0, 0}, {1, 1, 0}, kQ3False}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // One call takes both kinds of file; the format in the report tells which reader the
        // contents led to.
        TQ3GroupObject model = Q3Model_ReadFile(c.path.c_str(), &report);
        ASSERT_NE(model, 0u) << report.message;
        EXPECT_STREQ(report.format, c.format);
        TQ3ModelSummary summary{};
        ASSERT_EQ(Q3Model_GetSummary(model, &summary), kQ3Success);
        // Must hold before kinds[0] and kindCounts[0] are read as the only entry.
        ASSERT_EQ(summary.numKinds, 1u);
        EXPECT_EQ(summary.kinds[0], c.kind);
        EXPECT_EQ(summary.kindCounts[0], 1u);
        // Holds for the box as well, although its file lists no triangles: the measure counts
        // those it is drawn with.
        EXPECT_GT(summary.numTriangles, 0u);
        EXPECT_FLOAT_EQ(summary.bounds.min.x, c.bounds.min.x);
        EXPECT_FLOAT_EQ(summary.bounds.max.x, c.bounds.max.x);
        EXPECT_FLOAT_EQ(summary.bounds.max.y, c.bounds.max.y);
        EXPECT_FLOAT_EQ(summary.bounds.max.z, c.bounds.max.z);
        Q3Object_Dispose(model);
    }
}

TEST_F(ImportTest, EveryLeftOutBitHasItsOwnWord) {
    std::vector<std::string> words;
    for (int bit = 0; bit < kQ3ImportLeftOutCount; ++bit) {
        const char* word = Q3Import_GetLeftOutName(1u << bit);
        ASSERT_NE(word, nullptr) << bit;
        // The list holds strings, so the comparison is by text: two bits sharing a word are caught
        // even if their pointers differ.
        EXPECT_EQ(std::find(words.begin(), words.end(), word), words.end()) << word;
        words.push_back(word);
    }
    EXPECT_EQ(Q3Import_GetLeftOutName(0), nullptr);
    // 3 is bits 0 and 1 together. A name belongs to exactly one bit, so a combination has none,
    // just like 0.
    EXPECT_EQ(Q3Import_GetLeftOutName(3), nullptr);
    // The first bit past the last one in use. The shift is defined only while the count stays
    // below 32.
    EXPECT_EQ(Q3Import_GetLeftOutName(1u << kQ3ImportLeftOutCount), nullptr);
}

TEST_F(ImportTest, FormatsNameTheirExtensions) {
    bool gltf = false;
    for (TQ3Uns32 i = 0; i < Q3Import_CountFormats(); ++i) {
        TQ3ImportFormat format{};
        ASSERT_EQ(Q3Import_GetFormat(i, &format), kQ3Success);
        // Gathers over all formats and does not stop at a match, so GetFormat is checked for every
        // index below the count.
        gltf |= std::string(format.extensions).find("glb") != std::string::npos;
    }
    EXPECT_TRUE(gltf);
    TQ3ImportFormat format{};
    // Indices run from 0 to the count less one, so the count itself is the first that must fail.
    EXPECT_EQ(Q3Import_GetFormat(Q3Import_CountFormats(), &format), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorParameterOutOfRange);
}

}  // namespace
