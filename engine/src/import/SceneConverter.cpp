/*
 * Builds the engine's object tree from an imported scene in two passes. Convert first makes a
 * TriMesh for each scene mesh that has usable triangles, and making one pulls in its material and
 * textures on first use; MakeNode then walks the node tree and puts the finished meshes into
 * display groups. The converter keeps its own reference to each mesh and material until it is
 * destroyed, and the groups hold theirs. Whatever cannot be carried over sets a bit in the
 * report's leftOut, while Fail records a reason that refuses the whole model.
 */
#include "import/SceneConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/scene.h>

namespace q3::import {
namespace {

// MakeMesh hands mVertices to the engine through a reinterpret_cast, so a library built with
// double-precision vectors has to stop the build here rather than give garbled points.
static_assert(sizeof(aiVector3D) == sizeof(TQ3Point3D), "points are read in place");
static_assert(sizeof(aiVector3D) == sizeof(TQ3Vector3D), "normals are read in place");

bool Finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Clamping turns an infinity into 0 or 1 and so hides it; callers therefore test the raw value for
// finiteness, not the result.
float Unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

// A colour the material holds, when it holds a finite one.
bool GetColor(const aiMaterial& material, const char* key, unsigned type, unsigned index, TQ3ColorRGB& color) {
    // Alpha is neither checked nor kept: only red, green and blue decide whether the colour
    // counts. On false, color keeps its earlier value.
    aiColor4D value;
    if (material.Get(key, type, index, value) != AI_SUCCESS) return false;
    if (!std::isfinite(value.r) || !std::isfinite(value.g) || !std::isfinite(value.b)) return false;
    color = {Unit(value.r), Unit(value.g), Unit(value.b)};
    return true;
}

// On false, value is untouched, so a caller must not read it without testing the answer.
bool GetFloat(const aiMaterial& material, const char* key, unsigned type, unsigned index, float& value) {
    ai_real read = 0;
    if (material.Get(key, type, index, read) != AI_SUCCESS || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// The attributes of one vertex set, read from the library's arrays when every
// value is finite; an array with a non-finite value is left out whole.
template <typename From, typename To, typename Make>
bool CopyFinite(const From* from, uint32_t count, std::vector<To>& to, Make make) {
    // make writes the converted element and answers whether its source was finite. One bad element
    // empties the array, so a caller reads an empty vector as "no such attribute" and false as
    // "something was dropped".
    to.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!make(from[i], to[i])) {
            to.clear();
            return false;
        }
    return true;
}

}  // namespace

// The scene and the report are held by reference and must outlive the converter. Counts and
// leftOut bits are added to what the report already holds; nothing here resets them.
SceneConverter::SceneConverter(const aiScene& scene, const ModelFiles& files, TQ3ImportReport& report)
    : scene_(scene), report_(report), textures_(scene, files) {}

// Groups and meshes took their own references when these objects were added to them, so a root
// that Convert returned stays whole after this.
SceneConverter::~SceneConverter() {
    for (TQ3GeometryObject mesh : meshes_)
        if (mesh != 0) Q3Object_Dispose(mesh);
    for (TQ3AttributeSet set : materials_)
        if (set != 0) Q3Object_Dispose(set);
}

// Only the first message is kept, since later failures may just follow from it. failed_ also stops
// the child loops in MakeNode.
void SceneConverter::Fail(const char* message) {
    if (!failed_) std::snprintf(report_.message, sizeof report_.message, "%s", message);
    failed_ = true;
}

void SceneConverter::NoteLeftOutOfScene() {
    if (scene_.mNumAnimations > 0) report_.leftOut |= kQ3ImportLeftOutAnimation;
    if (scene_.mNumCameras > 0) report_.leftOut |= kQ3ImportLeftOutCameras;
    if (scene_.mNumLights > 0) report_.leftOut |= kQ3ImportLeftOutLights;
}

// Returns a new attribute set that Material keeps, or 0 when the engine makes none. Each attribute
// is added only when the material gives a usable value, so absent ones are left to the engine.
TQ3AttributeSet SceneConverter::MakeMaterial(const aiMaterial& material) {
    TQ3AttributeSet set = Q3AttributeSet_New();
    if (set == 0) return 0;
    TQ3ColorRGB color;
    // glTF's base colour is the diffuse colour; other formats name only the latter.
    if (GetColor(material, AI_MATKEY_BASE_COLOR, color) || GetColor(material, AI_MATKEY_COLOR_DIFFUSE, color))
        Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &color);
    if (GetColor(material, AI_MATKEY_COLOR_SPECULAR, color))
        Q3AttributeSet_Add(set, kQ3AttributeTypeSpecularColor, &color);
    float value = 0;
    if (GetFloat(material, AI_MATKEY_SHININESS, value)) {
        // A negative exponent becomes 0 and one of 20000 becomes 10000.
        value = std::clamp(value, 0.0f, 10000.0f);
        Q3AttributeSet_Add(set, kQ3AttributeTypeSpecularControl, &value);
    }
    aiString alphaMode;
    // A glTF material marked OPAQUE has its opacity ignored, even one below 1. Formats without an
    // alpha mode fail the Get and so fall through to the opacity test.
    const bool opaque = material.Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS &&
                        std::strcmp(alphaMode.C_Str(), "OPAQUE") == 0;
    if (!opaque && GetFloat(material, AI_MATKEY_OPACITY, value) && value < 1.0f) {
        // The opacity itself is stored in all three channels: 0.25 gives {0.25, 0.25, 0.25} and -1
        // gives zeros. An opacity of 1 or more adds no attribute.
        const float o = Unit(value);
        const TQ3ColorRGB transparency{o, o, o};
        Q3AttributeSet_Add(set, kQ3AttributeTypeTransparencyColor, &transparency);
    }

