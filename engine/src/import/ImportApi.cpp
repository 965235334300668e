// The importer's entry points: the library reads the model with post-processing
// chosen for robustness, the converter makes the engine objects; and the
// reading of a model file of any format, 3DMF through the engine's own reader.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "Q3Import.h"
#include "core/Engine.h"
#include "import/CheckedModel.h"
#include "import/IsolatedRead.h"
#include "import/ModelFiles.h"
#include "import/SceneChecks.h"
#include "import/SceneDump.h"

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

// A reader's name as users call the format: without the library's "Importer".
std::string FormatName(const aiImporterDesc* desc) {
    std::string name = desc != nullptr && desc->mName != nullptr ? desc->mName : "";
    for (const char* suffix : {" Importer", " importer", " Reader", " reader", " Loader", " loader"}) {
        const size_t length = std::strlen(suffix);
        if (name.size() > length && name.compare(name.size() - length, std::string::npos, suffix) == 0)
            name.erase(name.size() - length);
    }
    return name;
}

// The format of the reader that takes files of this extension.
void SetFormat(const Assimp::Importer& importer, const std::string& extension, TQ3ImportReport& report) {
    const size_t index = extension.empty() ? size_t(-1) : importer.GetImporterIndex(extension.c_str());
    std::string name = index == size_t(-1) ? "" : FormatName(importer.GetImporterInfo(index));
    std::snprintf(report.format, sizeof report.format, "%s", name.empty() ? "unknown" : name.c_str());
}

// How much of a file's start the guards read.
constexpr size_t kGuardedStart = 1 << 20;

// Whether the library may take the input for OBJ: by its extension, when the
// extension names no format, or by its content (which any reader falls back to).
bool MaybeObj(const Assimp::Importer& importer, const std::string& extension, const uint8_t* start, size_t size) {
    return extension == "obj" || extension.empty() || !importer.IsExtensionSupported(("." + extension).c_str()) ||
           LooksLikeObj(start, size);
}

TQ3GroupObject Refuse(TQ3ImportReport& report, const std::string& what, const std::string& why) {
    SetMessage(report, what + ": " + why);
    PostError(kQ3ErrorInvalidMetafile);
    return 0;
}

// The reader's scene, made fit for validation, then validated, post-processed
// and dumped, all where a fault of the library cannot end the caller (or, for
// fuzzing the child's steps, in this process); the engine objects made from
// the dump.
TQ3GroupObject Build(const IsolatedRead& read, TQ3ImportReport& report, const std::string& what) {
    TQ3GroupObject group = read.dump != nullptr ? ReadSceneDump(read.dump.get(), read.size, report) : 0;
    if (group == 0) {
        SetMessage(report, what + ": " + (read.dump != nullptr ? std::string(report.message) : read.error));
        PostError(kQ3ErrorInvalidMetafile);
    }
    return group;
}

TQ3GroupObject ReadAndBuild(Assimp::Importer& importer, const std::string& name, uint64_t inputBytes,
                            const ModelFiles& files, TQ3ImportReport& report, const std::string& what,
                            bool inProcess, bool* libraryFailed) {
    IsolatedRead read;
    dump::HeapBuffer heap;
    if (inProcess) {
        if (ReadAndDump(importer, name, kPostProcessing, files, heap, read.error))
            read.dump = std::shared_ptr<const uint8_t>(heap.Data(), [](const uint8_t*) {}), read.size = heap.Size();
    } else {
        read = ReadIsolated(importer, name, kPostProcessing, inputBytes, files);
    }
    if (libraryFailed != nullptr) *libraryFailed = read.libraryFailed;
    return Build(read, report, what);
}

