/*
 * Names the kind of file some bytes belong to by trying tests in a fixed order. LooksLike compares
 * fixed leading bytes first, then checks the size arithmetic of binary STL, and last tells text
 * formats apart by their first statement. The order matters where a broader test would also match
 * what a narrower one names.
 */
#include "io/Signature.h"

#include <cstring>
#include <string_view>

namespace q3::io {
namespace {

bool StartsWith(std::string_view data, std::string_view prefix) { return data.substr(0, prefix.size()) == prefix; }

// Whether the bytes read as text: printable, tabs and line ends, and UTF-8.
bool IsText(std::string_view data) {
    // Unsigned, so that UTF-8 bytes from 0x80 up pass; as signed chars they would compare below
    // 0x20. A zero byte fails.
    for (unsigned char c : data)
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f') return false;
    return true;
}

// The first line that is neither blank nor a `#` comment.
std::string_view FirstStatement(std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        size_t start = line.find_first_not_of(" \t\r");
        if (start != std::string_view::npos && line[start] != '#') return line.substr(start);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return {};
}

bool IsObjStatement(std::string_view line) {
    // The blank after each keyword keeps longer words out: "facet" does not match "f ".
    static const char* const kKeywords[] = {"v ", "vt ", "vn ", "vp ", "f ", "o ", "g ", "s ", "mtllib ", "usemtl ", "l "};
    for (const char* k : kKeywords)
        if (StartsWith(line, k)) return true;
    return false;
}

}  // namespace

const char* LooksLike(const uint8_t* bytes, uint32_t size) {
    if (bytes == nullptr || size == 0) return "an empty file";
    // A look at the start is enough; text checks stop at the first few lines.
    const std::string_view data(reinterpret_cast<const char*>(bytes), size < 4096 ? size : 4096);
    if (StartsWith(data, "\x89PNG\r\n\x1a\n")) return "a PNG image";
    if (StartsWith(data, "\xFF\xD8\xFF")) return "a JPEG image";
    if (StartsWith(data, "GIF87a") || StartsWith(data, "GIF89a")) return "a GIF image";
    if (StartsWith(data, "%PDF-")) return "a PDF document";
    if (StartsWith(data, "PK\x03\x04")) return "a ZIP archive";
    if (StartsWith(data, "\x1F\x8B")) return "gzip data";
    // The literal is split because E is a hex digit and would join the \x7F escape.
    if (StartsWith(data, "\x7F" "ELF")) return "a program";
    if (StartsWith(data, "glTF")) return "binary glTF";
    if (StartsWith(data, "Kaydara FBX Binary")) return "FBX";
    if (StartsWith(data, "ply\n") || StartsWith(data, "ply\r\n")) return "PLY";
    // Binary STL: an 80-byte header, a triangle count, 50 bytes a triangle.
    if (size >= 84) {
        uint32_t count = 0;
        std::memcpy(&count, bytes + 80, 4);
        // Two triangles need exactly 84 + 2 * 50 = 184 bytes. The 64-bit sum keeps a huge count
        // from wrapping to a matching size. Tested before the text formats, since the header may
        // itself begin with "solid".
        if (uint64_t{84} + uint64_t{50} * count == size) return "binary STL";
    }
    if (!IsText(data)) return "";
    std::string_view first = FirstStatement(data);
    if (StartsWith(first, "solid")) return "STL text";
    if (IsObjStatement(first)) return "OBJ text";
    if (StartsWith(first, "{") && data.find("\"asset\"") != std::string_view::npos) return "glTF (JSON)";
    // Collada files commonly open with <?xml too, so this test has to precede the XML one.
    if (StartsWith(first, "<") && data.find("COLLADA") != std::string_view::npos) return "Collada (XML)";
    if (StartsWith(first, "<?xml")) return "XML";
    if (StartsWith(first, "newmtl")) return "an OBJ material library";
    return "plain text";
}

}  // namespace q3::io
