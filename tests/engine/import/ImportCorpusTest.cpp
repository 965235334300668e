// The importer over the shared model samples, where they exist: every file
// the library itself loads (and its own validation accepts) loads here too,
// draws something of its colours, and bounds as the library's own points,
// placed by its node transforms, do. Broken files load or give one line.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ImportHelpers.h"
#include "import/ModelFiles.h"
#include "import/SceneChecks.h"

namespace {

namespace fs = std::filesystem;
using gltest::PixmapTarget;
using gltest::Rgb;

// Each entry is looked for anywhere in the path. Those closed by a slash match a whole folder
// name, while "/BoxWithInfinites" and "/RecursiveNodes" leave the end open and so match any folder
// or file name that begins that way. A match only ends the comparison with the library early: the
// file is still read and its refusal message still checked.
const char* const kBroken[] = {"/invalid/",      "/IncorrectVertexArrays/", "/IndexOutOfRange/",
                               "/MissingBin/",   "/SchemaFailures/",        "/wrongTypes/",
                               "/BoxWithInfinites", "/RecursiveNodes/",     "payload_JVN42386607"};

bool Broken(const std::string& path) {
    return std::any_of(std::begin(kBroken), std::end(kBroken),
                       [&](const char* part) { return path.find(part) != std::string::npos; });
}

// The box of the library's own triangle-mesh points, each placed by its node's transforms.
void LibraryBox(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, TQ3BoundingBox& box) {
    // Parent goes on the left, so a point passes through its own node's transform first and the
    // root's last. The matrix is handed down to the children, and a mesh named by several nodes is
    // counted once for each place it stands in.
    const aiMatrix4x4 placed = parent * node.mTransformation;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh* mesh = scene.mMeshes[node.mMeshes[i]];
        // Only meshes made purely of faces count. The caller reads with aiProcess_SortByPType,
        // which splits mixed meshes by primitive type, so a model's triangles are not lost here
        // along with its loose points and lines.
        if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) ||
            (mesh->mPrimitiveTypes & (aiPrimitiveType_POINT | aiPrimitiveType_LINE)))
            continue;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D p = placed * mesh->mVertices[v];
            // The test is made after placing, so it also catches a finite point that its transform
            // sends to infinity. One such value would leave the box useless for comparing.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            const TQ3Point3D q{p.x, p.y, p.z};
            Q3BoundingBox_UnionPoint3D(&box, &q, &box);
        }
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) LibraryBox(scene, *node.mChildren[i], placed, box);
}

