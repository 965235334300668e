// The entry point and registration, seen from the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Host.h"

namespace orvex {
namespace {

using host::Host;
using host::HostOptions;
using host::ObjectRef;
using host::Value;

// Serves both as the expected order and as the filter in ModuleClasses, so a class added to the
// module must be added here too or these tests will not see it. Element3D stands before Object3D,
// Group3D and Trimesh, which name it as their superclass.
const std::vector<std::string> kRegistrationOrder = {
    "Light3D",    "Vector3D", "Bounds3D",     "Quaternion", "Material", "Element3D", "Object3D",
    "Group3D",    "VectorList", "UVList",     "TriangleList", "ColorList", "Trimesh", "OrvexSpace"};

// The module's definitions the host received, in the order it received them.
std::vector<std::string> ModuleClasses(const Host& host) {
    std::vector<std::string> names;
    for (const host::ClassInfo* cls : host.Classes())
        if (std::find(kRegistrationOrder.begin(), kRegistrationOrder.end(), cls->name) != kRegistrationOrder.end())
            names.push_back(cls->name);
    return names;
}

// Starts from a reset host, so lookup counts and classes belong to this load alone. A failed load
// is reported but the host is still returned, since a fatal gtest assertion cannot be used in a
// function that returns a value.
Host& LoadWith(const HostOptions& options) {
    Host& host = Host::Reset(options);
    std::string error;
    EXPECT_TRUE(host.Load(ORVEX_MODULE_PATH, &error)) << error;
    return host;
}

// The version counts only when the host offers the service that tells it; with offered false, even
// a sufficient version registers nothing.
struct VersionCase {
    double version;
    bool offered;
    bool registers;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    if (c.offered) *os << "version" << c.version; else *os << "noVersionService";
}

class RegistrationVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(RegistrationVersionTest, OnlyHostsFromVersion59OnGetDefinitions) {
    const VersionCase& c = GetParam();
    HostOptions options;
    options.version = c.version;
    options.offerVersionService = c.offered;
    Host& host = LoadWith(options);
    std::vector<std::string> classes = ModuleClasses(host);
    if (c.registers) {
        // Three classes are enough to show that registration took place; the complete list is
        // checked in EveryDefinitionComesOnceInTheFixedOrder.
        for (const char* name : {"Vector3D", "Bounds3D", "Quaternion"})
            EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end()) << name;
    } else {
        EXPECT_TRUE(classes.empty());
        // A script on such a host cannot create the module's objects either: New gives null for a
        // class that was not registered.
        EXPECT_EQ(host.New("Vector3D"), nullptr);
    }
}

// 5.9 is the lowest version accepted and 5.89 falls just short. The last case repeats 5.9 without
// the version service.
INSTANTIATE_TEST_SUITE_P(Versions, RegistrationVersionTest,
                         ::testing::Values(VersionCase{5.9, true, true}, VersionCase{6.5, true, true},
                                           VersionCase{5.89, true, false}, VersionCase{0.0, true, false},
                                           VersionCase{5.9, false, false}));

TEST(RegistrationTest, EveryDefinitionComesOnceInTheFixedOrder) {
    Host& host = LoadWith(HostOptions{});
    std::vector<std::string> classes = ModuleClasses(host);
    EXPECT_EQ(classes, kRegistrationOrder);
    ASSERT_GE(classes.size(), 3u);
    // Each class's index in the fixed order. When the comparison above fails, these checks tell a
    // wrong order from a double registration: 0, 2, 1 is not sorted, while 0, 1, 1 is sorted but
    // has equal neighbours.
    std::vector<size_t> positions;
    for (const std::string& name : classes)
        positions.push_back(std::find(kRegistrationOrder.begin(), kRegistrationOrder.end(), name) -
                            kRegistrationOrder.begin());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end()) << "registered twice";
}

// What each class's definition record declares, as the host received it.
struct Rows {
    const char* name;
    const char* superName;  // nullptr: none
    // Whether the record's constructor and destructor pointers are set. They are separate from the
    // constructors a script calls, which are methods named like the class: Vector3D has three of
    // those and neither pointer.
    bool constructor, destructor;
    // The first two must equal the number of names in the strings below.
    int32_t properties, methods, events, eventInstances;
    // An overloaded name is repeated once for each overload, as Remove is in Group3D.
    const char* propertyNames;  // in row order
    const char* methodNames;
};

// The separator is left out while the text is empty, so Z, Y, X gives "Z Y X" and no names give
// "", which is what a row without properties expects.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

void PrintTo(const Rows& r, std::ostream* os) { *os << r.name; }

