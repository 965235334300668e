// Element3D through the host: placement objects, motion in the element's own
// frame, object/world mapping, nil placement and engine start and stop.
#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

// Checks an element's placement as scripts see it: position, orientation and scale are separate
// host objects that the element refers to, and the motion methods work on them. Most tests turn or
// move an element and then map a point with ObjectToWorldTransform, so the expected coordinates
// show the combined effect. Setting a placement property to nil exercises the neutral fallback.
// The last tests watch Q3IsInitialized and lock counts to tie the engine's and the placement
// objects' lifetimes to the elements, which requires each test to start with no element left over.
constexpr double kQuarterTurn = M_PI / 2;

// Adds nothing to SceneTest; it names the suite and serves as the base of the two parameterised
// fixtures below.
class Element3DTest : public SceneTest {};

TEST_F(Element3DTest, NewElementStandsAtTheOriginUnturnedAndUnscaled) {
    ObjectRef element = New("Element3D");
    // Zero tolerance, since these are the stored starting values. Scale gets a tolerance further
    // down because it is calculated from the vector on reading.
    ExpectNear(PositionOf(element), {0, 0, 0}, 0);
    ExpectNear(VectorProperty(element, "ScaleVector"), {1, 1, 1}, 0);
    double q[4];
    QuaternionOf(Get(element, "Orientation").object, q);
    // The real part comes first, so (1, 0, 0, 0) is the identity turn.
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(q[1], 0);
    EXPECT_EQ(q[2], 0);
    EXPECT_EQ(q[3], 0);
    EXPECT_NEAR(Get(element, "Scale").number, 1.0, 1e-6);
    EXPECT_TRUE(Get(element, "Visible").boolean);
    EXPECT_FALSE(Get(element, "NullShader").boolean);
    EXPECT_FALSE(Get(element, "RenderBackFaces").boolean);
    EXPECT_EQ(Get(element, "Bounds").object, nullptr);
}

TEST_F(Element3DTest, ScaleIsTheRootMeanSquareOfTheScaleVector) {
    ObjectRef element = New("Element3D");
    // Writing Scale sets all three components, sign included. Reading gives sqrt((4 + 4 + 4) / 3)
    // = 2, so the sign does not survive the round trip.
    Set(element, "Scale", Value::Dbl(-2));
    ExpectNear(VectorProperty(element, "ScaleVector"), {-2, -2, -2}, 0);
    EXPECT_NEAR(Get(element, "Scale").number, 2.0, 1e-6);

    SetVector(Get(element, "ScaleVector").object, {3, 0, 0});
    // For (3, 0, 0) the result is sqrt(9 / 3), about 1.732, which is 3 times 1 / sqrt(3).
    EXPECT_NEAR(Get(element, "Scale").number, 3 * 0.5773502692, 1e-6);
}

TEST_F(Element3DTest, MoveForwardFollowsTheLocalZAxis) {
    ObjectRef element = New("Element3D");
    Call(element, "MoveForward", {Value::Dbl(5)});
    ExpectNear(PositionOf(element), {0, 0, 5}, 1e-6);
    // After the yaw the local z axis points along world x, so the second move adds (5, 0, 0) to
    // the (0, 0, 5) already reached.
    Call(element, "Yaw", {Value::Dbl(kQuarterTurn)});
    Call(element, "MoveForward", {Value::Dbl(5)});
    ExpectNear(PositionOf(element), {5, 0, 5}, 1e-5);
}

// One row per turn method and probe point; the method is called by name through the host.
struct TurnCase {
    const char* method;
    Vec3 local;      // a point of the element's own frame
    Vec3 expected;   // where it lands after a quarter turn from the identity
};

class Element3DTurnTest : public Element3DTest, public ::testing::WithParamInterface<TurnCase> {};

// A new element stands at the origin with unit scale, so the mapped point shows the turn and
// nothing else.
TEST_P(Element3DTurnTest, QuarterTurnAboutTheElementsOwnAxis) {
    const TurnCase& turn = GetParam();
    ObjectRef element = New("Element3D");
    Call(element, turn.method, {Value::Dbl(kQuarterTurn)});
    ObjectRef world = CallObject(element, "ObjectToWorldTransform", {Value::Obj(NewVector(turn.local))});
    ExpectNear(VectorOf(world), turn.expected, 1e-5);
}

