/*
 * Reads text metafiles in place: positions are byte offsets into the caller's data, and objects
 * are found by scanning as they are asked for. Open checks the header, and only when a table of
 * contents seems present does ScanLabels walk the whole file to fill the label, entry and target
 * maps. Next then turns a position into a Node, Data wraps that node's bytes in a TextFields that
 * reads values one after another, and Target and IsTarget answer from the maps.
 */
#include "io/TextForm.h"

#include <cstring>

#include "io/Keywords.h"

namespace q3::io {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the values between one object's parentheses. pos_ moves forward with each read and a
// failed read does not restore it, so callers cannot retry the same value as another type.
class TextFields final : public Fields {
public:
    TextFields(const TextScanner& scanner, uint32_t begin, uint32_t end) : s_(scanner), pos_(begin), end_(end) {}

    bool U32(uint32_t& value) override { return NextInteger(value); }
    bool U64(uint64_t& value) override {
        uint32_t low;
        if (!NextInteger(low)) return false;
        value = low;
        return true;
    }
    bool F32(float& value) override { return NextFloat(value); }
    bool Floats(float* values, size_t count) override {
        for (size_t i = 0; i < count; ++i)
            if (!NextFloat(values[i])) return false;
        return true;
    }
    // The range matters only to binary widths and is ignored here. A null index written as -1
    // arrives as 0xFFFFFFFF.
    bool Indices(uint32_t* values, size_t count, uint32_t) override {
        for (size_t i = 0; i < count; ++i)
            if (!NextInteger(values[i])) return false;
        return true;
    }
    bool Enum(const EnumName* names, uint32_t& value) override {
        Token token;
        if (!Word(token)) return false;
        // A word that is no known name may still be the plain number, which is how TextSink writes
        // values it has no name for.
        return LookUp(names, s_.Text(token.begin), token.end - token.begin, value) ||
               ParseInteger(s_.Text(token.begin), s_.Text(token.end), value);
    }
    // Joins names or numbers separated by bars: two parts worth 1 and 4 give 5. At least one part
    // is required, and a bar with nothing valid after it fails.
    bool Flags(const EnumName* names, uint32_t& value) override {
        value = 0;
        for (;;) {
            uint32_t part;
            if (!Enum(names, part)) return false;
            value |= part;
            // Looks ahead on a copy, so that a token other than a bar stays unread for the next
            // field.
            uint32_t peek = pos_;
            if (s_.Next(peek, end_).kind != Token::kBar) return true;
            pos_ = peek;
        }
    }
    // Gathers bytes from as many 0x words as it takes: "0x0A1B" gives 10 and 27. Digits beyond
    // count in the last word are dropped with it, as is an odd final digit. A count of zero reads
    // nothing.
    bool Bytes(uint8_t* bytes, size_t count) override {
        size_t filled = 0;
        while (filled < count) {
            Token token;
            if (!Word(token)) return false;
            const char* p = s_.Text(token.begin);
            const char* e = s_.Text(token.end);
            if (e - p < 2 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return false;
            for (p += 2; p + 1 < e && filled < count; p += 2) {
                int high = HexDigit(p[0]), low = HexDigit(p[1]);
                if (high < 0 || low < 0) return false;
                bytes[filled++] = static_cast<uint8_t>(high << 4 | low);
            }
        }
        return true;
    }
    bool String(std::string& value) override {
        Token token = s_.Next(pos_, end_);
        if (token.kind != Token::kString) return false;
        value = Unquote(s_.Text(token.begin), s_.Text(token.end));
        return true;
    }
    bool Fits(uint64_t count, uint32_t, uint32_t valuesEach) const override {
        // Each value takes at least one character and a separator.
        uint64_t left = end_ > pos_ ? end_ - pos_ : 0;
        // n values need at least 2n - 1 bytes, the last one having no separator: 5 bytes hold at
        // most 3 values ("1 2 3"), or one element of three. Dividing instead of multiplying keeps
        // a huge count from overflowing.
        return valuesEach == 0 || count <= (left + 1) / 2 / valuesEach;
    }
    bool AtEnd() override {
        uint32_t peek = pos_;
        return s_.Next(peek, end_).kind == Token::kEnd;
    }

private:
    bool Word(Token& token) {
        token = s_.Next(pos_, end_);
        return token.kind == Token::kWord;
    }
    // Numbers are most of a large file: the common forms (optional sign,
    // digits, a fraction) are parsed while they are scanned; anything else
    // goes through the general parser.
    bool NextFloat(float& value) {
        const char* p = Start();
        const char* e = s_.Text(end_);
        if (p >= e) return false;
        const char* start = p;
        bool negative = *p == '-';
        if (negative || *p == '+') ++p;
        uint64_t mantissa = 0;
        int exponent = 0, digits = 0;
        // Nineteen decimal digits always fit in 64 bits. A longer number stops on a digit, fails
        // the word-end test below and goes to the general parser. The unsigned cast turns
        // characters below '0' into large values, so one comparison covers both bounds.
        for (; p < e && unsigned(*p - '0') < 10 && digits < 19; ++p, ++digits) mantissa = mantissa * 10 + uint64_t(*p - '0');
        if (p < e && *p == '.') {
            for (++p; p < e && unsigned(*p - '0') < 10 && digits < 19; ++p, ++digits, --exponent)
                mantissa = mantissa * 10 + uint64_t(*p - '0');
        }
        // "-12.5" arrives here as mantissa 125 with exponent -1. A lone sign or point has no
        // digits, and "1e5" or "1," does not stop at a word end; these take the slow path.
        if (digits > 0 && (p == e || EndsWord(static_cast<uint8_t>(*p)))) {
            value = ComposeFloat(negative, mantissa, exponent);
            Finish(p);
            return true;
        }
        const char* stop = WordEnd(start, e);
        // The position moves past the word even if parsing then fails.
        Finish(stop);
        return stop > start && ParseFloat(start, stop, value);
    }
    bool NextInteger(uint32_t& value) {
        const char* p = Start();
        const char* e = s_.Text(end_);
        if (p >= e) return false;
        const char* start = p;
        bool negative = *p == '-';
        if (negative) ++p;
        uint64_t v = 0;
        const char* digits = p;
        // Ten digits cover every 32-bit value, and the 64-bit sum cannot overflow before the range
        // check. Forms such as "+5" or "2.0" are left to ParseInteger.
        for (; p < e && unsigned(*p - '0') < 10 && p - digits < 10; ++p) v = v * 10 + uint64_t(*p - '0');
        if (p > digits && v <= 0xFFFFFFFFull && (p == e || EndsWord(static_cast<uint8_t>(*p)))) {
            // Subtracting from unsigned zero wraps as two's complement, so "-1" becomes
            // 0xFFFFFFFF.
            value = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            Finish(p);
            return true;
        }
        const char* stop = WordEnd(start, e);
        Finish(stop);
        return stop > start && ParseInteger(start, stop, value);
    }
    // The first byte of the next token, past spaces and comments.
    const char* Start() {
        const char* p = s_.Text(pos_);
        const char* e = s_.Text(end_);
        while (p < e) {
            // Without the cast, bytes from 0x80 up could be negative chars and pass for spaces.
            if (static_cast<uint8_t>(*p) <= ' ') {
                ++p;
            } else if (*p == '#') {
                while (p < e && *p != '\n' && *p != '\r') ++p;
            } else {
                break;
            }
        }
        Finish(p);
        return p;
    }
    // Returns p itself when it stands on punctuation or a quote; the number readers see stop ==
    // start and report failure.
    static const char* WordEnd(const char* p, const char* e) {
        while (p < e && !EndsWord(static_cast<uint8_t>(*p))) ++p;
        return p;
    }
    void Finish(const char* p) { pos_ = static_cast<uint32_t>(p - s_.Text(0)); }

    const TextScanner& s_;
    uint32_t pos_;
    uint32_t end_;
};

// The length test keeps a lone colon from counting as a label with an empty name.
bool EndsWith(const char* text, uint32_t length, char c) { return length > 1 && text[length - 1] == c; }

}  // namespace

std::unique_ptr<Form> TextForm::Open(const uint8_t* data, uint32_t size) {
    static const char kMagic[] = "3DMetafile";
    constexpr uint32_t kMagicLength = sizeof kMagic - 1;
    auto form = std::make_unique<TextForm>(data, size);
    // Blank lines and comments may come before the header. The header's
    // keyword and its parenthesis are recognised from their own bytes, so data
    // that is no metafile (a single huge word, say) is refused without being
    // scanned to its end.
    const TextScanner& scanner = form->scanner_;
    const uint32_t start = scanner.SkipSpace(0, size);
    // The length is compared first so that memcmp stays inside the data.
    if (size - start < kMagicLength || std::memcmp(data + start, kMagic, kMagicLength) != 0) return nullptr;
    const uint32_t open = scanner.SkipSpace(start + kMagicLength, size);
    if (open >= size || data[open] != '(') return nullptr;
    Node header;
    if (!form->Next(start, size, header, true) || header.type != cls::kMetafile) return nullptr;
    auto fields = form->Data(header);
    uint32_t major, minor, mode;
    if (!fields->U32(major) || !fields->U32(minor)) return nullptr;
    // An unreadable mode word does not refuse the file; mode_ then stays plain text. Only the
    // stream and database bits are taken over.
    if (fields->Enum(names::kFileMode, mode)) form->mode_ |= mode & (kQ3FileModeStream | kQ3FileModeDatabase);
    form->first_ = header.next;
    // Without a table no reference can resolve; with one, the objects it
    // names must be known before they are read, so they can be shared.
    static const char kTable[] = "TableOfContents";
    // A cheap search decides whether the full pass is worth making. A hit inside a comment or
    // string costs only that pass, since ScanLabels looks for the real object.
    if (memmem(data, size, kTable, sizeof kTable - 1)) form->ScanLabels();
    return form;
}

// Finds the next object's keyword and parentheses without reading its data. For "Foo ( 1 )" at 0,
// start is 0, begin 5, end 8 and next 9. Returns false when no keyword followed by an opening
// parenthesis is found before limit.
bool TextForm::Next(uint32_t pos, uint32_t limit, Node& node, bool topLevel) {
    if (limit > scanner_.Size()) limit = scanner_.Size();
    Token token = scanner_.Next(pos, limit);
    for (;;) {
        // Between top-level objects, stray punctuation is stepped over.
        if (topLevel && (token.kind == Token::kClose || token.kind == Token::kBar || token.kind == Token::kString)) {
            token = scanner_.Next(pos, limit);
            continue;
        }
        // Labels name the object that follows them (a word ending in a colon
        // right before a parenthesis is a class name instead).
        if (token.kind != Token::kWord || !EndsWith(scanner_.Text(token.begin), token.end - token.begin, ':')) break;
        uint32_t after = pos;
        if (scanner_.Next(after, limit).kind == Token::kOpen) break;
        token = scanner_.Next(pos, limit);
    }
    if (token.kind != Token::kWord) return false;
    // Custom class names may hold spaces: the keyword runs up to the `(`.
    uint32_t keywordEnd = token.end;
    bool oneWord = true;
    for (;;) {
        Token more = scanner_.Next(pos, limit);
        if (more.kind == Token::kOpen) break;
        if (more.kind != Token::kWord) return false;
        keywordEnd = more.end;
        oneWord = false;
    }
    // A keyword of several words is not looked up and gets type 0.
    node.type = oneWord ? ClassOfKeyword(scanner_.Text(token.begin), keywordEnd - token.begin) : 0;
    // start lies on the keyword, past any label, which is also the position ScanLabels records for
    // an object with one label.
    node.start = token.begin;
    node.begin = pos;
    node.end = scanner_.SkipBalanced(pos, limit);
    node.next = node.end < limit ? node.end + 1 : limit;
    // With the closing parenthesis missing, the object runs to limit and is marked as cut.
    node.cut = node.end >= limit;
    return true;
}

bool TextForm::RestIsPadding(uint32_t pos) const {
    Token token = scanner_.Next(pos, scanner_.Size());
    // Stray punctuation between objects is stepped over by Next as well.
    while (token.kind == Token::kClose || token.kind == Token::kBar || token.kind == Token::kString)
        token = scanner_.Next(pos, scanner_.Size());
    return token.kind == Token::kEnd;
}

// The result keeps a reference to scanner_, so this form must outlive it.
std::unique_ptr<Fields> TextForm::Data(const Node& node) {
    return std::make_unique<TextFields>(scanner_, node.begin, node.end);
}

// Goes through the tokens at every nesting depth, so labels inside containers are found as well.
void TextForm::ScanLabels() {
    uint32_t size = scanner_.Size();
    uint32_t pos = 0;
    for (Token token = scanner_.Next(pos, size); token.kind != Token::kEnd; token = scanner_.Next(pos, size)) {
        if (token.kind != Token::kWord) continue;
        const char* text = scanner_.Text(token.begin);
        uint32_t length = token.end - token.begin;
        // The lookahead uses a copy of pos; the following word may itself be a label or a table
        // and must still be visited.
        uint32_t after = pos;
        Token following = scanner_.Next(after, size);
        if (EndsWith(text, length, ':') && following.kind == Token::kWord) {
            // Duplicate labels occur; the first one stands.
            labels_.emplace(std::string(text, length - 1), following.begin);
        } else if (following.kind == Token::kOpen && ClassOfKeyword(text, length) == cls::kTableOfContents) {
            Node table;
            if (Next(token.begin, size, table, true)) {
                LoadTable(table);
                // Resumes after the table so that its entries are not scanned again.
                pos = table.next;
            }
        }
    }
    // Matched only after the pass, because a label may stand before or after the table that names
    // it. Entries without a label give no target.
    for (const auto& [id, label] : entries_) {
        auto found = labels_.find(label);
        if (found != labels_.end()) targetPositions_.insert(found->second);
    }
}

// Reads the words in the order TextSink::Finish writes them; the seeds and entry size are only
// stepped over. An entry "3 object3> ..." maps 3 to "object3". Nothing is allocated from count, so
// an inflated one just ends at the first missing token, keeping the entries already read.
void TextForm::LoadTable(const Node& table) {
    uint32_t pos = table.begin;
    auto word = [&](std::string* out) {
        Token token = scanner_.Next(pos, table.end);
        if (token.kind != Token::kWord) return false;
        if (out) out->assign(scanner_.Text(token.begin), token.end - token.begin);
        return true;
    };
    auto number = [&](uint32_t& value) {
        Token token = scanner_.Next(pos, table.end);
        return token.kind == Token::kWord && ParseInteger(scanner_.Text(token.begin), scanner_.Text(token.end), value);
    };
    uint32_t refSeed, typeSeed, entryType, entrySize, count;
    if (!word(nullptr) || !number(refSeed) || !number(typeSeed) || !number(entryType) || !number(entrySize) ||
        !number(count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id;
        std::string label;
        if (!number(id) || !word(&label)) return;
        // Labels are stored without their colon, so the reference's '>' has to go for the two to
        // match.
        if (!label.empty() && label.back() == '>') label.pop_back();
        // Only entries of type 1 carry a class word after the label.
        if (entryType == 1 && !word(nullptr)) return;
        // The first entry for an id stands, as with labels.
        entries_.emplace(id, std::move(label));
    }
}

// Resolves in two steps, id to label and label to position. pos is left untouched when either is
// unknown.
bool TextForm::Target(uint32_t id, uint32_t& pos) {
    auto entry = entries_.find(id);
    if (entry == entries_.end()) return false;
    auto label = labels_.find(entry->second);
    if (label == labels_.end()) return false;
    pos = label->second;
    return true;
}

bool TextForm::IsTarget(uint32_t pos) { return !targetPositions_.empty() && targetPositions_.count(pos) != 0; }

}  // namespace q3::io
