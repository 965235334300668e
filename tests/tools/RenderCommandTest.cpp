// `orvex render`: the bundled scene and every model of examples/models framed
// in the picture, the options, and the one-line refusals that write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramTest.h"
#include "RenderRun.h"

namespace {

namespace fs = std::filesystem;
using namespace render_run;

// Adds rendering, loading and a framing check to the shared program fixture, whose dir_ holds the
// files of a test.
class RenderCommand : public programtest::ProgramTest {
protected:
    // The qualified name is needed: this member hides the function of the same name in render_run,
    // and an unqualified call would find only the member.
    Outcome Render(const std::string& args) { return render_run::Render(dir_, args); }

    // A picture that fails to load is recorded as a failure and replaced by a 1x1 one, so the
    // caller always gets an image. EXPECT is used because ASSERT returns without a value and
    // cannot stand in a function that returns one.
    PictureImage Picture(const fs::path& path) {
        std::string error;
        std::optional<PictureImage> image = LoadPng(path.string(), &error);
        EXPECT_TRUE(image.has_value()) << error;
        return image ? std::move(*image) : *PictureImage::Create(1, 1);
    }

    // The subject stands in the middle of the frame and fills most of it.
    void ExpectFramed(const PictureImage& image, uint32_t sky, const std::string& what) {
        const Extent e = Drawn(image, sky);
        // ASSERT leaves only this helper; the calling test goes on with its next statement.
        ASSERT_GT(e.count, 0) << what << ": nothing drawn";
        const double w = image.Width(), h = image.Height();
        // The middle of the subject may be off by a tenth of each side: 32 pixels across and 24
        // down in a 320x240 picture.
        EXPECT_NEAR((e.left + e.right) / 2.0, w / 2, w * 0.1) << what << ": off centre horizontally";
        EXPECT_NEAR((e.top + e.bottom) / 2.0, h / 2, h * 0.1) << what << ": off centre vertically";
        // Both ends belong to the extent, hence the + 1: columns 16 to 303 are 288 pixels, 0.9 of
        // 320. The larger share counts, so a tall, narrow model need only fill the height.
        const double fill = std::max((e.right - e.left + 1) / w, (e.bottom - e.top + 1) / h);
        EXPECT_GT(fill, 0.55) << what << ": the subject is too small";
        EXPECT_LE(fill, 1.0) << what;
    }
};

TEST_F(RenderCommand, BundledSceneAndEveryExampleModelAreFramed) {
    // The empty name gives a command line without a model, which draws the bundled scene.
    std::vector<std::string> models{""};
    for (const auto& entry : fs::directory_iterator(fs::path(ORVEX_SOURCE_DIR) / "examples" / "models"))
        if (entry.path().extension() == ".3dmf") models.push_back(entry.path().string());
    // The list already holds the bundled scene, so more than one entry means that at least one
    // model was found.
    ASSERT_GT(models.size(), 1u) << "no example models";
    for (const std::string& model : models) {
        const fs::path out = dir_ / "picture.png";
        Outcome o = Render(model + " -o " + out.string() + " --size 320x240");
        const std::string what = model.empty() ? "the bundled scene" : model;
        ASSERT_EQ(o.status, 0) << what << ": " << o.err;
        EXPECT_EQ(o.err, "") << what;
        EXPECT_NE(o.out.find(out.string()), std::string::npos) << "says where the picture went: " << o.out;
        PictureImage image = Picture(out);
        ASSERT_EQ(image.Width(), 320);
        ASSERT_EQ(image.Height(), 240);
        ExpectFramed(image, kDefaultSky, what);
        // The same path serves each model; a picture left behind could pass for that of the next
        // run.
        fs::remove(out);
    }
}

TEST_F(RenderCommand, OptionsChangeThePicture) {
    const std::string model = std::string(ORVEX_SOURCE_DIR) + "/examples/models/tower.3dmf";
    const fs::path filled = dir_ / "filled.png", wire = dir_ / "wire.png", sky = dir_ / "sky.png",
                   turned = dir_ / "turned.png", cube = dir_ / "cube.png";
    ASSERT_EQ(Render(model + " -o " + filled.string() + " --size 200x150").status, 0);
    ASSERT_EQ(Render(model + " -o " + wire.string() + " --size 200x150 --wireframe").status, 0);
    ASSERT_EQ(Render(model + " -o " + sky.string() + " --size 300x100 --sky 0x102030").status, 0);
    ASSERT_EQ(Render(model + " -o " + turned.string() + " --size 200x150 --yaw 120 --pitch -10").status, 0);
    ASSERT_EQ(Render(model + " -o " + cube.string() + " --size 200x150 --debug-cube").status, 0);

    const PictureImage f = Picture(filled), w = Picture(wire), s = Picture(sky), t = Picture(turned),
                       c = Picture(cube);
    // Wireframe draws the same subject as edges: in the same place, with the
    // sky showing through where the filled picture has faces.
    const Extent fe = Drawn(f, kDefaultSky), we = Drawn(w, kDefaultSky);
    EXPECT_NEAR(we.left, fe.left, 4);
    EXPECT_NEAR(we.right, fe.right, 4);
    EXPECT_NEAR(we.top, fe.top, 4);
    int seeThrough = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) seeThrough += f.Rgb(x, y) != kDefaultSky && w.Rgb(x, y) == kDefaultSky;
    // More than a third of the filled pixels must be open; multiplying avoids the rounding of an
    // integer division.
    EXPECT_GT(seeThrough * 3, fe.count);
    // Another sky, another size, still framed.
    EXPECT_EQ(s.Width(), 300);
    EXPECT_EQ(s.Height(), 100);
    EXPECT_EQ(s.Rgb(0, 0), 0x102030u);
    ExpectFramed(s, 0x102030, "a wide picture with its own sky");
    // Turned around, the subject is still framed but drawn otherwise.
    ExpectFramed(t, kDefaultSky, "the turned view");
    int differing = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) differing += f.Rgb(x, y) != t.Rgb(x, y);
    // The threshold is 1000 of 30000 pixels, far more than a few shifted edge pixels.
    EXPECT_GT(differing, 1000);
    // The reference cube stands all around the camera: no sky is left.
    EXPECT_EQ(Drawn(c, kDefaultSky).count, 200 * 150);
}