class RegistrationRowsTest : public ::testing::TestWithParam<Rows> {};

TEST_P(RegistrationRowsTest, DefinitionRecordsDeclareTheirRows) {
    const Rows& r = GetParam();
    Host& host = LoadWith(HostOptions{});
    const host::ClassInfo* cls = host.FindClass(r.name);
    ASSERT_NE(cls, nullptr) << r.name << " not registered";
    const NIMBClassDefinition* d = cls->classDef;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->version, 8);
    // Both sides become strings first, with null as empty; comparing the pointers would compare
    // addresses, not names.
    EXPECT_EQ(d->superName == nullptr ? std::string() : std::string(d->superName),
              r.superName == nullptr ? std::string() : std::string(r.superName));
    EXPECT_EQ(d->constructor != nullptr, r.constructor);
    EXPECT_EQ(d->destructor != nullptr, r.destructor);
    EXPECT_EQ(d->propertyCount, r.properties);
    EXPECT_EQ(d->methodCount, r.methods);
    EXPECT_EQ(d->eventCount, r.events);
    EXPECT_EQ(d->eventInstanceCount, r.eventInstances);
    // The reserved words of the record have to be zero.
    for (intptr_t word : d->reserved) EXPECT_EQ(word, 0);
    // The counts above come from the record and the names from the host's lists, so a count that
    // disagrees with its table shows up in one or the other. Joining them in order makes a swapped
    // row fail as well.
    std::vector<std::string> properties, methods;
    for (const host::PropertyInfo& p : cls->properties) properties.push_back(p.name);
    for (const host::MethodInfo& m : cls->methods) methods.push_back(m.decl.name);
    EXPECT_EQ(Joined(properties), r.propertyNames);
    EXPECT_EQ(Joined(methods), r.methodNames);
}

