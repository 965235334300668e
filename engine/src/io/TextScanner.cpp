/*
 * Splits text into tokens and turns words into numbers and strings. Next and SkipBalanced treat
 * comments and quoted strings alike, so a parenthesis inside either does not affect nesting.
 * Numbers go through two stages: Decompose reduces the digits to a sign, an integer mantissa and a
 * decimal exponent, and ComposeFloat builds the value from these. ParseInteger tries whole numbers
 * first and falls back on that route. The scanner keeps no position of its own; callers pass it
 * in.
 */
#include "io/TextScanner.h"

#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace q3::io {
namespace {

inline bool IsSpace(uint8_t c) { return c <= ' '; }

// Indexed by exponent. It stops at 1e22, the last power of ten that a double holds exactly.
const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Mantissa and decimal exponent of a number; false when it is not one.
bool Decompose(const char* p, const char* end, bool& negative, uint64_t& mantissa, int& exponent) {
    if (end > p && end[-1] == ',') --end;
    negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    mantissa = 0;
    exponent = 0;
    int digits = 0, significant = 0;
    for (; p < end && unsigned(*p - '0') < 10; ++p, ++digits) {
        // At most 19 significant digits are kept, which fit 64 bits; each further whole digit just
        // raises the exponent. Leading zeros do not count, as the mantissa is still 0. `0.0012`
        // gives mantissa 12 and exponent -4.
        if (significant < 19) {
            mantissa = mantissa * 10 + uint64_t(*p - '0');
            if (mantissa) ++significant;
        } else {
            ++exponent;
        }
    }
    if (p < end && *p == '.') {
        for (++p; p < end && unsigned(*p - '0') < 10; ++p, ++digits) {
            if (significant < 19) {
                mantissa = mantissa * 10 + uint64_t(*p - '0');
                if (mantissa) ++significant;
                --exponent;
            }
        }
    }
    if (digits == 0) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '-' || *p == '+')) negativeExponent = *p++ == '-';
        if (p >= end) return false;
        // Growth stops once e reaches 100000, so a long exponent cannot overflow the int, while
        // its remaining digits are still consumed.
        int e = 0;
        for (; p < end && unsigned(*p - '0') < 10; ++p)
            if (e < 100000) e = e * 10 + (*p - '0');
        exponent += negativeExponent ? -e : e;
    }
    return p == end;
}

}  // namespace

uint32_t TextScanner::SkipSpace(uint32_t pos, uint32_t limit) const {
    while (pos < limit) {
        uint8_t c = data_[pos];
        if (IsSpace(c)) {
            ++pos;
        } else if (c == '#') {
            while (pos < limit && data_[pos] != '\n' && data_[pos] != '\r') ++pos;
        } else {
            break;
        }
    }
    return pos;
}

Token TextScanner::Next(uint32_t& pos, uint32_t limit) const {
    if (limit > size_) limit = size_;
    Token token;
    pos = SkipSpace(pos, limit);
    token.begin = pos;
    if (pos >= limit) {
        token.end = pos;
        return token;
    }
    uint8_t c = data_[pos];
    if (c == '(' || c == ')' || c == '|') {
        token.kind = c == '(' ? Token::kOpen : c == ')' ? Token::kClose : Token::kBar;
        token.end = ++pos;
        return token;
    }
    if (c == '"') {
        token.kind = Token::kString;
        for (++pos; pos < limit && data_[pos] != '"'; ++pos)
            if (data_[pos] == '\\' && pos + 1 < limit) ++pos;
        // Steps over the closing quote; an unterminated string simply ends at limit.
        if (pos < limit) ++pos;
        token.end = pos;
        return token;
    }
    // The byte here is no space, comment or punctuation, so the word has at least one byte. Loops
    // that call Next until kEnd rely on that progress.
    token.kind = Token::kWord;
    while (pos < limit && !EndsWord(data_[pos])) ++pos;
    token.end = pos;
    return token;
}