TEST_F(RenderCommand, RefusalsAreOneLineAndWriteNothing) {
    const fs::path out = dir_ / "never.png";
    const fs::path empty = dir_ / "empty.3dmf", text = dir_ / "notes.3dmf", bare = dir_ / "bare.3dmf";
    // Opening the stream is enough to create the file, and nothing is written to it.
    std::ofstream(empty.string());
    std::ofstream(text.string()) << "these are not the droids\n";
    std::ofstream(bare.string()) << "3DMetafile ( 1 6 Normal tableofcontents0> )\n";
    const std::string o = " -o " + out.string();
    const std::string model = std::string(ORVEX_SOURCE_DIR) + "/examples/models/tower.3dmf";
    struct Case {
        // Only a fragment of the message is required, so its other wording may change without
        // touching these cases.
        std::string args, mentions;
    };
    // The first two cases lack -o or its value. Some values sit just outside a limit, such as
    // 0x1000000, one above the largest 0xRRGGBB colour; nan may parse as a number yet lies in no
    // range. The folder passed as a model exists, while the output folder of the last case does
    // not.
    const Case cases[] = {
        {model, "-o"},
        {model + " -o", "-o"},
        {model + o + " --size 0x10", "--size"},
        {model + o + " --size 640", "--size"},
        {model + o + " --size 20000x10", "--size"},
        {model + o + " --size 64x-3", "--size"},
        {model + o + " --sky 0x1000000", "--sky"},
        {model + o + " --sky blue", "--sky"},
        {model + o + " --yaw", "--yaw"},
        {model + o + " --pitch nan", "--pitch"},
        {model + o + " --frobnicate", "--frobnicate"},
        {model + " " + model + o, "more than one model"},
        {dir_.string() + "/missing.3dmf" + o, "missing.3dmf"},
        {dir_.string() + o, "folder"},
        {empty.string() + o, "is not a 3DMF file (it is empty)"},
        {text.string() + o, "is not a 3DMF file (it looks like plain text)"},
        {bare.string() + o, "no geometry"},
        {model + " -o " + dir_.string() + "/no/such/folder/x.png", "no folder"},
    };
    for (const Case& c : cases) {
        Outcome r = Render(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.args << ": " << r.err;
        // A successful run names the picture on standard output, so a refusal must leave that
        // empty.
        EXPECT_EQ(r.out, "") << c.args;
        // No removal between cases is needed, since none of them may create the picture.
        EXPECT_FALSE(fs::exists(out)) << c.args;
    }
}

}  // namespace
