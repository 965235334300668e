// The real files in the sample folder: every file that holds geometry loads,
// with its objects counted and its bounds taken by a bounding pass; a
// little-endian twin of a sample reads like the sample; and the text and
// binary forms of one model give the same geometry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "geometry/Geometry.h"
#include "ModelFiles.h"
#include "ReadHelpers.h"

namespace fs = std::filesystem;

namespace {

class CorpusTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!fs::is_directory(ORVEX_SAMPLES_DIR))
            GTEST_SKIP() << "sample folder " << ORVEX_SAMPLES_DIR << " is absent; the corpus tests do not run";
    }
};

std::vector<uint8_t> Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> Samples() { return MetafilesUnder(ORVEX_SAMPLES_DIR); }

// The one sample whose path ends so (the logo model comes in two forms).
fs::path SampleEndingWith(const std::string& tail) {
    for (const fs::path& path : Samples()) {
        std::string s = path.generic_string();
        if (s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0) return path;
    }
    return {};
}

// A sample by its folder and name ("Geometry/Box.3dmf"), or by the ending of
// its name alone ("-Logo.3dmf").
fs::path SampleNamed(const std::string& name) {
    return SampleEndingWith(name[0] == '-' ? name : "/" + name);
}

bool IsBinary(const std::vector<uint8_t>& bytes) { return bytes.size() >= 4 && std::memcmp(bytes.data(), "3DMF", 4) == 0; }

// Whether a file names a geometry class this reader builds.
bool HoldsGeometry(const std::vector<uint8_t>& bytes) {
    static const char* kCodes[] = {"tmsh", "box ", "cone", "cyln", "disk", "elps", "elpd", "tors", "trng",
                                   "plyg", "gpgn", "mesh", "line", "plyl", "pnt ", "mrkr", "trig", "nrbc", "nrbp", "mrkp"};
    static const char* kKeywords[] = {"TriMesh", "Box", "Cone", "Cylinder", "Disk", "Ellipse", "Ellipsoid",
                                      "Torus", "Triangle", "Polygon", "GeneralPolygon", "Mesh", "Line",
                                      "PolyLine", "Point", "Marker", "TriGrid", "NURBCurve", "NURBPatch",
                                      "PixmapMarker"};
    std::string text(bytes.begin(), bytes.end());
    if (IsBinary(bytes)) {
        for (const char* code : kCodes)
            if (text.find(code) != std::string::npos) return true;
        return false;
    }
    // A keyword at the start of a word and followed by its parenthesis.
    for (const char* keyword : kKeywords) {
        for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1)) {
            size_t after = at + std::strlen(keyword);
            while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
            bool starts = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
            if (starts && after < text.size() && text[after] == '(') return true;
        }
    }
    return false;
}

// Geometry objects by class, looking into groups.
void CountGeometry(TQ3Object object, std::map<TQ3ObjectType, int>& counts) {
    if (Q3Object_IsType(object, kQ3ShapeTypeGeometry)) ++counts[Q3Object_GetLeafType(object)];
    if (!Q3Object_IsType(object, kQ3ShapeTypeGroup)) return;
    TQ3GroupPosition position = 0;
    for (Q3Group_GetFirstPosition(object, &position); position; Q3Group_GetNextPosition(object, &position)) {
        TQ3Object member = 0;
        if (Q3Group_GetPositionObject(object, position, &member) != kQ3Success) break;
        CountGeometry(member, counts);
        Q3Object_Dispose(member);
    }
}

int Total(const std::map<TQ3ObjectType, int>& counts) {
    int n = 0;
    for (const auto& [type, count] : counts) n += count;
    return n;
}

