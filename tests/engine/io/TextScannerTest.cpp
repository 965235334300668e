// The text tokenizer and number parsing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/TextScanner.h"

using q3::io::Token;
using q3::io::TextScanner;

namespace {

// Drives the scanner and the number and string parsers on short texts with known answers. This
// helper collects the tokens of a text: Next moves the position it is given and returns a token as
// a range of offsets, which is cut out of the original text until the end token appears. The other
// tests call SkipBalanced, ParseFloat, ParseInteger and Unquote directly, each over a table of
// cases or a single string.
std::vector<std::string> Tokens(const std::string& text) {
    TextScanner scanner(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    std::vector<std::string> out;
    uint32_t pos = 0;
    for (Token t = scanner.Next(pos, scanner.Size()); t.kind != Token::kEnd; t = scanner.Next(pos, scanner.Size()))
        out.push_back(text.substr(t.begin, t.end - t.begin));
    return out;
}

struct TokenCase {
    const char* text;
    std::vector<std::string> tokens;
};

TEST(TextScanner, SplitsWordsPunctuationStringsAndComments) {
    // A comma stays attached to its number and is left to the number parsers. A comment runs to
    // the next carriage return or line feed, and parentheses inside it do not count. Strings keep
    // their quotes and escapes, and one without a closing quote runs to the end of the text.
    const TokenCase cases[] = {
        {"Box ( )", {"Box", "(", ")"}},
        {"AttributeSet()", {"AttributeSet", "(", ")"}},
        {"DiffuseColor (0 0 1)", {"DiffuseColor", "(", "0", "0", "1", ")"}},
        {"Caps ( Bottom|Interior )", {"Caps", "(", "Bottom", "|", "Interior", ")"}},
        {"Container ( # overall ( attributes\n)", {"Container", "(", ")"}},
        {"1\r2\r\n3 # \xc2\xa9 comment\r4", {"1", "2", "3", "4"}},
        {"CString ( \"a ) \\\" # b\" )", {"CString", "(", "\"a ) \\\" # b\"", ")"}},
        {"-1.0, .5 0x80", {"-1.0,", ".5", "0x80"}},
        {"# only a comment", {}},
        {"\"unterminated", {"\"unterminated"}},
    };
    for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(TextScanner, SkipBalancedFindsTheClosingParenthesis) {
    struct Case {
        const char* text;  // data after an opening parenthesis
        size_t expected;   // position of its `)`, or the size when missing
    };
    // In the second case the depth rises at 2 and 6 and falls at 8 and 10, so the parenthesis at
    // 12 is the one that closes the outer level. In the third, those at 1 (in a string) and 6 (in
    // a comment) are ignored, which leaves 9.
    const Case cases[] = {
        {"1 2 3 ) x", 6},
        {"A ( B ( ) ) ) x", 12},
        {"\"(\" # )\n ) x", 9},
        {"never closed ( ( ", 17},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        TextScanner scanner(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
        EXPECT_EQ(scanner.SkipBalanced(0, scanner.Size()), c.expected) << c.text;
    }
}

TEST(TextScanner, ParsesReals) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // The whole token has to be a number, with one trailing comma tolerated but not two. An
    // exponent needs digits, and "0x10" is refused rather than read as 0.
    const Case cases[] = {
        {"0", true, 0.0f},          {"-1.0", true, -1.0f},       {".5", true, 0.5f},
        {"0.7853982", true, 0.7853982f}, {"1e3", true, 1000.0f}, {"-2.5E-2", true, -0.025f},
        {"-1.0,", true, -1.0f},     {"+3", true, 3.0f},          {"12345678901234567890123", true, 1.2345679e22f},
        {"", false, 0},             {"-", false, 0},             {".", false, 0},
        {"1e", false, 0},           {"abc", false, 0},           {"1.0,,", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        float value = -999;
        EXPECT_EQ(q3::io::ParseFloat(text.data(), text.data() + text.size(), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TextScanner, ParsesIntegersWithWrapAndTolerance) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // Negative values wrap to 32 bits, so -1 becomes 0xFFFFFFFF, yet 4294967296 is refused instead
    // of wrapping to 0. A number written as "3.0" passes as 3.
    const Case cases[] = {
        {"0", true, 0},           {"42", true, 42},  {"-1", true, 0xFFFFFFFFu}, {"4294967295", true, 0xFFFFFFFFu},
        {"12,", true, 12},        {"3.0", true, 3},  {"4294967296", false, 0},   {"True", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        uint32_t value = 7;
        EXPECT_EQ(q3::io::ParseInteger(text.data(), text.data() + text.size(), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TextScanner, UnquotesEscapes) {
    // The token is 13 characters long and gives 7: the outer quotes go and each of the four
    // escapes becomes one character. The final pair of backslashes is one escape, so the quote
    // after it is the closing one.
    std::string token = "\"a\\nb\\t\\\"c\\\\\"";
    EXPECT_EQ(q3::io::Unquote(token.data(), token.data() + token.size()), "a\nb\t\"c\\");
}

}  // namespace
