/*
 * Reads the binary encoding of a 3DMF file: frames its objects, hands out their fields and
 * resolves reference ids. Open checks the header, settles the byte order for all later reads and
 * loads the tables of contents, from which Target and IsTarget then answer. Next turns a position
 * into a Node of offsets, and Data makes a reader over that node's bytes. A reader moves one
 * cursor, so fields must be asked for in file order, and a read that fails leaves the cursor where
 * it was. Readers point into the form's bytes and must not outlive them.
 */
#include "io/BinaryForm.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "io/ByteOrder.h"
#include "io/Keywords.h"

namespace q3::io {
namespace {

// An 8-byte frame and 16 bytes of data; the first top-level object starts right after.
constexpr uint32_t kHeaderSize = 24;
constexpr int kMaxChainedTables = 64;

// The largest value that fits decides: a range of 255 takes one byte, 256 takes two and 70000
// takes four.
uint32_t IndexWidth(uint32_t range) { return range <= 0xFF ? 1 : range <= 0xFFFF ? 2 : 4; }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight words at a time with one byte shuffle, where the processor has AVX2.
__attribute__((target("avx2"))) void SwapWordsWide(const uint8_t* in, uint32_t* out, size_t count) {
    // The shuffle works within each 16-byte half on its own, so the same order is given twice.
    const __m256i order = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6,
                                           5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(v, order));
    }
    // The words left over: of 19, two rounds do 16 and this does 3.
    for (; i < count; ++i) out[i] = Load32<true>(in + 4 * i);
}
#define ORVEX_HAVE_WIDE_SWAP 1
#endif

}  // namespace

// Big-endian words to host order, four at a time where SSE2 is there.
void SwapWords(const uint8_t* in, uint32_t* out, size_t count) {
#ifdef ORVEX_HAVE_WIDE_SWAP
    // The wide version holds AVX2 instructions whatever the rest is built for, so it may run only
    // after this test, which is made once.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        SwapWordsWide(in, out, count);
        return;
    }
#endif
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
        // SSE2 has no byte shuffle, so the swap takes two steps: the bytes of each 16-bit half,
        // then the halves of each word. Bytes 11 22 33 44 become 22 11 44 33, then 44 33 22 11.
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
#endif
    // Takes the last few words, or all of them where no vector code is built.
    for (; i < count; ++i) out[i] = Load32<true>(in + 4 * i);
}

