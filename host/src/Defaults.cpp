// Declared default literals, read once when a class is registered: the one
// reading of them that every caller (host calls, scripts) shares.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Marshal.h"

namespace orvex::host {
namespace {

// Turns the text of a default literal into a Value of the declared type. DefaultValue chooses by
// the type's kind and passes numbers and quoted text to ParseInteger, ParseDouble or ParseString,
// which must use up the whole text; it then applies the range of the type itself. A refusal is
// nullopt, with a reason written when the caller gave a place for one. ZeroValue stands apart and
// needs no literal.
bool IsDigitOf(char c, int base) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return v < base;
}

struct IntegerLiteral {
    int64_t value = 0;
    bool pattern = false;  // written in a base other than ten: a bit pattern
};

// [+-] then decimal digits, &h / &c / 0x hexadecimal, &o octal or &b binary.
std::optional<IntegerLiteral> ParseInteger(std::string_view t, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<IntegerLiteral> {
        if (why) *why = reason;
        return std::nullopt;
    };
    bool negative = false;
    // The sign comes before any base prefix, so "-&h10" is -16. A second sign is refused later, as
    // it is no digit.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.size() > 1 && t[0] == '&') {
        // Setting bit 0x20 folds the letter to lower case, so &H and &h are the same. An unknown
        // letter gives base 0, which is refused below.
        char c = char(t[1] | 0x20);
        base = c == 'h' || c == 'c' ? 16 : c == 'o' ? 8 : c == 'b' ? 2 : 0;
        t.remove_prefix(2);
    } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (base == 0 || t.empty()) return refuse("is not a number");
    uint64_t v = 0;
    for (char c : t) {
        if (!IsDigitOf(c, base)) return refuse("is not a whole number");
        // Tested before the multiplication: v is then at most 2^40, and times 16 plus 15 it stays
        // far below 2^63, so neither the sum nor the signed conversion can overflow. The exact
        // limits of Integer and Color are left to DefaultValue.
        if (v > (uint64_t(1) << 40)) return refuse("is out of range");
        v = v * uint64_t(base) + uint64_t(IsDigitOf(c, 10) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    IntegerLiteral lit;
    lit.value = negative ? -int64_t(v) : int64_t(v);
    lit.pattern = base != 10;
    return lit;
}

// Decimal digits with an optional fraction and exponent; whole numbers in
// the integer forms are accepted too.
std::optional<double> ParseDouble(std::string_view t, std::string* why) {
    // Digits on both sides of the point count together, so ".5" and "5." pass while "." is
    // refused.
    size_t i = 0, digits = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    // The test looks past the sign, but the whole text is handed on because ParseInteger reads the
    // sign itself. No bit pattern is applied here: &hFFFFFFFF as a Double is 4294967295, not -1.
    if (i < t.size() && (t[i] == '&' || (t[i] == '0' && i + 1 < t.size() && (t[i + 1] | 0x20) == 'x'))) {
        std::optional<IntegerLiteral> whole = ParseInteger(t, why);
        if (!whole) return std::nullopt;
        return double(whole->value);
    }
    while (i < t.size() && IsDigitOf(t[i], 10)) ++i, ++digits;
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && IsDigitOf(t[i], 10); ++i) ++digits;
    if (digits > 0 && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t e = ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        size_t start = i;
        while (i < t.size() && IsDigitOf(t[i], 10)) ++i;
        if (i == start) i = e - 1;  // leaves the 'e' unread: not a number
    }
    // This must come before strtod, which by itself would also take forms such as "inf" or "nan"
    // and ignore trailing text.
    if (digits == 0 || i != t.size()) {
        if (why) *why = "is not a number";
        return std::nullopt;
    }
    // A string_view need not end in a null character, which strtod requires, hence the copy.
    std::string text(t);
    errno = 0;
    double d = std::strtod(text.c_str(), nullptr);
    // ERANGE is set for results too large and may be set for those too small. Only the large ones
    // are refused: 1e999 fails, while 1e-999 is accepted as a value at or near zero.
    if (errno == ERANGE && std::fabs(d) > 1.0) {
        if (why) *why = "is out of range";
        return std::nullopt;
    }
    return d;
}

// "text" with "" standing for one quote.
std::optional<std::string> ParseString(std::string_view t, std::string* why) {
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') {
        if (why) *why = "is not a quoted string";
        return std::nullopt;
    }
    std::string out;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == '"') {
            // When i + 2 reaches the size, the next quote is the closing one and cannot form a
            // pair. So "a""b" gives a"b, but "a"" is refused.
            if (i + 2 >= t.size() || t[i + 1] != '"') {
                if (why) *why = "has an unpaired quote";
                return std::nullopt;
            }
            ++i;
        }
        out += t[i];
    }
    return out;
}

}  // namespace

