#include "import/SceneChecks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include <assimp/scene.h>

namespace q3::import {
namespace {

constexpr size_t kMaxPlyHeader = 1 << 20;

bool IsWord(std::string_view word) {
    if (word.empty()) return false;
    for (char c : word)
        if (c <= ' ' || c > '~') return false;
    return true;
}

bool IsCount(std::string_view word) {
    if (word.empty() || word.size() > 10) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsScalarType(std::string_view type) {
    static constexpr std::string_view kTypes[] = {"char",  "uchar",  "short",   "ushort",  "int",    "uint",
                                                  "float", "double", "int8",    "uint8",   "int16",  "uint16",
                                                  "int32", "uint32", "float32", "float64"};
    for (std::string_view t : kTypes)
        if (type == t) return true;
    return false;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace

bool PlyHeaderSound(const uint8_t* bytes, size_t size, std::string& why) {
    // The library's PLY reader takes what begins "ply" in either case.
    if (size < 3 || std::tolower(bytes[0]) != 'p' || std::tolower(bytes[1]) != 'l' || std::tolower(bytes[2]) != 'y')
        return true;
    const std::string_view text(reinterpret_cast<const char*>(bytes), std::min(size, kMaxPlyHeader));
    size_t at = 0;
    bool element = false, format = false;
    std::vector<std::string_view> elements;
    for (int lineNumber = 1; at < text.size(); ++lineNumber) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNumber == 1) {
            if (line != "ply" && line != "PLY") break;
            continue;
        }
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "comment" || w[0] == "obj_info") continue;
        for (std::string_view word : w)
            if (!IsWord(word)) {
                why = "PLY header line " + std::to_string(lineNumber) + " is not text";
                return false;
            }
        // Lines of no known keyword are read past by the library, as they are here.
        bool ok = true;
        if (w[0] == "format") {
            ok = (w.size() == 2 || w.size() == 3) && !format;
            format = true;
        } else if (w[0] == "element") {
            // An element named twice makes the reader take one for the other.
            ok = w.size() == 3 && IsCount(w[2]) && std::find(elements.begin(), elements.end(), w[1]) == elements.end();
            if (w.size() > 1) elements.push_back(w[1]);
            element = true;
        } else if (w[0] == "property") {
            ok = element && ((w.size() == 3 && IsScalarType(w[1])) ||
                             (w.size() == 5 && w[1] == "list" && IsScalarType(w[2]) && IsScalarType(w[3])));
        } else if (w[0] == "end_header") {
            if (!format) break;
            return true;
        }
        if (!ok) {
            why = "PLY header line " + std::to_string(lineNumber) + " is malformed";
            return false;
        }
    }
    why = "PLY header is incomplete";
    return false;
}

namespace {

// One corner of an OBJ face, "v", "v/t", "v//n" or "v/t/n": each index within
// the points, UVs or normals there are (negative ones counting back from the
// last given so far); its form (which of the three it names) in form.
bool ObjCornerSound(std::string_view corner, const uint64_t total[3], const uint64_t sofar[3], int& form) {
    int part = 0, mask = 0;
    for (size_t at = 0; part < 3; ++part) {
        const size_t slash = corner.find('/', at);
        const std::string_view number = corner.substr(at, slash == std::string_view::npos ? slash : slash - at);
        if (!number.empty()) {
            const bool negative = number[0] == '-';
            const std::string_view digits = number.substr(negative || number[0] == '+' ? 1 : 0);
            if (digits.empty() || digits.size() > 12) return false;
            uint64_t value = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return false;
                value = value * 10 + uint64_t(c - '0');
            }
            if (value == 0 || value > (negative ? sofar[part] : total[part])) return false;
            mask |= 1 << part;
        } else if (part == 0) {
            return false;
        }
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    if (form >= 0 && form != mask) return false;
    form = mask;
    return true;
}

}  // namespace

bool ObjTextSound(const uint8_t* bytes, size_t size, std::string& why) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    auto lines = [&](auto&& visit) {
        for (size_t at = 0, number = 1; at < text.size(); ++number) {
            size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!visit(line, number)) return false;
        }
        return true;
    };
    auto keyword = [](std::string_view line) {
        const size_t end = line.find_first_of(" \t");
        return end == std::string_view::npos ? line : line.substr(0, end);
    };
    // The library's OBJ reader trusts what faces name: every index is checked
    // against what the file gives, and a face names the same parts at every corner.
    uint64_t total[3] = {0, 0, 0};
    bool withColour = false, without = false;
    lines([&](std::string_view line, size_t) {
        const std::string_view word = keyword(line);
        if (word == "v") {
            // A point is x y z [w], or x y z r g b: six numbers or more carry a colour.
            (Words(line.substr(1)).size() >= 6 ? withColour : without) = true;
            ++total[0];
        } else if (word == "vt") {
            ++total[1];
        } else if (word == "vn") {
            ++total[2];
        }
        return true;
    });
    if (withColour && without) {
        why = "OBJ points have colours only in part";
        return false;
    }
    uint64_t sofar[3] = {0, 0, 0};
    return lines([&](std::string_view line, size_t number) {
        const std::string_view word = keyword(line);
        if (word == "v" || word == "vt" || word == "vn") {
            ++sofar[word == "v" ? 0 : word == "vt" ? 1 : 2];
        } else if (word == "f" || word == "l" || word == "p") {
            int form = -1;
            for (std::string_view corner : Words(line.substr(word.size())))
                if (!ObjCornerSound(corner, total, sofar, form)) {
                    why = "OBJ line " + std::to_string(number) + " names what the file does not give";
                    return false;
                }
        }
        return true;
    });
}