// Geometry objects in reading order, looking into groups (references taken).
void Flatten(TQ3Object object, std::vector<TQ3Object>& out) {
    if (Q3Object_IsType(object, kQ3ShapeTypeGeometry)) out.push_back(Q3Shared_GetReference(object));
    if (!Q3Object_IsType(object, kQ3ShapeTypeGroup)) return;
    TQ3GroupPosition position = 0;
    for (Q3Group_GetFirstPosition(object, &position); position; Q3Group_GetNextPosition(object, &position)) {
        TQ3Object member = 0;
        if (Q3Group_GetPositionObject(object, position, &member) != kQ3Success) break;
        Flatten(member, out);
        Q3Object_Dispose(member);
    }
}

// Two reads give the same geometry: the same classes in the same order, and
// tessellations with the same points, triangles and colours.
void ExpectSameGeometry(const ReadResult& a, const ReadResult& b, float tolerance) {
    std::vector<TQ3Object> ga, gb;
    for (TQ3Object o : a.objects)
        if (o) Flatten(o, ga);
    for (TQ3Object o : b.objects)
        if (o) Flatten(o, gb);
    EXPECT_FALSE(ga.empty());
    ASSERT_EQ(ga.size(), gb.size());
    for (size_t i = 0; i < ga.size(); ++i) {
        SCOPED_TRACE("geometry " + std::to_string(i));
        ASSERT_EQ(Q3Object_GetLeafType(ga[i]), Q3Object_GetLeafType(gb[i]));
        const q3::MeshView& ma = q3::Get<q3::Geometry>(ga[i], kQ3ShapeTypeGeometry)->Mesh();
        const q3::MeshView& mb = q3::Get<q3::Geometry>(gb[i], kQ3ShapeTypeGeometry)->Mesh();
        ASSERT_EQ(ma.numPoints, mb.numPoints);
        ASSERT_EQ(ma.numTriangles, mb.numTriangles);
        EXPECT_EQ(ma.colors == nullptr, mb.colors == nullptr);
        EXPECT_EQ(ma.uvs == nullptr, mb.uvs == nullptr);
        for (TQ3Uns32 p = 0; p < ma.numPoints; ++p) {
            EXPECT_NEAR(ma.points[p].x, mb.points[p].x, tolerance);
            EXPECT_NEAR(ma.points[p].y, mb.points[p].y, tolerance);
            EXPECT_NEAR(ma.points[p].z, mb.points[p].z, tolerance);
            if (ma.colors && mb.colors) {
                EXPECT_NEAR(ma.colors[p].r, mb.colors[p].r, 1e-5f);
                EXPECT_NEAR(ma.colors[p].g, mb.colors[p].g, 1e-5f);
                EXPECT_NEAR(ma.colors[p].b, mb.colors[p].b, 1e-5f);
            }
        }
        for (TQ3Uns32 t = 0; t < ma.numTriangles; ++t)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(ma.triangles[t].pointIndices[k], mb.triangles[t].pointIndices[k]);
    }
    for (TQ3Object o : ga) Q3Object_Dispose(o);
    for (TQ3Object o : gb) Q3Object_Dispose(o);
}

TEST_F(CorpusTest, EveryFileWithGeometryLoads) {
    int files = 0, withGeometry = 0;
    for (const fs::path& path : Samples()) {
        SCOPED_TRACE(path.string());
        std::vector<uint8_t> bytes = Load(path);
        ReadResult result;
        ReadAll(bytes, result);
        ++files;
        EXPECT_TRUE(result.opened);
        // Files named for a topology error hold geometry that is invalid on
        // purpose (no vertices, a single point): reading them must only end well.
        if (!HoldsGeometry(bytes) || path.filename().string().find("~TopoErr") != std::string::npos) continue;
        ++withGeometry;
        std::map<TQ3ObjectType, int> counts;
        for (TQ3Object o : result.objects)
            if (o) CountGeometry(o, counts);
        EXPECT_GT(Total(counts), 0) << "objects read: " << result.Count();
        // Every point counts, also those of faces too thin or too tangled to
        // fill (the "GeoWarn" and self-crossing samples).
        TQ3BoundingBox box = Bounds(result);
        EXPECT_FALSE(box.isEmpty);
        EXPECT_LE(box.min.x, box.max.x);
    }
    EXPECT_GT(files, 100);
    EXPECT_GT(withGeometry, 100);
}

