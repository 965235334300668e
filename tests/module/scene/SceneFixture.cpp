/*
 * Drives a scripting host that has the plug-in module loaded, and turns leftover state into test
 * failures. Object references obtained through New, Get, Call and Keep collect in one list of held
 * locks, and the vector, quaternion and placement helpers are built on those calls, so their
 * intermediate objects land there too. TearDown empties the list before it counts live instances
 * and engine objects, so a lock taken directly from the host must be given up by the test or
 * passed to Keep.
 */
#include "SceneFixture.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace orvex::scene_test {

namespace {

// The context is the fixture's debugLines_. A null text is stored as an empty line, so it still
// counts as output and fails the test in TearDown.
void CaptureDebugLine(const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text ? text : "");
}

}  // namespace

std::string BoxText(const Vec3& min, const Vec3& max) {
    // A box is a corner and the three edges that meet there.
    std::ostringstream text;
    // The edges are written in the order y, z, x, and the corner comes last. CubeText(2) gives
    // edges of length 2 and the corner -1 -1 -1.
    text << "3DMetafile ( 1 6 Normal tableofcontents0> )\n"
         << "Box (\n"
         << "  0 " << (max.y - min.y) << " 0\n"
         << "  0 0 " << (max.z - min.z) << "\n"
         << "  " << (max.x - min.x) << " 0 0\n"
         << "  " << min.x << " " << min.y << " " << min.z << "\n"
         << ")\n";
    return text.str();
}

std::string CubeText(double edge) {
    const double h = edge / 2;
    return BoxText({-h, -h, -h}, {h, h, h});
}

void ExpectNear(const Vec3& actual, const Vec3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void SceneTest::SetUp() {
    // Set before the first assertion, because Google Test runs TearDown even when SetUp fails, and
    // TearDown uses host_.
    host_ = &Host::Reset();
    std::string error;
    ASSERT_TRUE(host_->Load(ORVEX_MODULE_PATH, &error)) << error;
    OsSetDebugSink(CaptureDebugLine, &debugLines_);
    ASSERT_FALSE(Q3IsInitialized()) << "the engine runs before any scene object exists";
}

void SceneTest::TearDown() {
    // Newest lock first. An object held several times has one entry per lock, so each entry is
    // matched by one Unlock.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) host_->Unlock(*it);
    held_.clear();
    EXPECT_EQ(host_->LiveInstanceCount(), 0u) << "instances left alive";
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u) << "engine objects left alive";
    EXPECT_FALSE(Q3IsInitialized()) << "the engine still runs after its last user went";
    // Detached only after the unlocks, so that output from destroying objects is still captured,
    // and before debugLines_ goes away with the fixture.
    OsSetDebugSink(nullptr, nullptr);
    // Scene work reports no engine failure and no broken assumption.
    for (const std::string& line : debugLines_) ADD_FAILURE() << "debugger output: " << line;
}

ObjectRef SceneTest::New(const std::string& className) {
    ObjectRef object = host_->New(className);
    EXPECT_NE(object, nullptr) << "cannot make a " << className;
    if (object) held_.push_back(object);
    return object;
}

// Meant for results that come straight from the host. A result of Call is already in held_, and
// keeping it again would unlock it twice.
ObjectRef SceneTest::Keep(const CallResult& result) {
    EXPECT_TRUE(result.ok) << result.error;
    if (result.result.kind == host::ValueKind::Object && result.result.object) {
        held_.push_back(result.result.object);
        return result.result.object;
    }
    return nullptr;
}

void SceneTest::Release(ObjectRef object) {
    auto it = std::find(held_.rbegin(), held_.rend(), object);
    ASSERT_NE(it, held_.rend()) << "the fixture holds no lock on this object";
    // A reverse iterator's base() is one past its element, hence the step. With held_ {a, b, a},
    // releasing a erases index 2 and leaves the first entry. The entry goes before the Unlock so
    // that TearDown does not release it again.
    held_.erase(std::next(it).base());
    host_->Unlock(object);
}

