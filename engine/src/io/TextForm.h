// Text 3DMF: `Keyword ( data )` objects; containers and groups hold their
// members inside the parentheses. References resolve through labels
// (`name:` before an object) named by the table of contents.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "io/Form.h"
#include "io/TextScanner.h"

namespace q3::io {

class TextForm : public Form {
public:
    // Checks the header; null when the bytes are not a text metafile.
    static std::unique_ptr<Form> Open(const uint8_t* data, uint32_t size);

    TextForm(const uint8_t* data, uint32_t size) : scanner_(data, size) {}

    bool Next(uint32_t pos, uint32_t limit, Node& node, bool topLevel) override;
    bool RestIsPadding(uint32_t pos) const override;
    std::unique_ptr<Fields> Data(const Node& node) override;
    bool Target(uint32_t id, uint32_t& pos) override;
    bool IsTarget(uint32_t pos) override;
    uint32_t Size() const override { return scanner_.Size(); }
    uint32_t FirstObject() const override { return first_; }
    TQ3Uns32 Mode() const override { return mode_; }

private:
    // Labels and tables matter only to files with a table of contents; for
    // those one pass over the whole file finds them before anything is read.
    void ScanLabels();
    void LoadTable(const Node& table);

    TextScanner scanner_;
    uint32_t first_ = 0;
    TQ3Uns32 mode_ = kQ3FileModeText;
    std::unordered_map<std::string, uint32_t> labels_;   // label -> object position
    std::unordered_map<uint32_t, std::string> entries_;  // reference id -> label
    std::unordered_set<uint32_t> targetPositions_;
};

}  // namespace q3::io
