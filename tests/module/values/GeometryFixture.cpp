/*
 * Drives the module through the host by class, property and method name, and turns results into
 * plain structs that tests can compare. SetUp must load the module before any helper runs, because
 * they all go through host_. New, Keep and Get enter the objects they receive in held_, which
 * TearDown unlocks before it counts live instances. Most checks in the helpers are non-fatal, so a
 * test runs on after a failed call and can report more than one problem.
 */
#include "GeometryFixture.h"

#include <cmath>

namespace orvex::geometry_test {

// A failed load is a fatal failure, so GoogleTest skips the test body but still runs TearDown.
void GeometryTest::SetUp() {
    host_ = &Host::Reset(HostOptions{});
    std::string error;
    ASSERT_TRUE(host_->Load(ORVEX_MODULE_PATH, &error)) << error;
}

void GeometryTest::TearDown() {
    // Newest first, with one Unlock per entry. Entries stand for locks rather than distinct
    // objects, so an object entered twice is unlocked twice.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) host_->Unlock(*it);
    held_.clear();
    EXPECT_EQ(host_->LiveInstanceCount(), 0u) << "instances left alive";
}

// Runs no constructor method; Vec, Sphere and Box call one afterwards under the class's own name.
// A null object is reported and returned but never entered in held_.
ObjectRef GeometryTest::New(const std::string& className) {
    ObjectRef object = host_->New(className);
    EXPECT_NE(object, nullptr) << "cannot make a " << className;
    if (object != nullptr) held_.push_back(object);
    return object;
}

ObjectRef GeometryTest::Keep(const CallResult& result) {
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.result.kind, host::ValueKind::Object);
    ObjectRef object = result.result.object;
    if (object != nullptr) held_.push_back(object);
    return object;
}

// An object-valued property is entered in held_ like a method result, so callers must not unlock
// it themselves.
Value GeometryTest::Get(ObjectRef object, const std::string& name) {
    CallResult r = host_->GetProperty(object, name);
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
    if (r.result.kind == host::ValueKind::Object && r.result.object != nullptr) held_.push_back(r.result.object);
    return r.result;
}

void GeometryTest::Set(ObjectRef object, const std::string& name, const Value& value) {
    CallResult r = host_->SetProperty(object, name, value);
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
}

// Does not enter an object result in held_. Methods that return objects should go through
// CallObject, or their lock is not released in TearDown.
CallResult GeometryTest::Call(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    CallResult r = host_->Call(object, method, args);
    EXPECT_TRUE(r.ok) << method << ": " << r.error;
    EXPECT_EQ(r.exceptionClass, "") << method << " raised";
    return r;
}

ObjectRef GeometryTest::CallObject(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    return Keep(Call(object, method, args));
}

double GeometryTest::CallDouble(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    CallResult r = Call(object, method, args);
    EXPECT_EQ(r.result.kind, host::ValueKind::Double) << method;
    return r.result.number;
}

bool GeometryTest::CallBool(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    CallResult r = Call(object, method, args);
    EXPECT_EQ(r.result.kind, host::ValueKind::Boolean) << method;
    return r.result.boolean;
}

ObjectRef GeometryTest::Vec(const V3& v) {
    ObjectRef vector = New("Vector3D");
    Call(vector, "Vector3D", {Value::Dbl(v.x), Value::Dbl(v.y), Value::Dbl(v.z)});
    return vector;
}

V3 GeometryTest::Read(ObjectRef vector) {
    return V3{Get(vector, "X").number, Get(vector, "Y").number, Get(vector, "Z").number};
}

// Sets the components one by one, so a test can start from values that are not of unit length,
// such as (2, 0, 0, 0).
ObjectRef GeometryTest::Quat(const Q4& q) {
    ObjectRef quaternion = New("Quaternion");
    Set(quaternion, "W", Value::Dbl(q.w));
    Set(quaternion, "X", Value::Dbl(q.x));
    Set(quaternion, "Y", Value::Dbl(q.y));
    Set(quaternion, "Z", Value::Dbl(q.z));
    return quaternion;
}

Q4 GeometryTest::ReadQuat(ObjectRef quaternion) {
    return Q4{Get(quaternion, "W").number, Get(quaternion, "X").number, Get(quaternion, "Y").number,
              Get(quaternion, "Z").number};
}

// Calls the same method name as Box; a number as second argument makes a sphere, an object makes a
// box.
ObjectRef GeometryTest::Sphere(const V3& center, double radius) {
    ObjectRef bounds = New("Bounds3D");
    Call(bounds, "Bounds3D", {Value::Obj(Vec(center)), Value::Dbl(radius)});
    return bounds;
}

ObjectRef GeometryTest::Box(const V3& min, const V3& max) {
    ObjectRef bounds = New("Bounds3D");
    Call(bounds, "Bounds3D", {Value::Obj(Vec(min)), Value::Obj(Vec(max))});
    return bounds;
}

namespace {

void ExpectSame(double actual, double expected, const char* axis) {
    // NaN compares unequal even to itself, so it needs its own branch. The other branch takes -0
    // and 0 as equal.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << axis << " = " << actual;
    } else {
        EXPECT_EQ(actual, expected) << axis;
    }
}

}  // namespace

void ExpectEq(const V3& actual, const V3& expected) {
    ExpectSame(actual.x, expected.x, "x");
    ExpectSame(actual.y, expected.y, "y");
    ExpectSame(actual.z, expected.z, "z");
}

// The tolerance is absolute and applies to each component, so callers scale it for large or tiny
// values. A tolerance of 0 demands equality.
void ExpectNear(const V3& actual, const V3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Signs count: q and -q describe the same rotation but do not compare as near.
void ExpectNear(const Q4& actual, const Q4& expected, double tolerance) {
    EXPECT_NEAR(actual.w, expected.w, tolerance);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace orvex::geometry_test