Value SceneTest::Get(ObjectRef object, const std::string& name) {
    CallResult result = host_->GetProperty(object, name);
    EXPECT_TRUE(result.ok) << name << ": " << result.error;
    // The lock stays until TearDown, so callers can use the returned object without unlocking it.
    if (result.result.kind == host::ValueKind::Object && result.result.object) held_.push_back(result.result.object);
    return result.result;
}

void SceneTest::Set(ObjectRef object, const std::string& name, const Value& value) {
    CallResult result = host_->SetProperty(object, name, value);
    EXPECT_TRUE(result.ok) << name << ": " << result.error;
}

CallResult SceneTest::Call(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    CallResult result = host_->Call(object, method, args);
    EXPECT_TRUE(result.ok) << method << ": " << result.error;
    if (result.result.kind == host::ValueKind::Object && result.result.object) held_.push_back(result.result.object);
    return result;
}

// The result is already held by Call, so the caller must not unlock it.
ObjectRef SceneTest::CallObject(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    CallResult result = Call(object, method, args);
    return result.result.kind == host::ValueKind::Object ? result.result.object : nullptr;
}

Vec3 SceneTest::VectorOf(ObjectRef vector) {
    return {Get(vector, "X").number, Get(vector, "Y").number, Get(vector, "Z").number};
}

void SceneTest::SetVector(ObjectRef vector, const Vec3& value) {
    Set(vector, "X", Value::Dbl(value.x));
    Set(vector, "Y", Value::Dbl(value.y));
    Set(vector, "Z", Value::Dbl(value.z));
}

Vec3 SceneTest::VectorProperty(ObjectRef object, const std::string& name) {
    ObjectRef vector = Get(object, name).object;
    EXPECT_NE(vector, nullptr) << name << " is nil";
    // NaN lies within no tolerance, so a later ExpectNear on a nil property fails as well.
    return vector ? VectorOf(vector) : Vec3{NAN, NAN, NAN};
}

ObjectRef SceneTest::NewVector(const Vec3& value) {
    ObjectRef vector = New("Vector3D");
    SetVector(vector, value);
    return vector;
}

void SceneTest::QuaternionOf(ObjectRef quaternion, double out[4]) {
    const char* names[] = {"W", "X", "Y", "Z"};
    for (int i = 0; i < 4; ++i) out[i] = Get(quaternion, names[i]).number;
}

void SceneTest::SetQuaternion(ObjectRef quaternion, double w, double x, double y, double z) {
    Set(quaternion, "W", Value::Dbl(w));
    Set(quaternion, "X", Value::Dbl(x));
    Set(quaternion, "Y", Value::Dbl(y));
    Set(quaternion, "Z", Value::Dbl(z));
}

void SceneTest::Place(ObjectRef element, const Vec3& position) {
    // Changes the vector that the property hands out, component by component, without assigning
    // Position itself.
    SetVector(Get(element, "Position").object, position);
}

ObjectRef SceneTest::NewObjectWith(const std::string& text) {
    ObjectRef object = New("Object3D");
    CallResult added = Call(object, "AddShapeFromString", {Value::Str(text)});
    // Call checks only the ok flag, so an exception named in the result is checked separately.
    EXPECT_TRUE(added.exceptionClass.empty()) << added.exceptionClass;
    return object;
}

SceneTest::BoundsRecord SceneTest::BoundsOf(ObjectRef bounds) {
    // Zeroed, so a null bounds object yields type 0 and an empty record.
    BoundsRecord record{};
    const host::ClassInfo* cls = host_->FindClass("Bounds3D");
    EXPECT_NE(cls, nullptr);
    if (!cls || !bounds) return record;
    const char* data = static_cast<const char*>(host_->RecordOf(bounds, cls));
    // Type, then the box and the sphere laid out as the engine's records.
    std::memcpy(&record.type, data, sizeof record.type);
    // The 4 is the size of the leading type field. Copying field by field keeps the result
    // independent of any padding in BoundsRecord.
    std::memcpy(&record.box, data + 4, sizeof record.box);
    std::memcpy(&record.sphere, data + 4 + sizeof(TQ3BoundingBox), sizeof record.sphere);
    return record;
}

}  // namespace orvex::scene_test
