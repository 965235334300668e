// The Scale property reads the root mean square of the ScaleVector in single
// precision: a uniform scale reads back exactly its magnitude, whatever its size.
#include <cfloat>
#include <ostream>

#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

double F(double d) { return static_cast<double>(static_cast<float>(d)); }

struct ScaleCase {
    Vec3 scaleVector;
    double reads;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.scaleVector.x << "_" << c.scaleVector.y << "_" << c.scaleVector.z;
}

class ScaleReadBackTest : public SceneTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleReadBackTest, ReadsTheRootMeanSquare) {
    const ScaleCase& c = GetParam();
    ObjectRef element = New("Element3D");
    SetVector(Get(element, "ScaleVector").object, c.scaleVector);
    EXPECT_EQ(Get(element, "Scale").number, c.reads);
}

// 3, 25.514352798461914 and 78.87445068359375 are among the values that the
// length times 0.5773502692 misses by one unit in the last place.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleReadBackTest,
                         ::testing::Values(ScaleCase{{1, 1, 1}, 1}, ScaleCase{{-2, -2, -2}, 2}, ScaleCase{{3, 3, 3}, 3},
                                           ScaleCase{{F(0.1), F(0.1), F(0.1)}, F(0.1)},
                                           ScaleCase{{25.514352798461914, 25.514352798461914, 25.514352798461914},
                                                     25.514352798461914},
                                           ScaleCase{{78.87445068359375, 78.87445068359375, 78.87445068359375},
                                                     78.87445068359375},
                                           // Far beyond what a single-precision sum of squares holds.
                                           ScaleCase{{FLT_MAX, FLT_MAX, FLT_MAX}, FLT_MAX},
                                           ScaleCase{{F(1e-30), F(1e-30), F(1e-30)}, F(1e-30)},
                                           ScaleCase{{3, 0, 0}, F(std::sqrt(3.0))},
                                           ScaleCase{{0, 0, 0}, 0}));

TEST_F(ScaleReadBackTest, ANewElementAndAnAssignedScale) {
    ObjectRef element = New("Element3D");
    EXPECT_EQ(Get(element, "Scale").number, 1.0);
    for (double s : {-2.0, 0.1, 1e20, -7e-25}) {
        Set(element, "Scale", Value::Dbl(s));
        EXPECT_EQ(Get(element, "Scale").number, F(std::fabs(s))) << s;
    }
}

}  // namespace
}  // namespace orvex::scene_test
