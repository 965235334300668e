// The dump the importer's child hands back: what its writer makes of a model
// builds the same engine objects the importer gives, and its reader refuses,
// on one line and leaving nothing alive, any dump that is not whole and
// consistent: the child ran code we do not trust, so the dump is outside input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>

#include "EngineFixture.h"
#include "ImportHelpers.h"
#include "import/IsolatedRead.h"
#include "import/SceneDump.h"

namespace {

using namespace q3::import;

// The dump of a fixture, written by the child's steps run in this process.
std::vector<uint8_t> DumpOf(const std::string& name) {
    const std::string path = importtest::Fixture(name);
    Assimp::Importer importer;
    // Not deleted here: SetIOHandler gives the importer ownership, and it deletes the handler when
    // it goes. The pointer stays good for the ReadAndDump call because importer lives to the end
    // of the function.
    auto* files = new ModelFiles(path);
    importer.SetIOHandler(files);
    dump::HeapBuffer out;
    std::string error;
    // A failure is recorded but does not end the test, as this function returns a value. Callers
    // then get whatever was written, perhaps nothing, and have to allow for that.
    EXPECT_TRUE(ReadAndDump(importer, path, aiProcess_Triangulate | aiProcess_ValidateDataStructure | aiProcess_SortByPType, *files, out, error)) << error;
    return std::vector<uint8_t>(out.Data(), out.Data() + out.Size());
}

// A view into the bytes themselves, so assigning to it edits the dump. Nothing checks the offset:
// it has to lie inside the bytes and suit T's alignment. Adding or removing bytes may leave
// earlier references dangling.
template <typename T>
T& At(std::vector<uint8_t>& bytes, uint64_t offset) {
    return *reinterpret_cast<T*>(bytes.data() + offset);
}
dump::Header& HeaderOf(std::vector<uint8_t>& bytes) { return At<dump::Header>(bytes, 0); }
// Finds the mesh table through the header, so it works only while the header's own offset is
// intact. A case that spoils the header must do that as its last step.
dump::Mesh& FirstMesh(std::vector<uint8_t>& bytes) { return At<dump::Mesh>(bytes, HeaderOf(bytes).meshes.offset); }
dump::Node& Root(std::vector<uint8_t>& bytes) { return At<dump::Node>(bytes, HeaderOf(bytes).nodes.offset); }
// The first node (in order) naming a mesh.
dump::Node& WithMeshes(std::vector<uint8_t>& bytes) {
    for (uint64_t n = 0; n < HeaderOf(bytes).nodes.count; ++n)
        if (dump::Node& node = At<dump::Node>(bytes, HeaderOf(bytes).nodes.offset + n * sizeof(dump::Node));
            node.meshes.count > 0)
            return node;
    // Records the failure without stopping, since a reference has to be returned; the root is
    // merely a node that is sure to be there.
    ADD_FAILURE() << "no node names a mesh";
    return Root(bytes);
}

// Puts damaged dumps to the reader and checks every refusal in the same way.
class SceneDumpTest : public EngineTest {
protected:
    // The reader's answer to a dump that must be refused.
    void ExpectRefused(const std::vector<uint8_t>& bytes, const std::string& what) {
        TQ3ImportReport report{};
        TQ3GroupObject group = ReadSceneDump(bytes.data(), bytes.size(), report);
        EXPECT_EQ(group, 0u) << what;
        if (group != 0) Q3Object_Dispose(group);
        const std::string message = report.message;
        // Only the start is fixed; the reason follows inside the bracket and may differ from case
        // to case.
        EXPECT_EQ(message.rfind("the model handed back from the import library is broken (", 0), 0u)
            << what << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << what;
        // Counts every live engine object, so whatever the reader had built before it met the
        // fault must be gone again. The caller may hold no objects of its own when it calls this.
        EXPECT_EQ(Q3Object_GetLiveCount(), 0u) << what;
    }
};

TEST_F(SceneDumpTest, BuildsWhatTheImporterGives) {
    // One fixture each for OBJ, glTF, PLY and STL, so materials, node transforms, vertex colours
    // and a bare mesh all pass through the dump.
    for (const char* name : {"textured.obj", "moved_triangle.gltf", "coloured.ply", "triangle_binary.stl"}) {
        std::vector<uint8_t> bytes = DumpOf(name);
        TQ3ImportReport fromDump{}, imported{};
        TQ3GroupObject group = ReadSceneDump(bytes.data(), bytes.size(), fromDump);
        ASSERT_NE(group, 0u) << name << ": " << fromDump.message;
        // The same file by the public way in; its counts and bounds are the measure for the model
        // built from the dump.
        TQ3GroupObject expected = Q3Import_ReadFile(importtest::Fixture(name).c_str(), &imported);
        ASSERT_NE(expected, 0u) << imported.message;
        EXPECT_EQ(fromDump.numMeshes, imported.numMeshes) << name;
        EXPECT_EQ(fromDump.numTriangles, imported.numTriangles) << name;
        EXPECT_EQ(fromDump.numPoints, imported.numPoints) << name;
        EXPECT_EQ(fromDump.numMaterials, imported.numMaterials) << name;
        EXPECT_EQ(fromDump.numTextures, imported.numTextures) << name;
        EXPECT_EQ(fromDump.leftOut, imported.leftOut) << name;
        TQ3ModelSummary a{}, b{};
        Q3Model_GetSummary(group, &a);
        Q3Model_GetSummary(expected, &b);
        // Compares bits, with no tolerance: the points must come through the dump unrounded and
        // meet the same arithmetic on both sides.
        EXPECT_EQ(std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds), 0) << name;
        Q3Object_Dispose(group);
        Q3Object_Dispose(expected);
    }
}

