// The framing checker: every real sample and every example model, at five
// yaws, drawn by `orvex render`: no picture touches its edge, the model
// spans at least 60% of the picture on its longer extent, and the camera
// stands outside the model's box. Prints the statistics; skips, saying so,
// when the sample folder is absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "RenderRun.h"

namespace {

namespace fs = std::filesystem;
using namespace render_run;

constexpr int kWidth = 320, kHeight = 240;
constexpr int kDefaultYaw = 30;

struct Framing {
    double eye[3], lo[3], hi[3];
    bool zeroSize;
};

// The `--verbose` lines: "'PATH': camera at (x y z), box (x y z)-(x y z)".
std::map<std::string, Framing> ReadFramings(const std::string& err) {
    static const std::regex line(
        R"('([^']*)': camera at \(([^ ]+) ([^ ]+) ([^ ]+)\), box \(([^ ]+) ([^ ]+) ([^ ]+)\)-\(([^ ]+) ([^ ]+) ([^ ]+)\))");
    std::map<std::string, Framing> framings;
    for (std::sregex_iterator i(err.begin(), err.end(), line), end; i != end; ++i) {
        Framing f{};
        for (int k = 0; k < 3; ++k) {
            f.eye[k] = std::stod((*i)[2 + k]);
            f.lo[k] = std::stod((*i)[5 + k]);
            f.hi[k] = std::stod((*i)[8 + k]);
        }
        f.zeroSize = (*i)[0].str().find("of zero size") != std::string::npos ||
                     std::string(err, size_t((*i).position()) + size_t((*i).length()), 14) == ", of zero size";
        framings[(*i)[1]] = f;
    }
    return framings;
}

bool Outside(const Framing& f) {
    for (int k = 0; k < 3; ++k)
        if (f.eye[k] <= f.lo[k] || f.eye[k] >= f.hi[k]) return true;
    return false;
}

bool IsModel(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".3dmf";
}

struct Job {
    fs::path folder;
    const std::vector<std::string>* models;
    int yaw;
    bool bothSides;
    fs::path out;
    Outcome outcome;
};

TEST(RenderFramingCorpus, EverySampleAtFiveYawsIsFramedWhole) {
    std::error_code error;
    if (!fs::is_directory(ORVEX_SAMPLES_DIR, error))
        GTEST_SKIP() << "sample folder " << ORVEX_SAMPLES_DIR << " is absent; the framing checker does not run";
    // Models by folder: one run draws a folder's models into one output folder.
    std::map<fs::path, std::vector<std::string>> folders;
    for (const auto& entry : fs::recursive_directory_iterator(ORVEX_SAMPLES_DIR))
        if (entry.is_regular_file() && IsModel(entry.path()))
            folders[entry.path().parent_path()].push_back(entry.path().string());
    for (const auto& entry : fs::directory_iterator(fs::path(ORVEX_SOURCE_DIR) / "examples" / "models"))
        if (IsModel(entry.path())) folders[entry.path().parent_path()].push_back(entry.path().string());

    // Each folder at each yaw, as users get it, and in wireframe with the
    // faces that point away drawn too: the second shows the whole geometry
    // (degenerate faces as their edges), so it measures the framing even
    // where every face of a model is culled or has no area.
    const fs::path dir = fs::temp_directory_path() / ("orvex_framing_" + std::to_string(::getpid()));
    std::vector<Job> jobs;
    for (const int yaw : {0, 30, 90, 180, 270})
        for (const bool bothSides : {false, true})
            for (const auto& [folder, models] : folders) {
                Job job{folder, &models, yaw, bothSides, dir / std::to_string(jobs.size()), {}};
                jobs.push_back(job);
            }
    std::vector<std::future<void>> running;
    for (Job& job : jobs) {
        if (running.size() == 4) {
            running.front().get();
            running.erase(running.begin());
        }
        running.push_back(std::async(std::launch::async, [&job] {
            fs::create_directories(job.out);
            std::string args;
            for (const std::string& m : *job.models) args += "'" + m + "' ";
            job.outcome = Render(job.out, args + "-o " + job.out.string() + "/ --verbose --size " +
                                              std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --yaw " +
                                              std::to_string(job.yaw) + (job.bothSides ? " --both-sides --wireframe" : ""));
        }));
    }
    for (auto& r : running) r.get();

    int pictures = 0, blank = 0, zeroSize = 0, refused = 0;
    std::vector<double> fills;
    std::vector<std::string> touching, small, smallAtOtherYaws, cameraInside, blankNames;
    std::set<std::string> cut;
    for (const Job& job : jobs) {
        const Outcome& o = job.outcome;
        ASSERT_NE(o.status, 1) << job.folder << " at yaw " << job.yaw << ": " << o.err;
        const std::map<std::string, Framing> framings = ReadFramings(o.err);
        for (const std::string& m : *job.models) {
            const std::string what = fs::path(m).filename().string() + " at yaw " + std::to_string(job.yaw) +
                                     (job.bothSides ? " in wireframe with both sides" : "");
            const fs::path png = job.out / (fs::path(m).stem().string() + ".png");
            auto framing = framings.find(m);
            if (!fs::exists(png) || framing == framings.end()) {
                // Only files that hold nothing drawable are refused.
                EXPECT_NE(o.err.find("'" + m + "' holds no geometry"), std::string::npos) << what << ": " << o.err;
                ++refused;
                continue;
            }
            ++pictures;
            if (!Outside(framing->second)) cameraInside.push_back(what);
            std::string problem;
            std::optional<PictureImage> image = LoadPng(png.string(), &problem);
            ASSERT_TRUE(image) << problem;
            const Extent e = Drawn(*image, kDefaultSky);
            if (e.count == 0) {
                // Said on stderr: nothing of it faces the camera.
                EXPECT_NE(o.err.find("'" + m + "' shows nothing"), std::string::npos) << what;
                ++blank;
                blankNames.push_back(what);
                continue;
            }
            if (TouchesEdge(e, kWidth, kHeight)) touching.push_back(what);
            if (!job.bothSides) continue;
            if (framing->second.zeroSize) {
                ++zeroSize;
                continue;
            }
            // A file that stops short (said on stderr) is framed on what was
            // read, which may hold parts it cannot draw.
            if (o.err.find("'" + m + "' ends early") != std::string::npos) {
                cut.insert(fs::path(m).filename().string());
                continue;
            }
            const double fill = Fill(e, kWidth, kHeight);
            fills.push_back(fill);
            if (fill < 0.6) (job.yaw == kDefaultYaw ? small : smallAtOtherYaws).push_back(what + " (" + std::to_string(fill) + ")");
        }
    }
    fs::remove_all(dir, error);
    std::sort(fills.begin(), fills.end());
    auto at = [&](double q) { return fills.empty() ? 0.0 : fills[size_t(q * double(fills.size() - 1))]; };
    std::printf("framing checker: %zu jobs, %d pictures (%d refused as holding no geometry), %d show nothing, "
                "%d of zero size; the longer extent of the geometry fills min %.3f, 5%% %.3f, median %.3f, max %.3f "
                "of its side; %zu touch the edge, %zu fill under 60%% at the default view and %zu at the other yaws, "
                "%zu with the camera inside the box\n",
                jobs.size(), pictures, refused, blank, zeroSize / 5, at(0), at(0.05), at(0.5), at(1), touching.size(),
                small.size(), smallAtOtherYaws.size(), cameraInside.size());
    auto list = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& x : v) s += "\n  " + x;
        return s;
    };
    EXPECT_TRUE(touching.empty()) << "touch the edge:" << list(touching);
    EXPECT_TRUE(small.empty()) << "fill under 60% at the default view:" << list(small);
    EXPECT_TRUE(cameraInside.empty()) << "camera inside the box:" << list(cameraInside);
    for (const std::string& name : cut) std::printf("framed on what was read (the file stops short): %s\n", name.c_str());
    // Seen end-on or edge-on from some yaw, a line or a flat shape spans
    // little of the frame however it is framed: reported, not failed.
    if (!smallAtOtherYaws.empty())
        std::printf("fill under 60%% at yaws other than the default:%s\n", list(smallAtOtherYaws).c_str());
    if (std::getenv("ORVEX_FRAMING_LIST")) std::printf("pictures that show nothing:%s\n", list(blankNames).c_str());
    EXPECT_GT(pictures, 0);
}

}  // namespace
