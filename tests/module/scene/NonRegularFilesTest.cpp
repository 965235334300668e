// AddShapeFromFile on what is no regular file: a named pipe, a link to one, a
// socket or a device adds nothing and returns at once.
#include <string>

#include "../../os/NonRegularFiles.h"
#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

using NonRegularFilesTest = SceneTest;

TEST_F(NonRegularFilesTest, AddNothingAndReturnAtOnce) {
    test_files::NonRegularFiles files;
    ObjectRef object = New("Object3D");
    for (const std::string& path : {files.Fifo(), files.LinkToFifo(), files.Socket(), std::string("/dev/null"),
                                    std::string("/dev/zero")}) {
        test_files::PipeWatchdog watchdog(files.Fifo());
        CallResult added = Call(object, "AddShapeFromFile", {Value::Path(path)});
        EXPECT_FALSE(watchdog.Finish()) << path << " blocked the call";
        EXPECT_TRUE(added.exceptionClass.empty()) << path;
        EXPECT_EQ(Get(object, "ShapeCount").integer, 0) << path;
    }
}

}  // namespace
}  // namespace orvex::scene_test
