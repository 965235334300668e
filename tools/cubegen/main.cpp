// cubegen: draws the reference cube's orientation charts, builds its 3DMF
// stream and writes what the module carries of it.
//
//   cubegen --source FILE   write the packed model as C++ source
//   cubegen --check FILE    fail unless FILE is what --source would write
//   cubegen --stream FILE   write the unpacked 3DMF stream
//   cubegen --png DIR       write each face's texture as stored (faceN.png)
//                           and as seen from the cube's centre (faceN-inside.png)
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Chart.h"
#include "CubeStream.h"
#include "Faces.h"
#include "ModelSource.h"
#include "Packer.h"
#include "TexturePng.h"

namespace orvex::cubegen {
namespace {

bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) std::fprintf(stderr, "cubegen: cannot write '%s'\n", path.c_str());
    return bool(out);
}

bool Check(const std::string& path, const std::string& expected) {
    std::ifstream in(path, std::ios::binary);
    std::string actual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "cubegen: cannot read '%s'\n", path.c_str());
        return false;
    }
    if (actual != expected) {
        std::fprintf(stderr, "cubegen: '%s' is not the current model; regenerate it (cmake --build build --target cube_model)\n",
                     path.c_str());
        return false;
    }
    return true;
}

bool WritePngs(const std::string& folder) {
    std::string error;
    for (int i = 0; i < kFaceCount; ++i) {
        const Face& face = Faces()[size_t(i)];
        std::string stem = folder + "/face" + std::to_string(i + 1);
        Canvas seen = DrawChart(face);
        std::vector<uint16_t> inside(size_t(kTextureSize) * kTextureSize);
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x) inside[size_t(y) * kTextureSize + size_t(x)] = ToRGB16(seen.At(x, y));
        if (!WriteTexturePng(TextureOf(face), kTextureSize, kTextureSize, stem + ".png", error) ||
            !WriteTexturePng(inside, kTextureSize, kTextureSize, stem + "-inside.png", error)) {
            std::fprintf(stderr, "cubegen: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: cubegen [--source FILE] [--check FILE] [--stream FILE] [--png DIR]\n");
    return 2;
}

int Run(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) return Usage();
    std::vector<uint8_t> stream = BuildCubeStream();
    std::vector<uint8_t> packed = PackModel(stream);
    std::string source = ModelSource(packed, uint32_t(stream.size()));
    bool ok = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i], value = argv[i + 1];
        if (option == "--source") {
            ok = WriteFile(value, source.data(), source.size()) && ok;
        } else if (option == "--check") {
            ok = Check(value, source) && ok;
        } else if (option == "--stream") {
            ok = WriteFile(value, stream.data(), stream.size()) && ok;
        } else if (option == "--png") {
            ok = WritePngs(value) && ok;
        } else {
            return Usage();
        }
    }
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace orvex::cubegen

int main(int argc, char** argv) {
    try {
        return orvex::cubegen::Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cubegen: %s\n", e.what());
        return 1;
    }
}
