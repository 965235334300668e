// Every service a module reaches by name, fed references the host never
// made, already freed, or of the wrong kind: each answers 0, nil or false,
// writes only what it promises and leaves every count as it was.
#include <cstring>

#include "HostFixture.h"
#include "Services.h"

namespace orvex::host::test {
namespace {

// Looks a service up by name and casts it to the pointer type the caller names. Nothing checks
// that cast, so F has to match the service's real signature. EXPECT is used because a gtest ASSERT
// cannot return from a function that has a result.
template <class F>
F Service(const char* name) {
    auto f = reinterpret_cast<F>(Host::Resolve(name));
    EXPECT_NE(f, nullptr) << name;
    return f;
}

class BadReferencesTest : public HostTest {};

TEST_F(BadReferencesTest, ServicesRefuseThemWithoutHarm) {
    ObjectRef freed = Make("Sample");
    // Drops the only lock, so freed now holds the address of an instance that no longer exists.
    host().Unlock(freed);
    int local = 0x5a5a5a5a;
    // A readable address that the host never handed out. The pattern in local is compared at the
    // end to show that no service wrote through it.
    ObjectRef foreign = reinterpret_cast<ObjectRef>(&local);
    ObjectRef instance = Make("Sample");  // live, but neither string, picture nor control
    ObjectRef text = host().NewString("abc");

    auto cString = Service<nimb_service::StringGetCString*>("StringGetCString");
    auto path = Service<nimb_service::NIMBpathFromFolderItem*>("NIMBpathFromFolderItem");
    auto raise = Service<nimb_service::RuntimeRaiseException*>("RuntimeRaiseException");
    auto handler = Service<nimb_service::GetEventInstance*>("GetEventInstance");
    auto same = Service<nimb_service::PluginNewOfSameClass*>("PluginNewOfSameClass");
    auto propInt = Service<nimb_service::NIMBGetPropValueInt*>("NIMBGetPropValueInt");
    auto lockDesc = Service<nimb_service::lockPictureDescription*>("lockPictureDescription");
    auto nimbLockDesc = Service<nimb_service::NIMBLockPictureDescription*>("NIMBLockPictureDescription");
    auto unlockDesc = Service<nimb_service::unlockPictureDescription*>("unlockPictureDescription");
    auto mask = Service<nimb_service::NIMBGetPictureMask*>("NIMBGetPictureMask");
    auto graphicsDC = Service<nimb_service::NIMBGraphicsDC*>("NIMBGraphicsDC");
    auto drawPicture = Service<nimb_service::drawPicturePrimitive*>("drawPicturePrimitive");
    auto bounds = Service<nimb_service::GetControlBounds*>("GetControlBounds");
    auto handle = Service<nimb_service::NIMBGetControlHandle*>("NIMBGetControlHandle");
    auto invalidate = Service<nimb_service::NIMBInvalidateControl*>("NIMBInvalidateControl");
    auto unlockString = Service<nimb_service::NIMBUnlockString*>("NIMBUnlockString");

    // Taken once the live instance and the string exist, so any object a service makes or frees by
    // mistake shifts the later count.
    size_t live = host().LiveInstanceCount();
    for (ObjectRef bad : {ObjectRef(nullptr), freed, foreign, instance, text}) {
        SCOPED_TRACE(bad == nullptr ? "nil" : bad == freed ? "freed" : bad == foreign ? "foreign"
                                              : bad == instance ? "instance" : "string");
        // The string is a proper argument for this service, so it is left out; each loop step
        // skips the references that a service may rightly accept.
        if (bad != text) {
            EXPECT_STREQ(cString(bad), "");
        }
        EXPECT_EQ(path(bad), nullptr);
        raise(bad);
        EXPECT_EQ(host().TakePendingException(), "");
        // The live instance is swapped for nil here, and its case is tested separately after the
        // loop with bad words instead.
        EXPECT_EQ(handler(bad == instance ? nullptr : bad, 1), nullptr);
        if (bad != instance && bad != text) {
            EXPECT_EQ(same(bad), nullptr);
        }
        int32_t value = 77;
        // The instance has a Count property and would succeed, so nil takes its place. The 77 must
        // survive, as a failed read may not touch the caller's variable.
        EXPECT_FALSE(propInt(bad == instance ? nullptr : bad, "Count", &value));
        EXPECT_EQ(value, 77);
        NIMBPictureDescription d;
        // Filled with junk so that the 0 checked below proves the opposite rule to the property
        // read: a failed lock does clear the handle.
        std::memset(&d, 0xab, sizeof d);
        EXPECT_FALSE(lockDesc(bad, &d));
        EXPECT_EQ(d.bitmapHandle, 0u);
        EXPECT_FALSE(nimbLockDesc(bad, &d, NIMB_PICTURE_DESCRIPTION_BITMAP));
        unlockDesc(bad);
        EXPECT_EQ(mask(bad, true), nullptr);
        EXPECT_EQ(graphicsDC(bad), nullptr);
        NIMBRect rect{0, 0, 10, 10};
        drawPicture(reinterpret_cast<HDC>(bad), bad, &rect, 0);
        drawPicture(nullptr, bad, nullptr, 0);
        NIMBRect r{1, 2, 3, 4};
        bounds(bad, &r);
        // The bottom started at 4, so a 0 shows that the rectangle was cleared and not left as it
        // was.
        EXPECT_EQ(r.bottom, 0);
        bounds(bad, nullptr);
        EXPECT_EQ(handle(bad), nullptr);
        invalidate(bad);
        // On a live object this could release a real lock, and both the instance and the string
        // must still hold exactly one for the checks and unlocks that follow.
        if (bad != instance && bad != text) unlockString(bad);
    }
    EXPECT_EQ(local, 0x5a5a5a5a);
    EXPECT_EQ(host().LiveInstanceCount(), live);
    EXPECT_EQ(host().LockCount(instance), 1);
    EXPECT_EQ(host().LockCount(text), 1);

    // Good objects with bad companions.
    int32_t value = 0;
    EXPECT_FALSE(propInt(instance, nullptr, &value));
    EXPECT_FALSE(propInt(instance, "NoSuchProperty", &value));
    EXPECT_FALSE(propInt(instance, "Count", nullptr));
    // The last word is 2 to the power 40, whose lower 32 bits are all 0, so it also covers a word
    // cut down to 32 bits.
    for (intptr_t word : {intptr_t(-5), intptr_t(0), intptr_t(1) << 40}) EXPECT_EQ(handler(instance, word), nullptr);
    host().Unlock(instance);
    host().Unlock(text);
}

TEST_F(BadReferencesTest, PictureBuffersOutsideTheRulesGiveNil) {
    auto build = Service<nimb_service::NIMBBuildPictureFromBuffer*>("NIMBBuildPictureFromBuffer");
    auto make = Service<nimb_service::newPicture*>("newPicture");
    uint8_t pixels[4 * 4 * 4] = {};
    struct Case {
        int32_t w, h, format, rowBytes;
        const void* buffer;
    };
    size_t live = host().LiveInstanceCount();
    // Covers a missing buffer, formats 9 and 0, bad row lengths and sizes that are not positive.
    // The last case claims a row of 2 to the power 30 bytes while pixels holds 64, so it has to be
    // refused before any pixel is read.
    for (const Case& c : {Case{4, 4, 1, 12, nullptr}, Case{4, 4, 9, 16, pixels}, Case{4, 4, 0, 16, pixels},
                          Case{4, 4, 3, 15, pixels}, Case{4, 4, 1, -12, pixels}, Case{0, 4, 1, 12, pixels},
                          Case{4, -1, 2, 12, pixels}, Case{1 << 20, 1, 3, 1 << 30, pixels}}) {
        EXPECT_EQ(build(c.w, c.h, c.format, c.buffer, c.rowBytes), nullptr)
            << c.w << "x" << c.h << " format " << c.format << " row " << c.rowBytes;
    }
    // The last pair multiplies to 2 to the power 60, which wraps to 0 in 32 bits, so a limit
    // tested on a narrow product would miss it.
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-3, 4}, {16385, 1}, {1 << 30, 1 << 30}})
        EXPECT_EQ(make(w, h, 32), nullptr) << w << "x" << h;
    EXPECT_EQ(host().LiveInstanceCount(), live);
}

}  // namespace
}  // namespace orvex::host::test
