// What `orvex render` answers: each refusal and each warning by its exact
// line on stderr and its exit status, what is written with it, and the
// options that change what is written (standard output, a transparent
// background, several models, --help, --version).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "RenderRun.h"

namespace {

namespace fs = std::filesystem;
using namespace render_run;
// The text header is 44 bytes with its newline, and the byte offsets expected for the cut text
// fixtures count from there. Changing a character here shifts those numbers.
const std::string kHeader = "3DMetafile ( 1 6 Normal tableofcontents0> )\n";

// A binary stream: the header, then `triangles` triangles, the last cut to
// `keep` of its 44 bytes when keep < 44.
std::string BinaryTriangles(int triangles, int keep) {
    // The stream is built whole in memory, so its size doubles as the current byte offset when the
    // last triangle is cut.
    std::string out;
    auto put = [&](uint32_t v) {
        // The highest byte goes out first whatever the byte order of the host: 0x00010006 becomes
        // 00 01 00 06.
        for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
    };
    // The bits of the float are copied with memcpy rather than read through a cast pointer, which
    // C++ aliasing rules forbid. Going through put gives floats the same byte order as the
    // integers.
    auto putFloat = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put(v);
    };
    // Six words of 4 bytes make a 24-byte header, so triangle t starts at byte 24 + 44 * t.
    put(0x33444D46), put(16), put(0x00010006), put(0), put(0), put(0);
    for (int t = 0; t < triangles; ++t) {
        const size_t start = out.size();
        // Two words, then nine floats of 4 bytes: 8 + 36 = 44 bytes a triangle. The 36 is the
        // length of the floats alone and has to follow if their number changes.
        put(0x74726E67), put(36);
        // Each triangle lies in its own plane z = t, so no two of them coincide.
        const float z = float(t);
        for (float f : {0.f, 0.f, z, 1.f, 0.f, z, 0.f, 1.f, z}) putFloat(f);
        // Only the last triangle is shortened, and its length word still says 36, so the data
        // stops before the length it announces. With three triangles and keep 20, start is 112 and
        // the stream ends at 132.
        if (t == triangles - 1 && keep < 44) out.resize(start + size_t(keep));
    }
    return out;
}

