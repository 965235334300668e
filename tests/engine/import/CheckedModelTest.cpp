// A model checked with Q3Import_CheckFile is read once: the read of the same
// file that follows (even in a later engine session, as the orvex commands
// check a model before the module reads it) takes what the check read, and a
// file changed since, or a read of another file in between, reads it again.
// What the read took shows in the texture: the picture beside the model is
// spoilt after the check, so only a model read before that holds it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "EngineFixture.h"
#include "ImportHelpers.h"

namespace {

namespace fs = std::filesystem;

class CheckedModelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        folder = fs::temp_directory_path() / ("orvex_checked_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        for (const char* name : {"textured.obj", "textured.mtl", "two_bands.png"})
            fs::copy_file(importtest::Fixture(name), folder / name, fs::copy_options::overwrite_existing);
        model = (folder / "textured.obj").string();
    }
    void TearDown() override {
        fs::remove_all(folder);
        EngineTest::TearDown();
    }
    void SpoilPicture() { std::ofstream(folder / "two_bands.png", std::ios::binary) << "not a picture"; }
    // The textures the read of the model made.
    TQ3Uns32 TexturesRead(const std::string& path) {
        TQ3ImportReport report{};
        TQ3GroupObject group = Q3Import_ReadFile(path.c_str(), &report);
        EXPECT_NE(group, 0u) << report.message;
        if (group != 0) Q3Object_Dispose(group);
        return report.numTextures;
    }
    fs::path folder;
    std::string model;
};

TEST_F(CheckedModelTest, TheReadThatFollowsTakesTheCheckedModel) {
    TQ3ImportReport checked{};
    ASSERT_EQ(Q3Import_CheckFile(model.c_str(), &checked), kQ3Success) << checked.message;
    EXPECT_EQ(checked.numMeshes, 2u);
    EXPECT_EQ(checked.numTextures, 1u);
    // Another session between, as the commands stop the engine after their check.
    ASSERT_EQ(Q3Exit(), kQ3Success);
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    SpoilPicture();
    // Named another way, it is the same file.
    EXPECT_EQ(TexturesRead((folder / "." / "textured.obj").string()), 1u);
    EXPECT_EQ(TexturesRead(model), 0u) << "the kept model is taken once";
}

TEST_F(CheckedModelTest, AChangedFileOrAnotherReadReadsAgain) {
    const std::string other = importtest::Fixture("triangle_ascii.stl");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> between;
    };
    const Case cases[] = {
        {"the model rewritten", [](const std::string& path) {
             timespec times[2] = {{1, 0}, {1, 0}};
             utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
        {"another model read", [&](const std::string&) { TexturesRead(other); }},
        {"another model checked", [&](const std::string&) { Q3Import_CheckFile(other.c_str(), nullptr); }},
    };
    for (const Case& c : cases) {
        fs::copy_file(importtest::Fixture("two_bands.png"), folder / "two_bands.png", fs::copy_options::overwrite_existing);
        ASSERT_EQ(Q3Import_CheckFile(model.c_str(), nullptr), kQ3Success) << c.what;
        SpoilPicture();
        c.between(model);
        EXPECT_EQ(TexturesRead(model), 0u) << c.what;
    }
}

TEST_F(CheckedModelTest, ACheckFailsAsTheReadWould) {
    const std::string broken = (folder / "broken.glb").string();
    std::ofstream(broken, std::ios::binary) << "glTF\x02";
    TQ3ImportReport checked{}, read{};
    EXPECT_EQ(Q3Import_CheckFile(broken.c_str(), &checked), kQ3Failure);
    EXPECT_EQ(Q3Import_ReadFile(broken.c_str(), &read), 0u);
    EXPECT_STRNE(checked.message, "");
    EXPECT_STREQ(checked.message, read.message);
    EXPECT_EQ(Q3Import_CheckFile(nullptr, &checked), kQ3Failure);
    EXPECT_STREQ(checked.message, "no file named");
    LastError();
}

}  // namespace
