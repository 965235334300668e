/*
 * Puts a resolver of its own between the module and the test host, so that picture services can be
 * replaced or hidden. A request for a service goes through Resolve, which answers null for hidden
 * names, hands out the replacements for locking and unlocking descriptions, and passes other names
 * to the host. The replacements recognise one fake picture and describe it from the fixture's
 * fields; calls for other pictures are forwarded. Each description of the fake adds a handle and a
 * lock, and each unlock takes one of both away. TearDown releases what the test held before it
 * checks for leftovers.
 */
#include "PictureHostFixture.h"

#include "OsWindows.h"
#include "plugin/HostServices.h"

namespace orvex::linked_test {

// The services are plain functions without a context argument, so they reach the running fixture
// through this pointer.
PictureHostTest* PictureHostTest::active_ = nullptr;

void PictureHostTest::SetUp() {
    LinkedModuleTest::SetUp();
    active_ = this;
    nimb::SetHostResolver(&Resolve);
}

void PictureHostTest::TearDown() {
    // Held objects are released newest first, and before the count of live instances is checked.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) H().Unlock(*it);
    held_.clear();
    EXPECT_EQ(H().LiveInstanceCount(), 0u) << "instances left alive";
    EXPECT_EQ(locks_, 0) << "description locks not given back";
    nimb::SetHostResolver(&Host::Resolve);
    active_ = nullptr;
    LinkedModuleTest::TearDown();
}

ObjectRef PictureHostTest::Hold(ObjectRef object) {
    if (object != nullptr) held_.push_back(object);
    return object;
}

void PictureHostTest::HideService(const std::string& name) {
    hidden_.insert(name);
    // Setting the resolver again drops addresses the module has already looked up; without it a
    // service used earlier would still be found.
    nimb::SetHostResolver(&Resolve);
}

ObjectRef PictureHostTest::FakePicture(int32_t width, int32_t height, FakeBitmap bitmap) {
    // There is one fake at a time: a later call replaces it, and the earlier picture is then
    // described by the host as usual.
    fake_ = Hold(H().New("Picture"));
    fakeWidth_ = width;
    fakeHeight_ = height;
    bitmap_ = std::move(bitmap);
    return fake_;
}

ObjectRef PictureHostTest::RealPicture(int32_t width, int32_t height, uint32_t rgb) {
    using NewPicture = NIMBObject (*)(int32_t, int32_t, int32_t);
    auto make = reinterpret_cast<NewPicture>(Host::Resolve("newPicture"));
    ObjectRef picture = Hold(make(width, height, 32));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            H().Call(picture, "SetPixel", {Value::Int(x), Value::Int(y), Value::Col(rgb)});
    return picture;
}

host::CallResult PictureHostTest::CallFor(ObjectRef object, const std::string& method,
                                          const std::vector<Value>& args) {
    host::CallResult result = H().Call(object, method, args);
    EXPECT_TRUE(result.ok) << method << ": " << result.error;
    // Objects a call returns arrive with a lock, which the fixture takes over so that tests need
    // not release them.
    if (result.result.kind == host::ValueKind::Object) Hold(result.result.object);
    return result;
}

void* PictureHostTest::Resolve(const char* name) {
    const std::string service = name;
    // Hidden names are checked first, so the replaced services can be hidden too.
    if (active_ != nullptr && active_->hidden_.count(service)) return nullptr;
    if (service == "lockPictureDescription") return reinterpret_cast<void*>(&Lock);
    if (service == "NIMBLockPictureDescription") return reinterpret_cast<void*>(&LockKind);
    if (service == "unlockPictureDescription") return reinterpret_cast<void*>(&Unlock);
    return Host::Resolve(name);
}

bool PictureHostTest::Describe(NIMBPictureDescription* description, bool withBitmap) {
    *description = NIMBPictureDescription{};
    description->kind = NIMB_PICTURE_DESCRIPTION_BITMAP;
    description->width = fakeWidth_;
    description->height = fakeHeight_;
    uint32_t handle = 0;
    if (withBitmap && bitmap_.readable) {
        // The bitmap has its own size, independent of the described width and height, which lets a
        // test describe more than there is.
        handle = OsHandle_ToWord(OsBitmap_New(bitmap_.width, bitmap_.height, bitmap_.rowBytes, bitmap_.bitsPerPixel,
                                              bitmap_.bits.data()));
    }
    description->bitmapHandle = handle;
    // A zero handle is recorded as well, so that each unlock finds exactly one entry to remove.
    handles_.push_back(handle);
    ++locks_;
    return true;
}

// The host's own services for every other picture.
template <typename Function>
Function HostService(const char* name) {
    return reinterpret_cast<Function>(Host::Resolve(name));
}

bool PictureHostTest::IsFake(NIMBObject picture) {
    return active_ != nullptr && picture != nullptr && picture == active_->fake_;
}

bool PictureHostTest::Lock(NIMBObject picture, NIMBPictureDescription* description) {
    // This form of the lock names no kind, and the fake answers it with its size and no bitmap.
    if (IsFake(picture)) return active_->Describe(description, false);
    return HostService<bool (*)(NIMBObject, NIMBPictureDescription*)>("lockPictureDescription")(picture, description);
}

bool PictureHostTest::LockKind(NIMBObject picture, NIMBPictureDescription* description, int32_t kind) {
    if (IsFake(picture) && kind == NIMB_PICTURE_DESCRIPTION_BITMAP) return active_->Describe(description, true);
    return HostService<bool (*)(NIMBObject, NIMBPictureDescription*, int32_t)>("NIMBLockPictureDescription")(
        picture, description, kind);
}

void PictureHostTest::Unlock(NIMBObject picture) {
    if (IsFake(picture)) {
        // A surplus unlock is reported as a test failure, because taking the last entry of an
        // empty vector is undefined.
        if (active_->handles_.empty()) {
            ADD_FAILURE() << "unlocked more often than locked";
            return;
        }
        // The module may already have ended the bitmap; a stale handle is refused.
        GlobalUnlock(OsHandle_FromWord(active_->handles_.back()));
        active_->handles_.pop_back();
        --active_->locks_;
        return;
    }
    HostService<void (*)(NIMBObject)>("unlockPictureDescription")(picture);
}

}  // namespace orvex::linked_test
