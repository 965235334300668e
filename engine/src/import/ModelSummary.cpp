// What a model holds, by the same measures whatever it was read from: the
// tessellation the engine draws is what is counted, so a 3DMF box and an
// imported cube of twelve triangles count alike.
#include <set>

#include "Q3Import.h"
#include "core/Engine.h"
#include "geometry/Geometry.h"
#include "group/Group.h"

namespace q3 {
namespace {

// The object handed in is at depth 0, so nesting is followed down to depth 256 and anything deeper
// goes uncounted; the bound also ends the recursion if a group contains itself.
constexpr int kMaxDepth = 256;

// Adds up one walk of a model into the caller's summary, which must outlive it. Each distinct
// texture met leaves one reference in textures_ that the destructor disposes, so a copy would
// dispose them twice.
class Summarizer {
public:
    explicit Summarizer(TQ3ModelSummary& summary) : summary_(summary) {}
    ~Summarizer() {
        for (TQ3Object texture : textures_) Q3Object_Dispose(texture);
    }
    Summarizer(const Summarizer&) = delete;
    Summarizer& operator=(const Summarizer&) = delete;

    // Groups recurse; attribute sets and texture shaders standing in a group count like those a
    // geometry carries; other objects that are no geometry, such as transforms, add nothing.
    void Walk(TQ3Object object, int depth) {
        if (depth > kMaxDepth) return;
        Object* found = Peek(object);
        if (found == nullptr) return;
        if (found->IsType(kQ3ShapeTypeGroup)) {
            for (const Group::Entry& entry : static_cast<Group*>(found)->Entries()) Walk(entry.object, depth + 1);
            return;
        }
        if (found->IsType(kQ3SetTypeAttribute)) {
            Material(object);
            return;
        }
        if (found->IsType(kQ3SurfaceShaderTypeTexture)) {
            Texture(object);
            return;
        }
        if (!found->IsType(kQ3ShapeTypeGeometry)) return;
        auto* geometry = static_cast<Geometry*>(found);
        Count(found->LeafType());
        // Geometry is counted per visit, without a check for repeats: one box held by two groups
        // adds its triangles and points twice, but its material once.
        const MeshView& mesh = geometry->Mesh();
        summary_.numTriangles += mesh.numTriangles;
        summary_.numPoints += mesh.numPoints;
        if (geometry->attributeSet != 0) Material(geometry->attributeSet);
    }

private:
    void Count(TQ3ObjectType kind) {
        for (TQ3Uns32 i = 0; i < summary_.numKinds; ++i)
            if (summary_.kinds[i] == kind) {
                ++summary_.kindCounts[i];
                return;
            }
        // With the table full a new kind is dropped, though its triangles and points still count.
        // Kinds met as A, B, A give numKinds 2 and counts 2, 1.
        if (summary_.numKinds == kQ3ModelSummaryKinds) return;
        summary_.kinds[summary_.numKinds] = kind;
        summary_.kindCounts[summary_.numKinds++] = 1;
    }

    // A set is a material when it says how a surface looks.
    void Material(TQ3AttributeSet set) {
        // A set shared by many geometries counts at its first meeting only.
        if (!sets_.insert(set).second) return;
        bool material = false;
        for (TQ3AttributeType type : {kQ3AttributeTypeDiffuseColor, kQ3AttributeTypeSpecularColor,
                                      kQ3AttributeTypeSpecularControl, kQ3AttributeTypeTransparencyColor,
                                      kQ3AttributeTypeSurfaceShader})
            material |= Q3AttributeSet_Contains(set, type) == kQ3True;
        if (material) ++summary_.numMaterials;
        TQ3ShaderObject shader = 0;
        // Get hands back a reference, disposed here once its texture is noted.
        if (Q3AttributeSet_Contains(set, kQ3AttributeTypeSurfaceShader) &&
            Q3AttributeSet_Get(set, kQ3AttributeTypeSurfaceShader, &shader) == kQ3Success) {
            Texture(shader);
            Q3Object_Dispose(shader);
        }
    }

    void Texture(TQ3ShaderObject shader) {
        TQ3TextureObject texture = 0;
        if (Q3TextureShader_GetTexture(shader, &texture) != kQ3Success || texture == 0) return;
        if (textures_.insert(texture).second) {
            ++summary_.numTextures;
            return;  // the set keeps the reference until the walk ends
        }
        Q3Object_Dispose(texture);
    }

    TQ3ModelSummary& summary_;
    std::set<TQ3Object> sets_;
    std::set<TQ3Object> textures_;
};

}  // namespace
}  // namespace q3

using namespace q3;

extern "C" {

// On failure after the reset, the summary may hold partial counts, so only kQ3Success makes it
// usable.
Q3_EXTERN TQ3Status Q3Model_GetSummary(TQ3Object model, TQ3ModelSummary* summary) {
    if (!NotNull(summary) || Find(model) == nullptr) return kQ3Failure;
    *summary = TQ3ModelSummary{};
    summary->bounds.isEmpty = kQ3True;
    try {
        // The temporary dies with this statement, also when an allocation throws, so its texture
        // references are gone before the bounding pass.
        Summarizer(*summary).Walk(model, 0);
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return kQ3Failure;
    }
    // The bounds are what a bounding pass of the model finds, its transforms applied.
    TQ3ViewObject view = Q3View_New();
    if (view == 0) return kQ3Failure;
    TQ3Status status = kQ3Failure;
    if (Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact) == kQ3Success) {
        TQ3ViewStatus pass = kQ3ViewStatusRetraverse;
        // The view may ask for the model again; after 100 passes still asking, the result is
        // failure.
        for (int tries = 0; tries < 100 && pass == kQ3ViewStatusRetraverse; ++tries) {
            Q3Object_Submit(model, view);
            pass = Q3View_EndBoundingBox(view, &summary->bounds);
        }
        status = pass == kQ3ViewStatusDone ? kQ3Success : kQ3Failure;
    }
    Q3Object_Dispose(view);
    return status;
}

}  // extern "C"