    // The texture follows the same preference as the colour above: base colour first, diffuse only
    // when there is none.
    const aiTextureType base = material.GetTextureCount(aiTextureType_BASE_COLOR) > 0 ? aiTextureType_BASE_COLOR
                                                                                        : aiTextureType_DIFFUSE;
    aiString path;
    if (material.GetTexture(base, 0, &path) == AI_SUCCESS && path.length > 0) {
        if (TQ3ShaderObject shader = textures_.ShaderFor(std::string(path.C_Str(), path.length)))
            Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &shader);
        else
            report_.leftOut |= kQ3ImportLeftOutMissingTextures;
        // The transform is only reported, not applied: the texture is still attached and shows
        // with the mesh's plain UVs.
        aiUVTransform transform;
        if (material.Get(AI_MATKEY_UVTRANSFORM(base, 0), transform) == AI_SUCCESS &&
            (transform.mTranslation != aiVector2D(0, 0) || transform.mScaling != aiVector2D(1, 1) ||
             transform.mRotation != 0))
            report_.leftOut |= kQ3ImportLeftOutTextureTransforms;
    }
    // Only the base texture is shown, so a map of another kind, such as normals or emission, is
    // noted as left out. The two kinds skipped are the ones base was chosen from.
    for (int type = aiTextureType_DIFFUSE; type <= AI_TEXTURE_TYPE_MAX; ++type) {
        if (type == aiTextureType_DIFFUSE || type == aiTextureType_BASE_COLOR) continue;
        if (material.GetTextureCount(aiTextureType(type)) > 0) report_.leftOut |= kQ3ImportLeftOutMaterialMaps;
    }
    return set;
}

// Returns a reference the converter still owns, so callers must not dispose it; 0 means a bad
// index or a material that could not be made.
TQ3AttributeSet SceneConverter::Material(uint32_t index) {
    if (index >= scene_.mNumMaterials || scene_.mMaterials == nullptr || scene_.mMaterials[index] == nullptr) return 0;
    if (materials_.empty()) {
        materials_.assign(scene_.mNumMaterials, 0);
        materialMade_.assign(scene_.mNumMaterials, false);
    }
    if (!materialMade_[index]) {
        // Marked before the attempt, so a material that fails is not tried again for each mesh
        // using it, and numMaterials counts a shared one once.
        materialMade_[index] = true;
        materials_[index] = MakeMaterial(*scene_.mMaterials[index]);
        if (materials_[index] != 0) ++report_.numMaterials;
    }
    return materials_[index];
}

