// `orvex convert` as a program: a model written in every format it writes
// reads back (through `orvex info`) with the source's bounds, 3DMF with its
// triangles too; several models into a folder; one line for what cannot be
// done.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace {

namespace fs = std::filesystem;
using programtest::Outcome;

const std::string kRocket = std::string(ORVEX_SOURCE_DIR) + "/examples/models/rocket.3dmf";
const std::string kTower = std::string(ORVEX_SOURCE_DIR) + "/examples/models/tower.3dmf";

// A number after `"key": ` in `orvex info --json` output, or the six of bounds.
std::vector<double> JsonNumbers(const std::string& json, const std::string& key) {
    // Stays empty when the key is absent or its value is no number, such as null; callers that
    // need six bounds check the size.
    std::vector<double> values;
    size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return values;
    // Steps over the quote, the key, the closing quote, the colon and the space: 10 characters for
    // "bounds".
    at += key.size() + 4;
    if (json[at] == '[') ++at;
    std::istringstream in(json.substr(at));
    double v;
    char comma;
    // Each number is followed by one character: a comma goes on, a bracket or brace ends the list.
    // After a single value such as "triangles": 3, the comma leads to the next key's quote, where
    // reading a number fails, so one value is returned.
    while (values.size() < 6 && in >> v) {
        values.push_back(v);
        if (!(in >> comma) || comma != ',') break;
    }
    return values;
}

class ConvertCommand : public programtest::ProgramTest {};

TEST_F(ConvertCommand, EveryWrittenFormatReadsBackWithTheSourcesBounds) {
    // The source goes through the same command as the written files, so both sides of each
    // comparison are numbers printed by `orvex info`.
    const Outcome source = Run("info " + kRocket + " --json");
    ASSERT_EQ(source.status, 0) << source.err;
    const std::vector<double> bounds = JsonNumbers(source.out, "bounds");
    ASSERT_EQ(bounds.size(), 6u);
    const struct {
        const char* name;
        const char* options;
        const char* format;  // what `orvex info` finds
        bool sameTriangles;
    } kCases[] = {
        {"out.3dmf", "", "3DMF binary big-endian", true},
        {"out.3dmf", "--little-endian", "3DMF binary little-endian", true},
        {"out.3dmf", "--text", "3DMF text", true},
        {"out.glb", "", "", true},
        {"out.gltf", "", "", true},
        {"out.obj", "", "", true},
        {"out.ply", "", "", true},
        {"out.stl", "", "", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.options);
        // The three 3DMF cases write the same path in turn, each replacing the file before it; the
        // options in the trace tell them apart.
        const std::string out = (dir_ / c.name).string();
        const Outcome converted = Run("convert " + kRocket + " " + out + " " + c.options);
        ASSERT_EQ(converted.status, 0) << converted.err;
        EXPECT_EQ(converted.err, "");
        const Outcome info = Run("info " + out + " --json");
        ASSERT_EQ(info.status, 0) << info.err;
        // An empty format leaves this check out; the 3DMF cases need it to show that the option
        // chose the byte order or the text form.
        if (*c.format) EXPECT_NE(info.out.find(std::string("\"format\": \"") + c.format + "\""), std::string::npos) << info.out;
        const std::vector<double> b = JsonNumbers(info.out, "bounds");
        ASSERT_EQ(b.size(), 6u) << info.out;
        // The tolerance is absolute: 1.00005 passes for 1, 1.001 does not.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], bounds[i], 1e-4) << info.out;
        if (c.sameTriangles) EXPECT_EQ(JsonNumbers(info.out, "triangles"), JsonNumbers(source.out, "triangles"));
    }
}