// A model file read; or, with check, read and checked as a read would build
// it, building nothing (answering 1 for a model that reads) and kept for the
// read of the same file that follows.
TQ3GroupObject ReadModelFile(const std::string& file, TQ3ImportReport& r, bool check) {
    FileIdentity identity;
    const bool identified = IdentifyFile(file, identity);
    if (identified)
        if (std::optional<CheckedModel> checked = TakeChecked(identity); checked && !check) {
            r = checked->report;
            return Build(checked->read, r, file);
        }
    Assimp::Importer importer;
    // The importer owns the file system; it lives while the importer does.
    auto* files = new ModelFiles(file);
    importer.SetIOHandler(files);
    std::vector<uint8_t> start;
    uint64_t fileSize = 0;
    if (!ReadRegularFilePrefix(file, kGuardedStart, start, &fileSize)) {
        SetMessage(r, file + ": cannot read the file");
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    std::string why;
    const bool obj = MaybeObj(importer, Extension(file), start.data(), start.size());
    if (obj || StartsLikeOff(start.data(), start.size())) {
        // Text whose faces are checked is checked whole, and let go before the library reads it.
        std::vector<uint8_t> text;
        if (ReadRegularFile(file, text) && !InputSound(text.data(), text.size(), text.size(), obj, why))
            return Refuse(r, file, why);
    } else if (!InputSound(start.data(), start.size(), fileSize, false, why)) {
        return Refuse(r, file, why);
    }
    SetFormat(importer, Extension(file), r);
    IsolatedRead read = ReadIsolated(importer, file, kPostProcessing, fileSize, *files);
    if (!check) return Build(read, r, file);
    const TQ3ImportReport before = r;
    if (read.dump == nullptr || !CheckSceneDump(read.dump.get(), read.size, r)) {
        SetMessage(r, file + ": " + (read.dump != nullptr ? std::string(r.message) : read.error));
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    read.reaper.reset();  // no child outlives the check
    if (identified) KeepChecked({identity, std::move(read), before});
    return 1;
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

// The top-level objects of 3DMF bytes in a display group; 0 when the bytes are no 3DMF.
TQ3GroupObject ReadMetafile(std::vector<uint8_t>& bytes, TQ3ImportReport& report) {
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage =
        Q3MemoryStorage_NewBuffer(bytes.data(), TQ3Uns32(bytes.size()), TQ3Uns32(bytes.size()));
    Q3File_SetStorage(file, storage);
    if (storage != 0) Q3Object_Dispose(storage);
    TQ3FileMode mode = 0;
    TQ3GroupObject group = 0;
    if (file != 0 && Q3File_OpenRead(file, &mode) == kQ3Success) {
        const char* format = (mode & kQ3FileModeText) != 0   ? "3DMF text"
                             : std::memcmp(bytes.data(), "3DMF", 4) == 0 ? "3DMF binary big-endian"
                                                                         : "3DMF binary little-endian";
        std::snprintf(report.format, sizeof report.format, "%s", format);
        group = Q3DisplayGroup_New();
        // Every object takes at least one byte, so a reader that stops
        // advancing cannot keep the loop going past the end of the data.
        for (size_t reads = 0; group != 0 && reads <= bytes.size() && Q3File_IsEndOfFile(file) == kQ3False; ++reads)
            if (TQ3Object read = Q3File_ReadObject(file)) {
                Q3Group_AddObject(group, read);
                Q3Object_Dispose(read);
            }
        Q3File_Close(file);
    }
    if (file != 0) Q3Object_Dispose(file);
    return group;
}

// A read of no path: refused, the report saying so.
TQ3GroupObject NoPath(TQ3ImportReport* report) {
    PostError(kQ3ErrorNULLParameter);
    if (report != nullptr) {
        *report = TQ3ImportReport{};
        SetMessage(*report, "no file named");
    }
    return 0;
}

struct FormatList {
    std::vector<std::string> names, extensions;
    FormatList() {
        Assimp::Importer importer;
        for (size_t i = 0; i < importer.GetImporterCount(); ++i) {
            const aiImporterDesc* desc = importer.GetImporterInfo(i);
            if (desc == nullptr) continue;
            names.push_back(FormatName(desc));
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

TQ3GroupObject q3::import::ReadMemoryModel(const unsigned char* data, TQ3Uns32 size, const char* extension,
                                           TQ3ImportReport* report, bool inProcess, bool* libraryFailed) {
    if (libraryFailed != nullptr) *libraryFailed = false;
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
        // Read as a file of that name from our own file system, so a model in
        // memory takes the very path a model file does and opens nothing else.
        const std::string name = "model." + (hint.empty() ? std::string("bin") : hint);
        auto* files = new ModelFiles(name, data, size);
        importer.SetIOHandler(files);
        std::string why;
        if (!InputSound(data, size, size, MaybeObj(importer, hint, data, size), why))
            return Refuse(r, what, why);
        SetFormat(importer, hint, r);
        return ReadAndBuild(importer, name, size, *files, r, what, inProcess, libraryFailed);
    });
}

extern "C" {

Q3_EXTERN TQ3GroupObject Q3Import_ReadMemory(const unsigned char* data, TQ3Uns32 size, const char* extension,
                                            TQ3ImportReport* report) {
    return ReadMemoryModel(data, size, extension, report, false, nullptr);
}

Q3_EXTERN TQ3GroupObject Q3Import_ReadFile(const char* path, TQ3ImportReport* report) {
    if (path == nullptr) return NoPath(report);
    const std::string file(path);
    return Guarded(report, file, [&](TQ3ImportReport& r) { return ReadModelFile(file, r, false); });
}

Q3_EXTERN TQ3Status Q3Import_CheckFile(const char* path, TQ3ImportReport* report) {
    if (path == nullptr) {
        NoPath(report);
        return kQ3Failure;
    }
    const std::string file(path);
    return Guarded(report, file, [&](TQ3ImportReport& r) { return ReadModelFile(file, r, true); }) != 0 ? kQ3Success
                                                                                                       : kQ3Failure;
}

Q3_EXTERN TQ3GroupObject Q3Model_ReadFile(const char* path, TQ3ImportReport* report) {
    if (path == nullptr) return NoPath(report);
    const std::string file(path);
    bool refused = false;
    TQ3GroupObject group = Guarded(report, file, [&](TQ3ImportReport& r) -> TQ3GroupObject {
        std::vector<uint8_t> bytes;
        if (!ReadRegularFile(file, bytes)) {
            refused = true;
            return Refuse(r, file, "cannot read the file");
        }
        return bytes.empty() ? 0 : ReadMetafile(bytes, r);
    });
    if (group != 0 || refused) return group;
    Q3Error_Get(nullptr);  // the 3DMF reader's refusal says nothing about the file
    return Q3Import_ReadFile(path, report);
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
