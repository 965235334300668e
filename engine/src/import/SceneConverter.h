// Turns what the library read (an aiScene) into engine objects: a display
// group per node, its transform first, then its meshes, then its children.
// Nothing the scene holds is trusted: indices are checked against their
// arrays, non-finite values are dropped with what they touch, and nesting
// is bounded.
#pragma once

#include <string>
#include <vector>

#include "Q3Engine.h"
#include "Q3Import.h"
#include "import/ImportTextures.h"
#include "import/ModelFiles.h"

struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;

namespace q3::import {

// Nodes nested deeper than this make the model refused.
constexpr int kMaxNodeDepth = 256;

class SceneConverter {
public:
    SceneConverter(const aiScene& scene, const ModelFiles& files, TQ3ImportReport& report);
    ~SceneConverter();
    SceneConverter(const SceneConverter&) = delete;
    SceneConverter& operator=(const SceneConverter&) = delete;

    // The model's root group (a new reference), or 0 with the report's message set.
    TQ3GroupObject Convert();

private:
    void NoteLeftOutOfScene();
    TQ3GeometryObject MakeMesh(const aiMesh& mesh);
    TQ3AttributeSet Material(uint32_t index);
    TQ3AttributeSet MakeMaterial(const aiMaterial& material);
    TQ3GroupObject MakeNode(const aiNode& node, int depth);
    void Fail(const char* message);

    const aiScene& scene_;
    TQ3ImportReport& report_;
    ImportTextures textures_;
    std::vector<TQ3GeometryObject> meshes_;     // per scene mesh, 0 when it made none
    std::vector<TQ3AttributeSet> materials_;    // per scene material, made on first use
    std::vector<bool> materialMade_;
    bool failed_ = false;
};

}  // namespace q3::import
