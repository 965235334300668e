// Every sample and example model: read, written in each encoding, read
// again gives the same objects (their text forms agree field by field) and
// the same bounds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ModelFiles.h"
#include "WriteHelpers.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exactly as stored, with no line-end translation. A file that can't
// be opened gives an empty vector, not an error.
std::vector<uint8_t> Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The summary is taken of one object, so the list goes into a temporary display group, without its
// null entries. Only that group is disposed: the caller goes on using the objects.
TQ3BoundingBox BoundsOf(const std::vector<TQ3Object>& objects) {
    TQ3GroupObject group = Q3DisplayGroup_New();
    for (TQ3Object o : objects)
        if (o) Q3Group_AddObject(group, o);
    TQ3ModelSummary summary{};
    Q3Model_GetSummary(group, &summary);
    Q3Object_Dispose(group);
    return summary.bounds;
}

class WriterCorpusTest : public EngineTest {};

// The first read is the yardstick: its text form and bounds are what each encoding has to
// reproduce. The source bytes themselves are not compared, as the same objects can be spelled in
// more than one way.
void RoundTripAll(const std::vector<fs::path>& files) {
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> source = Load(path);
        ReadResult first;
        ReadAll(source, first);
        const std::string text = AsText(WriteObjects(first.objects, kQ3MetafileText));
        // Without this, two empty texts would compare equal below. The assertion returns from this
        // function, so the files after the failing one are not tried.
        ASSERT_FALSE(text.empty());
        const TQ3BoundingBox bounds = BoundsOf(first.objects);
        for (TQ3MetafileEncoding encoding : kEncodings) {
            SCOPED_TRACE(EncodingName(encoding));
            // Each encoding starts from the first read, not from the previous encoding's result,
            // so a loss in one doesn't carry over into the next.
            const std::vector<uint8_t> written = WriteObjects(first.objects, encoding);
            ReadResult again;
            ReadAll(written, again);
            EXPECT_EQ(again.Count(), first.Count());
            EXPECT_EQ(AsText(WriteObjects(again.objects, kQ3MetafileText)), text);
            const TQ3BoundingBox b = BoundsOf(again.objects);
            EXPECT_EQ(b.isEmpty, bounds.isEmpty);
            // When just one box is empty, the check above has already failed. The corners are
            // compared only when both boxes hold something.
            if (!b.isEmpty && !bounds.isEmpty) {
                // A byte comparison allows no tolerance: a coordinate rounded in its last bit
                // fails, and so does 0.0 read back as -0.0.
                EXPECT_EQ(0, std::memcmp(&b.min, &bounds.min, sizeof b.min));
                EXPECT_EQ(0, std::memcmp(&b.max, &bounds.max, sizeof b.max));
            }
        }
    }
}

TEST_F(WriterCorpusTest, SamplesReadWrittenAndReadAgainAreTheSame) {
    const std::vector<fs::path> files = MetafilesUnder(ORVEX_SAMPLES_DIR);
    if (files.empty()) GTEST_SKIP() << "sample folder " << ORVEX_SAMPLES_DIR << " is absent; the corpus test does not run";
    RoundTripAll(files);
}

TEST_F(WriterCorpusTest, ExampleModelsReadWrittenAndReadAgainAreTheSame) {
    const std::vector<fs::path> files = MetafilesUnder(fs::path(ORVEX_SOURCE_DIR) / "examples" / "models");
    if (files.empty()) GTEST_SKIP() << "no example models; the test does not run";
    RoundTripAll(files);
}

// Models in today's formats, imported and written as 3DMF in each encoding:
// reading that gives what the import gave, by the same measures.
TEST_F(WriterCorpusTest, ImportedModelsWrittenAsMetafilesReadBackAlike) {
    const fs::path root = fs::path(ORVEX_SOURCE_DIR) / ".." / "shared" / "model-samples";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no model samples at " << root << ": the test does not run";
    std::vector<fs::path> files;
    // Whatever isn't .md or .txt is tried as a model. The extension test is case-sensitive.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() != ".md" && entry.path().extension() != ".txt")
            files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    size_t compared = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        TQ3GroupObject model = Q3Import_ReadFile(path.c_str(), nullptr);
        Q3Error_Get(nullptr);
        if (model == 0) continue;  // the broken ones: the importer's own tests cover them
        std::vector<TQ3Object> members;
        TQ3GroupPosition at = 0;
        // Position 0 ends the walk, so an empty group gives no members. The members are written as
        // top-level objects, without the model group around them.
        for (Q3Group_GetFirstPosition(model, &at); at != 0; Q3Group_GetNextPosition(model, &at)) {
            TQ3Object member = 0;
            Q3Group_GetPositionObject(model, at, &member);
            members.push_back(member);
        }
        TQ3ModelSummary source{};
        Q3Model_GetSummary(model, &source);
        for (TQ3MetafileEncoding encoding : kEncodings) {
            SCOPED_TRACE(EncodingName(encoding));
            ReadResult again;
            ReadAll(WriteObjects(members, encoding), again);
            // The members go back into one display group, so that both summaries are taken of a
            // group around the same list.
            TQ3GroupObject group = Q3DisplayGroup_New();
            for (TQ3Object o : again.objects)
                if (o) Q3Group_AddObject(group, o);
            TQ3ModelSummary read{};
            Q3Model_GetSummary(group, &read);
            Q3Object_Dispose(group);
            EXPECT_EQ(read.numTriangles, source.numTriangles);
            EXPECT_EQ(read.numPoints, source.numPoints);
            EXPECT_EQ(read.numMaterials, source.numMaterials);
            EXPECT_EQ(read.numTextures, source.numTextures);
            EXPECT_EQ(0, std::memcmp(&read.bounds, &source.bounds, sizeof read.bounds));
        }
        // The member references are needed by each encoding's write, so they are released only
        // after the loop.
        for (TQ3Object m : members) Q3Object_Dispose(m);
        Q3Object_Dispose(model);
        ++compared;
    }
    // A folder that exists but yields no importable model fails here rather than passing with
    // nothing compared.
    EXPECT_GT(compared, 0u);
    std::printf("[ corpus   ] %zu imported models written as 3DMF in each encoding and read back alike\n", compared);
}

}  // namespace
