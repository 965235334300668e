// Every method and property of every class the module registered, called
// with nil for each object, extreme integers and not-a-number, on instances
// whose object-typed properties were set to nil first: each call returns,
// raises at most the exceptions its class documents, and leaves nothing behind.
#include <algorithm>
#include <limits>
#include <ostream>
#include <set>

#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

// Sweeps the registered module classes by reflection and calls what it finds with one set of
// extreme values per run. For each class it makes an instance, fills its lists, sets object-typed
// properties to nil across the whole superclass chain, and only then calls methods and reads or
// writes properties. ArgumentFor picks a value from the declared type name, and each result passes
// through Check, which judges it and releases any returned object. Classes are discovered at run
// time, so newly registered ones are covered without a change here.
struct Extreme {
    const char* name;
    int64_t integer;
    double number;
};

void PrintTo(const Extreme& e, std::ostream* os) { *os << e.name; }

// Divides the writable properties between two passes: types not listed are set to nil before any
// method runs, and listed ones are written afterwards with ArgumentFor. FolderItem is listed
// although its argument is nil too, so it is written in the second pass.
const std::set<std::string> kScalarTypes = {"Integer", "Double", "Boolean", "Color", "String", "FolderItem"};

class EveryMemberTest : public SceneTest, public ::testing::WithParamInterface<Extreme> {
protected:
    // Chooses by type name. Color gets a fixed value instead of the extreme integer, and a type
    // not named here falls through to nil.
    Value ArgumentFor(const std::string& type) const {
        const Extreme& e = GetParam();
        if (type == "Integer" || type == "Color") return Value::Int(type == "Color" ? 0xFFFFFF : e.integer);
        if (type == "Double") return Value::Dbl(e.number);
        if (type == "Boolean") return Value::Bool(true);
        if (type == "String") return Value::Str("");
        return Value::Nil();  // FolderItem, Picture and every class
    }
    // The exceptions a class documents for bad arguments.
    static std::set<std::string> Allowed(const std::string& className) {
        // Matched by the exact name of the instance's class, not by ancestry. A class derived from
        // one of these needs its own entry before its inherited members may raise.
        static const std::set<std::string> kRaising = {"Object3D", "Trimesh", "VectorList", "TriangleList",
                                                       "ColorList", "UVList"};
        if (kRaising.count(className)) return {"OutOfBoundsException", "NilObjectException"};
        return {};
    }
    // Takes the name of the class under test, even for a member declared in a superclass, so
    // failures and the allowed exceptions refer to the instance.
    void Check(const CallResult& result, const std::string& className, const std::string& member) {
        ++calls_;
        EXPECT_TRUE(result.ok) << className << "." << member << ": " << result.error;
        if (!result.exceptionClass.empty()) {
            EXPECT_TRUE(Allowed(className).count(result.exceptionClass))
                << className << "." << member << " raised " << result.exceptionClass;
        }
        // Results come straight from the host with a lock on any returned object; without this
        // release each such call would leave an object behind.
        if (result.result.kind == host::ValueKind::Object && result.result.object) H().Unlock(result.result.object);
    }
    int calls_ = 0;
};

TEST_P(EveryMemberTest, NilAndExtremeArgumentsAreAnsweredSafely) {
    std::vector<const host::ClassInfo*> classes;
    // Controls and classes defined by script are left out; only the remaining registered classes
    // are swept.
    for (const host::ClassInfo* cls : H().Classes())
        if (!cls->isControl && !cls->isScriptClass) classes.push_back(cls);
    ASSERT_FALSE(classes.empty());
    for (const host::ClassInfo* cls : classes) {
        SCOPED_TRACE(cls->name);
        ObjectRef object = New(cls->name);
        // A class that yields no instance is passed over and adds nothing to the call count.
        if (object == nullptr) continue;
        // Lists with something in them, so that indices may hit and miss.
        for (int i = 0; i < 2; ++i) {
            // Tested with IsA, so subclasses are filled as well. Two rounds give two shapes: index
            // 0 or 1 then hits, while -1 and the 32-bit limits miss.
            if (H().IsA(object, "Object3D"))
                Check(H().Call(object, "AddShapeFromString", {Value::Str(CubeText(2))}), cls->name, "AddShapeFromString");
            if (H().IsA(object, "Group3D"))
                Check(H().Call(object, "Append", {Value::Obj(New("Element3D"))}), cls->name, "Append");
        }
        std::vector<const host::ClassInfo*> chain;
        // Runs from the class itself up to its root, because each ClassInfo is asked only for its
        // own properties and methods.
        for (const host::ClassInfo* c = cls; c != nullptr; c = c->super) chain.push_back(c);
        // Finishes the whole chain before the first method call, so an inherited method also meets
        // nil in properties the subclass declares.
        for (const host::ClassInfo* c : chain)
            for (const host::PropertyInfo& p : c->properties)
                if (p.writable && !kScalarTypes.count(p.type))
                    Check(H().SetProperty(object, p.name, Value::Nil()), cls->name, p.name);
        for (const host::ClassInfo* c : chain) {
            for (const host::MethodInfo& m : c->methods) {
                std::vector<Value> args;
                for (const host::ParamInfo& param : m.decl.params) args.push_back(ArgumentFor(param.type));
                Check(H().Call(object, m.decl.name, args), cls->name, m.decl.name);
                if (m.assignable) {
                    // An assignable method takes its usual arguments plus the assigned value,
                    // whose type is the method's result type.
                    const std::string type = m.decl.resultType;
                    Check(H().Assign(object, m.decl.name, args, ArgumentFor(type)), cls->name, m.decl.name + "=");
                }
            }
            for (const host::PropertyInfo& p : c->properties) {
                if (p.readable) Check(H().GetProperty(object, p.name), cls->name, p.name);
                // Object-typed properties are skipped here, having been written with nil already.
                if (p.writable && kScalarTypes.count(p.type))
                    Check(H().SetProperty(object, p.name, ArgumentFor(p.type)), cls->name, p.name + "=");
            }
        }
    }
    // Guards against a sweep that passes because it found almost nothing to call. The fixture is
    // made anew for each value, so every run must reach this count alone.
    EXPECT_GT(calls_, 100) << "the sweep reached few members";
}

// The large doubles lie far beyond single precision, whose limit is about 3.4e38. The not-a-number
// row keeps the harmless integer 1, a valid index into the two-item lists, so calls get past an
// index check and meet the NaN. The names become part of the test names and must stay
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Values, EveryMemberTest,
                         ::testing::Values(Extreme{"zero", 0, 0.0}, Extreme{"minusOne", -1, -1.0},
                                           Extreme{"largest", INT32_MAX, 1e300},
                                           Extreme{"smallest", INT32_MIN, -1e300},
                                           Extreme{"notANumber", 1, std::numeric_limits<double>::quiet_NaN()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::scene_test