TEST_F(SceneDumpTest, RefusesEveryInconsistency) {
    // textured.obj: two meshes, materials, a texture; its dump has every table.
    const std::vector<uint8_t> whole = DumpOf("textured.obj");
    // HeaderOf reads a whole header from the start of the bytes, so a dump shorter than that must
    // stop the test here.
    ASSERT_GE(whole.size(), sizeof(dump::Header));
    // Far beyond any real dump, and chosen well for counts too: 2^62 times an entry size divisible
    // by 4 wraps to 0 in 64 bits. A reader that multiplied before comparing would find such a
    // table to fit.
    const uint64_t far = uint64_t(1) << 62;
    // Each case breaks one thing in a dump that is otherwise whole. Where an index is spoiled it
    // is often set to the count itself, the smallest value out of range: with n points the last
    // good index is n - 1, so a check written with > instead of >= would let it pass.
    const std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> cases = {
        {"cut short", [](auto& d) { d.pop_back(); }},
        {"longer than it says", [](auto& d) { d.push_back(0); }},
        {"no magic", [](auto& d) { HeaderOf(d).magic[0] = 'X'; }},
        {"left-out bits unknown", [](auto& d) { HeaderOf(d).leftOut = 1u << 31; }},
        {"mesh table past the end", [&](auto& d) { HeaderOf(d).meshes.count = far; }},
        {"node table misaligned", [](auto& d) { HeaderOf(d).nodes.offset += 4; }},
        {"no nodes", [](auto& d) { HeaderOf(d).nodes.count = 0; }},
        {"points past the end", [&](auto& d) { FirstMesh(d).points.offset = far; }},
        {"points more than the bytes", [&](auto& d) { FirstMesh(d).points.count = far; }},
        {"no triangles", [](auto& d) { FirstMesh(d).triangles.count = 0; }},
        {"a triangle past the points",
         [](auto& d) { At<uint32_t>(d, FirstMesh(d).triangles.offset) = uint32_t(FirstMesh(d).points.count); }},
        {"normals not one per point", [](auto& d) { FirstMesh(d).normals.count = FirstMesh(d).points.count + 1; }},
        {"uvs past the end", [&](auto& d) { FirstMesh(d).uvs = {far, FirstMesh(d).points.count}; }},
        {"material out of range", [](auto& d) { FirstMesh(d).material = uint32_t(HeaderOf(d).materials.count); }},
        {"texture out of range",
         [](auto& d) { At<dump::Material>(d, HeaderOf(d).materials.offset).texture = uint32_t(HeaderOf(d).textures.count); }},
        {"texture of the wrong size", [](auto& d) { At<dump::Texture>(d, HeaderOf(d).textures.offset).width += 1; }},
        {"texture too large", [](auto& d) { At<dump::Texture>(d, HeaderOf(d).textures.offset).width = 1u << 20; }},
        {"node naming a mesh out of range", [](auto& d) { At<uint32_t>(d, WithMeshes(d).meshes.offset) = 99; }},
        {"node its own child", [](auto& d) { At<uint32_t>(d, Root(d).children.offset) = 0; }},
        {"node's children past the end", [&](auto& d) { Root(d).children.offset = far; }},
    };
    for (const auto& [what, change] : cases) {
        // Every case starts again from the whole dump, so the changes do not add up and a refusal
        // belongs to the one change made.
        std::vector<uint8_t> bytes = whole;
        change(bytes);
        ExpectRefused(bytes, what);
    }
    // An empty range says nothing of where it lies: a dump whose empty ranges
    // point far outside it still reads.
    std::vector<uint8_t> far_empty = whole;
    // Only offsets of ranges with a count of 0 are changed. A tree always has a leaf, and a leaf
    // has no children, so at least one offset does change.
    for (uint64_t n = 0; n < HeaderOf(far_empty).nodes.count; ++n) {
        dump::Node& node = At<dump::Node>(far_empty, HeaderOf(far_empty).nodes.offset + n * sizeof(dump::Node));
        if (node.meshes.count == 0) node.meshes.offset = far;
        if (node.children.count == 0) node.children.offset = far;
    }
    TQ3ImportReport report{};
    TQ3GroupObject group = ReadSceneDump(far_empty.data(), far_empty.size(), report);
    EXPECT_NE(group, 0u) << report.message;
    // Has to come before the cuts below: ExpectRefused wants no live objects, and this model would
    // be counted.
    if (group != 0) Q3Object_Dispose(group);
    // Any cut of the dump is refused, however short.
    for (size_t size = 0; size < whole.size(); size += 1 + size / 4)
        ExpectRefused(std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)), "cut at " + std::to_string(size));
}

}  // namespace
