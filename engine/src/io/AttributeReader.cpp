// Attribute sets, their attributes, and the attribute-set lists that give
// vertices, faces and segments sets of their own.
#include <algorithm>
#include <cmath>

#include "core/Object.h"
#include "io/Keywords.h"
#include "io/Reader.h"

namespace q3::io {
namespace {

// NaN becomes 0, and the infinities go to the nearer end.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v)); }

}  // namespace

// Returns false when the class is not an attribute, the data is too short or the set refuses it.
// MakeAttributeSet ignores the result, so one bad attribute is skipped and the rest are still
// read.
bool Reader::AddAttribute(TQ3AttributeSet set, const Node& node) {
    auto fields = form_->Data(node);
    float values[6] = {0, 0, 0, 0, 0, 0};
    const TQ3AttributeType type = AttributeOfClass(node.type);
    if (type == 0) return false;
    // The file holds this one as an enumeration, not as floats, so it is read apart.
    if (type == kQ3AttributeTypeHighlightState) {
        uint32_t state;
        if (!fields->Enum(names::kBoolean, state)) return false;
        TQ3Switch value = state ? kQ3On : kQ3Off;
        return Q3AttributeSet_Add(set, kQ3AttributeTypeHighlightState, &value) == kQ3Success;
    }
    // The attribute's size in memory gives the number of floats to read: 12 bytes mean three. The
    // bound of 6 protects the values array.
    uint32_t count = Q3Attribute_GetSize(type) / sizeof(float);
    if (count == 0 || count > 6 || !fields->Floats(values, count)) return false;
    // Only colours and the ambient coefficient are limited to 0..1; a normal, for one, may rightly
    // be negative.
    if (type == kQ3AttributeTypeDiffuseColor || type == kQ3AttributeTypeSpecularColor ||
        type == kQ3AttributeTypeTransparencyColor || type == kQ3AttributeTypeAmbientCoefficient)
        for (uint32_t i = 0; i < count; ++i) values[i] = Clamp01(values[i]);
    return Q3AttributeSet_Add(set, type, values) == kQ3Success;
}

// The caller owns the returned set, or gets 0 when none could be made.
TQ3Object Reader::MakeAttributeSet(Members members, int depth) {
    Owned set(Q3AttributeSet_New());
    if (!set) return 0;
    ForEach(members, [&](const Node& member) {
        if (member.type == cls::kContainer || member.type == cls::kReference || member.type == cls::kTextureShader) {
            // A surface shader stands in the set as the shader itself.
            Owned shader(Build(member, depth + 1));
            // A container or reference can build into anything, so what came out is checked; other
            // objects are released and ignored.
            if (shader && Q3Object_IsType(shader.Get(), kQ3ShaderTypeSurface)) {
                TQ3Object handle = shader.Get();
                Q3AttributeSet_Add(set.Get(), kQ3AttributeTypeSurfaceShader, &handle);
            }
        } else {
            AddAttribute(set.Get(), member);
        }
    });
    return set.Release();
}

// The caller owns the result. Nodes that cannot give a set are turned away before anything is
// built, and a built object of another type is released on return.
TQ3AttributeSet Reader::AttributeSetOf(const Node& node, int depth) {
    if (node.type != cls::kContainer && node.type != cls::kReference && node.type != cls::kAttributeSet) return 0;
    Owned object(Build(node, depth + 1));
    if (!object || !Q3Object_IsType(object.Get(), kQ3SetTypeAttribute)) return 0;
    return object.Release();
}

// Gives each following member to one of the geometry's count elements. Packing 0 lists the
// elements that have sets, any other packing those that have none: with count 5 and indices 1 and
// 3, the members go to 1, 3 in the first case and to 0, 2, 4 in the second. A list that cannot be
// read leaves sets as it was.
void Reader::ReadSetList(const Node& root, Members members, std::vector<Owned>& sets, uint32_t count, int depth) {
    auto fields = form_->Data(root);
    uint32_t objects, packing, listed;
    if (!fields->U32(objects) || !fields->Enum(names::kPacking, packing) || !fields->U32(listed)) return;
    // Checked before the vector is sized, so a huge count in a short object cannot ask for huge
    // memory.
    if (!fields->Fits(listed, 4, 1)) return;
    std::vector<uint32_t> indices(listed);
    // The widest range is passed so that the binary form reads four-byte indices.
    if (!fields->Indices(indices.data(), listed, 0xFFFFFFFFu)) return;
    // Which indices get the sets that follow, in order.
    std::vector<uint32_t> order;
    if (packing == 0) {
        order = indices;
    } else {
        // The binary search below needs them sorted; the packing 0 branch must keep the file's
        // order instead.
        std::sort(indices.begin(), indices.end());
        for (uint32_t i = 0; i < count; ++i)
            if (!std::binary_search(indices.begin(), indices.end(), i)) order.push_back(i);
    }
    // Clearing first releases the sets of an earlier list, so a second list replaces it whole.
    sets.clear();
    sets.resize(count);
    size_t next = 0;
    ForEach(members, [&](const Node& member) {
        if (next >= order.size()) return;
        Owned set(AttributeSetOf(member, depth));
        // The place is used up even when the member gave no set, or every later set would land on
        // the wrong element.
        uint32_t index = order[next++];
        // Indices past the geometry's own count (a list sized for vertices on
        // a polyline's segments) are dropped.
        if (set && index < count) sets[index] = std::move(set);
    });
}

// The counts in parts must be filled in before the call, since the set lists are sized by them.
// Where a part occurs twice, the later one stands.
void Reader::ReadParts(Members members, GeometryParts& parts, int depth) {
    ForEach(members, [&](const Node& member) {
        if (member.type == cls::kCaps) {
            // A failed read may have touched the value, so it is put back to 0.
            if (!form_->Data(member)->Flags(names::kCaps, parts.caps)) parts.caps = 0;
            return;
        }
        if (member.type == cls::kGeneralPolygonHint) {
            if (!form_->Data(member)->Enum(names::kShapeHint, parts.shapeHint)) parts.shapeHint = 0;
            return;
        }
        if (member.type == cls::kAttributeSet || member.type == cls::kReference) {
            Owned set(AttributeSetOf(member, depth));
            if (set) parts.set = std::move(set);
            return;
        }
        if (member.type != cls::kContainer) return;
        Node root;
        Members inner;
        if (!Root(member, root, inner)) return;
        switch (root.type) {
            case cls::kAttributeSet: {
                // The container itself is passed, not its root, so that the attributes inside it
                // are built too.
                Owned set(AttributeSetOf(member, depth));
                if (set) parts.set = std::move(set);
                break;
            }
            case cls::kVertexList: ReadSetList(root, inner, parts.vertexSets, parts.vertexCount, depth); break;
            case cls::kFaceList: ReadSetList(root, inner, parts.faceSets, parts.faceCount, depth); break;
            case cls::kGeometryList: ReadSetList(root, inner, parts.segmentSets, parts.segmentCount, depth); break;
            case cls::kTopCap:
            case cls::kBottomCap:
            case cls::kFaceCap:
            case cls::kInteriorCap: {
                // All four caps are read alike and differ only in where the set goes. A cap
                // without a usable set leaves its slot alone.
                Owned* cap = root.type == cls::kTopCap      ? &parts.topCap
                             : root.type == cls::kBottomCap ? &parts.bottomCap
                             : root.type == cls::kFaceCap   ? &parts.faceCap
                                                            : &parts.interiorCap;
                ForEach(inner, [&](const Node& child) {
                    Owned set(AttributeSetOf(child, depth));
                    if (set) *cap = std::move(set);
                });
                break;
            }
            default: break;
        }
    });
}

}  // namespace q3::io