// Geometry counts as "code=n" words in type order, e.g. "cone=1 tors=1".
std::string CountText(const std::map<TQ3ObjectType, int>& counts) {
    std::string text;
    for (const auto& [type, count] : counts) {
        if (!text.empty()) text += ' ';
        for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(type >> shift & 0xFF);
        text += '=' + std::to_string(count);
    }
    return text;
}

// One or more samples of every class, with the bounds their numbers give:
// degenerate ones keep the points they have, partial quadrics cover only
// their sweep, and self-crossing polygons reach their outermost vertices.
TEST_F(CorpusTest, SamplesWithKnownContent) {
    struct Case {
        const char* file;
        const char* counts;
        TQ3Point3D min, max;
    };
    const Case cases[] = {
        {"3DMF/F15.3dmf", "tmsh=1", {-0.266596f, -0.179106f, -0.36024f}, {0.202857f, 0.159957f, 0.285092f}},
        {"3DMF/Pod-Racer.3dmf", "tmsh=6", {-140, -35, -112.301f}, {140, 40.6f, 133}},
        // The cone's base (radius 0.3 round the y axis) bounds z.
        {"-Logo.3dmf", "cone=1 elpd=1 tors=1", {-1.79497f, -0.919239f, -0.3f}, {0.919239f, 1.79497f, 0.3f}},
        {"3DMF/nurb.3DMF", "mrkr=9 nrbc=1 plyl=1", {-1, -1, 0}, {1, 1, 0}},
        {"Geometry/Box.3dmf", "box =1", {-3, -2, -1}, {3, 2, 1}},
        {"Geometry/Box~GeoWarn1.3dmf", "box =1", {-3, 0, 0}, {3, 0, 0}},
        {"Geometry/Cone_Default.3dmf", "cone=1", {0, -1, -1}, {1, 1, 1}},  // along +x, as its comment states
        {"Geometry/Cone~GeoWarn0.3dmf", "cone=1", {0, 0, 0}, {0, 0, 0}},
        {"Geometry/Cylinder_PartialC.3dmf", "cyln=1", {-3, -2, -1}, {3, 0, 1}},
        {"Geometry/Disk_PartialA.3dmf", "disk=1", {-3, -2, 0}, {0, 2, 0}},
        {"Geometry/Ellipse.3dmf", "elps=1", {-3, -2, 0}, {3, 2, 0}},
        {"Geometry/Ellipsoid_PartialD.3dmf", "elpd=1", {-3, -1.41421f, -1}, {3, 1.41421f, 1}},
        {"Geometry/GeneralPolygon_ComplexG.3dmf", "gpgn=1", {-3, -3, 0}, {3, 3, 0}},
        {"Geometry/GeneralPolygon_Nonplanar.3dmf", "gpgn=1", {-3, -2, -1}, {3, 2, 1}},
        {"Geometry/GeneralPolygon~GeoWarn2.3dmf", "gpgn=1", {-3, 0, 0}, {3, 0, 0}},
        {"Geometry/Line.3dmf", "line=1", {-3, 0, 0}, {3, 0, 0}},
        {"Geometry/Marker.3dmf", "mrkr=5", {0, 0, 0}, {0, 0, 0}},
        {"Geometry/Mesh_ComplexH.3dmf", "mesh=1", {-4, -4, 0}, {4, 4, 0}},
        {"Geometry/Mesh_Unoriented.3dmf", "mesh=1", {-6, -2, -1}, {6, 3, 1}},
        {"Geometry/Mesh~GeoWarn1.3dmf", "mesh=1", {-3, 0, 0}, {3, 0, 0}},
        // A cubic through its end points whose middle knots give (0 + 4 * 2 + 0) / 6 at most.
        {"Geometry/NURBCurve.3dmf", "nrbc=1", {-4, 0, 0}, {4, 4.0f / 3, 0}},
        {"Geometry/NURBCurve_PolyLine.3dmf", "nrbc=1", {-3, -2, -1}, {3, 2, 1}},
        {"Geometry/PixmapMarker.3dmf", "mrkp=1", {0, 0, 0}, {0, 0, 0}},
        {"Geometry/Point.3dmf", "pnt =1", {0, 0, 0}, {0, 0, 0}},
        {"Geometry/Polygon.3dmf", "plyg=1", {0, 0, 0}, {2, 2, 0}},
        {"Geometry/PolyLine.3dmf", "plyl=1", {-3, -2, -1}, {3, 2, 1}},
        {"Geometry/TriMesh-fancy.3dmf", "tmsh=1", {-20, -20, 0}, {20, 30, 0}},
        {"Geometry/Triangle.3dmf", "trng=1", {-1.5f, -1.5f, 0}, {1.5f, 1.5f, 0}},
        {"Misc/references.3dmf", "tmsh=6", {-0.5f, -0.7f, 0}, {1, 1, 0}},
        {"Shaders/texture-interference.3dmf", "cone=1 elpd=1 tmsh=1 tors=1", {-1.79497f, -1.41421f, -0.3f},
         {1.41421f, 1.79497f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes = Load(SampleNamed(c.file));
        ASSERT_FALSE(bytes.empty());
        ReadResult result;
        ReadAll(bytes, result);
        std::map<TQ3ObjectType, int> counts;
        for (TQ3Object o : result.objects)
            if (o) CountGeometry(o, counts);
        EXPECT_EQ(CountText(counts), c.counts);
        TQ3BoundingBox box = Bounds(result);
        ASSERT_FALSE(box.isEmpty);
        for (int i = 0; i < 3; ++i) {
            const float tolerance = 1e-4f * (1 + std::fabs((&c.max.x)[i] - (&c.min.x)[i]));
            EXPECT_NEAR((&box.min.x)[i], (&c.min.x)[i], tolerance) << "axis " << i;
            EXPECT_NEAR((&box.max.x)[i], (&c.max.x)[i], tolerance) << "axis " << i;
        }
    }
}

TEST_F(CorpusTest, TextAndBinaryLogoGiveTheSameGeometry) {
    std::vector<uint8_t> binary = Load(SampleEndingWith("-Logo.3dmf"));
    std::vector<uint8_t> text = Load(SampleEndingWith("-Logo-as-text.3dmf"));
    ASSERT_FALSE(binary.empty());
    ASSERT_FALSE(text.empty());
    ReadResult fromBinary, fromText;
    ReadAll(binary, fromBinary);
    ReadAll(text, fromText);
    std::map<TQ3ObjectType, int> binaryCounts, textCounts;
    for (TQ3Object o : fromBinary.objects)
        if (o) CountGeometry(o, binaryCounts);
    for (TQ3Object o : fromText.objects)
        if (o) CountGeometry(o, textCounts);
    EXPECT_EQ(binaryCounts, textCounts);
    EXPECT_EQ(textCounts[kQ3GeometryTypeTorus], 1);
    ExpectSameGeometry(fromBinary, fromText, 1e-4f);
    TQ3BoundingBox a = Bounds(fromBinary), b = Bounds(fromText);
    ASSERT_FALSE(a.isEmpty);
    ASSERT_FALSE(b.isEmpty);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR((&a.min.x)[i], (&b.min.x)[i], 1e-4);
        EXPECT_NEAR((&a.max.x)[i], (&b.max.x)[i], 1e-4);
    }
}

// Byte-swaps a big-endian file whose objects hold only 32-bit fields (plus
// the header's and tables' 64-bit pointers) into its little-endian twin.
bool SwapObjects(std::vector<uint8_t>& b, size_t pos, size_t end) {
    auto swap4 = [&](size_t at) { std::reverse(b.begin() + at, b.begin() + at + 4); };
    auto swap8 = [&](size_t at) { std::reverse(b.begin() + at, b.begin() + at + 8); };
    auto big32 = [&](size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    };
    while (pos + 8 <= end) {
        std::string code(b.begin() + pos, b.begin() + pos + 4);
        uint32_t size = big32(pos + 4);
        if (pos + 8 + size > end || size % 4 != 0) return false;
        swap4(pos);
        swap4(pos + 4);
        size_t data = pos + 8;
        if (code == "cntr" || code == "bgng") {
            if (!SwapObjects(b, data, data + size)) return false;
        } else if (code == "toc ") {
            swap8(data);
            for (size_t at = data + 8; at < data + 28; at += 4) swap4(at);
            for (size_t at = data + 28; at + 16 <= data + size; at += 16) {
                swap4(at);
                swap8(at + 4);
                swap4(at + 12);
            }
        } else if (code == "tmsh" || code == "strc" || code == "type" || code == "mrkr" || code == "txpm" ||
                   code == "txmm" || code == "atar") {
            return false;  // narrow fields or bytes: not a word-only file
        } else {
            for (size_t at = data; at < data + size; at += 4) swap4(at);
        }
        pos = data + size;
    }
    return pos == end;
}

bool LittleEndianTwin(std::vector<uint8_t> big, std::vector<uint8_t>& little) {
    if (big.size() < 24) return false;
    std::reverse(big.begin(), big.begin() + 4);
    std::reverse(big.begin() + 4, big.begin() + 8);
    std::reverse(big.begin() + 8, big.begin() + 10);
    std::reverse(big.begin() + 10, big.begin() + 12);
    std::reverse(big.begin() + 12, big.begin() + 16);
    std::reverse(big.begin() + 16, big.begin() + 24);
    if (!SwapObjects(big, 24, big.size())) return false;
    little = std::move(big);
    return true;
}

TEST_F(CorpusTest, LittleEndianTwinsReadLikeTheSamples) {
    int twins = 0;
    for (const char* name : {"-Logo.3dmf", "/Triangle.3dmf", "/Line.3dmf", "/Point.3dmf"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> big = Load(SampleEndingWith(name));
        std::vector<uint8_t> little;
        ASSERT_TRUE(LittleEndianTwin(big, little));
        ++twins;
        ReadResult a, b;
        ReadAll(big, a);
        ReadAll(little, b);
        ASSERT_EQ(a.objects.size(), b.objects.size());
        for (size_t i = 0; i < a.objects.size(); ++i)
            EXPECT_EQ(Q3Object_GetLeafType(a.objects[i]), Q3Object_GetLeafType(b.objects[i]));
        TQ3BoundingBox ba = Bounds(a), bb = Bounds(b);
        EXPECT_EQ(ba.isEmpty, bb.isEmpty);
        EXPECT_EQ(std::memcmp(&ba.min, &bb.min, sizeof ba.min), 0);
        EXPECT_EQ(std::memcmp(&ba.max, &bb.max, sizeof ba.max), 0);
        ExpectSameGeometry(a, b, 0.0f);
    }
    EXPECT_EQ(twins, 4);
}

// Every prefix of a few small real files, binary and text, reads without
// harm and leaves nothing alive (each prefix is its own exact-size copy, so
// the sanitizers catch any read past it).
TEST_F(CorpusTest, TruncatedSamplesAreHarmless) {
    for (const char* name : {"-Logo.3dmf", "3DMF/nurb.3DMF", "Geometry/Polygon.3dmf"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = Load(SampleNamed(name));
        ASSERT_FALSE(bytes.empty());
        size_t whole = 0;
        for (size_t size = 0; size <= bytes.size(); ++size) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
            {
                ReadResult result;
                ReadAll(cut.data(), cut.size(), result);
                // What was read is sound to submit (bounded whenever an object was added).
                if (result.Count() != whole) Bounds(result);
                whole = result.Count();
            }
            ASSERT_EQ(Q3Object_GetLiveCount(), 0u) << "size " << size;
        }
        EXPECT_GT(whole, 0u);
    }
}

}  // namespace