// The glTF working group's validator on written files: one "ERRORS PATH" line each.
TEST_F(ConvertCommand, WrittenGltfAndGlbHaveNoErrors) {
    // Without node or the validator package the test is skipped, not failed, so a machine lacking
    // them can still run the suite.
    if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is absent: the validator cannot run";
    const std::string script = std::string(ORVEX_SOURCE_DIR) + "/tests/gltf/validate.js";
    if (!fs::exists(std::string(ORVEX_SOURCE_DIR) + "/tests/gltf/node_modules/gltf-validator"))
        GTEST_SKIP() << "the glTF validator is not installed (scripts/setup.sh installs it)";
    std::string files;
    for (const char* name : {"rocket.glb", "rocket.gltf", "tower.gltf"}) {
        // rfind from position 0 is a prefix test: "rocket.glb" takes the rocket, "tower.gltf" the
        // tower.
        const std::string model = std::string(name).rfind("rocket", 0) == 0 ? kRocket : kTower;
        const std::string out = (dir_ / name).string();
        ASSERT_EQ(Run("convert " + model + " " + out).status, 0);
        files += " " + out;
    }
    const std::string report = (dir_ / "report").string();
    ASSERT_EQ(std::system(("node " + script + files + " >" + report).c_str()), 0);
    std::istringstream lines(render_run::ReadAll(report));
    int checked = 0;
    // The space after the zero matters: "0 PATH" passes, while "10 PATH" does not begin with "0 ".
    // The count goes up once per line, whether or not the line passed.
    for (std::string line; std::getline(lines, line); ++checked) EXPECT_EQ(line.rfind("0 ", 0), 0u) << line;
    // One line per file passed in; a validator that printed nothing would otherwise pass the loop
    // above.
    EXPECT_EQ(checked, 3);
}

TEST_F(ConvertCommand, FormatsListsWhatIsWritten) {
    const Outcome o = Run("formats");
    ASSERT_EQ(o.status, 0);
    std::istringstream lines(o.out);
    int written = 0;
    for (std::string line; std::getline(lines, line);) {
        // A row counts as written when its last three characters are "yes"; the size test keeps
        // the start of the comparison inside the line.
        const bool writes = line.size() > 3 && line.compare(line.size() - 3, 3, "yes") == 0;
        // The spaces make each extension match as a whole word. A row that lists two of them, such
        // as "gltf glb", adds two, so the five extensions give the 5 expected below.
        for (const char* ext : {" glb ", " gltf ", " obj ", " ply ", " stl "})
            if (line.find(ext) != std::string::npos && writes) ++written;
        if (line.rfind("3DMF", 0) == 0) EXPECT_TRUE(writes) << line;
    }
    EXPECT_GE(written, 5) << o.out;
}

TEST_F(ConvertCommand, SeveralModelsGoIntoAFolder) {
    // With several inputs, -o names a folder and --to gives the extension, so each output keeps
    // its model's base name: rocket.3dmf becomes rocket.glb.
    const Outcome o = Run("convert " + kRocket + " " + kTower + " -o " + dir_.string() + "/ --to glb");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::exists(dir_ / "rocket.glb"));
    EXPECT_TRUE(fs::exists(dir_ / "tower.glb"));
}

TEST_F(ConvertCommand, WhatCannotBeDoneIsOneLine) {
    // The folder exists, so the cases that name it are refused for their arguments and not for a
    // missing folder.
    fs::create_directories(dir_ / "folder");
    // Status 2 marks arguments that do not fit together or are incomplete, status 1 a request that
    // fails on its files or its extension. Giving the rocket twice is a 2, since both results
    // would be rocket.glb in the same folder.
    const struct {
        std::string args;
        int status;
        std::string contains;
    } kCases[] = {
        {"convert " + kRocket, 2, "give IN OUT"},
        {"convert " + kRocket + " out.xyz", 1, "no format writes this extension"},
        {"convert " + (dir_ / "missing.3dmf").string() + " out.glb", 1, "cannot read"},
        {"convert " + kRocket + " " + kTower + " -o " + (dir_ / "folder").string(), 2, "--to EXT"},
        {"convert " + kRocket + " " + kRocket + " -o " + (dir_ / "folder").string() + " --to glb", 2, "both write"},
        {"convert " + kRocket + " out.3dmf --text --little-endian", 2, "do not go together"},
        {"convert " + kRocket + " " + (dir_ / "no/such/folder/out.glb").string(), 1, "out.glb"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args);
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.err.find(c.contains), std::string::npos) << o.err;
        // Exactly one newline: neither a second line nor an unfinished one passes.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
}

}  // namespace
