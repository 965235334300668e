// Running `orvex render` as a separate program and reading what it drew:
// shared by the command's tests and its framing checker.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "picture/PictureImage.h"

namespace render_run {

namespace fs = std::filesystem;
using orvex::host::LoadPng;
using orvex::host::PictureImage;

// The sky of a picture drawn with the default options.
constexpr uint32_t kDefaultSky = 0xC8C8FF;

struct Outcome {
    int status = -1;
    std::string out, err;
};

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `orvex ARGS` (ARGS as the shell reads them); stdout and stderr go
// through files in `dir`.
inline Outcome RunOrvex(const fs::path& dir, const std::string& args, const std::string& prefix = "") {
    const fs::path out = dir / "stdout", err = dir / "stderr";
    const std::string command =
        prefix + std::string(ORVEX_PROGRAM) + " " + args + " >" + out.string() + " 2>" + err.string();
    Outcome outcome;
    const int status = std::system(command.c_str());
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadAll(out);
    outcome.err = ReadAll(err);
    return outcome;
}

// Runs `orvex render ARGS` with the module under test.
inline Outcome Render(const fs::path& dir, const std::string& args, const std::string& prefix = "") {
    return RunOrvex(dir, "render --module " + std::string(ORVEX_MODULE_PATH) + " " + args, prefix);
}

// The pixels that differ from the sky, as a bounding rectangle.
struct Extent {
    int left, top, right, bottom;  // inclusive; right < left when nothing differs
    int count;
};

inline Extent Drawn(const orvex::host::PictureImage& image, uint32_t sky) {
    Extent e{image.Width(), image.Height(), -1, -1, 0};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (image.Rgb(x, y) != sky) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
                ++e.count;
            }
    return e;
}

// The share of the picture's side the drawing spans, on the side where it
// spans the most (1 fills the picture across or down).
inline double Fill(const Extent& e, int width, int height) {
    if (e.count == 0) return 0;
    return std::max((e.right - e.left + 1) / double(width), (e.bottom - e.top + 1) / double(height));
}

// Whether the drawing reaches the picture's outermost pixels.
inline bool TouchesEdge(const Extent& e, int width, int height) {
    return e.count > 0 && (e.left == 0 || e.top == 0 || e.right == width - 1 || e.bottom == height - 1);
}

}  // namespace render_run
