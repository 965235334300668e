// The linked module with a host whose picture services can be told to
// describe one picture as any size over a bitmap of the test's own (any
// bits per pixel), or to lack a service: the pictures a real host never
// makes (empty, 32769 wide, 16-bit, described larger than their bitmap).
// Every description lock must be given back, and nothing may be left alive.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../../scene/units/LinkedModuleFixture.h"

namespace orvex::linked_test {

struct FakeBitmap {
    int32_t width = 0, height = 0, rowBytes = 0, bitsPerPixel = 32;
    std::vector<uint8_t> bits;
    bool readable = true;  // false: the description carries no bitmap
};

class PictureHostTest : public LinkedModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A picture object (the fixture's lock) that the host describes as
    // width x height over the bitmap.
    ObjectRef FakePicture(int32_t width, int32_t height, FakeBitmap bitmap);
    // An ordinary host picture of one colour (the fixture's lock).
    ObjectRef RealPicture(int32_t width, int32_t height, uint32_t rgb);
    // Keeps a lock the test received until the end.
    ObjectRef Hold(ObjectRef object);
    // From now on the module finds no such service (its cached addresses are dropped).
    void HideService(const std::string& name);

    host::CallResult CallFor(ObjectRef object, const std::string& method, const std::vector<Value>& args);

private:
    static void* Resolve(const char* name);
    static bool IsFake(NIMBObject picture);
    static bool Lock(NIMBObject picture, NIMBPictureDescription* description);
    static bool LockKind(NIMBObject picture, NIMBPictureDescription* description, int32_t kind);
    static void Unlock(NIMBObject picture);
    bool Describe(NIMBPictureDescription* description, bool withBitmap);

    static PictureHostTest* active_;
    ObjectRef fake_ = nullptr;
    int32_t fakeWidth_ = 0, fakeHeight_ = 0;
    FakeBitmap bitmap_;
    std::vector<uint32_t> handles_;  // one per lock held
    int locks_ = 0;
    std::set<std::string> hidden_;
    std::vector<ObjectRef> held_;
};

}  // namespace orvex::linked_test
