// `orvex info MODEL [--json]`: what a model file holds, as the engine reads it.
#include <cmath>
#include <cstdio>
#include <string>

#include "Commands.h"
#include "Q3Engine.h"

namespace orvex::tool {
namespace {

struct KindName {
    TQ3ObjectType type;
    const char* name;
};

// This table has to stand before the function KindName: once that is declared, the bare name means
// the function and hides the struct, which is also why the loop there uses auto.
constexpr KindName kKindNames[] = {
    {kQ3GeometryTypeBox, "box"},
    {kQ3GeometryTypeCone, "cone"},
    {kQ3GeometryTypeCylinder, "cylinder"},
    {kQ3GeometryTypeDisk, "disk"},
    {kQ3GeometryTypeEllipse, "ellipse"},
    {kQ3GeometryTypeEllipsoid, "ellipsoid"},
    {kQ3GeometryTypeGeneralPolygon, "general polygon"},
    {kQ3GeometryTypeLine, "line"},
    {kQ3GeometryTypeMarker, "marker"},
    {kQ3GeometryTypeMesh, "mesh"},
    {kQ3GeometryTypeNURBCurve, "NURB curve"},
    {kQ3GeometryTypeNURBPatch, "NURB patch"},
    {kQ3GeometryTypePixmapMarker, "pixmap marker"},
    {kQ3GeometryTypePoint, "point"},
    {kQ3GeometryTypePolygon, "polygon"},
    {kQ3GeometryTypePolyLine, "polyline"},
    {kQ3GeometryTypePolyhedron, "polyhedron"},
    {kQ3GeometryTypeTorus, "torus"},
    {kQ3GeometryTypeTriangle, "triangle"},
    {kQ3GeometryTypeTriGrid, "trigrid"},
    {kQ3GeometryTypeTriMesh, "trimesh"},
};

// A type missing from the table is spelled out as its four bytes, highest first, so 0x41424344
// gives "ABCD". The caller thus gets a label for a kind the table does not know.
std::string KindName(TQ3ObjectType type) {
    for (const auto& k : kKindNames)
        if (k.type == type) return k.name;
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) code += char((uint32_t(type) >> shift) & 0xFF);
    return code;
}

std::string Json(const std::string& text) {
    std::string out = "\"";
    // The bytes are read unsigned so that those of a UTF-8 letter, 0x80 and up, fail the test
    // against 0x20 and pass through unchanged. As negative chars they would be escaped as control
    // characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// A bound as JSON: a value that is not finite is no number JSON knows.
std::string Number(float value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    // Nine significant digits are enough to read the same float back; 0.1f comes out as
    // 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// The lists are first joined into strings in the chosen form, and the output is then printed from
// them. Both forms draw on the same report and summary, so a new field has to be added to each.
void Print(const TQ3ImportReport& report, const TQ3ModelSummary& s, bool json) {
    const TQ3BoundingBox& b = s.bounds;
    const float bounds[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
    std::string leftOut, objects, boundsText;
    // Each set bit is looked up by its mask, lowest first: a leftOut of 5 names bit 0 and then bit
    // 2, with a comma between them.
    for (int bit = 0; bit < kQ3ImportLeftOutCount; ++bit)
        if (report.leftOut & (1u << bit)) {
            const char* word = Q3Import_GetLeftOutName(1u << bit);
            if (json) leftOut += std::string(leftOut.empty() ? "" : ", ") + Json(word);
            else leftOut += std::string(leftOut.empty() ? "" : ", ") + word;
        }
    // kinds and kindCounts run in parallel. Two meshes read "mesh": 2 in JSON and 2 mesh in plain
    // text.
    for (TQ3Uns32 i = 0; i < s.numKinds; ++i) {
        if (json)
            objects += std::string(i == 0 ? "" : ", ") + Json(KindName(s.kinds[i])) + ": " + std::to_string(s.kindCounts[i]);
        else
            objects += std::string(i == 0 ? "" : ", ") + std::to_string(s.kindCounts[i]) + " " + KindName(s.kinds[i]);
    }
    // An empty box adds no numbers at all; the printing below tests isEmpty again and writes null
    // or "empty" instead. Otherwise the three minimums come before the three maximums.
    for (int i = 0; i < 6 && !b.isEmpty; ++i) boundsText += std::string(i == 0 ? "" : json ? ", " : " ") + Number(bounds[i]);
    if (json) {
        // The strings whose c_str() is passed here are temporaries that last until the whole call
        // ends, so the pointers stay valid while printf reads them.
        std::printf("{\"format\": %s, \"objects\": {%s}, \"triangles\": %llu, \"vertices\": %llu, "
                    "\"materials\": %u, \"textures\": %u, \"bounds\": %s, \"left_out\": [%s]}\n",
                    Json(report.format).c_str(), objects.c_str(), (unsigned long long)s.numTriangles,
                    (unsigned long long)s.numPoints, s.numMaterials, s.numTextures,
                    b.isEmpty ? "null" : ("[" + boundsText + "]").c_str(), leftOut.c_str());
        return;
    }
    std::printf("format: %s\n", report.format);
    std::printf("objects: %s\n", objects.empty() ? "none" : objects.c_str());
    std::printf("triangles: %llu\n", (unsigned long long)s.numTriangles);
    std::printf("vertices: %llu\n", (unsigned long long)s.numPoints);
    std::printf("materials: %u\n", s.numMaterials);
    std::printf("textures: %u\n", s.numTextures);
    std::printf("bounds: %s\n", b.isEmpty ? "empty" : boundsText.c_str());
    std::printf("left out: %s\n", leftOut.empty() ? "nothing" : leftOut.c_str());
}

}  // namespace

// Returns 2 for a wrong command line, 1 when the engine does not start or the model cannot be read
// or measured, and 0 once the summary is printed.
int RunInfo(const Args& args) {
    std::string path;
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (path.empty() && !arg.empty() && (arg[0] != '-' || arg == "-")) {
            // A lone "-" counts as a path and goes to the reader as it stands. A second path, an
            // empty argument or another option falls through to the usage message.
            path = arg;
        } else {
            std::fprintf(stderr, "usage: %s\n", kInfoUsage);
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: %s\n", kInfoUsage);
        return 2;
    }
    if (Q3Initialize() != kQ3Success) {
        std::fprintf(stderr, "orvex info: the engine did not start\n");
        return 1;
    }
    TQ3ImportReport report{};
    TQ3GroupObject model = Q3Model_ReadFile(path.c_str(), &report);
    // From here failures set status instead of returning, so that every outcome reaches the
    // clean-up at the end.
    int status = 0;
    TQ3ModelSummary summary{};
    if (model == 0) {
        std::fprintf(stderr, "orvex info: %s\n", report.message);
        status = 1;
    } else if (Q3Model_GetSummary(model, &summary) != kQ3Success) {
        std::fprintf(stderr, "orvex info: %s: cannot measure the model\n", path.c_str());
        status = 1;
    } else {
        Print(report, summary, json);
    }
    // The model belongs to the engine's library, so it is released while the engine still runs,
    // before Q3Exit.
    if (model != 0) Q3Object_Dispose(model);
    Q3Exit();
    return status;
}

}  // namespace orvex::tool
