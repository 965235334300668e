// The examples that go live on a display (orbit, picking, light_show) run
// their checks and write their pictures, then show their window and take
// the user's mouse until the window is closed, ending with status 0.
#include "LiveProgram.h"

namespace {

using namespace orvex::testing;

class LiveExamples : public LiveProgram {};

TEST_F(LiveExamples, EachShowsItsWindowTakesTheMouseAndEndsWhenClosed) {
    struct Case {
        const char* script;
        const char* title;
        const char* written;  // the last picture it writes
    };
    const Case cases[] = {
        {"orbit.lua", "orbit", "orbit_after.png"},
        {"picking.lua", "picking", "picking_sky.png"},
        {"light_show.lua", "light show", "light_show_6.png"},
    };
    for (const Case& c : cases) {
        Start({"run", "--module", ORVEX_MODULE_PATH, (fs::path(ORVEX_SOURCE_DIR) / "examples" / c.script).string(),
               dir_.string()});
        const std::string id = Window(c.title);
        ASSERT_FALSE(id.empty()) << c.script << ": " << Err();
        EXPECT_TRUE(fs::exists(dir_ / c.written)) << c.script;
        std::optional<PictureImage> before = Shot(id);
        ASSERT_TRUE(before) << c.script;
        // A drag over the middle: the orbit turns, the pick lights a box,
        // and the light show moves on by itself.
        const int x = before->Width() / 2, y = before->Height() * 3 / 5;
        server_.Run("xdotool mousemove --window " + id + " " + std::to_string(x - 60) + " " + std::to_string(y) +
                    " mousedown 1 mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                    " mouseup 1");
        EXPECT_TRUE(Changed(id, *before)) << c.script << ": the window did not change";
        EXPECT_EQ(server_.Run(std::string(kWmClose) + " " + id), 0);
        EXPECT_EQ(Finish(), 0) << c.script << ": " << Err();
    }
}

}  // namespace
