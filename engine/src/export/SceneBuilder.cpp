/*
 * Walks engine objects depth first with a running state of matrix, attribute set and texture
 * shader, and turns the geometries it meets into assimp meshes. Transforms, sets and shaders
 * change that state, and a group works on a copy of it. A geometry uses the state to append a mesh
 * with its points already transformed, then asks for a material, which may ask for a texture.
 * Materials and textures are looked up before they are made, so meshes share them by index. Add
 * may be called repeatedly; Take then hands everything to the scene, after which the mesh and
 * texture counts read zero.
 */
#include "export/SceneBuilder.h"

#include <cmath>
#include <cstring>
#include <string>

#include <assimp/material.h>
#include <stb/stb_image_write.h>

#include "Q3Export.h"
#include "core/Object.h"
#include "geometry/Geometry.h"
#include "geometry/MeshBuilder.h"
#include "gl/PixelFormat.h"
#include "group/Group.h"
#include "io/MemoryStorage.h"
#include "set/AttributeSet.h"
#include "shader/Shader.h"
#include "transform/Transform.h"

namespace q3::exporter {
namespace {

constexpr int kMaxDepth = 256;

TQ3Point3D Apply(const TQ3Matrix4x4& m, const TQ3Point3D& p) {
    // Points are row vectors, so w comes from column 3. An affine matrix gives w = 1 and the
    // division changes nothing; a zero or non-finite w leaves the point undivided.
    const float w = p.x * m.value[0][3] + p.y * m.value[1][3] + p.z * m.value[2][3] + m.value[3][3];
    const float s = (w != 0.0f && std::isfinite(w)) ? 1.0f / w : 1.0f;
    return {(p.x * m.value[0][0] + p.y * m.value[1][0] + p.z * m.value[2][0] + m.value[3][0]) * s,
            (p.x * m.value[0][1] + p.y * m.value[1][1] + p.z * m.value[2][1] + m.value[3][1]) * s,
            (p.x * m.value[0][2] + p.y * m.value[1][2] + p.z * m.value[2][2] + m.value[3][2]) * s};
}

// Normals go through the cofactors of the matrix (its inverse transpose, scaled).
aiVector3D ApplyNormal(const float c[3][3], const TQ3Vector3D& n) {
    aiVector3D v(n.x * c[0][0] + n.y * c[1][0] + n.z * c[2][0], n.x * c[0][1] + n.y * c[1][1] + n.z * c[2][1],
                 n.x * c[0][2] + n.y * c[1][2] + n.z * c[2][2]);
    const float length = v.Length();
    // A singular matrix or a zero normal has no direction left to normalise, so +z stands in and
    // the mesh still gets a unit vector.
    return length > 0.0f && std::isfinite(length) ? v / length : aiVector3D(0, 0, 1);
}

void Cofactors(const TQ3Matrix4x4& m, float c[3][3]) {
    auto a = [&m](int r, int k) { return m.value[r][k]; };
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            // Taking the other rows and columns cyclically builds in the cofactor's sign: r = 0, k
            // = 1 gives a(1,2)*a(2,0) - a(1,0)*a(2,2). As nothing is divided by the determinant, a
            // mirroring matrix flips the normals together with the triangles' winding.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            c[r][k] = a(r1, k1) * a(r2, k2) - a(r1, k2) * a(r2, k1);
        }
}

template <typename T>
bool Attribute(TQ3AttributeSet own, TQ3AttributeSet inherited, TQ3AttributeType type, T* value) {
    // The object's own set wins over the inherited one. Callers that ignore the answer put a
    // default into value first and count on it staying there when neither set has the attribute.
    return ReadAttribute(own, type, value) || ReadAttribute(inherited, type, value);
}

// The picture of a texture as PNG bytes; empty when it has none.
std::vector<uint8_t> Png(const Texture& texture) {
    uint32_t width, height, rowBytes;
    TQ3PixelType type;
    TQ3Endian byteOrder;
    if (texture.LeafType() == kQ3TextureTypePixmap) {
        width = texture.pixmap.width;
        height = texture.pixmap.height;
        rowBytes = texture.pixmap.rowBytes;
        type = texture.pixmap.pixelType;
        byteOrder = texture.pixmap.byteOrder;
    } else {
        width = texture.mipmap.mipmaps[0].width;
        height = texture.mipmap.mipmaps[0].height;
        rowBytes = texture.mipmap.mipmaps[0].rowBytes;
        type = texture.mipmap.pixelType;
        byteOrder = texture.mipmap.byteOrder;
    }
    Object* found = Peek(texture.image);
    if (!found || !found->IsType(kQ3SharedTypeStorage) || width == 0 || height == 0) return {};
    const MemoryStorage& storage = *static_cast<MemoryStorage*>(found);
    // Both products are taken in 64 bits so that large 32-bit sizes cannot wrap. The storage must
    // hold every row, padding included, and a row its pixels: 100 pixels of 4 bytes need rowBytes
    // of at least 400.
    if (uint64_t(rowBytes) * height > storage.Size() || uint64_t(width) * gl::BytesPerPixel(type) > rowBytes) return {};
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        gl::DecodeRow(storage.Data() + size_t(y) * rowBytes, type, byteOrder, width, rgba.data() + size_t(y) * width * 4);
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, int(width), int(height), 4, rgba.data(), int(width * 4));
    return png;
}

}  // namespace

