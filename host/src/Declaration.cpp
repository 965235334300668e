// Declarations of methods and events, as the module writes them:
// "Name(a as T, ByRef b as T, c as Integer=-1) as R", "Update", "GetPicture as Picture".
#include <cctype>

#include "HostImpl.h"

namespace orvex::host {
namespace {

// Reads one declaration in a single pass from left to right. ParseDeclaration takes the name, lets
// ParseParam read each parameter, then looks for a result type, and both move the position of one
// shared Cursor. Its reading methods skip white space first, so spacing between tokens does not
// matter. A refusal at any step drops the whole declaration and answers nullopt.
class Cursor {
public:
    explicit Cursor(const std::string& text) : s_(text) {}

    void SkipSpace() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool AtEnd() {
        SkipSpace();
        return i_ >= s_.size();
    }
    bool Eat(char c) {
        SkipSpace();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    char Peek() {
        SkipSpace();
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    std::string Identifier() {
        SkipSpace();
        size_t start = i_;
        if (i_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) {
            ++i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        }
        return s_.substr(start, i_ - start);
    }
    // A keyword only when a whole identifier matches it.
    bool EatKeyword(const char* word) {
        // Saved so that a word that does not match can be read again: "Byte as Integer" fails for
        // ByRef, and Identifier then takes Byte as the name.
        size_t save = i_;
        std::string id = Identifier();
        if (!id.empty() && SameName(id, word)) return true;
        i_ = save;
        return false;
    }
    // A default literal: up to the next ',' or ')' outside double quotes.
    std::optional<std::string> Literal() {
        SkipSpace();
        size_t start = i_;
        bool quoted = false;
        while (i_ < s_.size()) {
            char c = s_[i_];
            // A doubled quote inside a string flips this twice, so "a "", b" stays one literal.
            if (c == '"') quoted = !quoted;
            else if (!quoted && (c == ',' || c == ')')) break;
            ++i_;
        }
        if (quoted) return std::nullopt;
        size_t end = i_;
        while (end > start && std::isspace(static_cast<unsigned char>(s_[end - 1]))) --end;
        if (end == start) return std::nullopt;
        return s_.substr(start, end - start);
    }

private:
    const std::string& s_;
    size_t i_ = 0;
};

// ByRef and ByVal cannot be parameter names: in "ByRef as T" the name becomes "as", and the
// keyword is then missing at T.
bool ParseParam(Cursor& c, ParamInfo& param) {
    if (c.EatKeyword("ByRef")) param.byRef = true;
    else c.EatKeyword("ByVal");
    param.name = c.Identifier();
    if (param.name.empty() || !c.EatKeyword("as")) return false;
    param.type = c.Identifier();
    if (param.type.empty()) return false;
    param.kind = KindOfType(param.type);
    if (c.Eat('=')) {
        param.defaultText = c.Literal();
        if (!param.defaultText) return false;
    }
    return true;
}

}  // namespace

std::optional<Declaration> ParseDeclaration(const std::string& text) {
    Cursor c(text);
    Declaration decl;
    decl.name = c.Identifier();
    if (decl.name.empty()) return std::nullopt;
    if (c.Eat('(')) {
        // Empty parentheses are accepted, but a comma must be followed by another parameter, so
        // "(a as T,)" is refused.
        if (!c.Eat(')')) {
            do {
                ParamInfo param;
                if (!ParseParam(c, param)) return std::nullopt;
                // ByRef parameters are stored but not counted here: "(a as T, ByRef b as T)"
                // stores two and counts one.
                if (!param.byRef) ++decl.visibleCount;
                decl.params.push_back(std::move(param));
            } while (c.Eat(','));
            if (!c.Eat(')')) return std::nullopt;
        }
    }
    if (c.EatKeyword("as")) {
        decl.resultType = c.Identifier();
        if (decl.resultType.empty()) return std::nullopt;
        decl.resultKind = KindOfType(decl.resultType);
    }
    if (!c.AtEnd()) return std::nullopt;
    return decl;
}

}  // namespace orvex::host
