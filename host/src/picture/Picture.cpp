/*
 * Keeps pixels, an optional mask and a transparency flag in a host object, and offers them to
 * scripts and modules through a definition table that a static object registers. Most access goes
 * through RecordOf, which gives null for anything but a live picture; callers turn that into zero,
 * nil, false or an exception. NewPictureObject attaches the pixels after the host has made the
 * object, so readers must also expect a record without them. Masks form chains held by locks, and
 * SetPictureMask keeps those chains free of cycles. Description locks stack up bitmap handles that
 * refer to the pixels and must end before the pixels do.
 */
#include "picture/Picture.h"

#include <cstddef>
#include <vector>

#include "OsWindows.h"
#include "Services.h"

namespace orvex::host {

namespace {

struct PictureState {
    explicit PictureState(PictureImage i) : image(std::move(i)) {}
    PictureImage image;
    std::vector<uint32_t> bitmaps;  // one per description lock still held
};

// The host is told only the size of this record, so members that need constructors live behind the
// state pointer, which is created by NewPictureObject and deleted by PictureDestructor.
struct PictureRecord {
    PictureState* state;
    NIMBObject mask;      // one lock
    int32_t transparent;  // 0 or 1
    uint64_t maskSerial;  // the mask's host serial
};

// The mask, unless a module gave up the picture's lock on it and it is gone.
ObjectRef LiveMask(const PictureRecord* r) {
    // The pointer alone can't tell the old mask from a new object at the same address. If the
    // record holds serial 7 and the object there now has 12, the mask counts as gone and is
    // neither used nor unlocked.
    return r && r->mask && Host::Get().SerialOf(r->mask) == r->maskSerial ? r->mask : nullptr;
}

const ClassInfo* PictureClass() { return Host::Get().FindClass(kPictureClass); }

PictureRecord* RecordOf(ObjectRef picture) {
    Host& host = Host::Get();
    const ClassInfo* cls = PictureClass();
    if (!cls || !picture || !host.IsLive(picture) || !host.IsA(picture, kPictureClass)) return nullptr;
    return static_cast<PictureRecord*>(host.RecordOf(picture, cls));
}

// Control comes back to the caller after the exception is raised, so the caller must still return
// a value of its own, such as 0 from Pixel. The lock from New is given back here.
void RaiseOutOfBounds() {
    Host& host = Host::Get();
    ObjectRef e = host.New("OutOfBoundsException");
    if (!e) return;
    host.RaiseException(e);
    host.Unlock(e);
}

void PictureDestructor(NIMBObject picture) {
    // The host may already count the object as gone while it destroys it.
    const ClassInfo* cls = PictureClass();
    auto* r = cls && picture ? static_cast<PictureRecord*>(Host::Get().RecordOf(picture, cls)) : nullptr;
    if (!r) return;
    if (r->state) {
        // Bitmaps still handed out refer to these pixels: end them first.
        for (uint32_t word : r->state->bitmaps) GlobalUnlock(OsHandle_FromWord(word));
        delete r->state;
        r->state = nullptr;
    }
    ObjectRef mask = LiveMask(r);
    // Cleared before the unlock, which may destroy the mask and run this destructor for it. By
    // then this record no longer points at it.
    r->mask = nullptr;
    if (mask) Host::Get().Unlock(mask);
}

int32_t GetWidth(NIMBObject picture, int32_t) {
    PictureImage* i = PictureImageOf(picture);
    return i ? i->Width() : 0;
}

int32_t GetHeight(NIMBObject picture, int32_t) {
    PictureImage* i = PictureImageOf(picture);
    return i ? i->Height() : 0;
}

NIMBObject GetMask(NIMBObject picture, int32_t) {
    ObjectRef mask = PictureMaskOf(picture);
    // The caller of the getter receives a lock of its own, unlike callers of PictureMaskOf, which
    // only borrow the mask.
    if (mask) Host::Get().Lock(mask);
    return mask;
}

// The result is dropped: a refused mask leaves the old one in place and raises nothing.
void SetMask(NIMBObject picture, int32_t, NIMBObject mask) { SetPictureMask(picture, mask); }

int32_t GetTransparent(NIMBObject picture, int32_t) { return PictureTransparentOf(picture); }

void SetTransparent(NIMBObject picture, int32_t, int32_t value) {
    if (PictureRecord* r = RecordOf(picture)) r->transparent = value != 0 ? 1 : 0;
}

int32_t Pixel(NIMBObject picture, int32_t x, int32_t y) {
    PictureImage* i = PictureImageOf(picture);
    // A picture without pixels is treated like a point outside the image.
    if (!i || !i->Contains(x, y)) {
        RaiseOutOfBounds();
        return 0;
    }
    return int32_t(i->Rgb(x, y));
}

void SetPixel(NIMBObject picture, int32_t x, int32_t y, int32_t color) {
    PictureImage* i = PictureImageOf(picture);
    if (!i || !i->Contains(x, y)) {
        RaiseOutOfBounds();
        return;
    }
    // Only the low 24 bits count as colour: 0xFF112233 is stored as 0x112233.
    i->SetRgb(x, y, uint32_t(color) & 0xFFFFFF);
}

bool Save(NIMBObject picture, NIMBObject path) {
    PictureImage* i = PictureImageOf(picture);
    if (!i || !path) return false;
    return SavePng(*i, Host::Get().StringBytes(path));
}

// The casts hide the signatures from the compiler, so each getter and setter must be kept in step
// with its declared type by hand. Width and Height have no setter.
NIMBPropertyDefinition kProperties[] = {
    {nullptr, "Width", "Integer", 0, reinterpret_cast<void*>(&GetWidth), nullptr, 0, {}},
    {nullptr, "Height", "Integer", 0, reinterpret_cast<void*>(&GetHeight), nullptr, 0, {}},
    {nullptr, "Mask", "Picture", 0, reinterpret_cast<void*>(&GetMask), reinterpret_cast<void*>(&SetMask), 0, {}},
    {nullptr, "Transparent", "Integer", 0, reinterpret_cast<void*>(&GetTransparent),
     reinterpret_cast<void*>(&SetTransparent), 0, {}},
};

// Each declaration string must match the parameters and result of its C++ function, which take the
// picture itself as an extra first argument.
NIMBMethodDefinition kMethods[] = {
    {reinterpret_cast<void*>(&Pixel), nullptr, "Pixel(x as Integer, y as Integer) as Color", 0},
    {reinterpret_cast<void*>(&SetPixel), nullptr, "SetPixel(x as Integer, y as Integer, c as Color)", 0},
    {reinterpret_cast<void*>(&Save), nullptr, "Save(path as String) as Boolean", 0},
};

NIMBClassDefinition kPictureDefinition = {
    NIMB_PLUGIN_VERSION, kPictureClass, nullptr, int32_t(sizeof(PictureRecord)), 0, nullptr,
    &PictureDestructor, kProperties, int32_t(std::size(kProperties)), kMethods, int32_t(std::size(kMethods)),
    nullptr, 0, nullptr, 0, {}};

void AddPictureClass(Host& host) { host.RegisterHostClass(&kPictureDefinition); }

const HostInitRegistration kPictureInit(&AddPictureClass);

}  // namespace

bool IsPicture(ObjectRef object) { return RecordOf(object) != nullptr; }

PictureImage* PictureImageOf(ObjectRef picture) {
    PictureRecord* r = RecordOf(picture);
    return r && r->state ? &r->state->image : nullptr;
}

ObjectRef PictureMaskOf(ObjectRef picture) { return LiveMask(RecordOf(picture)); }

int32_t PictureTransparentOf(ObjectRef picture) {
    PictureRecord* r = RecordOf(picture);
    return r ? r->transparent : 0;
}

ObjectRef NewPictureObject(PictureImage image) {
    Host& host = Host::Get();
    ObjectRef picture = host.New(kPictureClass);
    // Also null when New failed. If an object exists but has no record, its lock is given back so
    // that it doesn't leak.
    PictureRecord* r = RecordOf(picture);
    if (!r) {
        if (picture) host.Unlock(picture);
        return nullptr;
    }
    r->state = new PictureState(std::move(image));
    return picture;
}

ObjectRef NewPictureObject(int32_t width, int32_t height) {
    auto image = PictureImage::Create(width, height);
    return image ? NewPictureObject(std::move(*image)) : nullptr;
}

ObjectRef LoadPictureObject(const std::string& path, std::string* error) {
    auto image = LoadPng(path, error);
    return image ? NewPictureObject(std::move(*image)) : nullptr;
}

// With A masked by B and B by C, giving C the mask A walks A, B, C, meets C and is refused. The
// walk ends because every mask is stored through this check, so existing chains have no cycle.
bool SetPictureMask(ObjectRef picture, ObjectRef mask) {
    PictureRecord* r = RecordOf(picture);
    if (!r || (mask && !IsPicture(mask))) return false;
    // A picture that masked itself, directly or through its mask's masks,
    // would hold itself alive for ever.
    for (ObjectRef m = mask; m; m = PictureMaskOf(m))
        if (m == picture) return false;
    Host& host = Host::Get();
    // The new mask is locked before the old one is unlocked. When both are the same picture, the
    // reverse order could drop its last lock and destroy it.
    if (mask) host.Lock(mask);
    ObjectRef old = LiveMask(r);
    r->mask = mask;
    // For a nil mask this value doesn't matter, since LiveMask tests the pointer first.
    r->maskSerial = host.SerialOf(mask);
    if (old) host.Unlock(old);
    return true;
}

// Description locks: each hands out a fresh bitmap handle over the pixels,
// ended by the module's GlobalUnlock or, at the latest, by the unlock.
bool LockPictureDescription(ObjectRef picture, NIMBPictureDescription* description) {
    if (!description) return false;
    *description = NIMBPictureDescription{};
    PictureRecord* r = RecordOf(picture);
    if (!r || !r->state) return false;
    PictureImage& image = r->state->image;
    HBITMAP bitmap = OsBitmap_New(image.Width(), image.Height(), image.RowBytes(), 32, image.Bits());
    if (!bitmap) return false;
    // Recorded so that the unlock or the destructor can end it. Two locks on one picture give two
    // handles over the same pixels.
    r->state->bitmaps.push_back(OsHandle_ToWord(bitmap));
    description->kind = NIMB_PICTURE_DESCRIPTION_BITMAP;
    description->bitmapHandle = OsHandle_ToWord(bitmap);
    description->width = image.Width();
    description->height = image.Height();
    return true;
}

void UnlockPictureDescription(ObjectRef picture) {
    PictureRecord* r = RecordOf(picture);
    // Unlocks beyond the number of locks do nothing. A lock has no identity, so the newest handle
    // ends first: after locks giving A and then B, the first unlock ends B.
    if (!r || !r->state || r->state->bitmaps.empty()) return;
    GlobalUnlock(OsHandle_FromWord(r->state->bitmaps.back()));
    r->state->bitmaps.pop_back();
}

int DescriptionLockCount(ObjectRef picture) {
    PictureRecord* r = RecordOf(picture);
    return r && r->state ? int(r->state->bitmaps.size()) : 0;
}

}  // namespace orvex::host