// The rows fix the sense of each turn: yaw takes z to x, pitch takes z to -y, and roll takes x to
// y while leaving z alone. Roll appears twice, so the index is added to keep the test names
// unique, as in Roll2 and Roll3.
INSTANTIATE_TEST_SUITE_P(Axes, Element3DTurnTest,
                         ::testing::Values(TurnCase{"Yaw", {0, 0, 1}, {1, 0, 0}},
                                           TurnCase{"Pitch", {0, 0, 1}, {0, -1, 0}},
                                           TurnCase{"Roll", {1, 0, 0}, {0, 1, 0}},
                                           TurnCase{"Roll", {0, 0, 1}, {0, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.method) + std::to_string(info.index); });

TEST_F(Element3DTest, TurnsAreComposedInTheElementsOwnFrame) {
    // After a yaw the element's own x axis points along world -z, so a pitch
    // turns about that axis, not about world x.
    ObjectRef element = New("Element3D");
    Call(element, "Yaw", {Value::Dbl(kQuarterTurn)});
    Call(element, "Pitch", {Value::Dbl(kQuarterTurn)});
    // The pitch acts first on the local point, taking (0, 0, 1) to (0, -1, 0), which the yaw
    // leaves in place. Composed the other way round, the yaw would give (1, 0, 0) and a pitch
    // about world x would not change it.
    ObjectRef forward = CallObject(element, "ObjectToWorldTransform", {Value::Obj(NewVector({0, 0, 1}))});
    ExpectNear(VectorOf(forward), {0, -1, 0}, 1e-5);
}

TEST_F(Element3DTest, EveryTurnRenormalisesTheOrientation) {
    ObjectRef element = New("Element3D");
    ObjectRef orientation = Get(element, "Orientation").object;
    SetQuaternion(orientation, 2, 0, 0, 0);
    // A roll by zero changes nothing but the length, which isolates the renormalising. The
    // orientation fetched earlier is read again below, so the turn must write into that same
    // object.
    Call(element, "Roll", {Value::Dbl(0)});
    double q[4];
    QuaternionOf(orientation, q);
    EXPECT_NEAR(q[0], 1, 1e-6);
    EXPECT_NEAR(q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 0, 1e-12);
}

TEST_F(Element3DTest, ATurnFromAnOrientationOfWrongLengthIsStillAQuarterTurn) {
    // A script left the orientation at length 2; the turn still turns by
    // exactly the angle asked for.
    ObjectRef element = New("Element3D");
    SetQuaternion(Get(element, "Orientation").object, 2, 0, 0, 0);
    Call(element, "Yaw", {Value::Dbl(kQuarterTurn)});
    ObjectRef forward = CallObject(element, "ObjectToWorldTransform", {Value::Obj(NewVector({0, 0, 1}))});
    ExpectNear(VectorOf(forward), {1, 0, 0}, 1e-5);
}

TEST_F(Element3DTest, WorldToObjectUndoesObjectToWorld) {
    ObjectRef element = New("Element3D");
    Place(element, {1, -2, 3});
    // Unequal factors make the order of the inverse steps matter: a reverse mapping that undid the
    // scale before the turn would miss the starting point.
    SetVector(Get(element, "ScaleVector").object, {2, 0.5, 4});
    Call(element, "Yaw", {Value::Dbl(0.3)});
    Call(element, "Pitch", {Value::Dbl(-1.1)});

    ObjectRef p = NewVector({0.25, 7, -3});
    ObjectRef world = CallObject(element, "ObjectToWorldTransform", {Value::Obj(p)});
    ObjectRef back = CallObject(element, "WorldToObjectTransform", {Value::Obj(world)});
    ASSERT_NE(world, nullptr);
    ASSERT_NE(back, nullptr);
    // Each mapping answers a vector of its own; the argument is neither returned nor altered, as
    // the zero tolerance on p confirms.
    EXPECT_NE(world, p);
    EXPECT_NE(back, world);
    ExpectNear(VectorOf(back), {0.25, 7, -3}, 1e-4);
    ExpectNear(VectorOf(p), {0.25, 7, -3}, 0);
}

TEST_F(Element3DTest, ObjectToWorldScalesThenTurnsThenMoves) {
    ObjectRef element = New("Element3D");
    Place(element, {10, 0, 0});
    Set(element, "Scale", Value::Dbl(2));
    Call(element, "Yaw", {Value::Dbl(kQuarterTurn)});
    ObjectRef world = CallObject(element, "ObjectToWorldTransform", {Value::Obj(NewVector({0, 0, 1}))});
    // (0, 0, 1) becomes (0, 0, 2), then (2, 0, 0), then (12, 0, 0). Moving before scaling and
    // turning would give (2, 0, -20) instead.
    ExpectNear(VectorOf(world), {12, 0, 0}, 1e-5);
}

TEST_F(Element3DTest, MappingANilPointAnswersNil) {
    ObjectRef element = New("Element3D");
    for (const char* method : {"ObjectToWorldTransform", "WorldToObjectTransform"}) {
        CallResult result = Call(element, method, {Value::Nil()});
        EXPECT_EQ(result.result.object, nullptr) << method;
        // A nil point is an accepted argument here, answered with nil and without an exception.
        EXPECT_TRUE(result.exceptionClass.empty()) << method;
    }
}

TEST_F(Element3DTest, ElementsSharingAPositionVectorMoveTogether) {
    ObjectRef a = New("Element3D");
    ObjectRef b = New("Element3D");
    // Stores a reference to a's vector, not a copy. MoveForward must therefore change the vector
    // in place; replacing it with a new one would leave b behind.
    Set(b, "Position", Get(a, "Position"));
    Call(a, "MoveForward", {Value::Dbl(2)});
    ExpectNear(PositionOf(b), {0, 0, 2}, 1e-6);
}

// A nil placement object reads as the neutral value (origin, no turn, unit
// scale), and the first use puts a fresh object there, so no motion is lost.
TEST_F(Element3DTest, NilPlacementActsAsNeutralAndIsRestoredOnUse) {
    for (const char* property : {"Position", "Orientation", "ScaleVector"}) {
        SCOPED_TRACE(property);
        ObjectRef element = New("Element3D");
        Set(element, property, Value::Nil());
        // Reading the property does not create the replacement, so a script still sees the nil it
        // stored.
        EXPECT_EQ(Get(element, property).object, nullptr);
        Call(element, "MoveForward", {Value::Dbl(3)});
        ExpectNear(PositionOf(element), {0, 0, 3}, 1e-6);
        EXPECT_NEAR(Get(element, "Scale").number, 1.0, 1e-6);
        // By now both a move and a scale read have run, which between them use all three placement
        // objects.
        EXPECT_NE(Get(element, property).object, nullptr);
    }
}

TEST_F(Element3DTest, EveryOperationSurvivesNilPlacement) {
    for (const char* property : {"Position", "Orientation", "ScaleVector"}) {
        SCOPED_TRACE(property);
        ObjectRef element = New("Element3D");
        Set(element, property, Value::Nil());
        Set(element, "Scale", Value::Dbl(2));
        // Set to nil again before each operation, because the previous one may have restored the
        // object and the next would then not meet a nil.
        Set(element, property, Value::Nil());
        Call(element, "Yaw", {Value::Dbl(kQuarterTurn)});
        Set(element, property, Value::Nil());
        ObjectRef world = CallObject(element, "ObjectToWorldTransform", {Value::Obj(NewVector({1, 2, 3}))});
        EXPECT_NE(world, nullptr);
        Set(element, property, Value::Nil());
        EXPECT_NE(CallObject(element, "WorldToObjectTransform", {Value::Obj(NewVector({1, 2, 3}))}), nullptr);
        Set(element, property, Value::Nil());
        EXPECT_NE(CallObject(element, "ComputeBounds", {Value::Int(2)}), nullptr);
    }
}

// The parameter is the name of the class to instantiate.
class EngineUseTest : public Element3DTest, public ::testing::WithParamInterface<const char*> {};

// Releasing the fixture's lock destroys the element at once, so the engine must stop within that
// call and be able to start a second time in the same process.
TEST_P(EngineUseTest, TheEngineRunsExactlyWhileAnElementExists) {
    EXPECT_FALSE(Q3IsInitialized());
    ObjectRef element = New(GetParam());
    EXPECT_TRUE(Q3IsInitialized());
    Release(element);
    EXPECT_FALSE(Q3IsInitialized());
    // The next user starts it afresh.
    element = New(GetParam());
    EXPECT_TRUE(Q3IsInitialized());
}

INSTANTIATE_TEST_SUITE_P(Users, EngineUseTest, ::testing::Values("Element3D", "Object3D", "Group3D"));

// The first user goes first here, so the engine cannot be tied to the element that started it.
TEST_F(Element3DTest, TheEngineStopsOnlyAfterTheLastUserGoes) {
    ObjectRef object = New("Object3D");
    ObjectRef element = New("Element3D");
    Release(object);
    EXPECT_TRUE(Q3IsInitialized());
    Release(element);
    EXPECT_FALSE(Q3IsInitialized());
}

// The fixture keeps these objects alive until the test ends, so the engine is checked while all
// three exist.
TEST_F(Element3DTest, ValueObjectsAreNotEngineUsers) {
    New("Vector3D");
    New("Quaternion");
    New("Bounds3D");
    EXPECT_FALSE(Q3IsInitialized());
}

TEST_F(Element3DTest, DestroyingAnElementReleasesItsPlacementObjects) {
    ObjectRef element = New("Element3D");
    // Fetched before the release, so that the fixture's own lock keeps the vector alive and its
    // count can still be read after the element is gone.
    ObjectRef position = Get(element, "Position").object;
    EXPECT_EQ(H().LockCount(position), 2);  // the element's and the fixture's
    Release(element);
    EXPECT_EQ(H().LockCount(position), 1);
}

}  // namespace
}  // namespace orvex::scene_test
