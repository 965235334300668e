// The picture services a module looks up by name.
#include "Services.h"
#include "picture/Picture.h"

namespace orvex::host {

namespace {

bool LockDescriptionService(NIMBObject picture, NIMBPictureDescription* description) {
    return LockPictureDescription(picture, description);
}

// Same lock as LockDescriptionService, but limited to the bitmap kind. Any other kind clears the
// description, so the caller reads zeros instead of leftovers, and takes no lock.
bool NIMBLockDescriptionService(NIMBObject picture, NIMBPictureDescription* description, int32_t kind) {
    if (kind != NIMB_PICTURE_DESCRIPTION_BITMAP) {
        if (description) *description = NIMBPictureDescription{};
        return false;
    }
    return LockPictureDescription(picture, description);
}

void UnlockDescriptionService(NIMBObject picture) { UnlockPictureDescription(picture); }

// With create set, a picture without a mask gets an all-black (opaque) one
// of its own size.
NIMBObject GetPictureMaskService(NIMBObject picture, bool create) {
    if (!IsPicture(picture)) return nullptr;
    Host& host = Host::Get();
    ObjectRef mask = PictureMaskOf(picture);
    if (mask) {
        // An existing mask gets one more lock, which goes to the caller along with the pointer;
        // the picture keeps using the same object.
        host.Lock(mask);
        return mask;
    }
    PictureImage* image = PictureImageOf(picture);
    // Without create, a picture that has no mask answers null here and stays unchanged.
    if (!create || !image) return nullptr;
    auto black = PictureImage::Create(image->Width(), image->Height(), 0x000000);
    if (!black) return nullptr;
    // The mask is attached only if the object could be made, so a failure leaves the picture
    // without one and returns null.
    mask = NewPictureObject(std::move(*black));
    if (mask) SetPictureMask(picture, mask);
    return mask;
}

// The third argument is accepted for the signature and ignored.
NIMBObject NewPictureService(int32_t width, int32_t height, int32_t) { return NewPictureObject(width, height); }

// The pixels are copied out of the buffer before the object is made, so the picture does not refer
// to the caller's memory afterwards. Input refused by FromBuffer gives null.
NIMBObject BuildPictureFromBufferService(int32_t width, int32_t height, int32_t format, const void* buffer,
                                         int32_t rowBytes) {
    auto image = PictureImage::FromBuffer(width, height, format, buffer, rowBytes);
    return image ? NewPictureObject(std::move(*image)) : nullptr;
}

ORVEX_SERVICE(kLock, lockPictureDescription, &LockDescriptionService);
ORVEX_SERVICE(kNimbLock, NIMBLockPictureDescription, &NIMBLockDescriptionService);
ORVEX_SERVICE(kUnlock, unlockPictureDescription, &UnlockDescriptionService);
ORVEX_SERVICE(kMask, NIMBGetPictureMask, &GetPictureMaskService);
ORVEX_SERVICE(kNew, newPicture, &NewPictureService);
ORVEX_SERVICE(kBuild, NIMBBuildPictureFromBuffer, &BuildPictureFromBufferService);

}  // namespace

}  // namespace orvex::host