namespace {

template <bool Big>
class BinaryFields final : public Fields {
public:
    BinaryFields(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

    bool U32(uint32_t& value) override {
        if (Left() < 4) return false;
        value = Load32<Big>(p_);
        p_ += 4;
        return true;
    }
    bool U64(uint64_t& value) override {
        if (Left() < 8) return false;
        value = Load64<Big>(p_);
        p_ += 8;
        return true;
    }
    bool F32(float& value) override {
        uint32_t raw;
        if (!U32(raw)) return false;
        std::memcpy(&value, &raw, 4);
        return true;
    }
    bool Floats(float* values, size_t count) override {
        // Dividing what is left, where multiplying count could overflow, keeps the test right for
        // any count.
        if (count > Left() / 4) return false;
        CopyWords(reinterpret_cast<uint32_t*>(values), count);
        return true;
    }
    // The width follows from range, not from the data. An index with all bits set means none and
    // is widened to 0xFFFFFFFF: with a range of 200, a byte 0xFF becomes that and 0xFE stays 254.
    bool Indices(uint32_t* values, size_t count, uint32_t range) override {
        uint32_t width = IndexWidth(range);
        if (count > Left() / width) return false;
        if (width == 1) {
            for (size_t i = 0; i < count; ++i) values[i] = p_[i] == 0xFF ? 0xFFFFFFFFu : p_[i];
        } else if (width == 2) {
            for (size_t i = 0; i < count; ++i) {
                uint32_t v = Load16<Big>(p_ + 2 * i);
                values[i] = v == 0xFFFF ? 0xFFFFFFFFu : v;
            }
        } else {
            // Four-byte indices need no widening. CopyWords has already moved the cursor, so the
            // step below must be skipped.
            CopyWords(values, count);
            return true;
        }
        p_ += count * width;
        return true;
    }
    // The binary form stores the number itself, so the names are not used and the value is not
    // checked against them.
    bool Enum(const EnumName*, uint32_t& value) override { return U32(value); }
    bool Flags(const EnumName*, uint32_t& value) override { return U32(value); }
    bool Bytes(uint8_t* bytes, size_t count) override {
        if (count > Left()) return false;
        if (count) std::memcpy(bytes, p_, count);
        // Raw data is padded to a multiple of 4; the padding may be cut off
        // at the end of the object.
        size_t padded = (count + 3) & ~size_t(3);
        // Five bytes move the cursor by 8, but with only 6 left it stops at the end.
        p_ += padded < Left() ? padded : Left();
        return true;
    }
    bool String(std::string& value) override {
        // The search is held to this object, so a string without its terminator fails and does not
        // run into the next one.
        const void* nul = std::memchr(p_, 0, Left());
        if (!nul) return false;
        size_t length = static_cast<const uint8_t*>(nul) - p_;
        value.assign(reinterpret_cast<const char*>(p_), length);
        // The terminator counts towards the padding: 3 characters take 4 bytes, 4 characters take
        // 8.
        size_t padded = (length + 1 + 3) & ~size_t(3);
        p_ += padded < Left() ? padded : Left();
        return true;
    }
    bool Fits(uint64_t count, uint32_t bytesEach, uint32_t) const override {
        return bytesEach == 0 || count <= Left() / bytesEach;
    }
    bool AtEnd() override { return p_ >= end_; }

private:
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    // One pass that loads, swaps and stores: the loop vectorises.
    void CopyWords(uint32_t* out, size_t count) {
        // Callers have checked that the words are there. With none to copy, the pointers may be
        // null and are not touched.
        if (count == 0) return;
        if constexpr (Big) {
            SwapWords(p_, out, count);
        } else {
            std::memcpy(out, p_, count * 4);
        }
        p_ += count * 4;
    }

    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace

// Returns null unless the header is one this form can read. Problems in the tables do not fail it;
// they only leave fewer ids known.
std::unique_ptr<Form> BinaryForm::Open(const uint8_t* data, uint32_t size) {
    if (size < kHeaderSize) return nullptr;
    bool big;
    if (std::memcmp(data, "3DMF", 4) == 0)
        big = true;
    else if (std::memcmp(data, "FMD3", 4) == 0)
        big = false;
    else
        return nullptr;
    auto form = std::make_unique<BinaryForm>(data, size, big);
    // The header's own data length, always 16, which also confirms the byte order.
    if (form->Load(4) != 16) return nullptr;
    uint32_t flags = form->Load(12);
    form->mode_ = flags & (kQ3FileModeStream | kQ3FileModeDatabase);
    form->tocLocation_ = big ? Load64<true>(data + 16) : Load64<false>(data + 16);
    form->LoadTables();
    return form;
}

// Does no bounds check: four bytes from pos on must lie in the data.
uint32_t BinaryForm::Load(uint32_t pos) const { return big_ ? Load32<true>(data_ + pos) : Load32<false>(data_ + pos); }

// Frames the object at pos: a type, a size, then that many bytes. The tests run in an order that
// keeps the subtractions from wrapping; at pos 24 with limit 100 a size of up to 68 passes. The
// node is written only on success.
bool BinaryForm::Next(uint32_t pos, uint32_t limit, Node& node, bool topLevel) {
    if (limit > size_ || pos >= limit || limit - pos < 8) return false;
    uint32_t type = Load(pos);
    uint32_t size = Load(pos + 4);
    if (size > limit - pos - 8) return false;
    // Stale bytes after the last object frame as zero types.
    if (topLevel && type == 0) return false;
    node.type = static_cast<TQ3ObjectType>(type);
    node.start = pos;
    node.begin = pos + 8;
    node.end = pos + 8 + size;
    node.next = node.end;
    return true;
}

// With four or more bytes left, one zero word is enough, matching the zero type at which Next
// stops at top level; a shorter tail must be zero throughout.
bool BinaryForm::RestIsPadding(uint32_t pos) const {
    if (pos >= size_) return true;
    if (size_ - pos >= 4) return Load(pos) == 0;
    for (uint32_t i = pos; i < size_; ++i)
        if (data_[i] != 0) return false;
    return true;
}

std::unique_ptr<Fields> BinaryForm::Data(const Node& node) {
    if (big_) return std::make_unique<BinaryFields<true>>(data_ + node.begin, data_ + node.end);
    return std::make_unique<BinaryFields<false>>(data_ + node.begin, data_ + node.end);
}

void BinaryForm::LoadTables() {
    // The location is 64 bits wide and is compared with the size before it is cut to 32.
    if (tocLocation_ != 0 && tocLocation_ < size_) LoadTable(static_cast<uint32_t>(tocLocation_));
    if (!targets_.empty()) return;
    // No usable pointer in the header: any tables sit among the top-level objects.
    Node node;
    // Each object takes at least its 8-byte frame, so the position always moves on and the scan
    // ends.
    for (uint32_t pos = kHeaderSize; Next(pos, size_, node, true); pos = node.next)
        if (node.type == cls::kTableOfContents) LoadTable(pos);
}

// Follows a chain of tables from pos. The set of seen positions stops a chain that loops, and
// entries read before a failure are kept.
void BinaryForm::LoadTable(uint32_t pos) {
    std::unordered_set<uint32_t> seen;
    for (int chained = 0; chained < kMaxChainedTables && pos != 0 && seen.insert(pos).second; ++chained) {
        Node node;
        if (!Next(pos, size_, node, true) || node.type != cls::kTableOfContents) return;
        auto fields = Data(node);
        uint64_t nextTable;
        uint32_t refSeed, typeSeed, entryType, entrySize, count;
        if (!fields->U64(nextTable) || !fields->U32(refSeed) || !fields->U32(typeSeed) ||
            !fields->U32(entryType) || !fields->U32(entrySize) || !fields->U32(count))
            return;
        // An entry is at least a 4-byte id and an 8-byte location. The count is checked against
        // the bytes left before the loop trusts it.
        if (entrySize < 12 || !fields->Fits(count, entrySize, 0)) return;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id;
            uint64_t location;
            if (!fields->U32(id) || !fields->U64(location)) return;
            // Entry type 1 adds the class of the object; larger entries are
            // stepped over word by word.
            if ((entrySize - 12) % 4 != 0) return;
            // An entry of 16 bytes has one word to step over, one of 12 has none.
            for (uint32_t word = 0, ignored; word < (entrySize - 12) / 4; ++word)
                if (!fields->U32(ignored)) return;
            // Such an entry is ignored without claiming its id, so a later table can still supply
            // it.
            if (location >= size_) continue;
            // Later tables continue earlier ones; the first entry for an id stands.
            if (targets_.emplace(id, static_cast<uint32_t>(location)).second)
                targetPositions_.insert(static_cast<uint32_t>(location));
        }
        // A next location of 0 or one past the end closes the chain.
        pos = nextTable < size_ ? static_cast<uint32_t>(nextTable) : 0;
    }
}

bool BinaryForm::Target(uint32_t id, uint32_t& pos) {
    auto found = targets_.find(id);
    if (found == targets_.end()) return false;
    pos = found->second;
    return true;
}

// Knows just the positions that Target can return: one is added only when its entry was the first
// for its id.
bool BinaryForm::IsTarget(uint32_t pos) { return !targetPositions_.empty() && targetPositions_.count(pos) != 0; }

}  // namespace q3::io