// Light3D, Material and OrvexSpace have no row here. A subclass lists only what it adds: Object3D
// does not repeat Element3D's Position or Visible. Element3D declares the one event, and each of
// its three subclasses one event instance.
INSTANTIATE_TEST_SUITE_P(Classes, RegistrationRowsTest,
                         ::testing::Values(
                             Rows{"Vector3D", nullptr, false, false, 3, 15, 0, 0, "Z Y X",
                                  "Vector3D Vector3D Vector3D Copy Length LenSquared Normalize Cross Dot Plus Minus "
                                  "Times Add Subtract MultiplyBy"},
                             Rows{"Bounds3D", nullptr, false, false, 5, 7, 0, 0, "Type Center Radius Minimum Maximum",
                                  "Bounds3D Bounds3D Intersects InView ContainsPoint LineIntersection "
                                  "LineSegmentIntersection"},
                             Rows{"Quaternion", nullptr, true, false, 4, 11, 0, 0, "Z Y X W",
                                  "Quaternion Quaternion Copy Normalize Invert Inverse Times MultiplyBy "
                                  "SetRotateAboutAxis SetBetween Transform"},
                             Rows{"Element3D", nullptr, true, true, 8, 8, 1, 0,
                                  "Position Orientation Scale ScaleVector Visible NullShader RenderBackFaces Bounds",
                                  "MoveForward Roll Pitch Yaw ObjectToWorldTransform WorldToObjectTransform "
                                  "ComputeBounds UpdateBounds"},
                             Rows{"Object3D", "Element3D", true, true, 4, 10, 0, 1,
                                  "Shape ShapeCount MaterialCount TrimeshCount",
                                  "AddShapeFromString AddShapePicture AddShapePictureWithMask AddShapeFromFile "
                                  "AddShapeFromHandle GetShapeHandle RemoveShape Clone Material Trimesh"},
                             Rows{"Group3D", "Element3D", true, true, 0, 6, 0, 1, "",
                                  "Count Item Append Remove Remove Update"},
                             // The lists' constructor makes a list a script creates detached.
                             Rows{"VectorList", nullptr, true, false, 0, 13, 0, 0, "",
                                  "X Y Z SetXYZ GetVector SetVector AddToAll MultiplyAllBy NormalizeAll Copy AddList "
                                  "SetToSum SetToDifference"},
                             Rows{"UVList", nullptr, true, false, 0, 6, 0, 0, "", "U V GetUV SetUV AddToAll Copy"},
                             Rows{"TriangleList", nullptr, true, false, 0, 6, 0, 0, "", "A B C GetABC SetABC Copy"},
                             Rows{"ColorList", nullptr, true, false, 0, 3, 0, 0, "", "Item AddRGBToAll Copy"},
                             Rows{"Trimesh", "Element3D", true, true, 6, 5, 0, 1,
                                  "VertexCount TriangleCount Material HasVertexColors HasVertexUVs HasVertexNormals",
                                  "VertexPositions VertexNormals VertexColors VertexUVs Triangles"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistrationTest, AHostWithoutTheVersionCallIsStillRegisteredWith) {
    HostOptions options;
    // Hiding this service differs from offerVersionService = false, which stops registration
    // altogether.
    options.hiddenServices = {"RegisterPluginVersion"};
    Host& host = LoadWith(options);
    // One lookup shows that the module did ask for the service and went on without it.
    EXPECT_EQ(host.LookupCount("RegisterPluginVersion"), 1);
    EXPECT_FALSE(ModuleClasses(host).empty());
}

// A service the host lacks is asked for again at every use (and, being
// absent, never called); one that is found is asked for once.
TEST(RegistrationTest, MissingServicesAreLookedUpAtEveryUse) {
    // Each service is hidden alone, because a new instance needs both: lacking either one, Plus
    // gives nil.
    for (const char* missing : {"CreateInstance", "pluginObjectType"}) {
        HostOptions options;
        options.hiddenServices = {missing};
        Host& host = LoadWith(options);
        ObjectRef v = host.New("Vector3D");
        ASSERT_NE(v, nullptr);
        // Loading and New may already have asked for the service, so the loop counts from here.
        int before = host.LookupCount(missing);
        for (int i = 1; i <= 3; ++i) {
            // Plus returns its sum as a new Vector3D, so each call needs the instance services.
            // The call itself must still succeed, with nil as its result.
            host::CallResult r = host.Call(v, "Plus", {Value::Obj(v)});
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.result.object, nullptr) << missing;
            EXPECT_EQ(host.LookupCount(missing), before + i) << missing;
        }
        host.Unlock(v);
        // Once v is let go nothing may be alive, so the failed calls left no half-made instance
        // behind.
        EXPECT_EQ(host.LiveInstanceCount(), 0u);
    }
    // The opposite case, on a reset host with both services present: three results are made, yet
    // each service is looked up once, so the found pointer is kept.
    Host& host = LoadWith(HostOptions{});
    ObjectRef v = host.New("Vector3D");
    // Each result is a new object that the test owns and has to unlock.
    for (int i = 0; i < 3; ++i) host.Unlock(host.Call(v, "Plus", {Value::Obj(v)}).result.object);
    EXPECT_EQ(host.LookupCount("pluginObjectType"), 1);
    EXPECT_EQ(host.LookupCount("CreateInstance"), 1);
    host.Unlock(v);
}

// Without the host's instance services every result that would be a new
// value is nil, and nothing else goes wrong.
TEST(RegistrationTest, NewValuesAreNilWithoutInstanceServices) {
    HostOptions options;
    // host.New still works with this service hidden, since the host makes those objects itself;
    // only the module's own requests for instances fail.
    options.hiddenServices = {"CreateInstance"};
    Host& host = LoadWith(options);
    ObjectRef q = host.New("Quaternion");
    ObjectRef v = host.New("Vector3D");
    ObjectRef b = host.New("Bounds3D");
    ASSERT_TRUE(q != nullptr && v != nullptr && b != nullptr);
    // One call whose result would be a new object.
    struct Use {
        ObjectRef self;
        const char* method;
        std::vector<Value> args;
    };
    // The calls cover vector and quaternion results and the intersection of a line with bounds.
    // The operands are freshly made objects, since only the missing result matters.
    for (const Use& use : {Use{q, "Times", {Value::Obj(q)}}, Use{q, "Inverse", {}},
                           Use{q, "Transform", {Value::Obj(v)}}, Use{v, "Cross", {Value::Obj(v)}},
                           Use{v, "Times", {Value::Dbl(2)}}, Use{b, "LineIntersection", {Value::Obj(v), Value::Obj(v)}}}) {
        host::CallResult r = host.Call(use.self, use.method, use.args);
        // A missing service must not turn into a script error: the call succeeds and its result is
        // nil.
        ASSERT_TRUE(r.ok) << use.method << ": " << r.error;
        EXPECT_EQ(r.result.object, nullptr) << use.method;
    }
    // A property getter that returns a new vector has to behave like the methods.
    host::CallResult center = host.GetProperty(b, "Center");
    ASSERT_TRUE(center.ok) << center.error;
    EXPECT_EQ(center.result.object, nullptr);
    for (ObjectRef object : {q, v, b}) host.Unlock(object);
    // The three objects made above were the only ones, so a remaining instance would come from one
    // of the failed results.
    EXPECT_EQ(host.LiveInstanceCount(), 0u);
}

}  // namespace
}  // namespace orvex
