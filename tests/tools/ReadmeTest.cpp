// The README as a newcomer reads it: every picture it shows is in the
// repository (committed, not ignored), and every `orvex` command it shows
// runs as written.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "RenderRun.h"

namespace {

namespace fs = std::filesystem;
using render_run::ReadAll;

const fs::path kSource = ORVEX_SOURCE_DIR;

TEST(Readme, EveryPictureItShowsIsInTheRepository) {
    const std::string readme = ReadAll(kSource / "README.md");
    static const std::regex image(R"(!\[[^\]]*\]\(([^)]+)\))");
    int images = 0;
    const bool git = fs::exists(kSource / ".git");
    for (std::sregex_iterator i(readme.begin(), readme.end(), image), end; i != end; ++i) {
        const std::string path = (*i)[1];
        ++images;
        ASSERT_TRUE(fs::is_regular_file(kSource / path)) << path << " is missing";
        std::optional<orvex::host::PictureImage> png = orvex::host::LoadPng((kSource / path).string());
        EXPECT_TRUE(png) << path << " is no PNG";
        if (git) {
            // An ignored picture would never reach the repository.
            const std::string command = "git -C '" + kSource.string() + "' check-ignore -q '" + path + "'";
            EXPECT_NE(std::system(command.c_str()), 0) << path << " is ignored by .gitignore";
        }
    }
    EXPECT_GT(images, 0);
}

TEST(Readme, EveryOrvexCommandItShowsRunsAsWritten) {
    const std::string readme = ReadAll(kSource / "README.md");
    // The lines of ```sh blocks that run the program.
    std::vector<std::string> commands;
    std::istringstream lines(readme);
    bool inBlock = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) {
            inBlock = !inBlock && line == "```sh";
            continue;
        }
        if (inBlock && line.rfind("build/bin/orvex ", 0) == 0) commands.push_back(line);
    }
    ASSERT_FALSE(commands.empty());
    // A folder laid out as the source root is: build/bin/orvex and examples/.
    const fs::path dir = fs::temp_directory_path() / ("orvex_readme_" + std::to_string(::getpid()));
    fs::create_directories(dir / "build" / "bin");
    fs::create_symlink(ORVEX_PROGRAM, dir / "build" / "bin" / "orvex");
    fs::create_symlink(kSource / "examples", dir / "examples");
    for (const std::string& command : commands) {
        const std::string run = "cd '" + dir.string() + "' && ORVEX_MODULE='" + ORVEX_MODULE_PATH + "' " + command +
                                " >/dev/null 2>'" + (dir / "stderr").string() + "'";
        EXPECT_EQ(std::system(run.c_str()), 0) << command << "\n" << ReadAll(dir / "stderr");
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