// The colours a model can show: its diffuse colours, vertex colours and
// texture pixels (as they are and under the diffuse colour), as cells of a
// coarse colour cube, each with its neighbours.
class ModelColours {
public:
    void AddMesh(TQ3GeometryObject mesh) {
        importtest::MeshRecord record(mesh);
        if (!record.ok) return;
        // White stands in when the mesh has no diffuse colour. It also leaves texels unchanged
        // when AddTexture multiplies by it.
        TQ3ColorRGB diffuse{1, 1, 1};
        const TQ3AttributeSet set = record.data.triMeshAttributeSet;
        if (set != 0) Q3AttributeSet_Get(set, kQ3AttributeTypeDiffuseColor, &diffuse);
        Add(diffuse);
        if (const auto* colors = record.Vertex(kQ3AttributeTypeDiffuseColor))
            for (TQ3Uns32 i = 0; i < record.data.numPoints; ++i) Add(static_cast<const TQ3ColorRGB*>(colors->data)[i]);
        TQ3ShaderObject shader = 0;
        // The attribute set hands out a reference of its own to the shader, hence the dispose
        // after use.
        if (set != 0 && Q3AttributeSet_Get(set, kQ3AttributeTypeSurfaceShader, &shader) == kQ3Success) {
            AddTexture(shader, diffuse);
            Q3Object_Dispose(shader);
        }
    }
    bool Shows(Rgb c) const { return cells_[Cell(c.r, c.g, c.b)]; }

private:
    // Five bits a channel give 32 steps of 8 levels, packed into 15 bits: (255, 128, 0) becomes
    // 31, 16, 0 and so cell 32256. Channels must lie in 0 to 255, since a larger one would spill
    // into its neighbour's bits or past the end of cells_.
    static size_t Cell(int r, int g, int b) { return size_t(r >> 3) << 10 | size_t(g >> 3) << 5 | size_t(b >> 3); }
    void Add(TQ3ColorRGB c) {
        const int r = int(std::lround(c.r * 255)), g = int(std::lround(c.g * 255)), b = int(std::lround(c.b * 255));
        // The step of 6 is narrower than a cell's 8 levels, so no cell between the extremes is
        // jumped over. A channel of 128 tries 116, 122, 128, 134 and 140, which mark cells 14 to
        // 17. Clamping keeps the neighbours of black and white, and colours beyond 1, inside the
        // cube.
        for (int dr = -12; dr <= 12; dr += 6)
            for (int dg = -12; dg <= 12; dg += 6)
                for (int db = -12; db <= 12; db += 6)
                    cells_[Cell(std::clamp(r + dr, 0, 255), std::clamp(g + dg, 0, 255), std::clamp(b + db, 0, 255))] =
                        true;
    }
    void AddTexture(TQ3ShaderObject shader, TQ3ColorRGB diffuse) {
        TQ3TextureObject texture = 0;
        if (Q3TextureShader_GetTexture(shader, &texture) != kQ3Success) return;
        TQ3StoragePixmap pixmap{};
        if (Q3PixmapTexture_GetPixmap(texture, &pixmap) == kQ3Success) {
            std::vector<unsigned char> argb(size_t(pixmap.rowBytes) * pixmap.height);
            TQ3Uns32 read = 0;
            Q3Storage_GetData(pixmap.image, 0, TQ3Uns32(argb.size()), argb.data(), &read);
            // Large textures are sampled: 256 x 256 texels give a step of 16 and 4096 samples, 100
            // x 100 a step of 2 and 5000. The floor of 1 keeps the loop moving for textures under
            // 4096 texels.
            const size_t count = size_t(pixmap.width) * pixmap.height, step = std::max<size_t>(1, count / 4096);
            // A short read adds no texels at all, and a pixmap of zero width has a count of 0, so
            // the divisions by width below are never reached.
            for (size_t i = 0; i < count && read == argb.size(); i += step) {
                // Rows are found through rowBytes, as they may be padded beyond width * 4. Byte 0
                // of each texel is alpha and is passed over.
                const unsigned char* p = &argb[(i / pixmap.width) * pixmap.rowBytes + (i % pixmap.width) * 4];
                const TQ3ColorRGB texel{p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
                Add(texel);
                Add({texel.r * diffuse.r, texel.g * diffuse.g, texel.b * diffuse.b});
            }
            Q3Object_Dispose(pixmap.image);
        }
        Q3Object_Dispose(texture);
    }
    // One flag for each value Cell can return, 32 x 32 x 32, all false until Add marks them.
    std::vector<bool> cells_ = std::vector<bool>(size_t(1) << 15);
};

// Whether some triangle of the mesh is more than a line.
bool HasArea(TQ3GeometryObject mesh) {
    importtest::MeshRecord record(mesh);
    for (TQ3Uns32 t = 0; record.ok && t < record.data.numTriangles; ++t) {
        const TQ3Uns32* i = record.data.triangles[t].pointIndices;
        TQ3Vector3D cross;
        Q3Point3D_CrossProductTri(&record.data.points[i[0]], &record.data.points[i[1]], &record.data.points[i[2]], &cross);
        // The cross product's length is twice the triangle's area, so repeated corners or corners
        // in a line give about zero.
        if (Q3Vector3D_Length(&cross) > 1e-12f) return true;
    }
    return false;
}

class ImportCorpusTest : public importtest::ModelScene {};

TEST_F(ImportCorpusTest, EveryModelTheLibraryLoadsLoadsDrawsAndBoundsAlike) {
    const fs::path root = fs::path(ORVEX_SOURCE_DIR) / ".." / "shared" / "model-samples";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no model samples at " << root << ": corpus test skipped";
    std::vector<std::string> files;
    Assimp::Importer probe;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        // Files without an extension are kept too; further down they are checked as OBJ text.
        if (extension.empty() || probe.IsExtensionSupported(extension)) files.push_back(entry.path().string());
    }
    // Directory order is unspecified, so sorting makes runs visit the files alike.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    int libraryLoads = 0, loaded = 0, drawn = 0, refused = 0, libraryCrashes = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        TQ3ImportReport report{};
        // A model that loads is owned by this loop, so every way out of the iteration below has to
        // dispose of it.
        TQ3GroupObject model = Q3Import_ReadFile(path.c_str(), &report);
        if (model == 0) {
            ++refused;
            const std::string message = report.message;
            EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos);
        } else {
            ++loaded;
        }
        Q3Error_Get(nullptr);

        // The library's own readers are brought down by what our guards refuse.
        std::vector<uint8_t> whole;
        std::string why;
        q3::import::ReadRegularFile(path, whole);
        const std::string extension = fs::path(path).extension().string();
        // As the importer takes it for OBJ.
        const bool text = extension == ".obj" || extension.empty() || q3::import::LooksLikeObj(whole.data(), whole.size());
        // This must come before the library's ReadFile, which could end the whole test run on such
        // input. The importer is expected to have refused the same file.
        if (!q3::import::InputSound(whole.data(), whole.size(), whole.size(), text, why)) {
            ++libraryCrashes;
            EXPECT_EQ(model, 0u);
            if (model != 0) Q3Object_Dispose(model);
            continue;
        }
        // The importer owns the scene it returns, so it has to live until LibraryBox has walked
        // the nodes.
        Assimp::Importer importer;
        // Triangulating turns larger polygons into triangles, which LibraryBox then counts.
        // Validation makes the read return null for a scene it rejects, and such a file is not
        // compared.
        const aiScene* scene = importer.ReadFile(path, aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                                                           aiProcess_SortByPType);
        if (scene != nullptr) ++libraryLoads;
        if (scene == nullptr || Broken(path)) {
            if (model != 0) Q3Object_Dispose(model);
            continue;
        }
        EXPECT_NE(model, 0u) << "the library loads it: " << report.message;
        if (model == 0) continue;

        // Marked empty, so the zeros are not taken for a point at the origin.
        TQ3BoundingBox library{{0, 0, 0}, {0, 0, 0}, kQ3True};
        LibraryBox(*scene, *scene->mRootNode, aiMatrix4x4(), library);
        TQ3ModelSummary summary{};
        ASSERT_EQ(Q3Model_GetSummary(model, &summary), kQ3Success);
        EXPECT_EQ(summary.bounds.isEmpty, library.isEmpty);
        if (!library.isEmpty && !summary.bounds.isEmpty) {
            const float ours[6] = {summary.bounds.min.x, summary.bounds.min.y, summary.bounds.min.z,
                                   summary.bounds.max.x, summary.bounds.max.y, summary.bounds.max.z};
            const float theirs[6] = {library.min.x, library.min.y, library.min.z,
                                     library.max.x, library.max.y, library.max.z};
            // The tolerance grows with the model's longest side: 50 units allow 0.005. Below one
            // unit it stays at 0.0001.
            const float extent = std::max({1.0f, library.max.x - library.min.x, library.max.y - library.min.y,
                                           library.max.z - library.min.z});
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-4f * extent) << "bound " << i;

            std::vector<TQ3GeometryObject> meshes;
            importtest::CollectTriMeshes(model, meshes);
            ModelColours colours;
            bool surface = false;
            for (TQ3GeometryObject mesh : meshes) {
                colours.AddMesh(mesh);
                surface |= HasArea(mesh);
                // CollectTriMeshes leaves a reference to each mesh with the caller. It is dropped
                // once the colours and the area have been taken.
                Q3Object_Dispose(mesh);
            }
            PixmapTarget target(64, 64, gltest::kClear);
            RenderFramed(model, target);
            int showing = 0;
            for (uint32_t y = 0; y < target.height; ++y)
                for (uint32_t x = 0; x < target.width; ++x) {
                    const Rgb c = target.At(int(x), int(y));
                    // Background pixels are ruled out first, because a model may hold the clear
                    // colour itself. What remains must fall in a marked cell, so pixels that
                    // shading moves far from the model's colours do not count.
                    showing += !gltest::IsClear(c) && colours.Shows(c);
                }
            // A model whose every triangle is a line or a point shows nothing.
            if (surface) {
                EXPECT_GE(showing, 3) << "something of the model's colours is drawn";
                drawn += showing >= 3;
            }
        }
        Q3Object_Dispose(model);
    }
    std::printf("model samples: %zu files, the library loads %d, loaded %d, drawn %d, refused %d "
                "(of which %d bring the library's own reader down)\n",
                files.size(), libraryLoads, loaded, drawn, refused, libraryCrashes);
}

}  // namespace
