// The 3DMF writer's time against the reader's on the same objects (time /
// floor, the reader the floor, measured in the same run), in each encoding:
// a textured triangle mesh of a million triangles with normals and uvs.
// The writer keeps up when its time is at most twice the reader's
// (throughput at least half). Three runs, each the best of five.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Q3Engine.h"

namespace {

// 1000 x 500 cells of two triangles each make exactly 1,000,000 triangles, on a lattice of 1001 x
// 501 = 501,501 shared points.
constexpr uint32_t kColumns = 1000, kRows = 500;

TQ3GeometryObject MakeMesh() {
    const uint32_t points = (kColumns + 1) * (kRows + 1);
    std::vector<TQ3Point3D> p(points);
    std::vector<TQ3Vector3D> n(points, TQ3Vector3D{0, 0, 1});
    std::vector<TQ3Param2D> uv(points);
    for (uint32_t i = 0; i < points; ++i) {
        // The point index runs along a row first: i = 1003 gives column 2 and row 1, so x = 0.25
        // and y = 0.25. The steps are powers of two, so the positions are exact in a float.
        p[i] = {float(i % (kColumns + 1)) * 0.125f, float(i / (kColumns + 1)) * 0.25f, float(i % 7) * 0.0625f};
        uv[i] = {float(i % (kColumns + 1)) / kColumns, float(i / (kColumns + 1)) / kRows};
    }
    std::vector<TQ3TriMeshTriangleData> t;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c) {
            // Corners of one cell: a and b on this row, d and e above them on the next. For r = 1,
            // c = 2 they are 1003, 1004, 2004 and 2005. The two triangles share the edge b-d and
            // wind the same way.
            const uint32_t a = r * (kColumns + 1) + c, b = a + 1, d = a + kColumns + 1, e = d + 1;
            t.push_back({{a, d, b}});
            t.push_back({{b, d, e}});
        }
    // These entries, like data below, point into the local vectors, which must stay alive and
    // unresized until Q3TriMesh_New returns.
    TQ3TriMeshAttributeData vertex[2] = {{kQ3AttributeTypeNormal, n.data(), nullptr},
                                         {kQ3AttributeTypeSurfaceUV, uv.data(), nullptr}};
    TQ3TriMeshData data{};
    data.numTriangles = uint32_t(t.size());
    data.triangles = t.data();
    data.numPoints = points;
    data.points = p.data();
    data.numVertexAttributeTypes = 2;
    data.vertexAttributeTypes = vertex;
    return Q3TriMesh_New(&data);
}

// The caller owns the returned objects and must dispose each one. The list is empty if the file
// cannot be opened.
std::vector<TQ3Object> Read(const std::vector<uint8_t>& bytes) {
    std::vector<TQ3Object> objects;
    TQ3FileObject file = Q3File_New();
    // The storage works on the caller's buffer, so bytes must outlive it. The cast only satisfies
    // the parameter type, as the file is opened just for reading.
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(const_cast<uint8_t*>(bytes.data()), TQ3Uns32(bytes.size()),
                                                         TQ3Uns32(bytes.size()));
    Q3File_SetStorage(file, storage);
    // The file holds its own reference to the storage, so this drops only the local one.
    Q3Object_Dispose(storage);
    TQ3FileMode mode;
    if (Q3File_OpenRead(file, &mode) == kQ3Success) {
        while (!Q3File_IsEndOfFile(file))
            if (TQ3Object o = Q3File_ReadObject(file)) objects.push_back(o);
        Q3File_Close(file);
    }
    Q3Object_Dispose(file);
    return objects;
}

std::vector<uint8_t> Write(const std::vector<TQ3Object>& objects, TQ3MetafileEncoding encoding) {
    TQ3StorageObject storage = Q3Metafile_Write(objects.data(), TQ3Uns32(objects.size()), encoding, nullptr);
    TQ3Uns32 size = 0, got = 0;
    Q3Storage_GetSize(storage, &size);
    std::vector<uint8_t> bytes(size);
    Q3Storage_GetData(storage, 0, size, bytes.data(), &got);
    Q3Object_Dispose(storage);
    return bytes;
}

template <typename F>
double Best(F&& f) {
    // Starts above any real time, so the first run always replaces it.
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    if (Q3Initialize() != kQ3Success) return 1;
    std::vector<TQ3Object> source{MakeMesh()};
    const struct {
        TQ3MetafileEncoding encoding;
        const char* name;
    } kEncodings[] = {{kQ3MetafileBinaryBigEndian, "binary big-endian"},
                      {kQ3MetafileBinaryLittleEndian, "binary little-endian"},
                      {kQ3MetafileText, "text"}};
    std::printf("3DMF writer time / reader time (floor) on the same 1M-triangle mesh; target <= 2.0 "
                "(throughput >= 0.5x)\n");
    for (const auto& e : kEncodings) {
        // Written once outside the timing, so that reader and writer handle the same content: the
        // writer is later given the objects read back from these bytes.
        const std::vector<uint8_t> bytes = Write(source, e.encoding);
        std::vector<TQ3Object> objects = Read(bytes);
        double ratios[3];
        for (double& ratio : ratios) {
            const double read = Best([&] {
                // Disposing the objects counts towards the read time, as disposing the storage
                // does towards the write time.
                for (TQ3Object o : Read(bytes)) Q3Object_Dispose(o);
            });
            // The writer's product is the storage holding the file's bytes.
            const double write = Best([&] {
                Q3Object_Dispose(Q3Metafile_Write(objects.data(), TQ3Uns32(objects.size()), e.encoding, nullptr));
            });
            ratio = write / read;
        }
        // Sorting puts the median in ratios[1], so the runs print from lowest to highest, not in
        // the order taken. A median of 1.25 prints as a throughput of 0.80x.
        std::sort(ratios, ratios + 3);
        std::printf("  %-22s %6.1f MB  write/read %.2f (runs %.2f %.2f %.2f)  throughput %.2fx\n", e.name,
                    bytes.size() / 1e6, ratios[1], ratios[0], ratios[1], ratios[2], 1.0 / ratios[1]);
        for (TQ3Object o : objects) Q3Object_Dispose(o);
    }
    // The source mesh is written anew for each encoding, so it is released only after the loop,
    // and before Q3Exit.
    for (TQ3Object o : source) Q3Object_Dispose(o);
    Q3Exit();
    return 0;
}
