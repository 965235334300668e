// `orvex view` on a real X server (an Xvfb of the test's own): the window
// shows the model, the mouse turns it, keys reach it (`p` writes a picture
// beside the model, `n` goes to the next model, `q`, Escape and the window
// manager's close request end it with status 0), --watch loads a changed
// file again; without a display it refuses with status 2.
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

#include "XServer.h"
#include "picture/PictureImage.h"

namespace {

namespace fs = std::filesystem;
using orvex::host::LoadPng;
using orvex::host::PictureImage;
using orvex::testing::XServer;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path Model(const char* name) { return fs::path(ORVEX_SOURCE_DIR) / "examples" / "models" / name; }

class ViewCommand : public ::testing::Test {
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

    // Starts `orvex view ARGS...` on the test's server (started once), or
    // with no display.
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
            std::vector<std::string> all = {ORVEX_PROGRAM, "view", "--module", ORVEX_MODULE_PATH};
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

    // The program's window, once it shows something other than one colour.
    std::string Window() {
        std::string id = server_.Output("timeout 30 xdotool search --sync --name 'orvex view'");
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

TEST_F(ViewCommand, WithoutADisplayItSaysSoAndExits2) {
    Start({Model("tower.3dmf").string()}, false);
    EXPECT_EQ(Finish(), 2);
    EXPECT_EQ(Err(), "orvex view: no display (set DISPLAY or WAYLAND_DISPLAY, or use orvex render)\n");
}

TEST_F(ViewCommand, HelpListsTheMouseAndEveryKey) {
    Start({"--help"}, false);
    EXPECT_EQ(Finish(), 0);
    const std::string help = Out();
    for (const char* what : {"--watch", "left drag", "right or shift drag", "wheel", "w  wireframe", "e  edges",
                             "c  reference cube", "r  camera", "f  frame", "p  write a PNG", "n  next",
                             "b  previous", "q or Escape", "dropped"})
        EXPECT_NE(help.find(what), std::string::npos) << what;
}

TEST_F(ViewCommand, WhatTheUserCanMendIsOneLineAndStatus2) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::string missing = (dir_ / "missing.3dmf").string();
    const Case cases[] = {
        {{}, "orvex view: no model given; usage: orvex view [--watch] [--module PATH] MODEL... (--help for the keys)\n"},
        {{"--size", "3x3"}, "orvex view: unknown option '--size'; usage: orvex view [--watch] [--module PATH] MODEL... "
                            "(--help for the keys)\n"},
        {{missing}, "orvex view: cannot read model " + missing + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        Start(c.args, &c == &cases[2]);
        EXPECT_EQ(Finish(), 2);
        EXPECT_EQ(Err(), c.error);
    }
}

TEST_F(ViewCommand, ADragTurnsTheModelAndPWritesItBesideTheModel) {
    const fs::path model = dir_ / "tower.3dmf";
    fs::copy_file(Model("tower.3dmf"), model);
    Start({model.string()});
    const std::string id = Window();
    ASSERT_FALSE(id.empty()) << Err();
    std::optional<PictureImage> first = Shot(id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Width(), 800);
    server_.Run("xdotool mousemove --window " + id + " 400 300 mousedown 1 mousemove --window " + id +
                " 500 300 mousemove --window " + id + " 600 300 mouseup 1");
    std::optional<PictureImage> turned = Changed(id, *first);
    ASSERT_TRUE(turned) << "the drag left the picture as it was";
    server_.Run("xdotool windowfocus " + id + " key p");
    const fs::path written = dir_ / "tower-view-1.png";
    for (int i = 0; i < 300 && !fs::exists(written); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server_.Run("xdotool windowfocus " + id + " key q");
    EXPECT_EQ(Finish(), 0) << Err();
    EXPECT_EQ(Out(), "orvex view: wrote " + written.string() + "\n");
    std::string error;
    std::optional<PictureImage> png = LoadPng(written.string(), &error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->Width(), 800);
    EXPECT_EQ(png->Height(), 600);
}

TEST_F(ViewCommand, NextModelEscapeAndTheCloseRequestEndIt) {
    Start({Model("tower.3dmf").string(), Model("rocket.3dmf").string()});
    std::string id = Window();
    ASSERT_FALSE(id.empty()) << Err();
    EXPECT_NE(server_.Output("xdotool getwindowname " + id).find("tower.3dmf (1 of 2)"), std::string::npos);
    std::optional<PictureImage> tower = Shot(id);
    ASSERT_TRUE(tower);
    server_.Run("xdotool windowfocus " + id + " key n");
    ASSERT_TRUE(Changed(id, *tower));
    EXPECT_NE(server_.Output("xdotool getwindowname " + id).find("rocket.3dmf (2 of 2)"), std::string::npos);
    server_.Run("xdotool windowfocus " + id + " key Escape");
    EXPECT_EQ(Finish(), 0) << Err();

    Start({Model("molecule.3dmf").string()});
    id = Window();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(server_.Run(std::string(orvex::testing::kWmClose) + " " + id), 0);
    EXPECT_EQ(Finish(), 0) << Err();
    EXPECT_EQ(Err(), "");
}

TEST_F(ViewCommand, WatchLoadsTheModelAgainWhenItsFileChanges) {
    const fs::path model = dir_ / "model.3dmf";
    fs::copy_file(Model("tower.3dmf"), model);
    Start({"--watch", model.string()});
    const std::string id = Window();
    ASSERT_FALSE(id.empty()) << Err();
    std::optional<PictureImage> tower = Shot(id);
    ASSERT_TRUE(tower);
    fs::copy_file(Model("rocket.3dmf"), model, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(Changed(id, *tower)) << "the changed file was not loaded again";
    server_.Run("xdotool windowfocus " + id + " key q");
    EXPECT_EQ(Finish(), 0) << Err();
}

}  // namespace
