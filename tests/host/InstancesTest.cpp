/*
 * Tests the life of host objects from creation to destruction: plugin instances, strings, folder
 * items and pictures. Objects come from Make or from services looked up by name, their locks are
 * raised and dropped, and the plugin's log and the live count show what was destroyed and in which
 * order. PluginLog(true) also clears the log, so a later read covers only what happened since.
 * Long chains of holders check that releasing one object can release many without deep recursion.
 */
#include <cstring>

#include "HostFixture.h"
#include "HostImpl.h"

namespace orvex::host::test {
namespace {

TEST_F(HostTest, ConstructorsBaseFirstDestructorsDerivedFirst) {
    ObjectRef d = Make("Derived");
    EXPECT_EQ(PluginLog(true), "Sample+Derived+");
    host().Unlock(d);
    EXPECT_EQ(PluginLog(true), "Derived-Sample-");
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

TEST_F(HostTest, RecordsStartZeroFilledAtTheirOffsets) {
    ObjectRef d = Make("Derived");
    const ClassInfo* sample = host().FindClass("Sample");
    const ClassInfo* derived = host().FindClass("Derived");
    auto* base = static_cast<char*>(host().RecordOf(d, sample));
    auto* own = static_cast<char*>(host().RecordOf(d, derived));
    // A record starts systemUse bytes into the object, as its class definition says, so one
    // Derived instance holds Sample's record and its own at different offsets.
    EXPECT_EQ(base, reinterpret_cast<char*>(d) + sample->classDef->systemUse);
    EXPECT_EQ(own, reinterpret_cast<char*>(d) + derived->classDef->systemUse);
    std::vector<char> zeros(size_t(derived->classDef->dataSize), 0);
    // The constructors have already run here, so this also relies on Derived's constructor leaving
    // its record untouched.
    EXPECT_EQ(std::memcmp(own, zeros.data(), zeros.size()), 0);
    // A class the instance does not derive from has no record in it.
    ObjectRef s = Make("Sample");
    EXPECT_EQ(host().RecordOf(s, derived), nullptr);
    host().Unlock(s);
    host().Unlock(d);
}

TEST_F(HostTest, LocksKeepInstancesUntilTheLastUnlock) {
    ObjectRef s = Make("Sample");
    // A new instance comes with one lock, owned by whoever made it. Two more make 3, and it takes
    // three unlocks to destroy it.
    EXPECT_EQ(host().LockCount(s), 1);
    host().Lock(s);
    host().Lock(s);
    EXPECT_EQ(host().LockCount(s), 3);
    host().Unlock(s);
    host().Unlock(s);
    EXPECT_TRUE(host().IsLive(s));
    EXPECT_EQ(PluginLog(true), "Sample+");
    host().Unlock(s);
    EXPECT_FALSE(host().IsLive(s));
    EXPECT_EQ(PluginLog(true), "Sample-");
}

TEST_F(HostTest, NilDeadAndForeignReferencesAreRefused) {
    ObjectRef s = Make("Sample");
    // From here on s is only the address of a destroyed object, so the host has to refuse it by
    // looking the address up, not by reading what is there.
    host().Unlock(s);
    PluginLog(true);
    size_t live = host().LiveInstanceCount();
    // An address the host never handed out. Its value is checked after the loop to show that no
    // lock count was written into it.
    int local = 0;
    auto foreign = reinterpret_cast<ObjectRef>(&local);
    auto lock = reinterpret_cast<void (*)(NIMBObject)>(Host::Resolve("NIMBLockObject"));
    auto unlock = reinterpret_cast<void (*)(NIMBObject)>(Host::Resolve("NIMBUnlockObject"));
    for (ObjectRef bad : {ObjectRef(nullptr), s, foreign}) {
        lock(bad);
        unlock(bad);
        // One unlock more than there were locks, so a count that was wrongly kept would drop below
        // zero.
        unlock(bad);
        EXPECT_EQ(host().LockCount(bad), 0);
        EXPECT_EQ(host().ClassOf(bad), nullptr);
        // Goes to the host directly, because the fixture's own Call reports a test failure when
        // the result is not ok.
        EXPECT_FALSE(host().Call(bad, "Update", {}).ok);
        EXPECT_FALSE(host().GetProperty(bad, "Count").ok);
    }
    EXPECT_EQ(local, 0);
    EXPECT_EQ(PluginLog(true), "");
    EXPECT_EQ(host().LiveInstanceCount(), live);
}

TEST_F(HostTest, CreationServices) {
    auto create = reinterpret_cast<NIMBObject (*)(const char*)>(Host::Resolve("PluginNewInstance"));
    auto type = reinterpret_cast<void* (*)(const char*)>(Host::Resolve("pluginObjectType"));
    auto byType = reinterpret_cast<NIMBObject (*)(void*)>(Host::Resolve("CreateInstance"));
    EXPECT_EQ(create(nullptr), nullptr);
    EXPECT_EQ(create("NoSuchClass"), nullptr);
    EXPECT_EQ(type("NoSuchClass"), nullptr);
    EXPECT_EQ(byType(nullptr), nullptr);
    // Stands for a pointer that is not null but was never given out as a class reference.
    int garbage = 0;
    EXPECT_EQ(byType(&garbage), nullptr);
    void* ref = type("Derived");
    ASSERT_NE(ref, nullptr);
    // Asking twice gives the same reference, so a caller may look it up once and keep it.
    EXPECT_EQ(type("Derived"), ref);
    ObjectRef d = byType(ref);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(host().ClassOf(d)->name, "Derived");
    EXPECT_EQ(host().LockCount(d), 1);
    host().Unlock(d);
    // A class reference kept across a host reset names the class anew.
    LoadWith({});
    ObjectRef again = byType(ref);
    ASSERT_NE(again, nullptr);
    // The class must be the one the new host knows; the ClassInfo of the host before the reset is
    // gone.
    EXPECT_EQ(host().ClassOf(again), host().FindClass("Derived"));
    host().Unlock(again);
}

TEST_F(HostTest, ControlsRunTheirBehaviours) {
    ObjectRef g = Make("Gadget");
    EXPECT_EQ(PluginLog(true), "Gadget+");
    ASSERT_TRUE(host().HasBehaviour(g, kNIMBBehaviourRedraw));
    EXPECT_FALSE(host().HasBehaviour(g, kNIMBBehaviourDestructor));
    // The first index below and the first above the valid range, 0 to NIMB_BEHAVIOUR_SLOTS - 1.
    // Both must be refused before they reach a table.
    EXPECT_FALSE(host().HasBehaviour(g, -1));
    EXPECT_FALSE(host().HasBehaviour(g, NIMB_BEHAVIOUR_SLOTS));
    auto redraw = reinterpret_cast<void (*)(NIMBObject, NIMBObject)>(host().Behaviour(g, kNIMBBehaviourRedraw));
    // Called through the raw pointer, without the host in between. The property counts the calls,
    // which gives 2.
    redraw(g, nullptr);
    redraw(g, nullptr);
    EXPECT_EQ(host().GetProperty(g, "Redraws").result.integer, 2);
    EXPECT_FALSE(host().SetProperty(g, "Redraws", Value::Int(0)).ok);
    ObjectRef s = Make("Sample");
    EXPECT_EQ(host().Behaviour(s, kNIMBBehaviourRedraw), nullptr);
    host().Unlock(s);
    host().Unlock(g);
}

TEST_F(HostTest, StringsAreHostObjectsWithTheirLengthAtByte12) {
    // The length is passed explicitly, since a string built from the literal alone would stop at
    // the zero byte and hold just "a".
    std::string bytes("a\0b", 3);
    ObjectRef s = host().NewString(bytes);
    ASSERT_NE(s, nullptr);
    int32_t length;
    // Reads the length straight from the object's memory, as code that knows only the layout
    // would. Copying the bytes avoids assumptions about alignment and type.
    std::memcpy(&length, reinterpret_cast<char*>(s) + NIMB_STRING_LENGTH_OFFSET, 4);
    EXPECT_EQ(length, 3);
    auto text = reinterpret_cast<const char* (*)(NIMBObject)>(Host::Resolve("StringGetCString"));
    EXPECT_EQ(std::memcmp(text(s), bytes.data(), 3), 0);
    EXPECT_EQ(text(s)[3], '\0');
    EXPECT_STREQ(text(nullptr), "");
    EXPECT_EQ(host().StringBytes(s), bytes);
    EXPECT_TRUE(host().IsString(s));
    EXPECT_EQ(host().LiveInstanceCount(), 1u);
    // With this there are two locks, so the first unlockString must leave the string alive and the
    // second must destroy it.
    host().Lock(s);
    auto unlockString = reinterpret_cast<void (*)(NIMBObject)>(Host::Resolve("NIMBUnlockString"));
    unlockString(s);
    EXPECT_TRUE(host().IsLive(s));
    unlockString(s);
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

// Strings of every size, those holding whole models included, keep each
// byte, their length and the zero after their end.
TEST_F(HostTest, StringsOfAnySizeKeepTheirBytesAndEnd) {
    auto text = reinterpret_cast<const char* (*)(NIMBObject)>(Host::Resolve("StringGetCString"));
    // The third and fourth sizes are neighbours just below 4 MiB, 4194304 - 18 = 4194286 and
    // 4194287, so a change of behaviour between them would show. The last one is well above that,
    // and 0 checks that an empty string still has its closing zero.
    for (size_t size : {size_t(0), size_t(1), (size_t(4) << 20) - 18, (size_t(4) << 20) - 17, (size_t(6) << 20) + 5}) {
        std::string bytes(size, '\0');
        // The pattern repeats every 251 bytes, which divides no power of two, so a block copied to
        // the wrong round offset does not match. It also puts zero bytes inside the string.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
        ObjectRef s = host().NewString(bytes);
        ASSERT_NE(s, nullptr) << size;
        int32_t length;
        std::memcpy(&length, reinterpret_cast<char*>(s) + NIMB_STRING_LENGTH_OFFSET, 4);
        EXPECT_EQ(length, static_cast<int32_t>(size));
        EXPECT_EQ(std::memcmp(text(s), bytes.data(), size), 0) << size;
        EXPECT_EQ(text(s)[size], '\0') << size;
        EXPECT_TRUE(host().IsString(s));
        host().Unlock(s);
    }
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

TEST_F(HostTest, FolderItemPathIsANewString) {
    ObjectRef f = host().NewFolderItem("/tmp/x y.3dmf");
    auto path = reinterpret_cast<NIMBObject (*)(NIMBObject)>(Host::Resolve("NIMBpathFromFolderItem"));
    // The service makes a string with a lock for the caller, who has to release it separately from
    // the folder item.
    ObjectRef s = path(f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host().StringBytes(s), "/tmp/x y.3dmf");
    EXPECT_EQ(host().LockCount(s), 1);
    EXPECT_EQ(path(nullptr), nullptr);
    EXPECT_EQ(path(s), nullptr);  // a string is no folder item
    host().Unlock(s);
    host().Unlock(f);
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

TEST_F(HostTest, ResetDestroysWhatIsLeft) {
    ObjectRef a = Make("Sample");
    ObjectRef b = Make("Derived");
    ASSERT_TRUE(host().SetProperty(a, "Other", Value::Obj(b)).ok);
    // Now b has three locks: from Make, from the field of a, and this one. The reset has to
    // destroy it whatever its count is.
    host().Lock(b);
    // The reference is dropped on purpose, so that nothing but the reset can release this string.
    host().NewString("left over");
    // The next test's host starts empty; destructors ran for both.
    LoadWith({});
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

// Each Sample holds the next through Other; dropping the first releases them
// all, at a depth that would overflow the stack one destructor inside another.
TEST_F(HostTest, AChainOfHoldersGoesAtAnyDepth) {
    constexpr int kDepth = 200000;
    ObjectRef first = Make("Sample");
    ObjectRef last = first;
    for (int i = 1; i < kDepth; ++i) {
        ObjectRef next = Make("Sample");
        ASSERT_TRUE(host().SetProperty(last, "Other", Value::Obj(next)).ok);
        // The field took its own lock, so after this the previous Sample is the only holder of the
        // new one.
        host().Unlock(next);
        last = next;
    }
    ASSERT_EQ(host().LiveInstanceCount(), size_t(kDepth));
    // Discards the constructor entries, which leaves only destructor entries to be measured below.
    PluginLog(true);
    host().Unlock(first);
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
    // Each destructor adds the 7 characters of "Sample-", so 200000 of them must give 1400000.
    EXPECT_EQ(PluginLog(true).size(), std::string("Sample-").size() * kDepth);
}

// A holder's destructor runs to its end before what it let go of goes, and
// those go in the order they were let go of.
TEST_F(HostTest, WhatADestructorLetsGoOfGoesAfterItInTurn) {
    ObjectRef a = Make("Sample");
    ObjectRef b = Make("Sample");
    ObjectRef c = Make("Sample");
    ASSERT_TRUE(host().SetProperty(a, "Other", Value::Obj(b)).ok);
    ASSERT_TRUE(host().SetProperty(a, "Text", Value::Str("of a")).ok);
    ASSERT_TRUE(host().SetProperty(b, "Other", Value::Obj(c)).ok);
    // After these two calls b is held only by a, and c only by b, so releasing a sets off the
    // rest.
    host().Unlock(b);
    host().Unlock(c);
    ObjectRef text = nullptr;
    std::vector<ObjectRef> gone;
    host().SetLockObserver([&](ObjectRef object, int locks) {
        if (locks == 0) gone.push_back(object);
        // The string in the Text field was made by SetProperty and never handed to the test, so
        // the observer is used to learn its address.
        if (host().IsString(object)) text = object;
        // Waiting objects are no longer live: nothing locks them again.
        if (locks == 0 && object == a) {
            EXPECT_FALSE(host().IsLive(b));
        }
    });
    host().Unlock(a);
    // The observer refers to local variables, so it must be gone before the test returns and the
    // fixture resets the host.
    host().SetLockObserver(nullptr);
    ASSERT_NE(text, nullptr);
    // The destructor of a lets go of b and then of the text, and c follows only when b's
    // destructor runs. Destroying each object on the spot would have put c before the text.
    EXPECT_EQ(gone, (std::vector<ObjectRef>{a, b, text, c}));
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

// Two hundred thousand pictures, each the previous one's mask.
TEST_F(HostTest, AChainOfMasksGoesAtAnyDepth) {
    constexpr int kDepth = 200000;
    auto newPicture = reinterpret_cast<NIMBObject (*)(int32_t, int32_t, int32_t)>(Host::Resolve("newPicture"));
    ObjectRef first = newPicture(1, 1, 32);
    ASSERT_NE(first, nullptr);
    ObjectRef last = first;
    for (int i = 1; i < kDepth; ++i) {
        ObjectRef mask = newPicture(1, 1, 32);
        ASSERT_NE(mask, nullptr);
        ASSERT_TRUE(host().SetProperty(last, "Mask", Value::Obj(mask)).ok);
        // Leaves the Mask property of the previous picture as the only holder, so the whole chain
        // hangs on the first one.
        host().Unlock(mask);
        last = mask;
    }
    ASSERT_EQ(host().LiveInstanceCount(), size_t(kDepth));
    host().Unlock(first);
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

TEST_F(HostTest, PropValueIntService) {
    auto get = reinterpret_cast<bool (*)(NIMBObject, const char*, int32_t*)>(Host::Resolve("NIMBGetPropValueInt"));
    ObjectRef s = Make("Sample");
    ASSERT_TRUE(host().SetProperty(s, "Count", Value::Int(-12)).ok);
    int32_t v = 0;
    EXPECT_TRUE(get(s, "Count", &v));
    EXPECT_EQ(v, -12);
    // A Boolean can be read as an integer. The variable still held -12, so the 0 checked next was
    // really written.
    EXPECT_TRUE(get(s, "flag", &v));
    EXPECT_EQ(v, 0);
    // A Double property is refused, not rounded to an integer.
    EXPECT_FALSE(get(s, "Ratio", &v));
    EXPECT_FALSE(get(s, "Nope", &v));
    EXPECT_FALSE(get(s, "Count", nullptr));
    EXPECT_FALSE(get(nullptr, "Count", &v));
    host().Unlock(s);
}

}  // namespace
}  // namespace orvex::host::test