// Gives each test a scratch folder of its own for fixtures and pictures, made before the test body
// and removed after it, also when an assertion ended the body early.
class RenderAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests apart when they run at the same
        // time in several processes.
        dir_ = fs::temp_directory_path() / ("orvex_answers_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error_code remove_all reports a failure there instead of throwing, so a folder
        // that cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // Writes the bytes unchanged, binary mode included, and returns the path as text for a command
    // line. The temporary stream closes at the end of its statement, so the file is complete
    // before a program is started on it.
    std::string Fixture(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path dir_;
};

TEST_F(RenderAnswers, EachRefusalAndWarningIsOneLineWithItsStatus) {
    // Eight signature bytes and 40 zero bytes: enough to be recognised as a PNG by its start,
    // though it holds no picture.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
    const std::string tower = std::string(ORVEX_SOURCE_DIR) + "/examples/models/tower.3dmf";
    const std::string twoAndCut = BinaryTriangles(3, 20);  // 24 + 2 x 44 whole, then 20 bytes
    // Name and content vary independently: the same PNG bytes appear under .3dmf and .png because
    // the refusal is worded differently for each. The explicit length 14 of the noise keeps what
    // follows its zero byte; without it the string would end after four bytes. The triangle in
    // away.3dmf has the vertex order of the usual one reversed, so it faces the other way.
    const std::string files[][2] = {
        {"picture.3dmf", png},
        {"picture.png", png},
        {"notes.txt", "these are not the droids\n"},
        {"model.3dmf", "# exported\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"notes.3dmf", "these are not the droids\n"},
        {"noise.3dmf", std::string("\x01\x02\xfe\xff\x00\x10 random", 14)},
        {"empty.3dmf", ""},
        {"bare.3dmf", kHeader},
        {"cut.3dmf", twoAndCut},
        {"cut-text.3dmf", kHeader + "Triangle ( 0 0 0 1 0 0 0 1 0 )\nTriangle ( 0 0 1 1 0 1 0"},
        {"cut-first.3dmf", kHeader + "Triangle ( 0 0 0 1 0 0"},
        {"away.3dmf", kHeader + "Triangle ( 0 0 0 0 1 0 1 0 0 )\n"},
        {"point.3dmf", kHeader + "Point ( 1 2 3 )\n"},
    };
    // Looks up the full path by short name, since the expected messages quote the path as given on
    // the command line. A misspelt name would quietly insert an empty path.
    std::map<std::string, std::string> path;
    for (const auto& f : files) path[f[0]] = Fixture(f[0], f[1]);
    const std::string out = (dir_ / "out.png").string();
    struct Case {
        std::string args;
        int status;
        std::string line;  // the one line on stderr
        bool writes;
    };
    const std::string q = "orvex render: '";
    // The refusals expect status 2 and no picture, the warnings status 0 and a picture. The
    // offsets follow from the fixtures: cut.3dmf keeps 24 + 2 * 44 = 112 of 132 bytes;
    // cut-text.3dmf has the 44-byte header and a 31-byte triangle line, 75 of 99; cut-first.3dmf
    // stops inside its first triangle, so the last good byte is 44 of 66 and nothing can be drawn.
    const Case cases[] = {
        {path["picture.3dmf"], 2, q + path["picture.3dmf"] + "' is not a 3DMF file (it looks like a PNG image)", false},
        {path["model.3dmf"], 2, q + path["model.3dmf"] + "' is not a 3DMF file (it looks like OBJ text)", false},
        {path["picture.png"], 2, q + path["picture.png"] + "' is not a model orvex reads (it looks like a PNG image)", false},
        {path["notes.txt"], 2, q + path["notes.txt"] + "' is not a model orvex reads (it looks like plain text)", false},
        {path["notes.3dmf"], 2, q + path["notes.3dmf"] + "' is not a 3DMF file (it looks like plain text)", false},
        {path["noise.3dmf"], 2, q + path["noise.3dmf"] + "' is not a 3DMF file", false},
        {path["empty.3dmf"], 2, q + path["empty.3dmf"] + "' is not a 3DMF file (it is empty)", false},
        {path["bare.3dmf"], 2, q + path["bare.3dmf"] + "' holds no geometry", false},
        {path["cut-first.3dmf"], 2,
         q + path["cut-first.3dmf"] + "' ends early at byte 44 of 66; nothing before it could be drawn", false},
        {path["cut.3dmf"], 0, "orvex render: warning: '" + path["cut.3dmf"] + "' ends early at byte 112 of 132; drew what was read",
         true},
        {path["cut-text.3dmf"], 0,
         "orvex render: warning: '" + path["cut-text.3dmf"] + "' ends early at byte 75 of 99; drew what was read", true},
        {path["away.3dmf"], 0,
         "orvex render: warning: the picture of '" + path["away.3dmf"] +
             "' shows nothing of it (its faces may all point away); try another --yaw or --both-sides",
         true},
        {tower + " -o " + (dir_ / "out.jpg").string(), 2,
         "orvex render: -o takes a .png file, a folder or - (not '" + (dir_ / "out.jpg").string() + "')", false},
        {tower + " --sky 255", 2, "orvex render: --sky needs a colour 0xRRGGBB or #RRGGBB (not '255'); see orvex render --help",
         false},
        {tower + " --sky=#12345", 2,
         "orvex render: --sky needs a colour 0xRRGGBB or #RRGGBB (not '#12345'); see orvex render --help", false},
        {tower + " --pitch 90", 2, "orvex render: --pitch needs degrees from -89 to 89 (not '90'); see orvex render --help",
         false},
        {tower + " --up y", 2,
         "orvex render: --up needs one of +y, -y, +z, -z, +x, -x (not 'y'); see orvex render --help", false},
        {tower + " --margin=45", 2,
         "orvex render: --margin needs a percentage from 0 to 40 (not '45'); see orvex render --help", false},
        {tower + " --size=0x10", 2, "orvex render: --size needs WxH, each side 1 to 16384 (not '0x10'); see orvex render --help",
         false},
        {tower + " --wireframe=yes", 2, "orvex render: --wireframe takes no value; see orvex render --help", false},
        {tower + " " + tower, 2, "orvex render: more than one model needs -o FOLDER/ (not '" + out + "')", false},
    };
    for (const Case& c : cases) {
        // Clears the picture of the case before, or the check for a written file would see the old
        // one.
        fs::remove(out);
        // Cases that bring their own -o keep it; the others get the shared output path, which the
        // message about several models quotes.
        const std::string args = c.args.find(" -o ") == std::string::npos ? c.args + " -o " + out : c.args;
        // The valid size comes last, so the case with --size=0x10 also shows that a later good
        // value does not excuse an earlier bad one.
        const Outcome r = Render(dir_, args + " --size 64x48");
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        // Comparing the whole of stderr proves both the wording and that there is no second line.
        EXPECT_EQ(r.err, c.line + "\n") << c.args;
        EXPECT_EQ(fs::exists(out), c.writes) << c.args;
    }
    // A lone point has no extent: it is framed on a small box and drawn.
    fs::remove(out);
    // Unlike the triangle that faces away, a point must draw without any warning.
    const Outcome point = Render(dir_, path["point.3dmf"] + " -o " + out + " --size 64x48");
    EXPECT_EQ(point.status, 0) << point.err;
    EXPECT_EQ(point.err, "");
    ASSERT_TRUE(fs::exists(out));
    std::optional<PictureImage> image = LoadPng(out);
    ASSERT_TRUE(image);
    EXPECT_GT(Drawn(*image, kDefaultSky).count, 0) << "the point is drawn";
}

TEST_F(RenderAnswers, TooBigAPictureIsRefusedWithTheMemoryItNeeds) {
#if defined(__SANITIZE_ADDRESS__)
    // The skip returns from the test, so the code below is compiled but not run in such a build.
    GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit; the refusal is tested without it";
#endif
    const std::string tower = std::string(ORVEX_SOURCE_DIR) + "/examples/models/tower.3dmf";
    const std::string out = (dir_ / "big.png").string();
    // An address-space limit of 2 GiB: a 16384 x 16384 picture needs more.
    const Outcome r = Render(dir_, tower + " -o " + out + " --size 16384x16384", "ulimit -v 2097152; ");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // rfind with position 0 matches only at the start of the text. The amounts of memory are left
    // open, and just the words around them are checked.
    EXPECT_EQ(r.err.rfind("orvex render: a 16384x16384 picture needs about ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("GiB of memory, and "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(RenderAnswers, OutputsAndOptionsUsersReachFor) {
    const std::string models = std::string(ORVEX_SOURCE_DIR) + "/examples/models/";
    // -o - writes the PNG to standard output, and nothing else there.
    Outcome o = Render(dir_, models + "tower.3dmf -o - --size=80x60");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // Stops here on short output, so the signature comparison has its eight bytes.
    ASSERT_GT(o.out.size(), 8u);
    EXPECT_EQ(o.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // LoadPng takes a path, so the piped bytes go through a file before they are decoded.
    std::ofstream(dir_ / "piped.png", std::ios::binary) << o.out;
    std::optional<PictureImage> piped = LoadPng((dir_ / "piped.png").string());
    ASSERT_TRUE(piped);
    EXPECT_EQ(piped->Width(), 80);

    // A transparent background: the corners are clear, the model opaque.
    const fs::path clear = dir_ / "clear.png";
    // The quotes matter to the shell, which takes a word beginning with # as the start of a
    // comment. In --sky=#12345 the sign stands inside a word and needs none.
    o = Render(dir_, models + "tower.3dmf -o " + clear.string() + " --size 80x60 --no-background --sky '#102030'");
    ASSERT_EQ(o.status, 0) << o.err;
    std::optional<PictureImage> c = LoadPng(clear.string());
    ASSERT_TRUE(c);
    // Index 3 is alpha. It is 0 in the first and the last pixel although a sky colour was given,
    // so --no-background wins over --sky.
    EXPECT_EQ(c->PixelAt(0, 0)[3], 0);
    EXPECT_EQ(c->PixelAt(79, 59)[3], 0);
    EXPECT_EQ(c->PixelAt(40, 30)[3], 255);

    // Several models into a folder; a bad one does not stop the others,
    // and the status says one failed.
    const fs::path folder = dir_ / "pictures";
    fs::create_directories(folder);
    // The bad model stands between two good ones, so rocket.png appears only if the run goes on
    // after the failure.
    std::ofstream(dir_ / "bad.3dmf") << "not a model\n";
    o = Render(dir_, models + "tower.3dmf " + (dir_ / "bad.3dmf").string() + " " + models +
                         "rocket.3dmf -o " + folder.string() + "/ --size 80x60");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(fs::exists(folder / "tower.png"));
    EXPECT_TRUE(fs::exists(folder / "rocket.png"));
    EXPECT_FALSE(fs::exists(folder / "bad.png"));

    // The up axis turns the picture; every axis still frames the model.
    for (const char* up : {"+y", "-y", "+z", "-z", "+x", "-x"}) {
        const fs::path p = dir_ / (std::string("up") + up + ".png");
        // Drawing both sides keeps faces in the picture that a new up axis turns away from the
        // camera, so the extent measures the framing alone.
        o = Render(dir_, models + "rocket.3dmf -o " + p.string() + " --size 80x60 --both-sides --up " + up);
        ASSERT_EQ(o.status, 0) << up << ": " << o.err;
        std::optional<PictureImage> image = LoadPng(p.string());
        ASSERT_TRUE(image);
        const Extent e = Drawn(*image, kDefaultSky);
        EXPECT_FALSE(TouchesEdge(e, 80, 60)) << up;
        EXPECT_GT(Fill(e, 80, 60), 0.6) << up;
    }
    std::optional<PictureImage> plusY = LoadPng((dir_ / "up+y.png").string()),
                                plusZ = LoadPng((dir_ / "up+z.png").string());
    ASSERT_TRUE(plusY && plusZ);
    int differing = 0;
    // Each comparison adds 0 or 1; more than 200 of the 4800 pixels must differ.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) differing += plusY->Rgb(x, y) != plusZ->Rgb(x, y);
    EXPECT_GT(differing, 200);

    // Edges over the faces: the same framing, other pixels on the faces.
    const fs::path plain = dir_ / "plain.png", edged = dir_ / "edged.png";
    ASSERT_EQ(Render(dir_, models + "tower.3dmf -o " + plain.string() + " --size 160x120").status, 0);
    ASSERT_EQ(Render(dir_, models + "tower.3dmf -o " + edged.string() + " --size 160x120 --edges").status, 0);
    std::optional<PictureImage> p0 = LoadPng(plain.string()), p1 = LoadPng(edged.string());
    ASSERT_TRUE(p0 && p1);
    const Extent e0 = Drawn(*p0, kDefaultSky), e1 = Drawn(*p1, kDefaultSky);
    // One pixel of play lets a line drawn on the outline spill into the neighbouring pixel.
    EXPECT_NEAR(e1.left, e0.left, 1);
    EXPECT_NEAR(e1.right, e0.right, 1);
    EXPECT_NEAR(e1.top, e0.top, 1);
    EXPECT_NEAR(e1.bottom, e0.bottom, 1);
    int changed = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) changed += p0->Rgb(x, y) != p1->Rgb(x, y);
    EXPECT_GT(changed, 50) << "the edges show";

    // A wider margin leaves more free on every side.
    const fs::path wide = dir_ / "wide.png";
    ASSERT_EQ(Render(dir_, models + "tower.3dmf -o " + wide.string() + " --size 80x60 --margin 25").status, 0);
    std::optional<PictureImage> w = LoadPng(wide.string());
    ASSERT_TRUE(w);
    const Extent we = Drawn(*w, kDefaultSky);
    // With 60 rows the model must stay between rows 13 and 47: 15 and 45 for the margin, with 2
    // pixels of tolerance.
    EXPECT_GE(we.top, 60 * 0.25 - 2);
    EXPECT_LE(we.bottom, 60 * 0.75 + 2);
}

TEST_F(RenderAnswers, HelpOfEachCommandListsEveryOptionWithItsDefault) {
    Outcome o = Render(dir_, "--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    // Each piece is searched for anywhere in the help, so order and layout are free, but a changed
    // default has to be changed here too.
    for (const char* option : {"-o, --output OUT", "--size WxH", "(default 640x480)", "--yaw DEG", "(default 30)",
                               "--pitch DEG", "(default 20)", "--up AXIS", "(default +y)", "--margin PCT", "(default 5)",
                               "--sky COLOUR", "(default 0xC8C8FF)", "--no-background", "--wireframe", "--edges", "--both-sides",
                               "--debug-cube", "--verbose", "--module PATH", "-h, --help"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option << "\n" << o.out;

    // The other commands list theirs the same way.
    const struct {
        const char* command;
        std::vector<const char*> lines;
    } others[] = {
        {"run", {"usage: orvex run [OPTIONS] SCRIPT.lua [ARGS...]", "--design", "--debug-output", "--module PATH"}},
        {"classes", {"usage: orvex classes [OPTIONS]", "--module PATH", "(default the one built beside orvex)"}},
    };
    for (const auto& c : others) {
        // The redirection truncates the file, so each command's help is read without the one
        // before.
        const std::string help = std::string(ORVEX_PROGRAM) + " " + c.command + " --help >" + (dir_ / "h").string();
        ASSERT_EQ(std::system(help.c_str()), 0) << c.command;
        for (const char* line : c.lines) EXPECT_NE(ReadAll(dir_ / "h").find(line), std::string::npos) << line;
    }

    const std::string version = std::string(ORVEX_PROGRAM) + " --version >" + (dir_ / "v").string();
    ASSERT_EQ(std::system(version.c_str()), 0);
    EXPECT_EQ(ReadAll(dir_ / "v").rfind("orvex ", 0), 0u) << ReadAll(dir_ / "v");
}

}  // namespace
