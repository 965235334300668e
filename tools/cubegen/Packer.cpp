/*
 * Packs a byte stream by run-length coding of its 16-bit words in one pass from left to right.
 * Words that start no run gather in an open literal, held as a start and a count into the word
 * array. It is written out when a run begins, when it is full and at the end.
 */
#include "Packer.h"

#include <stdexcept>

namespace orvex::cubegen {
namespace {

// The count shares its word with the run bit, so longer runs and literals are split.
constexpr size_t kMaxCount = 0x7FFF;
constexpr uint16_t kRunBit = 0x8000;

void PutWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(uint8_t(word >> 8));
    out.push_back(uint8_t(word));
}

}  // namespace

std::vector<uint8_t> PackModel(const std::vector<uint8_t>& stream) {
    if (stream.size() > UINT32_MAX) throw std::length_error("a packed model holds at most 4 GiB");
    std::vector<uint16_t> words((stream.size() + 1) / 2);
    // The first byte of a pair is the high one: 12 34 56 gives 0x1234, 0x5600.
    for (size_t i = 0; i < stream.size(); ++i) words[i / 2] |= uint16_t(stream[i] << (i % 2 == 0 ? 8 : 0));

    std::vector<uint8_t> out;
    uint32_t length = uint32_t(stream.size());
    PutWord(out, uint16_t(length >> 16));
    PutWord(out, uint16_t(length));

    size_t literalStart = 0, literalCount = 0;
    auto flushLiteral = [&] {
        if (literalCount == 0) return;
        PutWord(out, uint16_t(literalCount));
        for (size_t i = 0; i < literalCount; ++i) PutWord(out, words[literalStart + i]);
        literalCount = 0;
    };
    for (size_t i = 0; i < words.size();) {
        size_t run = 1;
        while (i + run < words.size() && run < kMaxCount && words[i + run] == words[i]) ++run;
        // A run costs two words; breaking a literal for it costs a third, so
        // a pair is worth a run only where no literal is open.
        if (run >= 3 || (run == 2 && literalCount == 0)) {
            // The open literal's words come before the run, so they must go out first.
            flushLiteral();
            PutWord(out, uint16_t(kRunBit | run));
            PutWord(out, words[i]);
            i += run;
            continue;
        }
        if (literalCount == 0) literalStart = i;
        ++literalCount;
        ++i;
        if (literalCount == kMaxCount) flushLiteral();
    }
    flushLiteral();
    return out;
}

}  // namespace orvex::cubegen