SceneBuilder::SceneBuilder() = default;

SceneBuilder::~SceneBuilder() {
    for (aiMesh* m : meshes_) delete m;
    for (aiMaterial* m : materials_) delete m;
    for (aiTexture* t : textures_) delete t;
}

// Each call starts from a fresh identity state, while the meshes, materials and textures pile up
// across calls.
void SceneBuilder::Add(const TQ3Object* objects, size_t count) {
    // Top-level objects are one sequence: a transform there moves what follows.
    State state;
    Q3Matrix4x4_SetIdentity(&state.matrix);
    for (size_t i = 0; i < count; ++i) Walk(objects[i], state, 0);
}

void SceneBuilder::Walk(TQ3Object object, State& state, int depth) {
    Object* found = Peek(object);
    if (!found || depth > kMaxDepth) return;
    if (found->IsType(kQ3ShapeTypeGroup)) {
        if (found->IsType(kQ3GroupTypeLight)) {
            leftOut_ |= kQ3ExportLeftOutLights;
            return;
        }
        // A group's members change only what follows them inside it.
        State inner = state;
        for (const Group::Entry& entry : static_cast<Group*>(found)->Entries()) Walk(entry.object, inner, depth + 1);
        return;
    }
    if (found->IsType(kQ3ShapeTypeTransform)) {
        const Transform& t = *static_cast<Transform*>(found);
        if (t.LeafType() == kQ3TransformTypeReset) {
            Q3Matrix4x4_SetIdentity(&state.matrix);
        } else {
            TQ3Matrix4x4 product;
            // With row vectors the newest transform acts on a point first and the earlier ones
            // after it: following a translation by 5 along x, a scale by 2 takes x = 1 to 2 and
            // then to 7.
            Q3Matrix4x4_Multiply(&t.matrix, &state.matrix, &product);
            state.matrix = product;
        }
    } else if (found->IsType(kQ3SetTypeAttribute)) {
        // The set replaces the previous one as a whole; attributes of an earlier set are not
        // merged in.
        state.set = object;
    } else if (found->IsType(kQ3SurfaceShaderTypeTexture)) {
        state.shader = object;
    } else if (found->IsType(kQ3ShapeTypeGeometry)) {
        AddGeometry(object, state);
    } else if (found->IsType(kQ3ShapeTypeStyle)) {
        leftOut_ |= kQ3ExportLeftOutStyles;
    } else if (!found->IsType(kQ3ShapeTypeShader)) {
        leftOut_ |= kQ3ExportLeftOutLights;
    }
}

