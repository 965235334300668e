// `orvex view` on a real X server (an Xvfb of the test's own): the window
// shows the model, the mouse turns it, keys reach it (`p` writes a picture
// beside the model, `n` goes to the next model, `q`, Escape and the window
// manager's close request end it with status 0), --watch loads a changed
// file again; without a display it refuses with status 2.
#include "LiveProgram.h"

namespace {

using namespace orvex::testing;

// Tests that write to a model or beside it copy it into dir_ first, so the example in the source
// tree stays unchanged.
fs::path Model(const char* name) { return fs::path(ORVEX_SOURCE_DIR) / "examples" / "models" / name; }

class ViewCommand : public LiveProgram {
protected:
    // Puts the command and the module in front of args, so {"a.3dmf"} runs as view --module PATH
    // a.3dmf. Pass false for display when the run must end before it opens a window.
    void Start(std::vector<std::string> args, bool display = true) {
        args.insert(args.begin(), {"view", "--module", ORVEX_MODULE_PATH});
        LiveProgram::Start(args, display);
    }
    std::string Window() { return LiveProgram::Window("orvex view"); }
};

// The whole of stderr is compared, so an extra warning fails the test as surely as a changed
// wording.
TEST_F(ViewCommand, WithoutADisplayItSaysSoAndExits2) {
    Start({Model("tower.3dmf").string()}, false);
    EXPECT_EQ(Finish(), 2);
    EXPECT_EQ(Err(), "orvex view: no display (set DISPLAY or WAYLAND_DISPLAY, or use orvex render)\n");
}

TEST_F(ViewCommand, HelpListsTheMouseAndEveryKey) {
    Start({"--help"}, false);
    EXPECT_EQ(Finish(), 0);
    const std::string help = Out();
    // Each entry is looked up as an exact substring, two spaces between key and meaning included.
    // The streamed name tells which entry is absent.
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
    // The first path is left without a file, and the second gets plain text under a .3dmf name, so
    // the two refusals differ by content and not by extension.
    const std::string missing = (dir_ / "missing.3dmf").string(), text = (dir_ / "notes.3dmf").string();
    std::ofstream(text) << "hello\n";
    const Case cases[] = {
        {{}, "orvex view: no model given; see orvex view --help\n"},
        {{"--size", "3x3"}, "orvex view: unknown option '--size'; see orvex view --help\n"},
        {{missing}, "orvex view: cannot read model '" + missing + "': No such file or directory\n"},
        {{text}, "orvex view: '" + text + "' is not a 3DMF file (it looks like plain text)\n"},
    };
    // The argument count picks the display: the lists of 0 and 2 arguments run without one, the
    // two single paths with one. A new case that pairs a model with an option would count 2 and
    // run without a display.
    for (const Case& c : cases) {
        Start(c.args, c.args.size() == 1);  // a model is checked only once a display is there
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
    // The button goes down at the middle of the 800 x 600 window and stays down over two moves of
    // 100 pixels each, so the program sees motion while it is held.
    server_.Run("xdotool mousemove --window " + id + " 400 300 mousedown 1 mousemove --window " + id +
                " 500 300 mousemove --window " + id + " 600 300 mouseup 1");
    // The comparison needs the picture taken before the drag. Waiting here also keeps the p key
    // from being sent before the turned model is on screen.
    std::optional<PictureImage> turned = Changed(id, *first);
    ASSERT_TRUE(turned) << "the drag left the picture as it was";
    server_.Run("xdotool windowfocus " + id + " key p");
    const fs::path written = dir_ / "tower-view-1.png";
    // Waits up to 300 x 20 ms, about 6 seconds, so that q is not sent while the picture is still
    // due. The file may exist before it is complete, which is why it is loaded only after
    // Finish().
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
    // The key is handled in another process, so the title is read only once the picture has
    // changed. Reading it at once could still find the first model's name.
    ASSERT_TRUE(Changed(id, *tower));
    EXPECT_NE(server_.Output("xdotool getwindowname " + id).find("rocket.3dmf (2 of 2)"), std::string::npos);
    server_.Run("xdotool windowfocus " + id + " key Escape");
    EXPECT_EQ(Finish(), 0) << Err();

    // Escape ended the first program, so the close request needs a second run with a window of its
    // own.
    Start({Model("molecule.3dmf").string()});
    id = Window();
    ASSERT_FALSE(id.empty());
    // Status 0 says only that the request was sent. Finish() below shows that the program acted on
    // it.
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
    // copy_file throws when the target exists unless told to overwrite. The path stays the same
    // and only the content changes, after the tower has been captured for comparison.
    fs::copy_file(Model("rocket.3dmf"), model, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(Changed(id, *tower)) << "the changed file was not loaded again";
    server_.Run("xdotool windowfocus " + id + " key q");
    EXPECT_EQ(Finish(), 0) << Err();
}

}  // namespace
