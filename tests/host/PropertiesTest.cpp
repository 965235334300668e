/*
 * Writes and reads the properties of a plugin object through the host and checks the outcome from
 * two sides: what GetProperty answers and what lies in the object's native memory. The fixture
 * makes one Sample per test and keeps the address of its record, so a test can compare raw bytes
 * at known offsets with the host's view. Instances live by lock counts and the teardown expects
 * none left, so a test must unlock what it made or was handed. Further tests cover refused values,
 * exceptions raised inside accessors and the change counter.
 */
#include <cstring>
#include <functional>

#include "HostFixture.h"

namespace orvex::host::test {
namespace {

// Offsets of the test plugin's Sample record (natural alignment, 64-bit).
constexpr size_t kCount = 0, kFlag = 4, kRatio = 8, kTint = 16, kOther = 24, kText = 32;

class PropertiesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Make leaves one lock with the test, which TearDown gives back; record_ stays usable only
        // as long as s_ lives.
        s_ = Make("Sample");
        record_ = static_cast<char*>(host().RecordOf(s_, host().FindClass("Sample")));
    }
    void TearDown() override {
        // Dropping the last lock on s_ also releases what its fields hold, so a count above zero
        // here means that a lock was leaked during the test.
        host().Unlock(s_);
        EXPECT_EQ(host().LiveInstanceCount(), 0u);
        HostTest::TearDown();
    }
    template <class T>
    T Field(size_t offset) {
        // Copying the bytes avoids reading a T through a char pointer; T has to be trivially
        // copyable.
        T v;
        std::memcpy(&v, record_ + offset, sizeof v);
        return v;
    }
    ObjectRef s_ = nullptr;
    char* record_ = nullptr;
};

TEST_F(PropertiesTest, StandardFieldsHaveTheirTypesWidths) {
    // The 24 bytes end just before the object reference at kOther: filling that with 0x55 would
    // leave a bogus pointer to be released later.
    std::memset(record_, 0x55, 24);  // neighbours must survive each write
    ASSERT_TRUE(host().SetProperty(s_, "Count", Value::Int(-7)).ok);
    ASSERT_TRUE(host().SetProperty(s_, "flag", Value::Bool(true)).ok);
    ASSERT_TRUE(host().SetProperty(s_, "Ratio", Value::Dbl(0.125)).ok);
    ASSERT_TRUE(host().SetProperty(s_, "Tint", Value::Col(0xFFEEDD)).ok);
    EXPECT_EQ(Field<int32_t>(kCount), -7);
    EXPECT_EQ(Field<uint8_t>(kFlag), 1);
    // A Boolean takes one byte: offset 5 keeps its filler. Likewise the colour below fills bytes
    // 16 to 19 and leaves 20 to 23 alone.
    EXPECT_EQ(Field<uint8_t>(kFlag + 1), 0x55);
    EXPECT_EQ(Field<double>(kRatio), 0.125);
    EXPECT_EQ(Field<int32_t>(kTint), 0xFFEEDD);
    EXPECT_EQ(Field<uint32_t>(kTint + 4), 0x55555555u);
    EXPECT_EQ(host().GetProperty(s_, "Count").result.integer, -7);
    // The field was written as "flag" and is read as "FLAG": property names match whatever their
    // case.
    EXPECT_TRUE(host().GetProperty(s_, "FLAG").result.boolean);
    EXPECT_EQ(host().GetProperty(s_, "Ratio").result.number, 0.125);
    CallResult tint = host().GetProperty(s_, "Tint");
    EXPECT_EQ(tint.result.kind, ValueKind::Color);
    EXPECT_EQ(tint.result.integer, 0xFFEEDD);
    // Integers widen to Double fields.
    ASSERT_TRUE(host().SetProperty(s_, "Ratio", Value::Int(3)).ok);
    EXPECT_EQ(Field<double>(kRatio), 3.0);
}

