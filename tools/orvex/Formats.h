// The table of model formats `orvex formats` prints: one row a format, with
// whether orvex reads it and whether it writes it. Each side adds its own
// formats to the table (a format added twice under one name is one row).
#pragma once

#include <string>
#include <vector>

namespace orvex::tool {

struct FormatRow {
    std::string name;
    std::string extensions;  // space-separated, lower case, no dots
    bool reads = false;
    bool writes = false;
};

class FormatTable {
public:
    // Adds a format or, for a name already present, marks what it can do too.
    void Add(const std::string& name, const std::string& extensions, bool reads, bool writes);
    const std::vector<FormatRow>& Rows() const { return rows_; }

private:
    std::vector<FormatRow> rows_;
};

// What the engine reads: 3DMF with its own reader, the rest through the importer.
void AddReadFormats(FormatTable& table);

// What the engine writes: 3DMF with its own writer, the rest through the exporter.
void AddWriteFormats(FormatTable& table);

// Every format orvex handles, in the order the sides add them.
FormatTable AllFormats();

}  // namespace orvex::tool
