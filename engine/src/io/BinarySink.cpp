// Binary 3DMF out: each object a type code, a size patched in when it
// closes, and its data, all in the chosen byte order.
#include <cstring>
#include <unordered_map>

#include <algorithm>

#include "io/BinaryForm.h"
#include "io/Reader.h"
#include "io/Sink.h"

namespace q3::io {
namespace {

constexpr size_t kStretch = 64 * 1024;
constexpr size_t kBlock = 4096;  // words a bulk write moves at a time
template <bool Big>
class BinarySink final : public Sink {
public:
    void Header(TQ3FileMode mode, bool) override {
        Begin(cls::kMetafile);
        Put16(1);
        Put16(6);
        U32(mode);
        Put64(0);  // the table's place, patched in by Finish
        End();
    }
    void Begin(TQ3ObjectType type) override {
        U32(type);
        open_.push_back(used_);
        U32(0);
    }
    void End() override {
        const size_t at = open_.back();
        open_.pop_back();
        Patch32(at, static_cast<uint32_t>(used_ - at - 4));
    }
    void Target(uint32_t id) override { targets_.emplace(id, used_); }
    void Finish(const std::vector<TocEntry>& entries) override {
        if (entries.empty()) return;
        const uint64_t table = used_;
        uint32_t seed = 0;
        for (const TocEntry& e : entries) seed = e.id >= seed ? e.id + 1 : seed;
        Begin(cls::kTableOfContents);
        Put64(0);
        U32(seed);
        I32(-1);
        U32(1);   // entries with the class of their object
        U32(16);
        U32(static_cast<uint32_t>(entries.size()));
        for (const TocEntry& e : entries) {
            U32(e.id);
            Put64(Where(e.id));
            U32(e.type);
        }
        End();
        uint64_t v = Big ? __builtin_bswap64(table) : table;
        std::memcpy(out_.data() + 16, &v, 8);
    }

    void U32(uint32_t value) override {
        if constexpr (Big) value = __builtin_bswap32(value);
        Append(&value, 4);
    }
    void F32(float value) override {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    // Large arrays go a block at a time, each block's room made just before it is filled.
    void Floats(const float* values, size_t count) override {
        const uint8_t* in = reinterpret_cast<const uint8_t*>(values);
        for (size_t done = 0; done < count;) {
            const size_t n = std::min<size_t>(count - done, kBlock);
            uint8_t* p = Grow(n * 4);
            if constexpr (Big) {
                // Through an aligned block: the output may sit at any offset.
                uint32_t block[kBlock];
                SwapWords(in + 4 * done, block, n);
                std::memcpy(p, block, n * 4);
            } else {
                std::memcpy(p, in + 4 * done, n * 4);
            }
            done += n;
        }
    }
    void Indices(const uint32_t* values, size_t count, uint32_t range) override {
        const uint32_t width = IndexBytes(range);
        if (width == 4) {
            Floats(reinterpret_cast<const float*>(values), count);
            return;
        }
        for (size_t done = 0; done < count;) {
            const size_t n = std::min<size_t>(count - done, kBlock);
            uint8_t* p = Grow(n * width);
            const uint32_t* v = values + done;
            // The null index is all ones in any width: truncation keeps it so.
            if (width == 1) {
                for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v[i]);
            } else {
                for (size_t i = 0; i < n; ++i) {
                    uint16_t w = static_cast<uint16_t>(v[i]);
                    if constexpr (Big) w = __builtin_bswap16(w);
                    std::memcpy(p + 2 * i, &w, 2);
                }
            }
            done += n;
        }
    }
    void Enum(const EnumName*, uint32_t value) override { U32(value); }
    void Flags(const EnumName*, uint32_t value) override { U32(value); }
    void Bytes(const uint8_t* bytes, size_t count) override {
        Append(bytes, count);
        const size_t padding = ((used_ + 3) & ~size_t(3)) - used_;
        std::memset(Grow(padding), 0, padding);
    }
    void Reserve(size_t bytes) override {
        out_.reserve(used_ + bytes);
    }
    std::vector<uint8_t>& Data() override {
        out_.resize(used_);
        return out_;
    }

private:
    // Room for n bytes at the end.
    uint8_t* Grow(size_t n) {
        // The bytes are zeroed a stretch at a time just before they are
        // written, while they are in the cache; the capacity grows by doubling.
        if (out_.size() < used_ + n) out_.resize(std::max(used_ + n, std::min(out_.capacity(), used_ + kStretch)));
        uint8_t* p = out_.data() + used_;
        used_ += n;
        return p;
    }
    void Append(const void* p, size_t n) {
        if (n) std::memcpy(Grow(n), p, n);
    }
    void Put16(uint16_t v) {
        if constexpr (Big) v = __builtin_bswap16(v);
        Append(&v, 2);
    }
    void Put64(uint64_t v) {
        if constexpr (Big) v = __builtin_bswap64(v);
        Append(&v, 8);
    }
    void Patch32(size_t at, uint32_t v) {
        if constexpr (Big) v = __builtin_bswap32(v);
        std::memcpy(out_.data() + at, &v, 4);
    }
    uint64_t Where(uint32_t id) const {
        auto found = targets_.find(id);
        return found == targets_.end() ? 0 : found->second;
    }

    std::vector<uint8_t> out_;  // used_ bytes written, the rest room to grow
    size_t used_ = 0;
    std::vector<size_t> open_;  // where each open object's size goes
    std::unordered_map<uint32_t, size_t> targets_;  // reference id -> object position
};

}  // namespace

std::unique_ptr<Sink> NewBinarySink(bool big) {
    if (big) return std::make_unique<BinarySink<true>>();
    return std::make_unique<BinarySink<false>>();
}

}  // namespace q3::io