TQ3GeometryObject SceneConverter::MakeMesh(const aiMesh& mesh) {
    // The mask may hold several kinds at once. Points and lines are noted even when the mesh also
    // has triangles and goes on to be made.
    if (mesh.mPrimitiveTypes & aiPrimitiveType_POINT) report_.leftOut |= kQ3ImportLeftOutPoints;
    if (mesh.mPrimitiveTypes & aiPrimitiveType_LINE) report_.leftOut |= kQ3ImportLeftOutLines;
    if (mesh.mNumBones > 0) report_.leftOut |= kQ3ImportLeftOutSkins;
    if (mesh.mNumAnimMeshes > 0) report_.leftOut |= kQ3ImportLeftOutMorphTargets;
    if (mesh.HasTextureCoords(1)) report_.leftOut |= kQ3ImportLeftOutExtraUVSets;
    if (mesh.HasVertexColors(1)) report_.leftOut |= kQ3ImportLeftOutExtraColorSets;
    const uint32_t numPoints = mesh.mNumVertices;
    if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || numPoints == 0 || mesh.mVertices == nullptr ||
        mesh.mFaces == nullptr)
        return 0;

    // Points that are not finite are dropped, and every triangle using one.
    std::vector<uint32_t> remap;
    // Filled only when a bad point turns up. It must live until Q3TriMesh_New, because points may
    // look into it.
    std::vector<TQ3Point3D> finitePoints;
    const TQ3Point3D* points = reinterpret_cast<const TQ3Point3D*>(mesh.mVertices);
    uint32_t keptPoints = numPoints;
    // The usual mesh has only finite points and is passed on without a copy. The first bad point
    // builds the whole remap and ends the loop. With four points of which number 1 is bad, remap
    // is {0, UINT32_MAX, 1, 2}: triangle 0,2,3 becomes 0,1,2, and triangle 0,1,2 is dropped.
    for (uint32_t i = 0; i < numPoints; ++i) {
        if (Finite(mesh.mVertices[i])) continue;
        report_.leftOut |= kQ3ImportLeftOutInvalidValues;
        remap.assign(numPoints, UINT32_MAX);
        finitePoints.reserve(numPoints);
        for (uint32_t j = 0; j < numPoints; ++j) {
            if (!Finite(mesh.mVertices[j])) continue;
            remap[j] = uint32_t(finitePoints.size());
            finitePoints.push_back({mesh.mVertices[j].x, mesh.mVertices[j].y, mesh.mVertices[j].z});
        }
        points = finitePoints.data();
        keptPoints = uint32_t(finitePoints.size());
        break;
    }
    // An empty remap means no point was dropped and indices stay as they are.
    auto kept = [&](uint32_t index) { return remap.empty() ? index : remap[index]; };

    std::vector<TQ3TriMeshTriangleData> triangles;
    triangles.reserve(mesh.mNumFaces);
    for (uint32_t f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3 || face.mIndices == nullptr) continue;
        const uint32_t* i = face.mIndices;
        // This has to come before kept, which would read past the end of remap for an index the
        // mesh does not have.
        if (i[0] >= numPoints || i[1] >= numPoints || i[2] >= numPoints) continue;
        const TQ3TriMeshTriangleData t{{kept(i[0]), kept(i[1]), kept(i[2])}};
        if (t.pointIndices[0] == UINT32_MAX || t.pointIndices[1] == UINT32_MAX || t.pointIndices[2] == UINT32_MAX)
            continue;
        triangles.push_back(t);
    }
    // Returning before Material is asked means a material used only by meshes without triangles is
    // neither made nor counted.
    if (triangles.empty() || keptPoints == 0) return 0;

    // Per-vertex arrays follow the points that were kept.
    auto keep = [&](auto& values) {
        if (remap.empty() || values.empty()) return;
        // Compacting in place works because out never passes j, so no value is overwritten before
        // it is read.
        size_t out = 0;
        for (uint32_t j = 0; j < numPoints; ++j)
            if (remap[j] != UINT32_MAX) values[out++] = values[j];
        values.resize(out);
    };
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3Param2D> uvs;
    std::vector<TQ3ColorRGB> colors;
    bool finite = true;
    if (mesh.mNormals != nullptr)
        finite &= CopyFinite(mesh.mNormals, numPoints, normals, [](const aiVector3D& n, TQ3Vector3D& to) {
            to = {n.x, n.y, n.z};
            return Finite(n);
        });
    if (mesh.mTextureCoords[0] != nullptr)
        finite &= CopyFinite(mesh.mTextureCoords[0], numPoints, uvs, [](const aiVector3D& uv, TQ3Param2D& to) {
            // The third texture coordinate is dropped, so it is not tested either.
            to = {uv.x, uv.y};
            return std::isfinite(uv.x) && std::isfinite(uv.y);
        });
    if (mesh.mColors[0] != nullptr)
        finite &= CopyFinite(mesh.mColors[0], numPoints, colors, [](const aiColor4D& c, TQ3ColorRGB& to) {
            to = {Unit(c.r), Unit(c.g), Unit(c.b)};
            return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
        });
    if (!finite) report_.leftOut |= kQ3ImportLeftOutInvalidValues;
    // The arrays were filled for all the original points; they must shrink with them here, before
    // their data pointers are taken, or values would slide onto the wrong points.
    keep(normals);
    keep(uvs);
    keep(colors);

    TQ3TriMeshAttributeData attributes[3];
    uint32_t numAttributes = 0;
    if (!normals.empty()) attributes[numAttributes++] = {kQ3AttributeTypeNormal, normals.data(), nullptr};
    if (!uvs.empty()) attributes[numAttributes++] = {kQ3AttributeTypeSurfaceUV, uvs.data(), nullptr};
    if (!colors.empty()) attributes[numAttributes++] = {kQ3AttributeTypeDiffuseColor, colors.data(), nullptr};

    TQ3TriMeshData data{};
    data.triMeshAttributeSet = Material(mesh.mMaterialIndex);
    data.numTriangles = uint32_t(triangles.size());
    data.triangles = triangles.data();
    data.numPoints = keptPoints;
    data.points = const_cast<TQ3Point3D*>(points);
    data.numVertexAttributeTypes = numAttributes;
    data.vertexAttributeTypes = attributes;
    TQ3GeometryObject made = Q3TriMesh_New(&data);
    if (made != 0) {
        ++report_.numMeshes;
        report_.numTriangles += data.numTriangles;
        report_.numPoints += data.numPoints;
    }
    return made;
}

