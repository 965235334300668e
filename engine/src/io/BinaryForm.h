// Binary 3DMF: every object is a type code, a size and that many data bytes,
// all in the file's byte order.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "io/Form.h"

namespace q3::io {

// Reverses the bytes of count words (out aligned for its words), the fastest
// way the processor has.
void SwapWords(const uint8_t* in, uint32_t* out, size_t count);

class BinaryForm : public Form {
public:
    // Checks the header; null when the bytes are not a binary metafile.
    static std::unique_ptr<Form> Open(const uint8_t* data, uint32_t size);

    BinaryForm(const uint8_t* data, uint32_t size, bool big) : data_(data), size_(size), big_(big) {}

    bool Next(uint32_t pos, uint32_t limit, Node& node, bool topLevel) override;
    bool RestIsPadding(uint32_t pos) const override;
    std::unique_ptr<Fields> Data(const Node& node) override;
    bool Target(uint32_t id, uint32_t& pos) override;
    bool IsTarget(uint32_t pos) override;
    uint32_t Size() const override { return size_; }
    uint32_t FirstObject() const override { return 24; }
    TQ3Uns32 Mode() const override { return mode_; }

private:
    uint32_t Load(uint32_t pos) const;
    void LoadTables();
    void LoadTable(uint32_t pos);

    const uint8_t* data_;
    uint32_t size_;
    bool big_;
    TQ3Uns32 mode_ = 0;
    uint64_t tocLocation_ = 0;
    std::unordered_map<uint32_t, uint32_t> targets_;  // reference id -> object position
    std::unordered_set<uint32_t> targetPositions_;
};

}  // namespace q3::io