void SceneBuilder::AddGeometry(TQ3Object object, const State& state) {
    auto& geometry = *static_cast<Geometry*>(Peek(object));
    const MeshView& mesh = geometry.Mesh();
    if (mesh.numLines) leftOut_ |= kQ3ExportLeftOutLines;
    if (mesh.numMarkers) leftOut_ |= kQ3ExportLeftOutPoints;
    // What is left out is noted before this exit, so a geometry of lines alone still sets its flag
    // while adding no mesh.
    if (mesh.numTriangles == 0 || mesh.numPoints == 0) return;
    if (mesh.triangleShaders) leftOut_ |= kQ3ExportLeftOutFaceTextures;
    TQ3ColorRGB base{1, 1, 1};
    Attribute(geometry.attributeSet, state.set, kQ3AttributeTypeDiffuseColor, &base);
    // Colours per triangle need vertices of their own; colours per vertex
    // that differ from the material's go out as vertex colours.
    const bool split = mesh.triangleColors != nullptr;
    // (The tessellation's colours fall back to the geometry's own colour.)
    const TQ3ColorRGB fallback = FallbackColor(geometry.attributeSet);
    // If every vertex colour equals the fallback, the mesh goes out uncoloured and Material
    // supplies the colour, which can then also come from the inherited set. One point that differs
    // bit for bit keeps the whole array.
    bool colored = split;
    for (TQ3Uns32 i = 0; mesh.colors && !colored && i < mesh.numPoints; ++i)
        colored = std::memcmp(&mesh.colors[i], &fallback, sizeof fallback) != 0;
    float cofactors[3][3];
    Cofactors(state.matrix, cofactors);
    auto* out = new aiMesh();
    meshes_.push_back(out);
    out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    // A split mesh has three vertices per triangle: two triangles sharing an edge go from 4 points
    // to 6 vertices, so each can carry its own colour.
    const TQ3Uns32 numVertices = split ? mesh.numTriangles * 3 : mesh.numPoints;
    out->mNumVertices = numVertices;
    out->mVertices = new aiVector3D[numVertices];
    if (mesh.normals) out->mNormals = new aiVector3D[numVertices];
    if (colored) out->mColors[0] = new aiColor4D[numVertices];
    vertexColors_ = vertexColors_ || colored;
    if (mesh.uvs) {
        out->mTextureCoords[0] = new aiVector3D[numVertices];
        out->mNumUVComponents[0] = 2;
    }
    // Without a split, colored can only come from mesh.colors, so triangleColors is not read and
    // the loop below can pass 0 as the triangle.
    auto vertex = [&](TQ3Uns32 at, TQ3Uns32 point, TQ3Uns32 triangle) {
        const TQ3Point3D p = Apply(state.matrix, mesh.points[point]);
        out->mVertices[at] = aiVector3D(p.x, p.y, p.z);
        if (mesh.normals) out->mNormals[at] = ApplyNormal(cofactors, mesh.normals[point]);
        if (colored) {
            const TQ3ColorRGB c = mesh.colors ? mesh.colors[point] : mesh.triangleColors[triangle];
            out->mColors[0][at] = aiColor4D(c.r, c.g, c.b, 1.0f);
        }
        if (mesh.uvs) out->mTextureCoords[0][at] = aiVector3D(mesh.uvs[point].u, mesh.uvs[point].v, 0);
    };
    if (!split)
        for (TQ3Uns32 i = 0; i < numVertices; ++i) vertex(i, i, 0);
    out->mNumFaces = mesh.numTriangles;
    out->mFaces = new aiFace[mesh.numTriangles];
    for (TQ3Uns32 t = 0; t < mesh.numTriangles; ++t) {
        aiFace& face = out->mFaces[t];
        face.mNumIndices = 3;
        face.mIndices = new unsigned int[3];
        for (int k = 0; k < 3; ++k) {
            const TQ3Uns32 point = mesh.triangles[t].pointIndices[k];
            // Split faces number their vertices in sequence, so corner 1 of triangle 2 is vertex
            // 7, the slot the next line fills; otherwise the face keeps the shared point index.
            face.mIndices[k] = split ? t * 3 + k : point;
            if (split) vertex(t * 3 + k, point, t);
        }
    }
    triangles_ += mesh.numTriangles;
    out->mMaterialIndex = Material(geometry.attributeSet, state, colored, mesh.uvs != nullptr);
}

int SceneBuilder::Texture(TQ3ShaderObject shader) {
    Object* found = Peek(shader);
    if (!found || !found->IsType(kQ3SurfaceShaderTypeTexture)) return -1;
    const TQ3TextureObject handle = static_cast<Shader*>(found)->texture;
    Object* texture = Peek(handle);
    if (!texture || !texture->IsType(kQ3SharedTypeTexture)) return -1;
    // Keyed by the texture's handle, with failures stored as -1 too, so a texture shared by many
    // meshes is decoded once whether or not it yields a picture.
    auto known = textureIndex_.find(handle);
    if (known != textureIndex_.end()) return known->second;
    std::vector<uint8_t> png = Png(*static_cast<q3::Texture*>(texture));
    int index = -1;
    if (!png.empty()) {
        auto* out = new aiTexture();
        out->mWidth = static_cast<unsigned>(png.size());
        out->mHeight = 0;  // compressed: mWidth bytes of a picture file
        std::strncpy(out->achFormatHint, "png", sizeof out->achFormatHint);
        out->pcData = reinterpret_cast<aiTexel*>(new uint8_t[png.size()]);
        std::memcpy(out->pcData, png.data(), png.size());
        index = static_cast<int>(textures_.size());
        textures_.push_back(out);
    }
    textureIndex_.emplace(handle, index);
    return index;
}

