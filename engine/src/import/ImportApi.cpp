// The importer's entry points: the library reads the model with post-processing
// chosen for robustness, the converter makes the engine objects.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "Q3Import.h"
#include "core/Engine.h"
#include "import/ModelFiles.h"
#include "import/SceneConverter.h"

namespace q3::import {
namespace {

// Polygons become triangles; the scene is checked whole (indices within
// their arrays, counts consistent) before we see it; each mesh holds one
// kind of primitive, so points and lines can be told apart and left out.
constexpr unsigned kPostProcessing = aiProcess_Triangulate | aiProcess_ValidateDataStructure | aiProcess_SortByPType;

constexpr const char* kLeftOutNames[kQ3ImportLeftOutCount] = {
    "animation", "skins",     "morph-targets",      "material-maps",  "cameras",        "lights",
    "points",    "lines",     "extra-uv-sets",      "extra-color-sets", "missing-textures", "invalid-values",
    "texture-transforms"};

void SetMessage(TQ3ImportReport& report, const std::string& text) {
    std::string line = text;
    // One line: the library's messages may span several.
    for (char& c : line)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::snprintf(report.message, sizeof report.message, "%s", line.c_str());
}

std::string Extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The name of the reader that takes files of this extension, without the library's "Importer".
void SetFormat(const Assimp::Importer& importer, const std::string& extension, TQ3ImportReport& report) {
    const size_t index = extension.empty() ? size_t(-1) : importer.GetImporterIndex(extension.c_str());
    const aiImporterDesc* desc = index == size_t(-1) ? nullptr : importer.GetImporterInfo(index);
    std::string name = desc != nullptr && desc->mName != nullptr ? desc->mName : "unknown";
    for (const char* suffix : {" Importer", " importer", " Reader", " reader", " Loader", " loader"})
        if (name.size() > std::strlen(suffix) && name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            name.erase(name.size() - std::strlen(suffix));
    std::snprintf(report.format, sizeof report.format, "%s", name.c_str());
}

TQ3GroupObject Finish(Assimp::Importer& importer, const aiScene* scene, const ModelFiles& files,
                      TQ3ImportReport& report, const std::string& what) {
    if (scene == nullptr) {
        const char* reason = importer.GetErrorString();
        SetMessage(report, what + ": " + (reason != nullptr && *reason != '\0' ? reason : "the model could not be read"));
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    SceneConverter converter(*scene, files, report);
    TQ3GroupObject group = converter.Convert();
    if (group == 0) {
        SetMessage(report, what + ": " + report.message);
        PostError(kQ3ErrorInvalidMetafile);
    }
    return group;
}

// Runs a read, turning what escapes it (no memory) into a failed read.
template <typename Read>
TQ3GroupObject Guarded(TQ3ImportReport* caller, const std::string& what, Read read) {
    TQ3ImportReport scratch;
    TQ3ImportReport& report = caller != nullptr ? *caller : scratch;
    report = TQ3ImportReport{};
    if (!RequireRunning()) {
        SetMessage(report, what + ": the engine is not running");
        return 0;
    }
    try {
        return read(report);
    } catch (const std::exception& e) {
        SetMessage(report, what + ": " + e.what());
    } catch (...) {
        SetMessage(report, what + ": the model could not be read");
    }
    PostError(kQ3ErrorOutOfMemory);
    return 0;
}

struct FormatList {
    std::vector<std::string> names, extensions;
    FormatList() {
        Assimp::Importer importer;
        for (size_t i = 0; i < importer.GetImporterCount(); ++i) {
            const aiImporterDesc* desc = importer.GetImporterInfo(i);
            if (desc == nullptr) continue;
            names.emplace_back(desc->mName != nullptr ? desc->mName : "");
            extensions.emplace_back(desc->mFileExtensions != nullptr ? desc->mFileExtensions : "");
        }
    }
};

const FormatList& Formats() {
    static const FormatList list;
    return list;
}

}  // namespace
}  // namespace q3::import

using namespace q3;
using namespace q3::import;

extern "C" {

Q3_EXTERN TQ3GroupObject Q3Import_ReadFile(const char* path, TQ3ImportReport* report) {
    if (!NotNull(path)) {
        if (report != nullptr) {
            *report = TQ3ImportReport{};
            SetMessage(*report, "no file named");
        }
        return 0;
    }
    const std::string file(path);
    return Guarded(report, file, [&](TQ3ImportReport& r) -> TQ3GroupObject {
        Assimp::Importer importer;
        // The importer owns the file system; it lives while the importer does.
        auto* files = new ModelFiles(file);
        importer.SetIOHandler(files);
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, 0);
        const aiScene* scene = importer.ReadFile(file, kPostProcessing);
        SetFormat(importer, Extension(file), r);
        return Finish(importer, scene, *files, r, file);
    });
}

Q3_EXTERN TQ3GroupObject Q3Import_ReadMemory(const unsigned char* data, TQ3Uns32 size, const char* extension,
                                            TQ3ImportReport* report) {
    // The hint is a short word of letters and digits, as the library reads it.
    std::string hint;
    for (const char* c = extension; c != nullptr && *c != '\0' && hint.size() < 15; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) hint += char(std::tolower(static_cast<unsigned char>(*c)));
    const std::string what = "model in memory";
    if (data == nullptr || size == 0) {
        if (data == nullptr && size != 0) PostError(kQ3ErrorNULLParameter);
        if (report != nullptr) {
            *report = TQ3ImportReport{};
            SetMessage(*report, what + ": no data");
        }
        return 0;
    }
    return Guarded(report, what, [&](TQ3ImportReport& r) -> TQ3GroupObject {
        Assimp::Importer importer;
        auto* files = new ModelFiles(std::string());
        importer.SetIOHandler(files);
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, 0);
        const aiScene* scene = importer.ReadFileFromMemory(data, size, kPostProcessing, hint.c_str());
        SetFormat(importer, hint, r);
        return Finish(importer, scene, *files, r, what);
    });
}

Q3_EXTERN const char* Q3Import_GetLeftOutName(TQ3Uns32 mask) {
    for (int bit = 0; bit < kQ3ImportLeftOutCount; ++bit)
        if (mask == (1u << bit)) return kLeftOutNames[bit];
    return nullptr;
}

Q3_EXTERN TQ3Uns32 Q3Import_CountFormats(void) {
    try {
        return TQ3Uns32(Formats().names.size());
    } catch (...) {
        return 0;
    }
}

Q3_EXTERN TQ3Status Q3Import_GetFormat(TQ3Uns32 index, TQ3ImportFormat* format) {
    if (!NotNull(format)) return kQ3Failure;
    if (index >= Q3Import_CountFormats()) {
        PostError(kQ3ErrorParameterOutOfRange);
        return kQ3Failure;
    }
    format->name = Formats().names[index].c_str();
    format->extensions = Formats().extensions[index].c_str();
    return kQ3Success;
}

}  // extern "C"
