// `orvex info` and `orvex formats` as programs: what a model holds, the same
// words whatever its format, and one line for a file that is no model; and
// `orvex render` taking a model in another format.
#include <fstream>
#include <string>

#include "ProgramTest.h"

namespace {

namespace fs = std::filesystem;

using programtest::Outcome;

std::string Fixture(const std::string& name) {
    return std::string(ORVEX_SOURCE_DIR) + "/tests/engine/import/fixtures/" + name;
}

using ModelCommands = programtest::ProgramTest;

TEST_F(ModelCommands, InfoAsJsonSaysTheSameWordsForEveryFormat) {
    // A unit box from the origin: six faces of two triangles and four vertices each give the 12
    // and 24 expected below. The unnamed stream closes at the end of its statement, so the file is
    // complete before the program reads it.
    std::ofstream(dir_ / "box.3dmf") << "3DMetafile ( 1 6 Normal tableofcontents0> )\n"
                                        "Box ( 0 0 1 1 0 0 0 1 0 0 0 0 )\n";
    // Two points and no face: nothing becomes an object, so the bounds are null and "points" is
    // listed as left out.
    std::ofstream(dir_ / "points.obj") << "v 0 0 0\nv 1 0 0\np 1 2\n";
    struct Case {
        std::string path;
        std::string json;
    } cases[] = {
        {Fixture("textured.obj"),
         R"({"format": "Wavefront Object", "objects": {"trimesh": 2}, "triangles": 3, "vertices": 7, "materials": 2, )"
         R"("textures": 1, "bounds": [-1, -1, 0, 3, 1, 0], "left_out": []})"},
        {Fixture("moved_triangle.gltf"),
         R"({"format": "glTF", "objects": {"trimesh": 1}, "triangles": 1, "vertices": 3, "materials": 1, )"
         R"("textures": 1, "bounds": [10, 0, 0, 12, 2, 0], "left_out": []})"},
        {(dir_ / "box.3dmf").string(),
         R"({"format": "3DMF text", "objects": {"box": 1}, "triangles": 12, "vertices": 24, "materials": 0, )"
         R"("textures": 0, "bounds": [0, 0, 0, 1, 1, 1], "left_out": []})"},
        {(dir_ / "points.obj").string(),
         R"({"format": "Wavefront Object", "objects": {}, "triangles": 0, "vertices": 0, "materials": 0, )"
         R"("textures": 0, "bounds": null, "left_out": ["points"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome o = Run("info --json " + c.path);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        // The whole output is compared, so the order of the keys, the spacing and the final
        // newline all count.
        EXPECT_EQ(o.out, c.json + "\n");
    }
}

TEST_F(ModelCommands, InfoAsTextNamesWhatWasLeftOut) {
    const Outcome o = Run("info " + Fixture("coloured.ply"));
    ASSERT_EQ(o.status, 0) << o.err;
    // The full text is fixed here too; with nothing left out the last line still appears and says
    // so.
    EXPECT_EQ(o.out,
              "format: Stanford Polygon Library (PLY)\nobjects: 1 trimesh\ntriangles: 1\nvertices: 3\nmaterials: 1\n"
              "textures: 0\nbounds: 0 0 0 1 1 0\nleft out: nothing\n");
}

TEST_F(ModelCommands, InfoOfWhatIsNoModelIsOneLine) {
    // The length is given because the bytes hold zeros, at which a plain C string would end. Ten
    // bytes stop inside the 12-byte GLB header: the magic, version 2 and half of the length field.
    std::ofstream(dir_ / "cut.glb") << std::string("glTF\x02\x00\x00\x00\xff\xff", 10);
    // A damaged file, a file that does not exist and a folder must all be reported in the same
    // form.
    for (const std::string& path : {(dir_ / "cut.glb").string(), (dir_ / "absent.obj").string(), dir_.string()}) {
        SCOPED_TRACE(path);
        const Outcome o = Run("info " + path);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.rfind("orvex info: " + path + ": ", 0), 0u) << o.err;
        // The first newline is also the last character, so the message is one finished line. The
        // prefix check before it is what demands some text.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
    // No model, or more than one, is a usage error with status 2, unlike the 1 for a model that
    // cannot be read.
    EXPECT_EQ(Run("info").status, 2);
    EXPECT_EQ(Run("info a.obj b.obj").status, 2);
}

TEST_F(ModelCommands, FormatsListWhatIsRead) {
    const Outcome o = Run("formats");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.rfind("format ", 0), 0u) << "a header row first";
    for (const char* row : {"3DMF", "glTF", "Wavefront Object", "Stereolithography (STL)"})
        EXPECT_NE(o.out.find(row), std::string::npos) << row;
    // Both glTF extensions stand together in one row, separated by a space.
    EXPECT_NE(o.out.find("gltf glb"), std::string::npos);
}

TEST_F(ModelCommands, RenderTakesAModelInAnotherFormat) {
    const fs::path picture = dir_ / "triangle.png";
    const Outcome o = Run("render --module " + std::string(ORVEX_MODULE_PATH) + " " + Fixture("moved_triangle.gltf") +
                          " -o " + picture.string() + " --size 64x48");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::exists(picture));

    // One the importer cannot read is one line, and nothing is written.
    std::ofstream(dir_ / "cut.glb") << std::string("glTF\x02\x00\x00\x00\xff\xff", 10);
    // A name of its own, since triangle.png already exists from the first render and could not
    // show that nothing was written.
    const fs::path none = dir_ / "none.png";
    const Outcome cut = Run("render --module " + std::string(ORVEX_MODULE_PATH) + " " + (dir_ / "cut.glb").string() +
                            " -o " + none.string());
    // Render answers an unreadable model with 2, where info answers with 1.
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.err.rfind("orvex render: '" + (dir_ / "cut.glb").string() + "' is not a model orvex reads (", 0), 0u)
        << cut.err;
    EXPECT_EQ(cut.err.find('\n'), cut.err.size() - 1) << cut.err;
    EXPECT_FALSE(fs::exists(none));
}

}  // namespace