TQ3GroupObject SceneConverter::MakeNode(const aiNode& node, int depth) {
    // The root is depth 0, so depth 256 is still accepted and 257 refuses the model. The bound
    // also limits how deep this recursion can go.
    if (depth > kMaxNodeDepth) {
        Fail("nodes nest too deep");
        return 0;
    }
    TQ3GroupObject group = Q3DisplayGroup_New();
    if (group == 0) {
        Fail("out of memory");
        return 0;
    }
    if (!node.mTransformation.IsIdentity()) {
        const aiMatrix4x4& m = node.mTransformation;
        // The library's matrices act on column vectors; the engine's on rows.
        const TQ3Matrix4x4 matrix{{{m.a1, m.b1, m.c1, m.d1},
                                   {m.a2, m.b2, m.c2, m.d2},
                                   {m.a3, m.b3, m.c3, m.d3},
                                   {m.a4, m.b4, m.c4, m.d4}}};
        bool finite = true;
        for (const auto& row : matrix.value)
            for (float v : row) finite &= std::isfinite(v);
        if (!finite) {
            // Where a node would be placed cannot be known: it is left out with all below it.
            report_.leftOut |= kQ3ImportLeftOutInvalidValues;
            // The group is still empty here, and the parent's member count below keeps an empty
            // child out.
            return group;
        }
        TQ3TransformObject transform = Q3MatrixTransform_New(&matrix);
        if (transform != 0) {
            // The transform goes in first so that it applies to the meshes and children added
            // after it. The group holds its own reference, hence the dispose.
            Q3Group_AddObject(group, transform);
            Q3Object_Dispose(transform);
        }
    }
    if (node.mMeshes != nullptr)
        for (uint32_t i = 0; i < node.mNumMeshes; ++i) {
            const uint32_t index = node.mMeshes[i];
            // Several nodes may name the same mesh; each group refers to the one object, which
            // meshes_ goes on owning.
            if (index < meshes_.size() && meshes_[index] != 0) Q3Group_AddObject(group, meshes_[index]);
        }
    if (node.mChildren != nullptr)
        for (uint32_t i = 0; i < node.mNumChildren && !failed_; ++i) {
            if (node.mChildren[i] == nullptr) continue;
            TQ3GroupObject child = MakeNode(*node.mChildren[i], depth + 1);
            if (child == 0) continue;
            // The transform counts as a member, so only a child with no transform, mesh or kept
            // child of its own is dropped.
            uint32_t count = 0;
            Q3Group_CountObjects(child, &count);
            if (count > 0) Q3Group_AddObject(group, child);
            Q3Object_Dispose(child);
        }
    return group;
}

// To be called once per converter: a second call would overwrite the references in meshes_ without
// releasing them.
TQ3GroupObject SceneConverter::Convert() {
    NoteLeftOutOfScene();
    if (scene_.mMeshes != nullptr) {
        meshes_.assign(scene_.mNumMeshes, 0);
        for (uint32_t i = 0; i < scene_.mNumMeshes; ++i)
            if (scene_.mMeshes[i] != nullptr) meshes_[i] = MakeMesh(*scene_.mMeshes[i]);
    }
    // Textures are made while meshes ask for their materials, so the count is complete only after
    // the loop above.
    report_.numTextures = textures_.Count();
    // A model of surfaces none of which could be made holds nothing to show: that is a broken file.
    bool surfaces = false;
    // A scene with only points or lines does not count as broken: it goes on to give groups
    // without meshes, with the left-out bits telling why.
    for (uint32_t i = 0; scene_.mMeshes != nullptr && i < scene_.mNumMeshes; ++i)
        surfaces |= scene_.mMeshes[i] != nullptr && (scene_.mMeshes[i]->mPrimitiveTypes & aiPrimitiveType_TRIANGLE);
    if (surfaces && report_.numMeshes == 0) {
        Fail(report_.leftOut & kQ3ImportLeftOutInvalidValues ? "no mesh has finite points"
                                                             : "no mesh has a triangle within its points");
        return 0;
    }
    if (scene_.mRootNode == nullptr) {
        Fail("the model has no nodes");
        return 0;
    }
    TQ3GroupObject root = MakeNode(*scene_.mRootNode, 0);
    // A failure deeper in the tree can still leave a partly built root, which is let go here.
    if (failed_) {
        if (root != 0) Q3Object_Dispose(root);
        return 0;
    }
    return root;
}

}  // namespace q3::import