unsigned SceneBuilder::Material(TQ3AttributeSet own, const State& state, bool vertexColors, bool textured) {
    TQ3ColorRGB diffuse{1, 1, 1}, specular{0, 0, 0}, transparency{1, 1, 1};
    float control = 0;
    // With vertex colours the diffuse stays white, since renderers commonly multiply the two and
    // the colour would then count twice.
    if (!vertexColors) Attribute(own, state.set, kQ3AttributeTypeDiffuseColor, &diffuse);
    Attribute(own, state.set, kQ3AttributeTypeSpecularColor, &specular);
    Attribute(own, state.set, kQ3AttributeTypeSpecularControl, &control);
    Attribute(own, state.set, kQ3AttributeTypeTransparencyColor, &transparency);
    TQ3ShaderObject shader = 0;
    // A shader in the geometry's own set comes first, then one in the inherited set, then the
    // latest texture shader met in the walk.
    if (!Attribute(own, state.set, kQ3AttributeTypeSurfaceShader, &shader)) shader = state.shader;
    const int texture = textured ? Texture(shader) : -1;
    // The material takes one opacity, so the three channels are averaged: (1, 0.5, 0) gives 0.5,
    // and white is fully opaque.
    const float opacity = (transparency.r + transparency.g + transparency.b) / 3.0f;
    const MaterialKey key{diffuse.r, diffuse.g, diffuse.b, specular.r, specular.g, specular.b, control, opacity, texture};
    // The literal is the key the defaults above produce, so Materials() turns true once a mesh
    // asks for anything else; vertex colours alone do not count.
    materialsSet_ = materialsSet_ || key != MaterialKey{1, 1, 1, 0, 0, 0, 0, 1, -1};
    auto known = materialIndex_.find(key);
    if (known != materialIndex_.end()) return known->second;
    auto* m = new aiMaterial();
    const aiColor3D d(diffuse.r, diffuse.g, diffuse.b), s(specular.r, specular.g, specular.b);
    const aiColor4D base(diffuse.r, diffuse.g, diffuse.b, opacity);
    m->AddProperty(&d, 1, AI_MATKEY_COLOR_DIFFUSE);
    m->AddProperty(&base, 1, AI_MATKEY_BASE_COLOR);
    m->AddProperty(&s, 1, AI_MATKEY_COLOR_SPECULAR);
    m->AddProperty(&control, 1, AI_MATKEY_SHININESS);
    m->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    if (texture >= 0) {
        // assimp refers to an embedded texture by an asterisk and its index, so texture 3 becomes
        // "*3". Take keeps the order of textures_, which keeps these names valid.
        const aiString path(("*" + std::to_string(texture)).c_str());
        m->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
        m->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
    }
    const unsigned index = static_cast<unsigned>(materials_.size());
    materials_.push_back(m);
    materialIndex_.emplace(key, index);
    return index;
}

std::unique_ptr<aiScene> SceneBuilder::Take() {
    if (meshes_.empty()) return nullptr;
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("model");
    scene->mNumMeshes = static_cast<unsigned>(meshes_.size());
    scene->mMeshes = new aiMesh*[meshes_.size()];
    scene->mRootNode->mNumMeshes = scene->mNumMeshes;
    scene->mRootNode->mMeshes = new unsigned[meshes_.size()];
    for (size_t i = 0; i < meshes_.size(); ++i) {
        scene->mMeshes[i] = meshes_[i];
        scene->mRootNode->mMeshes[i] = static_cast<unsigned>(i);
    }
    scene->mNumMaterials = static_cast<unsigned>(materials_.size());
    scene->mMaterials = new aiMaterial*[materials_.size()];
    for (size_t i = 0; i < materials_.size(); ++i) scene->mMaterials[i] = materials_[i];
    if (!textures_.empty()) {
        scene->mNumTextures = static_cast<unsigned>(textures_.size());
        scene->mTextures = new aiTexture*[textures_.size()];
        for (size_t i = 0; i < textures_.size(); ++i) scene->mTextures[i] = textures_[i];
    }
    // The scene's destructor frees the objects from here on; emptying the lists keeps this
    // builder's destructor from deleting them a second time.
    meshes_.clear();
    materials_.clear();
    textures_.clear();
    return scene;
}

}  // namespace q3::exporter
