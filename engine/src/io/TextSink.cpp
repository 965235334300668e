// Text 3DMF out: `Keyword ( data )`, one object a line with its members
// indented below it, long data wrapped; numbers in their shortest form that
// reads back to the same value; references through labels.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "io/Sink.h"

namespace q3::io {
namespace {

constexpr size_t kStretch = 64 * 1024;
constexpr size_t kWrap = 96;

class TextSink final : public Sink {
public:
    void Header(TQ3FileMode mode, bool withToc) override {
        Put("3DMetafile ( 1 6 ");
        Put(NameOf(names::kFileMode, mode) ? NameOf(names::kFileMode, mode) : "Normal");
        Put(withToc ? " toc> )\n" : " )\n");
        column_ = 0;
    }
    void Begin(TQ3ObjectType type) override {
        if (!open_.empty()) open_.back() = true;
        // A group's members stand between its BeginGroup and EndGroup, indented.
        if (type == cls::kEndGroup && groups_ > 0) --groups_;
        if (!pendingLabel_) NewLine();
        pendingLabel_ = false;
        const char* keyword = KeywordOfClass(type);
        Put(keyword ? keyword : "Unknown");
        Put(" (");
        open_.push_back(false);
        types_.push_back(type);
    }
    void End() override {
        const bool members = open_.back();
        open_.pop_back();
        if (types_.back() == cls::kBeginGroup) ++groups_;
        types_.pop_back();
        if (members) NewLine();
        Put(members ? ")" : " )");
        if (open_.empty() && groups_ == 0) {
            Put("\n");
            column_ = 0;
        }
    }
    void Target(uint32_t id) override {
        NewLine();
        Put("object");
        Number(id);
        Put(":");
        NewLine();
        pendingLabel_ = true;
    }
    void Finish(const std::vector<TocEntry>& entries) override {
        if (entries.empty()) return;
        uint32_t seed = 0;
        for (const TocEntry& e : entries) seed = e.id >= seed ? e.id + 1 : seed;
        Put("toc:\nTableOfContents (\n  nexttoc> ");
        Number(seed);
        Put(" -1 1 16 ");
        Number(static_cast<uint32_t>(entries.size()));
        for (const TocEntry& e : entries) {
            Put("\n  ");
            Number(e.id);
            Put(" object");
            Number(e.id);
            Put("> ");
            const char* keyword = KeywordOfClass(e.type);
            Put(keyword ? keyword : "Unknown");
        }
        Put("\n)\n");
    }

    void U32(uint32_t value) override {
        Space();
        Number(value);
    }
    void I32(int32_t value) override {
        Space();
        if (value < 0) Put("-");
        Number(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
    }
    void F32(float value) override {
        Space();
        Real(value);
    }
    void Floats(const float* values, size_t count) override {
        for (size_t i = 0; i < count; ++i) F32(values[i]);
    }
    void Indices(const uint32_t* values, size_t count, uint32_t) override {
        for (size_t i = 0; i < count; ++i) U32(values[i]);
    }
    void Enum(const EnumName* names, uint32_t value) override {
        const char* name = NameOf(names, value);
        Space();
        if (name) Put(name);
        else Number(value);
    }
    void Flags(const EnumName* names, uint32_t value) override {
        if (value == 0) {
            Enum(names, 0);
            return;
        }
        Space();
        uint32_t left = value;
        bool first = true;
        for (const EnumName* n = names; n->name; ++n) {
            if (n->value == 0 || (n->value & (n->value - 1)) != 0 || (left & n->value) == 0) continue;
            if (!first) Put(" | ");
            Put(n->name);
            left &= ~n->value;
            first = false;
        }
        if (left != 0) {
            if (!first) Put(" | ");
            Number(left);
        }
    }
    void Bytes(const uint8_t* bytes, size_t count) override {
        static const char kHex[] = "0123456789ABCDEF";
        // Sixteen bytes a token, as files write them.
        for (size_t i = 0; i < count; i += 16) {
            Space();
            char token[2 + 32];
            size_t n = 0;
            token[n++] = '0';
            token[n++] = 'x';
            for (size_t k = i; k < count && k < i + 16; ++k) {
                token[n++] = kHex[bytes[k] >> 4];
                token[n++] = kHex[bytes[k] & 15];
            }
            Append(token, n);
        }
    }
    void Reserve(size_t bytes) override {
        out_.reserve(used_ + bytes * 3);
    }
    std::vector<uint8_t>& Data() override {
        out_.resize(used_);
        return out_;
    }

private:
    // Room for n bytes at the end.
    char* Grow(size_t n) {
        // The bytes are zeroed a stretch at a time just before they are
        // written, while they are in the cache; the capacity grows by doubling.
        if (out_.size() < used_ + n) out_.resize(std::max(used_ + n, std::min(out_.capacity(), used_ + kStretch)));
        char* p = reinterpret_cast<char*>(out_.data()) + used_;
        used_ += n;
        column_ += n;
        return p;
    }
    void Append(const char* p, size_t n) {
        if (n) std::memcpy(Grow(n), p, n);
    }
    void Put(const char* s) { Append(s, std::strlen(s)); }
    void NewLine() {
        *Grow(1) = '\n';
        column_ = 0;
        for (size_t i = 0; i < open_.size() + groups_; ++i) Append("  ", 2);
    }
    // A separator before a value, or a new line once the line is long.
    void Space() {
        if (column_ > kWrap) {
            NewLine();
            Append("  ", 2);
        } else {
            Append(" ", 1);
        }
    }
    void Number(uint32_t value) {
        char* p = Grow(16);
        auto result = std::to_chars(p, p + 16, value);
        Shrink(16 - size_t(result.ptr - p));
    }
    void Shrink(size_t n) {
        used_ -= n;
        column_ -= n;
    }
    void Real(float value) {
        // Text has no word for values that are not finite.
        if (!std::isfinite(value)) value = 0.0f;
        char* p = Grow(32);
        auto result = std::to_chars(p, p + 32, value);
        Shrink(32 - size_t(result.ptr - p));
    }

    std::vector<uint8_t> out_;  // used_ bytes written, the rest room to grow
    size_t used_ = 0;
    std::vector<bool> open_;  // per open object: whether members were written in it
    std::vector<TQ3ObjectType> types_;
    size_t groups_ = 0;       // groups open around the objects written now
    size_t column_ = 0;
    bool pendingLabel_ = false;
};

}  // namespace

std::unique_ptr<Sink> NewTextSink() { return std::make_unique<TextSink>(); }

}  // namespace q3::io