bool StartsLikeOff(const uint8_t* bytes, size_t size) {
    return size >= 3 && std::tolower(bytes[0]) == 'o' && std::tolower(bytes[1]) == 'f' && std::tolower(bytes[2]) == 'f';
}

bool LooksLikeObj(const uint8_t* bytes, size_t size) {
    // The library takes for OBJ what starts a line of its first 200 bytes
    // (in any case) with one of these, whatever the file is named.
    static constexpr std::string_view kTokens[] = {"mtllib", "usemtl", "v ", "vt ", "vn ", "o ", "g ", "s ", "f "};
    std::string head(reinterpret_cast<const char*>(bytes), std::min<size_t>(size, 200));
    for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (size_t at = 0; at < head.size(); ++at) {
        if (at > 0 && head[at - 1] != '\n' && head[at - 1] != '\r') continue;
        for (std::string_view token : kTokens)
            if (std::string_view(head).substr(at, token.size()) == token) return true;
    }
    return false;
}

bool OffSound(const uint8_t* bytes, size_t size, uint64_t fileSize, std::string& why) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (!StartsLikeOff(bytes, size)) return true;
    // Lines without their comments, blank ones skipped, as the reader takes them.
    size_t at = 0;
    auto next = [&](std::vector<std::string_view>& words) {
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(at, end - at);
            at = end + 1;
            line = line.substr(0, line.find('#'));
            words = Words(line);
            for (std::string_view& w : words)
                if (!w.empty() && w.back() == '\r') w.remove_suffix(1);
            if (!words.empty() && !words[0].empty()) return true;
        }
        return false;
    };
    auto count = [](std::string_view word, uint64_t& value) {
        if (word.empty() || word.size() > 12) return false;
        value = 0;
        for (char c : word) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + uint64_t(c - '0');
        }
        return true;
    };
    // The counts follow the keyword's three letters at once (the reader reads
    // numbers from there on), on its line or the next: points, faces, edges.
    at = 3;
    std::vector<std::string_view> words, counts;
    while (counts.size() < 2 && next(words)) counts.insert(counts.end(), words.begin(), words.end());
    uint64_t points = 0, faces = 0;
    if (counts.size() < 2 || !count(counts[0], points) || !count(counts[1], faces)) {
        why = "OFF header gives no counts";
        return false;
    }
    // Each point takes at least six bytes of text ("0 0 0\n"), each face eight ("3 0 1 2\n").
    if (points > fileSize / 6 + 1 || faces > fileSize / 8 + 1) {
        why = "OFF header claims more than the file holds";
        return false;
    }
    // Only the text in hand is checked: a start of the file checks what it holds.
    if (size < fileSize) return true;
    for (uint64_t i = 0; i < points; ++i)
        if (!next(words) || words.size() < 3) {
            why = "OFF point " + std::to_string(i) + " is missing";
            return false;
        }
    for (uint64_t i = 0; i < faces; ++i) {
        uint64_t corners = 0, index = 0;
        bool ok = next(words) && count(words[0], corners) && corners >= 1 && words.size() >= corners + 1;
        for (uint64_t c = 1; ok && c <= corners; ++c) ok = count(words[c], index) && index < points;
        if (!ok) {
            why = "OFF face " + std::to_string(i) + " names a point the file does not give";
            return false;
        }
    }
    return true;
}

bool InputSound(const uint8_t* bytes, size_t size, uint64_t fileSize, bool obj, std::string& why) {
    return PlyHeaderSound(bytes, size, why) && OffSound(bytes, size, fileSize, why) &&
           (!obj || ObjTextSound(bytes, size, why));
}

bool RemoveFacelessMeshes(aiScene& scene) {
    if (scene.mMeshes == nullptr || scene.mNumMeshes == 0) return false;
    std::vector<uint32_t> remap(scene.mNumMeshes, UINT32_MAX);
    uint32_t kept = 0;
    bool removed = false;
    for (uint32_t i = 0; i < scene.mNumMeshes; ++i) {
        aiMesh* mesh = scene.mMeshes[i];
        if (mesh != nullptr && mesh->mNumFaces > 0 && mesh->mFaces != nullptr) {
            remap[i] = kept;
            scene.mMeshes[kept++] = mesh;
            continue;
        }
        if (mesh != nullptr && mesh->mNumVertices > 0) removed = true;
        delete mesh;
    }
    if (kept == scene.mNumMeshes) return false;
    for (uint32_t i = kept; i < scene.mNumMeshes; ++i) scene.mMeshes[i] = nullptr;
    scene.mNumMeshes = kept;
    // Nodes name meshes by index; an index of a removed mesh goes, the rest follow.
    std::vector<aiNode*> pending;
    if (scene.mRootNode != nullptr) pending.push_back(scene.mRootNode);
    for (size_t visited = 0; !pending.empty() && visited < (size_t(1) << 24); ++visited) {
        aiNode* node = pending.back();
        pending.pop_back();
        uint32_t out = 0;
        for (uint32_t j = 0; node->mMeshes != nullptr && j < node->mNumMeshes; ++j) {
            const uint32_t index = node->mMeshes[j];
            if (index < remap.size() && remap[index] != UINT32_MAX) node->mMeshes[out++] = remap[index];
        }
        node->mNumMeshes = out;
        for (uint32_t j = 0; node->mChildren != nullptr && j < node->mNumChildren; ++j)
            if (node->mChildren[j] != nullptr) pending.push_back(node->mChildren[j]);
    }
    // With every mesh gone the scene is complete as a model of points only.
    if (kept == 0) {
        delete[] scene.mMeshes;
        scene.mMeshes = nullptr;
        scene.mFlags |= AI_SCENE_FLAGS_INCOMPLETE;
    }
    return removed;
}

}  // namespace q3::import
