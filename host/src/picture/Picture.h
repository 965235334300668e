// The host class "Picture": a host object holding a PictureImage, an optional
// mask picture (one lock) and an Integer property "Transparent" (0 or 1).
// Properties "Width", "Height", "Mask", "Transparent" and the methods
// "Pixel", "SetPixel" and "Save" are rows of its class definition, so
// scripts and modules reach them like any registered class's members.
#pragma once

#include <cstdint>
#include <string>

#include "Host.h"
#include "picture/PictureImage.h"

namespace orvex::host {

inline constexpr const char* kPictureClass = "Picture";

bool IsPicture(ObjectRef object);
// The image of a live picture, or nullptr.
PictureImage* PictureImageOf(ObjectRef picture);
ObjectRef PictureMaskOf(ObjectRef picture);  // borrowed; nil when none
int32_t PictureTransparentOf(ObjectRef picture);

// New pictures carry one lock for the caller; nil when the size is refused.
ObjectRef NewPictureObject(PictureImage image);
ObjectRef NewPictureObject(int32_t width, int32_t height);
ObjectRef LoadPictureObject(const std::string& path, std::string* error);

// Sets (locking) or clears the mask; false, changing nothing, when mask is
// neither nil nor a picture or would make a cycle of masks.
bool SetPictureMask(ObjectRef picture, ObjectRef mask);

}  // namespace orvex::host

namespace orvex::host {

// Description locks (the lockPictureDescription services): false, with the
// description zeroed, for nil, a non-picture or a picture without pixels.
bool LockPictureDescription(ObjectRef picture, NIMBPictureDescription* description);
void UnlockPictureDescription(ObjectRef picture);
int DescriptionLockCount(ObjectRef picture);

}  // namespace orvex::host