std::optional<Value> DefaultValue(std::string_view type, std::string_view literal, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<Value> {
        if (why) *why = reason;
        return std::nullopt;
    };
    switch (KindOfType(type)) {
    case TypeKind::Integer: {
        std::optional<IntegerLiteral> lit = ParseInteger(literal, why);
        if (!lit) return std::nullopt;
        int64_t v = lit->value;
        // Other bases name bit patterns: &hFFFFFFFF is -1.
        if (lit->pattern && v > std::numeric_limits<int32_t>::max() && v <= 0xFFFFFFFFll) v = int32_t(uint32_t(v));
        // Decimal text gets no wrapping: 2147483648 is refused here, while &h80000000 has already
        // become -2147483648.
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return refuse("is out of range for Integer");
        return Value::Int(v);
    }
    case TypeKind::Color: {
        std::optional<IntegerLiteral> lit = ParseInteger(literal, why);
        if (!lit) return std::nullopt;
        // A colour uses all 32 bits unsigned, so &hFFFFFFFF stays 4294967295 and negative values
        // are refused.
        if (lit->value < 0 || lit->value > 0xFFFFFFFFll) return refuse("is out of range for Color");
        return Value::Col(static_cast<uint32_t>(lit->value));
    }
    case TypeKind::Double: {
        std::optional<double> d = ParseDouble(literal, why);
        if (!d) return std::nullopt;
        return Value::Dbl(*d);
    }
    case TypeKind::Boolean:
        if (SameText(literal, "true")) return Value::Bool(true);
        if (SameText(literal, "false")) return Value::Bool(false);
        return refuse("is not True or False");
    case TypeKind::String: {
        std::optional<std::string> s = ParseString(literal, why);
        if (!s) return std::nullopt;
        return Value::Str(std::move(*s));
    }
    case TypeKind::FolderItem:
        if (SameText(literal, "nil")) return Value::Nil();
        // No reason is asked of ParseString, because the refusal below names both accepted forms.
        if (std::optional<std::string> s = ParseString(literal, nullptr)) return Value::Path(std::move(*s));
        return refuse("is not Nil or a quoted path");
    case TypeKind::Object:
        if (SameText(literal, "nil")) return Value::Nil();
        return refuse("is not Nil");
    case TypeKind::Void: return refuse("has no type");
    }
    return std::nullopt;
}

// A FolderItem starts as a path value, unlike an Object, which starts as Nil; a declared default
// of Nil for a FolderItem is therefore not the same as its zero value.
Value ZeroValue(TypeKind kind) {
    switch (kind) {
    case TypeKind::Void: return Value{};
    case TypeKind::Integer: return Value::Int(0);
    case TypeKind::Color: return Value::Col(0);
    case TypeKind::Boolean: return Value::Bool(false);
    case TypeKind::Double: return Value::Dbl(0);
    case TypeKind::String: return Value::Str("");
    case TypeKind::FolderItem: return Value::Path("");
    case TypeKind::Object: return Value::Nil();
    }
    return Value{};
}

}  // namespace orvex::host
