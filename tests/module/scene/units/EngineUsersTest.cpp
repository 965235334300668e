// How many engine users each scene class counts for, read from the module's
// own count while the host makes and destroys instances.
#include "LinkedModuleFixture.h"
#include "plugin/EngineUse.h"

namespace orvex::linked_test {
namespace {

struct Users {
    const char* className;
    uint32_t count;  // engine users one instance counts for
};

void PrintTo(const Users& u, std::ostream* os) { *os << u.className; }

class EngineUsersTest : public LinkedModuleTest, public ::testing::WithParamInterface<Users> {};

TEST_P(EngineUsersTest, OneInstanceCountsAndGivesBackItsShare) {
    const Users& users = GetParam();
    ObjectRef first = H().New(users.className);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EngineUseCount(), users.count);
    ObjectRef second = H().New(users.className);
    EXPECT_EQ(EngineUseCount(), 2 * users.count);
    H().Unlock(first);
    EXPECT_EQ(EngineUseCount(), users.count);
    EXPECT_EQ(Q3IsInitialized(), users.count != 0);
    H().Unlock(second);
    EXPECT_EQ(EngineUseCount(), 0u);
    EXPECT_FALSE(Q3IsInitialized());
}

INSTANTIATE_TEST_SUITE_P(Classes, EngineUsersTest,
                         ::testing::Values(Users{"Element3D", 1}, Users{"Object3D", 2}, Users{"Group3D", 1},
                                           Users{"Vector3D", 0}, Users{"Quaternion", 0}, Users{"Bounds3D", 0}),
                         [](const auto& info) { return std::string(info.param.className); });

TEST_F(LinkedModuleTest, AScriptSubclassOfObject3DCountsTwice) {
    ScriptClass("Sprite", "Object3D");
    ObjectRef sprite = H().New("Sprite");
    EXPECT_EQ(EngineUseCount(), 2u);
    H().Unlock(sprite);
    EXPECT_EQ(EngineUseCount(), 0u);
}

}  // namespace
}  // namespace orvex::linked_test
