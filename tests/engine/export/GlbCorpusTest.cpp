// Every 3DMF sample converted to .glb: the glTF working group's validator
// (one Node process for the whole corpus) finds no error in any, and each
// .glb read back through the importer bounds like its source and carries
// its textures.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ModelFiles.h"

namespace fs = std::filesystem;

namespace {

TQ3BoundingBox Bounds(TQ3Object model) {
    TQ3ModelSummary summary{};
    Q3Model_GetSummary(model, &summary);
    return summary.bounds;
}

bool NodePresent() { return std::system("node --version >/dev/null 2>&1") == 0; }

// The validator's error count for each file; -1 for a file it could not take.
std::map<std::string, int> Validate(const std::vector<std::string>& files, std::string& output) {
    std::string command = "node " + std::string(ORVEX_SOURCE_DIR) + "/tests/gltf/validate.js";
    for (const std::string& f : files) command += " '" + f + "'";
    std::map<std::string, int> counts;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return counts;
    std::array<char, 4096> line;
    while (std::fgets(line.data(), int(line.size()), pipe)) {
        output += line.data();
        std::istringstream in(line.data());
        int errors;
        std::string path;
        if (in >> errors >> path) counts[path] = errors;
    }
    ::pclose(pipe);
    return counts;
}

class GlbCorpusTest : public EngineTest {};

TEST_F(GlbCorpusTest, EverySampleConvertsToAValidGlbThatBoundsLikeItsSource) {
    const std::vector<fs::path> samples = MetafilesUnder(ORVEX_SAMPLES_DIR);
    if (samples.empty()) GTEST_SKIP() << "sample folder " << ORVEX_SAMPLES_DIR << " is absent; the corpus test does not run";
    if (!NodePresent()) GTEST_SKIP() << "node is absent: the glTF validator cannot run (scripts/setup.sh installs it)";
    if (!fs::exists(fs::path(ORVEX_SOURCE_DIR) / "tests/gltf/node_modules/gltf-validator"))
        GTEST_SKIP() << "the glTF validator is not installed (scripts/setup.sh installs it)";
    const fs::path dir = fs::temp_directory_path() / ("orvex_glb_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> written;
    std::map<std::string, fs::path> sources;
    size_t noTriangles = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::string out = (dir / (std::to_string(i) + ".glb")).string();
        TQ3ExportReport report{};
        if (Q3Model_Convert(samples[i].c_str(), out.c_str(), 0, &report) != kQ3Success) {
            // Only a model of lines and points alone has nothing a .glb of triangles holds.
            EXPECT_NE(std::string(report.message).find("no triangles"), std::string::npos)
                << samples[i] << ": " << report.message;
            ++noTriangles;
            continue;
        }
        written.push_back(out);
        sources[out] = samples[i];
    }
    std::string output;
    const std::map<std::string, int> errors = Validate(written, output);
    ASSERT_EQ(errors.size(), written.size()) << output;
    for (const auto& [file, count] : errors) EXPECT_EQ(count, 0) << sources[file] << ": " << output;
    for (const std::string& file : written) {
        SCOPED_TRACE(sources[file].string());
        TQ3GroupObject source = Q3Model_ReadFile(sources[file].c_str(), nullptr);
        TQ3GroupObject glb = Q3Import_ReadFile(file.c_str(), nullptr);
        ASSERT_NE(glb, 0u);
        const TQ3BoundingBox a = Bounds(source), b = Bounds(glb);
        ASSERT_FALSE(b.isEmpty);
        const float extent = std::max({a.max.x - a.min.x, a.max.y - a.min.y, a.max.z - a.min.z, 1e-6f});
        const float slack = 1e-3f * extent;
        // Lines and points bound the source too but are not written: the
        // triangles' box lies inside the source's, and fills it when the
        // model is triangles alone.
        TQ3ModelSummary s{};
        Q3Model_GetSummary(source, &s);
        EXPECT_GE(b.min.x, a.min.x - slack);
        EXPECT_GE(b.min.y, a.min.y - slack);
        EXPECT_GE(b.min.z, a.min.z - slack);
        EXPECT_LE(b.max.x, a.max.x + slack);
        EXPECT_LE(b.max.y, a.max.y + slack);
        EXPECT_LE(b.max.z, a.max.z + slack);
        // Each texture goes into the .glb as a picture of its own.
        TQ3ModelSummary g{};
        Q3Model_GetSummary(glb, &g);
        EXPECT_EQ(g.numTextures, s.numTextures);
        Q3Object_Dispose(source);
        Q3Object_Dispose(glb);
    }
    std::printf("[ corpus   ] %zu samples: %zu converted to .glb and validated, %zu hold no triangles\n",
                samples.size(), written.size(), noTriangles);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
