// A program of the orvex suite run on an X server of the test's own
// (Xvfb), or with no display: started, its window found and shot, its
// exit awaited.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "XServer.h"
#include "picture/PictureImage.h"

namespace orvex::testing {

namespace fs = std::filesystem;
using orvex::host::LoadPng;
using orvex::host::PictureImage;

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LiveProgram : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("orvex_view_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Starts `orvex ARGS...` on the test's server (started once), or with
    // no display.
    void Start(const std::vector<std::string>& args, bool display = true) {
        if (display && server_.Display().empty()) {
            std::string error;
            ASSERT_TRUE(server_.Start(&error)) << error;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            if (display)
                ::setenv("DISPLAY", server_.Display().c_str(), 1);
            else
                ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            std::freopen((dir_ / "stdout").c_str(), "w", stdout);
            std::freopen((dir_ / "stderr").c_str(), "w", stderr);
            std::vector<std::string> all = {ORVEX_PROGRAM};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(ORVEX_PROGRAM, argv.data());
            ::_exit(127);
        }
        ASSERT_GT(pid_, 0);
    }

    // The program's exit status, once it ended (-1 when it did not within 30 s).
    int Finish() {
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // The program's window (the first whose title holds name), once it
    // shows something other than one colour.
    std::string Window(const std::string& name) {
        std::string id = server_.Output("timeout 30 xdotool search --sync --name '" + name + "'");
        id = id.substr(0, id.find('\n'));
        for (int i = 0; i < 300 && !id.empty(); ++i) {
            std::optional<PictureImage> shot = Shot(id);
            if (shot && shot->Rgb(0, 0) != shot->Rgb(shot->Width() / 2, shot->Height() / 2)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return id;
    }

    std::optional<PictureImage> Shot(const std::string& id) {
        const fs::path path = dir_ / "shot.png";
        fs::remove(path);
        if (server_.Run("import -window " + id + " " + path.string() + " 2>/dev/null") != 0) return std::nullopt;
        std::string error;
        return LoadPng(path.string(), &error);
    }

    // Waits until the window shows something else than `before`.
    std::optional<PictureImage> Changed(const std::string& id, const PictureImage& before) {
        for (int i = 0; i < 300; ++i) {
            std::optional<PictureImage> shot = Shot(id);
            if (shot && (shot->Width() != before.Width() || shot->Height() != before.Height() ||
                         std::memcmp(shot->Bits(), before.Bits(), size_t(before.RowBytes()) * before.Height()) != 0))
                return shot;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    std::string Out() { return ReadAll(dir_ / "stdout"); }
    std::string Err() { return ReadAll(dir_ / "stderr"); }

    XServer server_;
    fs::path dir_;
    pid_t pid_ = -1;
};

}  // namespace orvex::testing
