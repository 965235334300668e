#include "ModelFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

#include "Q3Engine.h"

namespace orvex::tool {
namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Whether the file's name says 3DMF: such a file that is none is refused as
// no 3DMF, whatever else it may hold.
bool NamedMetafile(const std::string& path) {
    const size_t dot = path.rfind('.'), slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string names = std::string(" ") + kMetafileExtensions + " ";
    return !extension.empty() && names.find(" " + extension + " ") != std::string::npos;
}

// The answer of the engine's reader for the bytes.
ModelCheck Examine(const std::string& path, std::vector<unsigned char>& bytes) {
    ModelCheck check;
    const bool started = Q3Initialize() == kQ3Success;
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage =
        Q3MemoryStorage_NewBuffer(bytes.data(), uint32_t(bytes.size()), uint32_t(bytes.size()));
    Q3File_SetStorage(file, storage);
    if (storage != 0) Q3Object_Dispose(storage);
    TQ3FileMode mode = 0;
    if (Q3File_OpenRead(file, &mode) == kQ3Success) {
        // Every object takes at least a byte: the count bounds the loop.
        for (size_t n = 0; n <= bytes.size() && Q3File_IsEndOfFile(file) == kQ3False; ++n)
            if (Q3File_SkipObject(file) != kQ3Success) break;
        Q3File_Close(file);
    }
    TQ3FileReport report{};
    const bool read = file != 0 && Q3File_GetReport(file, &report) == kQ3Success;
    // An empty file gives the engine no storage to open at all.
    if (bytes.empty()) std::strcpy(report.looksLike, "an empty file");
    if (!read) {
        check.refusal = "cannot examine " + Quoted(path) + ": the engine did not start";
    } else if (report.isMetafile == kQ3False && !NamedMetafile(path) && !bytes.empty()) {
        // A file named for another format goes to the engine's importer, as
        // the module's AddShapeFromFile sends it; the importer keeps what it
        // read for that read, so the model is read once.
        TQ3ImportReport imported{};
        if (Q3Import_CheckFile(path.c_str(), &imported) != kQ3Success) {
            std::string why = imported.message;
            if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
            // No reader took it at all: what the first bytes look like says more.
            const std::string looks = report.looksLike;
            if (!looks.empty() && why.rfind("No suitable reader", 0) == 0) why = "it looks like " + looks;
            check.refusal = Quoted(path) + " is not a model orvex reads (" + why + ")";
        }
    } else if (report.isMetafile == kQ3False) {
        // The one place that says which files the readers take.
        check.refusal = Quoted(path) + " is not a 3DMF file";
        const std::string looks = report.looksLike;
        if (looks == "an empty file") check.refusal += " (it is empty)";
        else if (!looks.empty()) check.refusal += " (it looks like " + looks + ")";
    } else if (report.stoppedAt < report.size) {
        check.warning = Quoted(path) + " ends early at byte " + std::to_string(report.stoppedAt) + " of " +
                        std::to_string(report.size);
    }
    if (file != 0) Q3Object_Dispose(file);
    if (started) Q3Exit();
    return check;
}

}  // namespace

ModelCheck CheckModelFile(const std::string& path) {
    ModelCheck check;
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        check.refusal = "cannot read model " + Quoted(path) + ": " + std::strerror(errno);
        return check;
    }
    if (S_ISDIR(info.st_mode)) {
        check.refusal = "cannot read model " + Quoted(path) + ": it is a folder";
        return check;
    }
    if (!S_ISREG(info.st_mode)) {
        check.refusal = "cannot read model " + Quoted(path) + ": it is not a regular file";
        return check;
    }
    if (uint64_t(info.st_size) > UINT32_MAX) {
        check.refusal = Quoted(path) + " is larger than the 4 GiB a 3DMF file can hold";
        return check;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        check.refusal = "cannot read model " + Quoted(path) + ": " + std::strerror(errno);
        return check;
    }
    std::vector<unsigned char> bytes(size_t(info.st_size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        check.refusal = "cannot read model " + Quoted(path) + ": the read stopped short";
        return check;
    }
    return Examine(path, bytes);
}

}  // namespace orvex::tool
