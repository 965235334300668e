// Engine objects as an assimp scene of triangle meshes: each geometry the
// triangles the engine draws it with (its own tessellation, reused), with
// the transforms above it applied, its material and its texture.
#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <assimp/scene.h>

#include "Q3Engine.h"

namespace q3::exporter {

class SceneBuilder {
public:
    SceneBuilder();
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // A model's top-level objects, in order.
    void Add(const TQ3Object* objects, size_t count);
    // The scene (null when it holds no triangles); the builder lets go of it.
    std::unique_ptr<aiScene> Take();

    uint32_t LeftOut() const { return leftOut_; }
    uint64_t Triangles() const { return triangles_; }
    uint32_t Meshes() const { return static_cast<uint32_t>(meshes_.size()); }
    uint32_t Textures() const { return static_cast<uint32_t>(textures_.size()); }
    // Whether some mesh carries vertex colours, or a material other than plain white.
    bool VertexColors() const { return vertexColors_; }
    bool Materials() const { return materialsSet_; }

private:
    struct State {
        TQ3Matrix4x4 matrix;
        TQ3AttributeSet set = 0;       // the latest attribute set met in the group (borrowed)
        TQ3ShaderObject shader = 0;    // the latest surface shader met (borrowed)
    };
    using MaterialKey = std::tuple<float, float, float, float, float, float, float, float, int>;

    void Walk(TQ3Object object, State& state, int depth);
    void AddGeometry(TQ3Object geometry, const State& state);
    unsigned Material(TQ3AttributeSet own, const State& state, bool vertexColors, bool textured);
    int Texture(TQ3ShaderObject shader);

    std::vector<aiMesh*> meshes_;
    std::vector<aiMaterial*> materials_;
    std::vector<aiTexture*> textures_;
    std::map<MaterialKey, unsigned> materialIndex_;
    std::map<TQ3Object, int> textureIndex_;
    uint32_t leftOut_ = 0;
    bool vertexColors_ = false, materialsSet_ = false;
    uint64_t triangles_ = 0;
};

}  // namespace q3::exporter
