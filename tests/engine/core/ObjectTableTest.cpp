/*
 * Checks the table that maps handles to engine objects, along with engine start and exit, the
 * error record and the memory calls. A small test class registers objects that may own another
 * object's handle, so releasing one can set off a chain of releases. The handle tests work through
 * the fixture, while the last three use plain TEST; of these, the lifetime test calls Q3Initialize
 * and Q3Exit itself and needs the engine to be down when it starts.
 */
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "core/Memory.h"
#include "core/Object.h"

namespace {

// A shared object that may hold another one, to check recursive release.
class Holder : public q3::Object {
public:
    // Takes over the caller's reference to child without adding one. The two types form the chain
    // from general to specific that the type tests read back.
    explicit Holder(TQ3Object child = 0) : Object({kQ3ObjectTypeShared, kQ3SharedTypeString}), child_(child) {}
    // Releasing the child may destroy it and run this same destructor one level down.
    ~Holder() override { q3::ReleaseAndClear(child_); }
    TQ3Object child_;
};

// The returned handle carries one reference owned by the caller, or is 0 while the engine is not
// initialized.
TQ3Object NewHolder(TQ3Object child = 0) { return q3::Register(std::make_unique<Holder>(child)); }

using ObjectTableTest = EngineTest;

TEST_F(ObjectTableTest, ZeroForgedAndStaleHandlesAreRefused) {
    TQ3Object live = NewHolder();
    ASSERT_NE(live, 0u);
    TQ3Object stale = NewHolder();
    ASSERT_EQ(Q3Object_Dispose(stale), kQ3Success);
    // The low 20 bits select the slot. Flipping bit 20 therefore keeps live's slot but changes its
    // generation, live + 1 moves to the next slot, and 0x000FFFFF has the highest slot number with
    // nothing above it.
    const TQ3Object bad[] = {0u, stale, live ^ 0x00100000u, live + 1u, 0xFFFFFFFFu, 0x000FFFFFu};
    for (TQ3Object handle : bad) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(Q3Object_IsValid(handle));
        EXPECT_EQ(Q3Object_Dispose(handle), kQ3Failure);
        EXPECT_EQ(LastError(), kQ3ErrorInvalidObject);
        EXPECT_EQ(Q3Shared_GetReference(handle), 0u);
        EXPECT_EQ(Q3Object_GetType(handle), kQ3ObjectTypeInvalid);
        EXPECT_EQ(Q3Object_IsType(handle, kQ3ObjectTypeShared), kQ3False);
    }
    // None of the refused calls, Dispose included, may have touched the live object, whose handle
    // differs from one of them by a single bit.
    EXPECT_TRUE(Q3Object_IsValid(live));
    Q3Object_Dispose(live);
}

TEST_F(ObjectTableTest, ReusedSlotGetsANewGeneration) {
    TQ3Object first = NewHolder();
    Q3Object_Dispose(first);
    TQ3Object second = NewHolder();
    // Only the slot bits are compared; the bits above them must differ, or the old handle would
    // reach the new object.
    EXPECT_EQ(first & 0xFFFFFu, second & 0xFFFFFu) << "the freed slot is reused";
    EXPECT_NE(first, second);
    EXPECT_FALSE(Q3Object_IsValid(first));
    // A late dispose through the old handle must not take the new owner's reference.
    EXPECT_EQ(Q3Object_Dispose(first), kQ3Failure);
    EXPECT_TRUE(Q3Object_IsValid(second));
    Q3Object_Dispose(second);
}

TEST_F(ObjectTableTest, ReferencesAreCounted) {
    TQ3Object object = NewHolder();
    // The handle does not change: a new reference is the same number with a higher count, and each
    // one needs its own dispose.
    EXPECT_EQ(Q3Shared_GetReference(object), object);
    EXPECT_EQ(Q3Shared_GetReferenceCount(object), 2u);
    // Counts objects, not references, so it stays at 1 while the reference count is 2.
    EXPECT_EQ(Q3Object_GetLiveCount(), 1u);
    EXPECT_EQ(Q3Object_Dispose(object), kQ3Success);
    EXPECT_TRUE(Q3Object_IsValid(object));
    EXPECT_EQ(Q3Object_Dispose(object), kQ3Success);
    EXPECT_FALSE(Q3Object_IsValid(object));
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
}

TEST_F(ObjectTableTest, DestructionReleasesChildrenRecursively) {
    TQ3Object chain = NewHolder();
    std::vector<TQ3Object> all{chain};
    // Each new holder takes over the only reference to the previous one, so chain ends as the
    // outermost of 1 + 50 = 51 objects and a single dispose frees them all.
    for (int i = 0; i < 50; ++i) all.push_back(chain = NewHolder(chain));
    EXPECT_EQ(Q3Object_GetLiveCount(), 51u);
    Q3Object_Dispose(chain);
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
    for (TQ3Object handle : all) EXPECT_FALSE(Q3Object_IsValid(handle));
    // No error means that no child was released twice on the way down.
    EXPECT_EQ(LastError(), kQ3ErrorNone);
}

