// Shared fixture of the scene tests: a fresh host with the module loaded, a
// debugger-output capture, and bookkeeping of every lock a test takes over so
// that each test can end by checking that nothing is left alive.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Host.h"
#include "OsWindows.h"
#include "Q3Engine.h"

namespace orvex::scene_test {

using host::CallResult;
using host::Host;
using host::ObjectRef;
using host::Value;

struct Vec3 {
    double x, y, z;
};

// Texts of small 3DMF models the tests load.
std::string CubeText(double edge);          // a box of the given edge centred at the origin
std::string BoxText(const Vec3& min, const Vec3& max);

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Host& H() { return *host_; }

    // A new instance whose lock the fixture releases at the end of the test.
    ObjectRef New(const std::string& className);
    // Takes over the lock an object result carries; returns the object.
    ObjectRef Keep(const CallResult& result);
    // Drops a lock the fixture holds (the object may go at once).
    void Release(ObjectRef object);

    // Members by name; failures of the call itself fail the test.
    Value Get(ObjectRef object, const std::string& name);
    void Set(ObjectRef object, const std::string& name, const Value& value);
    CallResult Call(ObjectRef object, const std::string& method, const std::vector<Value>& args = {});
    ObjectRef CallObject(ObjectRef object, const std::string& method, const std::vector<Value>& args = {});

    // Values of Vector3D and Quaternion objects and of an object's vector property.
    Vec3 VectorOf(ObjectRef vector);
    void SetVector(ObjectRef vector, const Vec3& value);
    Vec3 VectorProperty(ObjectRef object, const std::string& name);
    ObjectRef NewVector(const Vec3& value);
    void QuaternionOf(ObjectRef quaternion, double out[4]);  // w, x, y, z
    void SetQuaternion(ObjectRef quaternion, double w, double x, double y, double z);

    // An element's placement in one call each.
    void Place(ObjectRef element, const Vec3& position);
    Vec3 PositionOf(ObjectRef element) { return VectorProperty(element, "Position"); }

    // An Object3D holding one shape read from 3DMF text.
    ObjectRef NewObjectWith(const std::string& text);

    // The raw record of a Bounds3D (type, box, sphere), as the engine wrote it.
    struct BoundsRecord {
        int32_t type;
        TQ3BoundingBox box;
        TQ3BoundingSphere sphere;
    };
    BoundsRecord BoundsOf(ObjectRef bounds);

    std::vector<std::string> debugLines_;

private:
    Host* host_ = nullptr;
    std::vector<ObjectRef> held_;
};

void ExpectNear(const Vec3& actual, const Vec3& expected, double tolerance = 1e-4);

}  // namespace orvex::scene_test
