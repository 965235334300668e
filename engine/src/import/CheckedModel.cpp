/*
 * Keeps at most one checked model, together with the identity of its file, until someone takes it.
 * IdentifyFile builds the identity that TakeChecked compares, and one mutex guards the slot.
 */
#include "import/CheckedModel.h"

#include <climits>
#include <cstdlib>
#include <mutex>

namespace q3::import {
namespace {

std::mutex kept_mutex;
std::optional<CheckedModel> kept;

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
    return folder == other.folder && name == other.name && device == other.device && inode == other.inode &&
           size == other.size && Same(modified, other.modified) && Same(changed, other.changed);
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const size_t slash = path.rfind('/');
    // Only the folder is resolved, so a link in the last part keeps its own name while stat
    // describes its target. The slash is kept so that "/a" gives "/".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) == nullptr) return false;
    identity.folder = resolved;
    identity.name = slash == std::string::npos ? path : path.substr(slash + 1);
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified = info.st_mtim;
    identity.changed = info.st_ctim;
    return true;
}

void KeepChecked(CheckedModel model) {
    // Declared before the lock, so the old model is destroyed after the mutex is released.
    std::optional<CheckedModel> dropped;
    std::lock_guard<std::mutex> lock(kept_mutex);
    dropped.swap(kept);
    kept.emplace(std::move(model));
}

std::optional<CheckedModel> TakeChecked(const FileIdentity& file) {
    std::optional<CheckedModel> taken;
    std::lock_guard<std::mutex> lock(kept_mutex);
    taken.swap(kept);
    // The slot is emptied either way; a model for another or changed file is discarded.
    if (taken && !(taken->file == file)) taken.reset();
    return taken;
}

}  // namespace q3::import