TEST_F(ObjectTableTest, TypeChainIsVisible) {
    TQ3Object object = NewHolder();
    EXPECT_EQ(Q3Object_GetType(object), kQ3SharedTypeString);
    EXPECT_EQ(Q3Object_GetLeafType(object), kQ3SharedTypeString);
    EXPECT_TRUE(Q3Object_IsType(object, kQ3ObjectTypeShared));
    EXPECT_FALSE(Q3Object_IsType(object, kQ3SharedTypeShape));
    // The type passed in is checked against the object's chain, and a mismatch gives null plus an
    // error, even though the C++ class is right.
    EXPECT_EQ(q3::Get<Holder>(object, kQ3SharedTypeShape), nullptr);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
    EXPECT_EQ(Q3Object_Submit(object, 0), kQ3Failure);
    Q3Object_Dispose(object);
}

TEST(EngineLifetime, InitializeNestsAndExitDisposesLeftovers) {
    ASSERT_FALSE(Q3IsInitialized());
    EXPECT_EQ(NewHolder(), 0u);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNotInitialized);
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    TQ3Object child = NewHolder();
    // The holder gets an extra reference, so child has two: the holder's and the one kept here.
    // None of the three objects is disposed before exit.
    NewHolder(Q3Shared_GetReference(child));
    NewHolder();
    // Only closes the inner Initialize, so the objects must survive it.
    EXPECT_EQ(Q3Exit(), kQ3Success);
    EXPECT_TRUE(Q3IsInitialized()) << "one Initialize is still open";
    EXPECT_EQ(Q3Object_GetLiveCount(), 3u);
    EXPECT_EQ(Q3Exit(), kQ3Success);
    EXPECT_FALSE(Q3IsInitialized());
    // Child counts once, although both its holder and the exit sweep could release it.
    EXPECT_EQ(Q3Object_GetExitDisposedCount(), 3u);
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
    EXPECT_EQ(Q3Exit(), kQ3Failure);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNotInitialized);
    // A clean run resets the counter.
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    EXPECT_EQ(Q3Exit(), kQ3Success);
    EXPECT_EQ(Q3Object_GetExitDisposedCount(), 0u);
}

TEST(EngineErrors, GetAnswersLatestAndFirstThenClears) {
    q3::PostError(kQ3ErrorInvalidObject);
    q3::PostError(kQ3ErrorNULLParameter);
    q3::PostError(kQ3ErrorInvalidData);
    TQ3Error first = kQ3ErrorNone;
    // The return value is the latest error and the argument receives the oldest; the one in
    // between is not reported.
    EXPECT_EQ(Q3Error_Get(&first), kQ3ErrorInvalidData);
    EXPECT_EQ(first, kQ3ErrorInvalidObject);
    EXPECT_EQ(Q3Error_Get(&first), kQ3ErrorNone);
    EXPECT_EQ(first, kQ3ErrorNone);
}

TEST(EngineMemory, AllocatesResizesAndRefusesHugeSizes) {
    auto* block = static_cast<unsigned char*>(Q3Memory_AllocateClear(16));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0);
    void* p = block;
    ASSERT_EQ(Q3Memory_Reallocate_(&p, 4096), kQ3Success);
    // As with realloc, a failed resize leaves the old block and the pointer alone, so the caller
    // still has to free it.
    EXPECT_EQ(Q3Memory_Reallocate_(&p, 0xFFFFFFFFu), kQ3Failure);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorOutOfMemory);
    EXPECT_NE(p, nullptr) << "a failed resize keeps the block";
    Q3Memory_Free_(&p);
    EXPECT_EQ(p, nullptr);
    // Free sets the pointer to null, which makes a second free through it harmless.
    Q3Memory_Free_(&p);
    Q3Memory_Free_(nullptr);
    EXPECT_EQ(Q3Memory_Reallocate_(nullptr, 8), kQ3Failure);
    EXPECT_EQ(Q3Memory_Allocate(0xFFFFFFFFu), nullptr);
    // The product of count and element size overflows size_t, so it has to be checked before
    // multiplying.
    EXPECT_EQ(q3::AllocateArray(SIZE_MAX / 2, 4, true), nullptr);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorOutOfMemory);
    void* fresh = nullptr;
    // Resizing a null block acts as a plain allocation, whereas a null address of the pointer,
    // tried above, fails.
    ASSERT_EQ(Q3Memory_Reallocate_(&fresh, 8), kQ3Success);
    Q3Memory_Free_(&fresh);
}

}  // namespace
