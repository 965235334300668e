// The compile-time check of definition rows: a declaration (a method's or
// event's text, a property's type word) read as the host reads it and
// compared with the C++ signature of the function the row points at. A row
// that disagrees calls DeclarationDisagreesWithFunction during constant
// evaluation, which fails the build with that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "nimb_plugin.h"

namespace orvex {

// A module function as the address word of a definition row.
template <typename Function>
void* FunctionWord(Function* function) {
    return reinterpret_cast<void*>(function);
}

namespace rows {

// Never defined: a row whose declaration disagrees with its function calls
// it during constant evaluation, which fails the build with this name.
void DeclarationDisagreesWithFunction();

// What a declared type word asks of the C++ value, as the host marshals it.
enum class Kind { Void, Integer, Color, Boolean, Double, Object };

consteval char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

consteval bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Strings, folder items and every class travel as object references.
consteval Kind KindOfWord(std::string_view word) {
    if (word.empty()) return Kind::Void;
    if (SameWord(word, "Integer")) return Kind::Integer;
    if (SameWord(word, "Color")) return Kind::Color;
    if (SameWord(word, "Boolean")) return Kind::Boolean;
    if (SameWord(word, "Double")) return Kind::Double;
    return Kind::Object;
}

// Whether a C++ value type carries a declared kind the way the host passes it.
template <typename T>
consteval bool Carries(Kind kind) {
    if constexpr (std::is_same_v<T, void>) return kind == Kind::Void;
    else if constexpr (std::is_same_v<T, int32_t>) return kind == Kind::Integer || kind == Kind::Color;
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint8_t>) return kind == Kind::Boolean;
    else if constexpr (std::is_same_v<T, double>) return kind == Kind::Double;
    else if constexpr (std::is_same_v<T, NIMBObject>) return kind == Kind::Object;
    else return false;
}

struct Param {
    Kind kind = Kind::Void;
    bool byRef = false;
};

// A declaration read as the host reads it:
// "Name(a as T, ByRef b as T, c as Integer=-1) as R", "Update", "GetPicture as Picture".
struct Declaration {
    static constexpr size_t kMostParams = 12;
    bool ok = false;
    size_t count = 0;
    Param params[kMostParams] = {};
    Kind result = Kind::Void;
};

class Cursor {
public:
    consteval explicit Cursor(std::string_view text) : s_(text) {}