uint32_t TextScanner::SkipBalanced(uint32_t pos, uint32_t limit) const {
    if (limit > size_) limit = size_;
    // Starts at one because the caller has already consumed the opening parenthesis.
    uint32_t depth = 1;
    while (pos < limit) {
#ifdef __SSE2__
        // Most bytes are numbers and spaces: step over 16 at a time until one
        // of ( ) " # turns up.
        while (pos + 16 <= limit) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + pos));
            __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('(')), _mm_cmpeq_epi8(v, _mm_set1_epi8(')'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('#'))));
            int mask = _mm_movemask_epi8(hit);
            if (mask != 0) {
                // Bit n of the mask stands for byte n, so the count of trailing zeros is the
                // distance to the first hit: 0x28 gives 3. The count is undefined for zero, hence
                // the test before it.
                pos += static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(mask)));
                break;
            }
            pos += 16;
        }
        if (pos >= limit) break;
#endif
        uint8_t c = data_[pos];
        if (c == ')') {
            if (--depth == 0) return pos;
            ++pos;
        } else if (c == '(') {
            ++depth;
            ++pos;
        } else if (c == '#') {
            while (pos < limit && data_[pos] != '\n' && data_[pos] != '\r') ++pos;
        } else if (c == '"') {
            for (++pos; pos < limit && data_[pos] != '"'; ++pos)
                if (data_[pos] == '\\' && pos + 1 < limit) ++pos;
            if (pos < limit) ++pos;
        } else {
            ++pos;
        }
    }
    return limit;
}

bool ParseFloat(const char* begin, const char* end, float& value) {
    bool negative;
    uint64_t mantissa;
    int exponent;
    if (!Decompose(begin, end, negative, mantissa, exponent)) return false;
    value = ComposeFloat(negative, mantissa, exponent);
    return true;
}

float ComposeFloat(bool negative, uint64_t mantissa, int exponent) {
    double result = static_cast<double>(mantissa);
    // Zero is settled first because a huge exponent makes pow infinite, and zero times infinity is
    // not a number.
    if (mantissa == 0) {
        result = 0.0;
    } else if (exponent >= 0 && exponent <= 22) {
        result *= kPowersOfTen[exponent];
    } else if (exponent < 0 && exponent >= -22) {
        // Divides by an exact power instead of multiplying by an inexact fraction: 125 with
        // exponent -2 is 125 / 100 = 1.25.
        result /= kPowersOfTen[-exponent];
    } else {
        result *= std::pow(10.0, exponent);
    }
    return static_cast<float>(negative ? -result : result);
}

bool ParseInteger(const char* begin, const char* end, uint32_t& value) {
    const char* p = begin;
    const char* stop = (end > p && end[-1] == ',') ? end - 1 : end;
    bool negative = false;
    if (p < stop && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p < stop) {
        // The loop stops as soon as v exceeds 32 bits, so v itself cannot overflow. Such a number
        // then fails the test below and goes on to the real-number route, which refuses it by
        // range.
        uint64_t v = 0;
        const char* digits = p;
        while (p < stop && unsigned(*p - '0') < 10 && v <= 0xFFFFFFFFull) v = v * 10 + uint64_t(*p++ - '0');
        if (p == stop && p > digits && v <= 0xFFFFFFFFull) {
            value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(v)) : static_cast<uint32_t>(v);
            return true;
        }
    }
    float real;
    if (!ParseFloat(begin, end, real) || !std::isfinite(real)) return false;
    // Converting a real outside the target's range is undefined, so the limits come before the
    // casts. `2.9` gives 2, and `-1.5` gives -1, stored as 0xFFFFFFFF.
    if (double(real) < -2147483648.0 || double(real) >= 4294967296.0) return false;
    value = real < 0 ? static_cast<uint32_t>(static_cast<int32_t>(real)) : static_cast<uint32_t>(real);
    return true;
}

std::string Unquote(const char* begin, const char* end) {
    std::string out;
    if (begin < end && *begin == '"') ++begin;
    if (end > begin && end[-1] == '"') --end;
    for (const char* p = begin; p < end; ++p) {
        // A backslash with nothing after it is kept as it is. Before an unlisted character it is
        // dropped, which turns an escaped quote into a plain one.
        if (*p != '\\' || p + 1 >= end) {
            out += *p;
            continue;
        }
        switch (*++p) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            default: out += *p; break;
        }
    }
    return out;
}

}  // namespace q3::io
