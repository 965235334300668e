// A fresh host with the module loaded, and short ways to make and read the
// value classes by member name, as a script would. Every object a test takes
// over is released at the end, and the test fails if any instance is left.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host.h"

namespace orvex::geometry_test {

using host::CallResult;
using host::Host;
using host::HostOptions;
using host::ObjectRef;
using host::Value;

struct V3 {
    double x, y, z;
};

struct Q4 {
    double w, x, y, z;
};

// The float32 value nearest to d, widened: what a stored component reads back.
inline double F(double d) { return static_cast<double>(static_cast<float>(d)); }

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Host& H() { return *host_; }

    ObjectRef New(const std::string& className);
    // Takes over the lock an object result carries (nil stays nil).
    ObjectRef Keep(const CallResult& result);

    Value Get(ObjectRef object, const std::string& name);
    void Set(ObjectRef object, const std::string& name, const Value& value);
    CallResult Call(ObjectRef object, const std::string& method, const std::vector<Value>& args = {});
    // A call whose result is an object; the fixture keeps it.
    ObjectRef CallObject(ObjectRef object, const std::string& method, const std::vector<Value>& args = {});
    double CallDouble(ObjectRef object, const std::string& method, const std::vector<Value>& args = {});
    bool CallBool(ObjectRef object, const std::string& method, const std::vector<Value>& args = {});

    ObjectRef Vec(const V3& v);
    V3 Read(ObjectRef vector);
    ObjectRef Quat(const Q4& q);
    Q4 ReadQuat(ObjectRef quaternion);
    ObjectRef Sphere(const V3& center, double radius);
    ObjectRef Box(const V3& min, const V3& max);

private:
    Host* host_ = nullptr;
    std::vector<ObjectRef> held_;
};

// Exact comparison of each component, NaN equal to NaN.
void ExpectEq(const V3& actual, const V3& expected);
void ExpectNear(const V3& actual, const V3& expected, double tolerance = 1e-6);
void ExpectNear(const Q4& actual, const Q4& expected, double tolerance = 1e-6);

}  // namespace orvex::geometry_test
