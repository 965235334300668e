// Tokens of text 3DMF: words, quoted strings and the punctuation `(`, `)`
// and `|`; `#` comments run to the end of the line and any byte may appear
// in them. Every scan is bounded by the limit it is given.
#pragma once

#include <cstdint>
#include <string>

namespace q3::io {

struct Token {
    enum Kind { kEnd, kWord, kString, kOpen, kClose, kBar };
    Kind kind = kEnd;
    uint32_t begin = 0, end = 0;  // the token's bytes (a string includes its quotes)
};

class TextScanner {
public:
    TextScanner(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    // The token at or after pos (before limit); pos moves past it.
    Token Next(uint32_t& pos, uint32_t limit) const;
    // The position of the `)` that closes an object whose data begins at
    // pos, or limit when it is missing.
    uint32_t SkipBalanced(uint32_t pos, uint32_t limit) const;
    // The first byte at or after pos that is neither space nor comment.
    uint32_t SkipSpace(uint32_t pos, uint32_t limit) const;

    const char* Text(uint32_t pos) const { return reinterpret_cast<const char*>(data_) + pos; }
    uint32_t Size() const { return size_; }

private:
    const uint8_t* data_;
    uint32_t size_;
};

// Decimal numbers as the text form writes them: optional sign, digits, an
// optional fraction and exponent, and at most one trailing comma.
bool ParseFloat(const char* begin, const char* end, float& value);
// The float nearest to (-1)^negative x mantissa x 10^exponent.
float ComposeFloat(bool negative, uint64_t mantissa, int exponent);
// Whether a byte ends a word: space, `(`, `)`, `|`, `#` or `"`.
inline bool EndsWord(uint8_t c) { return c <= ' ' || c == '(' || c == ')' || c == '|' || c == '#' || c == '"'; }
// Integers; negative values wrap as 32-bit two's complement (so -1 is the
// null index). A real number is accepted and truncated.
bool ParseInteger(const char* begin, const char* end, uint32_t& value);
// A quoted string token with its escapes resolved.
std::string Unquote(const char* begin, const char* end);

}  // namespace q3::io