    consteval bool AtEnd() {
        SkipSpace();
        return i_ >= s_.size();
    }
    consteval bool Eat(char c) {
        SkipSpace();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    consteval std::string_view Identifier() {
        SkipSpace();
        const size_t start = i_;
        if (i_ < s_.size() && (IsLetter(s_[i_]) || s_[i_] == '_')) {
            ++i_;
            while (i_ < s_.size() && (IsLetter(s_[i_]) || IsDigit(s_[i_]) || s_[i_] == '_')) ++i_;
        }
        return s_.substr(start, i_ - start);
    }
    consteval bool EatKeyword(std::string_view word) {
        const size_t save = i_;
        if (SameWord(Identifier(), word)) return true;
        i_ = save;
        return false;
    }
    // A default literal: up to the next ',' or ')' outside double quotes.
    consteval std::string_view Literal() {
        SkipSpace();
        const size_t start = i_;
        bool quoted = false;
        while (i_ < s_.size() && (quoted || (s_[i_] != ',' && s_[i_] != ')'))) {
            if (s_[i_] == '"') quoted = !quoted;
            ++i_;
        }
        size_t end = i_;
        while (end > start && IsSpace(s_[end - 1])) --end;
        return quoted ? std::string_view{} : s_.substr(start, end - start);
    }

    static consteval bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static consteval bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static consteval bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

private:
    consteval void SkipSpace() {
        while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
    }
    std::string_view s_;
    size_t i_ = 0;
};

// Whether a default literal can stand for a value of the kind.
consteval bool DefaultFits(std::string_view literal, Kind kind) {
    if (literal.empty()) return false;
    if (kind == Kind::Boolean) return SameWord(literal, "true") || SameWord(literal, "false");
    if (kind == Kind::Integer || kind == Kind::Color || kind == Kind::Double) {
        size_t i = literal[0] == '-' || literal[0] == '+' ? 1 : 0;
        bool digits = false;
        for (; i < literal.size(); ++i) {
            const char c = literal[i];
            if (Cursor::IsDigit(c)) digits = true;
            else if (kind != Kind::Double || (c != '.' && c != 'e' && c != 'E' && c != '-' && c != '+')) return false;
        }
        return digits;
    }
    return true;
}

consteval Declaration Parse(std::string_view text) {
    Declaration d;
    Cursor c(text);
    if (c.Identifier().empty()) return d;
    if (c.Eat('(') && !c.Eat(')')) {
        do {
            if (d.count == Declaration::kMostParams) return d;
            Param& p = d.params[d.count++];
            if (c.EatKeyword("ByRef")) p.byRef = true;
            else c.EatKeyword("ByVal");
            if (c.Identifier().empty() || !c.EatKeyword("as")) return d;
            const std::string_view type = c.Identifier();
            if (type.empty()) return d;
            p.kind = KindOfWord(type);
            if (c.Eat('=') && !DefaultFits(c.Literal(), p.kind)) return d;
        } while (c.Eat(','));
        if (!c.Eat(')')) return d;
    }
    if (c.EatKeyword("as")) {
        const std::string_view type = c.Identifier();
        if (type.empty()) return d;
        d.result = KindOfWord(type);
    }
    d.ok = c.AtEnd();
    return d;
}

// The C++ signature of a row's function: the instance first, then the rest.
template <typename F>
struct Signature {
    static constexpr bool kFunction = false;
};
template <typename R, typename Self, typename... A>
struct Signature<R (*)(Self, A...)> {
    static constexpr bool kFunction = std::is_same_v<Self, NIMBObject>;
    using Result = R;
    using Rest = std::tuple<A...>;
};

template <typename T>
consteval bool ParamAgrees(const Param& param) {
    if (!param.byRef) return Carries<T>(param.kind);
    if constexpr (std::is_pointer_v<T>) return Carries<std::remove_pointer_t<T>>(param.kind);
    else return false;
}

template <typename Rest, size_t... I>
consteval bool ParamsAgree(const Declaration& d, std::index_sequence<I...>) {
    return (ParamAgrees<std::tuple_element_t<I, Rest>>(d.params[I]) && ...);
}

// The function takes the declared parameters (after the instance) and
// answers the declared result.
template <typename F>
consteval bool FunctionAgrees(const Declaration& d) {
    if constexpr (!Signature<F>::kFunction) {
        return false;
    } else {
        using Rest = typename Signature<F>::Rest;
        if (!d.ok || std::tuple_size_v<Rest> != d.count) return false;
        return Carries<typename Signature<F>::Result>(d.result) &&
               ParamsAgree<Rest>(d, std::make_index_sequence<std::tuple_size_v<Rest>>{});
    }
}

// An assignment to a method row calls its setter with the declared
// parameters and then the assigned value, of the declared result type.
template <typename S>
consteval bool SetterAgrees(const Declaration& d) {
    if constexpr (std::is_null_pointer_v<S>) {
        return true;
    } else if constexpr (!Signature<S>::kFunction) {
        return false;
    } else {
        using Rest = typename Signature<S>::Rest;
        if (!d.ok || d.result == Kind::Void || std::tuple_size_v<Rest> != d.count + 1) return false;
        if (!std::is_void_v<typename Signature<S>::Result>) return false;
        Declaration withValue = d;
        if (d.count == Declaration::kMostParams) return false;
        withValue.params[withValue.count++] = Param{d.result, false};
        return ParamsAgree<Rest>(withValue, std::make_index_sequence<std::tuple_size_v<Rest>>{});
    }
}

// A method's (or event's) declaration, checked against its function F and
// its assignment setter S (nullptr_t when it has none).
template <typename F, typename S = std::nullptr_t>
struct MethodText {
    consteval MethodText(const char* declaration) : text(declaration) {
        const Declaration d = Parse(declaration);
        if (!FunctionAgrees<F>(d) || !SetterAgrees<S>(d)) DeclarationDisagreesWithFunction();
    }
    const char* text;
};

// Accessors a property row may name instead of a function.
struct StandardAccessor {};
struct NoAccessor {};

// A property getter is called (instance, param) and answers the value; a
// setter is called (instance, param, value) and answers nothing.
template <typename A, bool kSetter>
consteval bool AccessorAgrees(Kind kind) {
    if constexpr (std::is_same_v<A, StandardAccessor> || std::is_same_v<A, NoAccessor>) {
        return true;
    } else if constexpr (!Signature<A>::kFunction) {
        return false;
    } else {
        using Rest = typename Signature<A>::Rest;
        using Result = typename Signature<A>::Result;
        if constexpr (std::tuple_size_v<Rest> != (kSetter ? 2 : 1)) return false;
        else if constexpr (!std::is_same_v<std::tuple_element_t<0, Rest>, int32_t>) return false;
        else if constexpr (kSetter) return std::is_void_v<Result> && Carries<std::tuple_element_t<1, Rest>>(kind);
        else return Carries<Result>(kind);
    }
}

// A property's type word, checked against its getter G and setter S.
template <typename G, typename S>
struct PropertyType {
    consteval PropertyType(const char* word) : text(word) {
        const std::string_view w(word);
        bool named = !w.empty();
        for (char c : w) named = named && (Cursor::IsLetter(c) || Cursor::IsDigit(c) || c == '_');
        if (!named || !AccessorAgrees<G, false>(KindOfWord(w)) || !AccessorAgrees<S, true>(KindOfWord(w)))
            DeclarationDisagreesWithFunction();
    }
    const char* text;
};

template <typename A>
void* AccessorWord(A accessor) {
    if constexpr (std::is_same_v<A, StandardAccessor>) return NIMB_STANDARD_ACCESSOR;
    else if constexpr (std::is_same_v<A, NoAccessor>) return nullptr;
    else return FunctionWord(accessor);
}

}  // namespace rows

}  // namespace orvex