TEST_F(PropertiesTest, ObjectFieldsTransferLocks) {
    ObjectRef a = Make("Sample");
    ObjectRef b = Make("Derived");
    ASSERT_TRUE(host().SetProperty(s_, "Other", Value::Obj(a)).ok);
    EXPECT_EQ(Field<ObjectRef>(kOther), a);
    EXPECT_EQ(host().LockCount(a), 2);
    ASSERT_TRUE(host().SetProperty(s_, "Other", Value::Obj(b)).ok);  // a subclass fits
    // Replacing the value gives back the field's lock on a, leaving the one from Make, and takes
    // one on b.
    EXPECT_EQ(host().LockCount(a), 1);
    EXPECT_EQ(host().LockCount(b), 2);
    CallResult r = host().GetProperty(s_, "Other");
    EXPECT_EQ(r.result.object, b);
    EXPECT_EQ(host().LockCount(b), 3);  // the caller's lock
    host().Unlock(r.result.object);
    ASSERT_TRUE(host().SetProperty(s_, "Other", Value::Nil()).ok);
    EXPECT_EQ(host().LockCount(b), 1);
    // Setting the value it already holds keeps it alive.
    host().SetProperty(s_, "Other", Value::Obj(a));
    host().Unlock(a);
    // The field now holds the last lock on a. If the write released the old value before locking
    // the new one, a would be destroyed in between.
    ASSERT_TRUE(host().SetProperty(s_, "Other", Value::Obj(a)).ok);
    EXPECT_TRUE(host().IsLive(a));
    host().Unlock(b);
    // The destructor of s_ releases the field.
}

TEST_F(PropertiesTest, StringAndFolderItemFieldsHoldHostObjects) {
    ASSERT_TRUE(host().SetProperty(s_, "Text", Value::Str("hello")).ok);
    ObjectRef first = Field<ObjectRef>(kText);
    EXPECT_TRUE(host().IsString(first));
    EXPECT_EQ(host().StringBytes(first), "hello");
    ASSERT_TRUE(host().SetProperty(s_, "Text", Value::Str("bye")).ok);
    // The field held the only lock on the first string, so replacing it ends that object.
    EXPECT_FALSE(host().IsLive(first));
    CallResult r = host().GetProperty(s_, "Text");
    EXPECT_EQ(r.result.kind, ValueKind::String);
    EXPECT_EQ(r.result.bytes, "bye");
    ASSERT_TRUE(host().SetProperty(s_, "File", Value::Path("/a/b")).ok);
    EXPECT_EQ(host().GetProperty(s_, "File").result.bytes, "/a/b");
    // These are s_, the "bye" string and the file item; reading the two properties has left no
    // instance behind.
    EXPECT_EQ(host().LiveInstanceCount(), 3u);
}

TEST_F(PropertiesTest, OwnAccessorsGetInstanceAndParam) {
    // The 7 takes part in both directions, so an accessor that was not given its param would yield
    // another number than 127.
    ASSERT_TRUE(host().SetProperty(s_, "Own", Value::Int(5)).ok);  // stores 5 + 7
    EXPECT_EQ(host().GetProperty(s_, "Own").result.integer, 127);  // 12 * 10 + 7
    host().SetProperty(s_, "Ratio", Value::Dbl(3.0));
    EXPECT_EQ(host().GetProperty(s_, "Half").result.number, 1.5);
    host().SetProperty(s_, "Count", Value::Int(4));
    CallResult even = host().GetProperty(s_, "Even");
    EXPECT_EQ(even.result.kind, ValueKind::Boolean);
    EXPECT_TRUE(even.result.boolean);
    host().SetProperty(s_, "Text", Value::Str("t"));
    EXPECT_EQ(host().GetProperty(s_, "OwnText").result.bytes, "own:t");
    ASSERT_TRUE(host().SetProperty(s_, "OwnText", Value::Str("given")).ok);
    EXPECT_NE(PluginLog(true).find("text=given;"), std::string::npos);
    ObjectRef a = Make("Sample");
    host().SetProperty(s_, "Other", Value::Obj(a));
    CallResult other = host().GetProperty(s_, "OwnOther");
    EXPECT_EQ(other.result.object, a);
    EXPECT_EQ(host().LockCount(a), 3);  // made, field, result
    host().Unlock(other.result.object);
    host().Unlock(a);
    // Strings made for the calls were released.
    EXPECT_EQ(host().LiveInstanceCount(), 3u);  // s_, a, the Text field
}

