// Writing a model file: the format by the path's extension, 3DMF through the
// engine's writer, the triangle formats through the library's exporter.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>

#include "Q3Engine.h"
#include "core/Engine.h"
#include "core/Object.h"
#include "export/SceneBuilder.h"
#include "group/Group.h"

namespace q3::exporter {
namespace {

// One row per writable extension. A null exporter sends the objects to WriteMetafile, any other id
// goes to WriteTriangles, which reports a holdsNot bit only when the model really has that kind of
// data.
struct Format {
    const char* extension;
    const char* name;
    const char* exporter;  // the library's id; null for 3DMF
    TQ3Uns32 holdsNot;     // what the format cannot hold at all
};

// Extensions must be lower case, since FormatOf lowers the path's extension before comparing. The
// row order is visible to callers through the index of Q3Export_GetFormat.
const Format kFormats[] = {
    {"3dmf", "3DMF (binary either byte order, or text)", nullptr, 0},
    {"glb", "glTF 2.0 binary", "glb2", 0},
    {"gltf", "glTF 2.0", "gltf2", 0},
    {"obj", "Wavefront OBJ with its MTL", "obj", kQ3ExportLeftOutTextures | kQ3ExportLeftOutVertexColors},
    {"ply", "Stanford PLY (binary)", "plyb", kQ3ExportLeftOutTextures | kQ3ExportLeftOutMaterials},
    {"stl", "STL (binary)", "stlb",
     kQ3ExportLeftOutTextures | kQ3ExportLeftOutMaterials | kQ3ExportLeftOutVertexColors},
};

// Entry i names the flag 1 << i, so the order here has to follow the bit order of the
// kQ3ExportLeftOut flags.
const char* const kLeftOutNames[kQ3ExportLeftOutCount] = {
    "lines", "points", "textures", "vertex-colours", "materials", "per-triangle-textures", "styles", "lights-cameras"};

// Picks the row from the text after the last dot, ignoring case: "Model.GLB" gives "glb". Answers
// null for an unknown or empty extension.
const Format* FormatOf(const char* path) {
    std::string p(path);
    const size_t dot = p.rfind('.');
    // A slash after the last dot means the dot belongs to a directory, as in "out.v2/model", so
    // the file itself has no extension.
    if (dot == std::string::npos || p.find('/', dot) != std::string::npos) return nullptr;
    std::string ext = p.substr(dot + 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 could become.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const Format& f : kFormats)
        if (ext == f.extension) return &f;
    return nullptr;
}

// Succeeds only if every byte was accepted and the close worked too, since buffered data may not
// reach the disk until fclose. The file is closed even after a short write.
bool WriteBytes(const char* path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Puts the text in the report, cut to fit its buffer, and posts kQ3ErrorInvalidParameter. That
// becomes the latest error; one posted earlier by a deeper call stays available as the first.
TQ3Status Fail(TQ3ExportReport& r, const std::string& message) {
    std::snprintf(r.message, sizeof r.message, "%s", message.c_str());
    PostError(kQ3ErrorInvalidParameter);
    return kQ3Failure;
}

TQ3Status WriteMetafile(const TQ3Object* objects, TQ3Uns32 count, const char* path, TQ3Uns32 options,
                        TQ3ExportReport& r) {
    // Text wins when both option bits are set; with neither, the file is big-endian binary.
    const TQ3MetafileEncoding encoding = (options & kQ3ExportOptionText)           ? kQ3MetafileText
                                         : (options & kQ3ExportOptionLittleEndian) ? kQ3MetafileBinaryLittleEndian
                                                                                    : kQ3MetafileBinaryBigEndian;
    std::snprintf(r.format, sizeof r.format, "%s",
                  encoding == kQ3MetafileText                  ? "3DMF text"
                  : encoding == kQ3MetafileBinaryLittleEndian ? "3DMF binary little-endian"
                                                               : "3DMF binary big-endian");
    TQ3Uns32 leftOut = 0;
    TQ3StorageObject storage = Q3Metafile_Write(objects, count, encoding, &leftOut);
    if (!storage) return Fail(r, std::string(path) + ": the model cannot be written");
    // Any nonzero count or mask from the writer is folded into this single flag.
    if (leftOut) r.leftOut |= kQ3ExportLeftOutLights;
    TQ3Uns32 size = 0, read = 0;
    Q3Storage_GetSize(storage, &size);
    std::vector<uint8_t> bytes(size);
    if (size) Q3Storage_GetData(storage, 0, size, bytes.data(), &read);
    // The bytes are already copied, so the storage is released before the file is written and
    // neither outcome below has to clean it up.
    Q3Object_Dispose(storage);
    if (!WriteBytes(path, bytes.data(), bytes.size()))
        return Fail(r, std::string(path) + ": cannot write the file (" + std::strerror(errno) + ")");
    return kQ3Success;
}

// Turns the objects into one scene through SceneBuilder, fills the report from the builder's
// tallies, then hands the scene to the library under the format's exporter id.
TQ3Status WriteTriangles(const Format& format, const TQ3Object* objects, TQ3Uns32 count, const char* path,
                         TQ3ExportReport& r) {
    std::snprintf(r.format, sizeof r.format, "%s", format.name);
    SceneBuilder builder;
    builder.Add(objects, count);
    r.numMeshes = builder.Meshes();
    r.numTriangles = builder.Triangles();
    r.numTextures = builder.Textures();
    r.leftOut |= builder.LeftOut();
    // The loss is flagged only if the model has textures. With three textures and OBJ, the flag is
    // set and the next statement brings numTextures from 3 to 0, because the report counts what
    // the file holds.
    if (builder.Textures() > 0) r.leftOut |= format.holdsNot & kQ3ExportLeftOutTextures;
    if (format.holdsNot & kQ3ExportLeftOutTextures) r.numTextures = 0;
    if (builder.Materials()) r.leftOut |= format.holdsNot & kQ3ExportLeftOutMaterials;
    if (builder.VertexColors()) r.leftOut |= format.holdsNot & kQ3ExportLeftOutVertexColors;
    std::unique_ptr<aiScene> scene = builder.Take();
    // A null scene means nothing was turned into triangles, so no file is started.
    if (!scene) return Fail(r, std::string(path) + ": the model holds no triangles to write");
    Assimp::Exporter exporter;
    if (exporter.Export(scene.get(), format.exporter, path) != aiReturn_SUCCESS)
        return Fail(r, std::string(path) + ": " + exporter.GetErrorString());
    return kQ3Success;
}

}  // namespace
}  // namespace q3::exporter

using namespace q3;
using namespace q3::exporter;

extern "C" {

// Checks everything it can before a file is opened, then branches on the format's exporter. The
// report is reset first, so a failed call never leaves results from an earlier one in it.
Q3_EXTERN TQ3Status Q3Model_WriteFile(const TQ3Object* objects, TQ3Uns32 count, const char* path, TQ3Uns32 options,
                                      TQ3ExportReport* report) {
    TQ3ExportReport scratch;
    // Without a caller's report the results go to a local one, so the code below needs no null
    // checks.
    TQ3ExportReport& r = report ? *report : scratch;
    r = TQ3ExportReport{};
    // A null objects pointer is accepted when count is 0. The path has to be checked here because
    // FormatOf builds a std::string from it.
    if (!NotNull(path) || (count > 0 && !NotNull(objects))) return Fail(r, "no file or no objects named");
    if (!RequireRunning()) return kQ3Failure;
    // One dead handle refuses the whole call, before an existing file at the path could be
    // overwritten.
    for (TQ3Uns32 i = 0; i < count; ++i)
        if (!Find(objects[i])) return Fail(r, "an object to write is not a live engine object");
    const Format* format = FormatOf(path);
    if (!format) return Fail(r, std::string(path) + ": no format writes this extension (3dmf, glb, gltf, obj, ply, stl)");
    try {
        if (!format->exporter) return WriteMetafile(objects, count, path, options, r);
        return WriteTriangles(*format, objects, count, path, r);
    } catch (const std::bad_alloc&) {
        // Caught here so that running out of memory does not cross the C interface as an
        // exception. The message is formatted straight into the report, as building a std::string
        // as Fail's callers do could throw again.
        PostError(kQ3ErrorOutOfMemory);
        std::snprintf(r.message, sizeof r.message, "%s: out of memory", path);
        return kQ3Failure;
    }
}

// Reads inPath into a group, then passes the group's entries to Q3Model_WriteFile, which resets
// and fills the same report.
Q3_EXTERN TQ3Status Q3Model_Convert(const char* inPath, const char* outPath, TQ3Uns32 options,
                                    TQ3ExportReport* report) {
    TQ3ExportReport scratch;
    TQ3ExportReport& r = report ? *report : scratch;
    r = TQ3ExportReport{};
    if (!NotNull(inPath) || !NotNull(outPath)) return Fail(r, "no file named");
    // Tested before the import, so a wrong output extension does not cost reading a whole model.
    if (!FormatOf(outPath))
        return Fail(r, std::string(outPath) + ": no format writes this extension (3dmf, glb, gltf, obj, ply, stl)");
    TQ3ImportReport in{};
    TQ3GroupObject model = Q3Model_ReadFile(inPath, &in);
    // The importer's own message is preferred; the general one is used only when it left the text
    // empty.
    if (!model) return Fail(r, in.message[0] ? in.message : std::string(inPath) + ": cannot be read");
    // The model's top-level objects are what is written, not the group that holds them.
    std::vector<TQ3Object> objects;
    // The handles are copied without adding references. The group keeps the objects alive, so it
    // must not be disposed until the write has returned.
    for (const Group::Entry& entry : static_cast<Group*>(Peek(model))->Entries()) objects.push_back(entry.object);
    TQ3Status status = Q3Model_WriteFile(objects.data(), static_cast<TQ3Uns32>(objects.size()), outPath, options, &r);
    Q3Object_Dispose(model);
    return status;
}

Q3_EXTERN TQ3Uns32 Q3Export_CountFormats(void) { return sizeof kFormats / sizeof kFormats[0]; }

Q3_EXTERN TQ3Status Q3Export_GetFormat(TQ3Uns32 index, TQ3ExportFormat* format) {
    if (!NotNull(format)) return kQ3Failure;
    // The index is unsigned, so a caller's -1 arrives as a huge value and is refused here as well.
    if (index >= Q3Export_CountFormats()) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    *format = {kFormats[index].name, kFormats[index].extension};
    return kQ3Success;
}

Q3_EXTERN const char* Q3Export_GetLeftOutName(TQ3Uns32 mask) {
    // Matches exactly one bit: 4 is 1 << 2 and gives "textures", while 0 or a combination such as
    // 6 gives null. Callers must test a report's leftOut one bit at a time.
    for (int i = 0; i < kQ3ExportLeftOutCount; ++i)
        if (mask == (1u << i)) return kLeftOutNames[i];
    return nullptr;
}

}  // extern "C"
