// A model that Q3Import_CheckFile read, kept as its dump (plain memory, no
// engine objects, so it outlives the engine's session) for the read of the
// same file that follows: a program that checks a model before handing it to
// code that reads it reads it once. One model is kept; the next read of any
// file takes it or lets it go, and a file changed since is read again.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "Q3Import.h"
#include "import/IsolatedRead.h"

namespace q3::import {

// A file as the read would find it: its folder (where the files it names are
// found), name, and what changes when it is written or replaced.
struct FileIdentity {
    std::string folder, name;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const FileIdentity& other) const;
};
bool IdentifyFile(const std::string& path, FileIdentity& identity);

struct CheckedModel {
    FileIdentity file;
    IsolatedRead read;
    TQ3ImportReport report;  // the check's: format and left-out bits
};

void KeepChecked(CheckedModel model);
// The model kept for this file, when it is; nothing stays kept either way.
std::optional<CheckedModel> TakeChecked(const FileIdentity& file);

}  // namespace q3::import