TEST_F(PropertiesTest, AccessErrors) {
    struct Case {
        const char* name;
        Value value;
        const char* error;
    };
    // Values are not converted to fit: 1.5 is not rounded, 2^40 is not cut to 32 bits, 1 is no
    // Boolean and 0 is no nil reference.
    for (const Case& c : {Case{"Nope", Value::Int(1), "no property"},
                          Case{"Fixed", Value::Int(1), "read-only"},
                          Case{"Count", Value::Dbl(1.5), "takes Integer"},
                          Case{"Count", Value::Int(int64_t(1) << 40), "takes Integer"},
                          Case{"Flag", Value::Int(1), "takes Boolean"},
                          Case{"Other", Value::Int(0), "takes Sample"},
                          Case{"Text", Value::Int(0), "takes String"}}) {
        CallResult r = host().SetProperty(s_, c.name, c.value);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
    // An object of an unrelated class does not fit a class-typed field.
    ObjectRef g = Make("Gadget");
    EXPECT_FALSE(host().SetProperty(s_, "Other", Value::Obj(g)).ok);
    // This was the only lock on g; had the refused write kept one, the count in TearDown would
    // show it.
    host().Unlock(g);
    CallResult sink = host().GetProperty(s_, "Sink");
    EXPECT_FALSE(sink.ok);
    EXPECT_NE(sink.error.find("not readable"), std::string::npos);
    EXPECT_TRUE(host().SetProperty(s_, "Sink", Value::Int(9)).ok);
    // Fixed refuses writes but answers the 9 just stored through Sink, which proves that the
    // write-only property took effect.
    EXPECT_EQ(host().GetProperty(s_, "Fixed").result.integer, 9);
}

TEST_F(PropertiesTest, ExceptionsFromAccessorsArriveAfterReturn) {
    CallResult r = host().GetProperty(s_, "Raiser");
    // An exception does not make the access fail: ok stays true and the class name travels beside
    // it. The next read must start with an empty name.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.exceptionClass, "OutOfBoundsException");
    EXPECT_EQ(host().GetProperty(s_, "Count").exceptionClass, "");
}

// The count a module trusts what it derived by moves on every way a script
// can change module state, and stands still on reads of standard fields.
TEST_F(PropertiesTest, TheChangeCountMovesOnEveryWriteAndCallOnly) {
    auto count = reinterpret_cast<uint64_t (*)()>(Host::Resolve("NIMBGetChangeCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_NE(count(), 0u);
    const PropertyInfo* ratio = host().FindProperty(host().FindClass("Sample"), "Ratio");
    ASSERT_NE(ratio, nullptr);
    // Made before the loop, so that creating it cannot count as a change in one of the cases.
    const ObjectRef other = Make("Sample");
    struct Case {
        const char* what;
        std::function<void()> act;
        bool moves;
    };
    // The cases run in this order on the same s_. A getter counts as a change because it runs
    // plugin code, while reading a standard field does not.
    const Case cases[] = {
        {"standard scalar write", [&] { host().SetProperty(s_, "Count", Value::Int(3)); }, true},
        {"standard reference write", [&] { host().SetProperty(s_, "Other", Value::Obj(other)); }, true},
        {"scalar write by row", [&] { std::string raised; host().WriteScalar(s_, *ratio, Value::Dbl(2), &raised); }, true},
        {"setter", [&] { host().SetProperty(s_, "Own", Value::Int(4)); }, true},
        {"getter", [&] { host().GetProperty(s_, "Half"); }, true},
        {"method", [&] { host().Call(s_, "Flip", {}); }, true},
        {"handler set", [&] { host().SetInstanceHandler(s_, "Ping", [](ObjectRef, const std::vector<Value>&) { return Value::Int(1); }); }, true},
        {"standard read", [&] { host().GetProperty(s_, "Count"); }, false},
    };
    for (const Case& c : cases) {
        const uint64_t before = count();
        c.act();
        // Only whether the count moved is compared, not by how much, so one action may raise it
        // several times.
        EXPECT_EQ(count() != before, c.moves) << c.what;
    }
    host().SetProperty(s_, "Other", Value::Nil());
    host().Unlock(other);
}

}  // namespace
}  // namespace orvex::host::test
