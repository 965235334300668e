// Q3File_GetReport: what opening and reading a file found (3DMF or not, and
// what it looks like when not; where the objects stopped short of the end),
// whether the objects were read or skipped.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ReadHelpers.h"

namespace {

// Builds small files in memory, runs them through open, read or skip, and close, then compares the
// resulting report with known values. One helper does that whole cycle, and the table-driven tests
// feed it foreign formats, whole files and cut files. Binary input is assembled byte by byte so
// that every expected stopping offset can be worked out from fixed sizes. The last test asks for
// reports without opening a file.
const std::string kHeader = "3DMetafile ( 1 6 Normal tableofcontents0> )\n";

// Opens the bytes, reads (or skips) every object, closes, reports.
TQ3FileReport Report(const std::string& bytes, bool skip) {
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage =
        Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(bytes.data()), TQ3Uns32(bytes.size()));
    Q3File_SetStorage(file, storage);
    // Reading goes on after this release, so the file has to hold its own reference to the
    // storage.
    if (storage) Q3Object_Dispose(storage);
    TQ3FileMode mode = 0;
    if (Q3File_OpenRead(file, &mode) == kQ3Success) {
        // The count bounds the loop at one pass more than there are bytes, so a reader that stops
        // advancing fails the test instead of hanging it.
        for (size_t n = 0; n <= bytes.size() && Q3File_IsEndOfFile(file) == kQ3False; ++n) {
            if (skip) {
                Q3File_SkipObject(file);
            } else if (TQ3Object o = Q3File_ReadObject(file)) {
                Q3Object_Dispose(o);
            }
        }
        Q3File_Close(file);
    }
    TQ3FileReport report{};
    // Asked after the close, and also when the open failed, so the findings have to outlast both.
    EXPECT_EQ(Q3File_GetReport(file, &report), kQ3Success);
    Q3Object_Dispose(file);
    return report;
}

// The braces build the string from four separate chars, so zero bytes survive: 16 becomes 00 00 00
// 10.
std::string Big32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The binary header, then `n` triangles of 44 bytes each.
std::string BinaryTriangles(int n) {
    std::string out = "3DMF" + Big32(16) + Big32(0x00010006) + Big32(0) + Big32(0) + Big32(0);
    // The size field counts the data alone: 36 bytes for three points of three floats, plus 8 of
    // framing, makes 44.
    for (int i = 0; i < n; ++i) out += "trng" + Big32(36) + std::string(36, '\0');
    return out;
}

class FileReportTest : public EngineTest {};

TEST_F(FileReportTest, SaysWhatBytesThatAreNot3dmfLookLike) {
    const struct {
        std::string bytes;
        const char* looksLike;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "a PNG image"},
        {"\xFF\xD8\xFF\xE0 jfif", "a JPEG image"},
        {"# exported\n\nv 0 0 0\nv 1 0 0\nf 1 2 3\n", "OBJ text"},
        {"ply\nformat ascii 1.0\n", "PLY"},
        {"solid cube\n facet normal 0 0 1\n", "STL text"},
        {"glTF" + std::string("\x02\0\0\0", 4), "binary glTF"},
        {"{\n  \"asset\": {\"version\": \"2.0\"}\n}\n", "glTF (JSON)"},
        {"PK\x03\x04 archive", "a ZIP archive"},
        {"these are not the droids\n", "plain text"},
        {std::string("\x01\x02\xfe\xff\x00\x10", 6), ""},
    };
    for (const auto& c : cases) {
        const TQ3FileReport r = Report(c.bytes, false);
        EXPECT_EQ(r.isMetafile, kQ3False) << c.looksLike;
        EXPECT_STREQ(r.looksLike, c.looksLike);
        EXPECT_EQ(r.size, c.bytes.size());
    }
}

TEST_F(FileReportTest, SaysWhereTheObjectsStopShortOfTheEnd) {
    // 24 header bytes and three times 44 make 156, so the first cut leaves 146 bytes and the
    // reader must fall back to 112.
    const std::string whole = BinaryTriangles(3);
    const struct {
        std::string what, bytes;
        uint32_t stoppedAt;
    } cases[] = {
        {"whole binary", whole, uint32_t(whole.size())},
        {"binary cut inside its third triangle", whole.substr(0, whole.size() - 10), 24 + 2 * 44},
        {"binary cut inside a framing", whole.substr(0, 24 + 44 + 5), 24 + 44},
        {"binary with zero bytes after its objects", whole + std::string(12, '\0'), uint32_t(whole.size() + 12)},
        {"whole text", kHeader + "Point ( 1 2 3 )\n# the end\n", uint32_t(kHeader.size() + 26)},
        {"text cut inside its second object", kHeader + "Point ( 1 2 3 )\nPoint ( 4 5", uint32_t(kHeader.size() + 16)},
        {"text with a parenthesis where an object should be", kHeader + "Point ( 1 2 3 )\n( 4 5 6 )\n",
         uint32_t(kHeader.size() + 15)},  // right after the last whole object
    };
    for (const auto& c : cases) {
        // Skipping has to find the same boundaries as reading, so both share one expected offset.
        for (const bool skip : {false, true}) {
            const TQ3FileReport r = Report(c.bytes, skip);
            EXPECT_EQ(r.isMetafile, kQ3True) << c.what;
            EXPECT_STREQ(r.looksLike, "") << c.what;
            EXPECT_EQ(r.size, c.bytes.size()) << c.what;
            EXPECT_EQ(r.stoppedAt, c.stoppedAt) << c.what << (skip ? ", skipped" : ", read");
        }
    }
}

TEST_F(FileReportTest, RefusesBadArguments) {
    TQ3FileReport report{};
    // A number that no call here returned as an object must be refused, not followed.
    EXPECT_EQ(Q3File_GetReport(0x12345, &report), kQ3Failure);
    TQ3FileObject file = Q3File_New();
    EXPECT_EQ(Q3File_GetReport(file, nullptr), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorNULLParameter);
    // A file never opened reports nothing read.
    ASSERT_EQ(Q3File_GetReport(file, &report), kQ3Success);
    EXPECT_EQ(report.isMetafile, kQ3False);
    EXPECT_EQ(report.size, 0u);
    Q3Object_Dispose(file);
}

}  // namespace
