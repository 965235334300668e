// `orvex formats`: the model formats orvex reads and writes.
#include "Formats.h"

#include <algorithm>
#include <cstdio>

#include "Commands.h"
#include "ModelFile.h"
#include "Q3Engine.h"

namespace orvex::tool {
namespace {
const char k3dmfName[] = "3DMF (binary, either byte order, and text)";
}

// Names are compared exactly, and a repeat only switches flags on: the row keeps its first place
// and its first extensions, and the extensions passed with the repeat are dropped.
void FormatTable::Add(const std::string& name, const std::string& extensions, bool reads, bool writes) {
    for (FormatRow& row : rows_)
        if (row.name == name) {
            row.reads |= reads;
            row.writes |= writes;
            return;
        }
    rows_.push_back({name, extensions, reads, writes});
}

void AddReadFormats(FormatTable& table) {
    table.Add(k3dmfName, kMetafileExtensions, true, false);
    for (TQ3Uns32 i = 0, n = Q3Import_CountFormats(); i < n; ++i) {
        TQ3ImportFormat format{};
        if (Q3Import_GetFormat(i, &format) != kQ3Success) continue;
        // The library lists extensions as "*.gltf;*.glb" or "gltf glb" depending on the reader.
        std::string extensions;
        // Stars and dots are dropped and semicolons become spaces, so "*.gltf;*.glb" turns into
        // "gltf glb", the form FormatRow asks for. A null list leaves the text empty.
        for (const char* c = format.extensions; c != nullptr && *c != '\0'; ++c) {
            if (*c == '*' || *c == '.') continue;
            extensions += (*c == ';' ? ' ' : *c);
        }
        table.Add(format.name, extensions, true, false);
    }
}

// The 3DMF row is added with empty extensions because AddReadFormats has already made that row
// with the real ones. On a table without it, the new row would show no extensions.
void AddWriteFormats(FormatTable& table) {
    for (TQ3Uns32 i = 0, n = Q3Export_CountFormats(); i < n; ++i) {
        TQ3ExportFormat format{};
        if (Q3Export_GetFormat(i, &format) != kQ3Success) continue;
        // 3DMF is read and written alike: one row.
        if (std::string(format.extension) == "3dmf") table.Add(k3dmfName, "", false, true);
        else table.Add(format.name, format.extension, false, true);
    }
}

FormatTable AllFormats() {
    FormatTable table;
    // Reading comes first: it puts 3DMF at the head of the table and supplies the extensions the
    // writing side leaves out.
    AddReadFormats(table);
    AddWriteFormats(table);
    return table;
}

int RunFormats(const Args& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: %s\n", kFormatsUsage);
        return 2;
    }
    const FormatTable table = AllFormats();
    // The starting widths are the lengths of the headings "format" and "extensions", so a column
    // never gets narrower than its heading.
    size_t nameWidth = 6, extensionWidth = 10;
    for (const FormatRow& row : table.Rows()) {
        nameWidth = std::max(nameWidth, row.name.size());
        extensionWidth = std::max(extensionWidth, row.extensions.size());
    }
    std::printf("%-*s  %-*s  read  write\n", int(nameWidth), "format", int(extensionWidth), "extensions");
    for (const FormatRow& row : table.Rows())
        std::printf("%-*s  %-*s  %-4s  %s\n", int(nameWidth), row.name.c_str(), int(extensionWidth),
                    row.extensions.c_str(), row.reads ? "yes" : "no", row.writes ? "yes" : "no");
    return 0;
}

}  // namespace orvex::tool
