/*
 * The host's services as a module sees them: C functions the host answers by
 * name through the resolver handed to NIMBPluginMain. This list is the one
 * place their signatures are written; the host checks each function it
 * offers against it, and a module builds its calls from it.
 *
 * Widths follow the 64-bit port rules: object references are pointer-sized
 * (NIMBObject, 0 is nil), Integer and Color are int32_t, Boolean is bool (one
 * byte), Double is double. Every service accepts nil and garbage references
 * without harm: a reference the host does not know answers 0 / nil / false
 * and changes nothing.
 *
 * C++ only: X(result, name, (parameters), (arguments)).
 */
#ifndef NIMB_SERVICES_H
#define NIMB_SERVICES_H

#include <stdint.h>

#include <type_traits>

#include "OsWindows.h"
#include "nimb_plugin.h"

/*
 * RegisterPluginVersion, NIMBGetZQVersion (0.0 when hidden).
 * PluginRegisterClass, PluginRegisterControl: the host fills the definition's
 *   systemUse word and every event row's hostWord; a definition it refuses
 *   (missing superclass, duplicate name, bad version, sizes or defaults) is
 *   reported by the host as a registration error.
 * PluginNewInstance: a new instance with one lock for the caller,
 *   constructors run base first; nil for an unknown class. Names host classes
 *   too ("OutOfBoundsException", "NilObjectException", "Picture", ...).
 * pluginObjectType: a class reference or 0, valid while the module is
 *   loaded; CreateInstance makes one of it (0 gives nil).
 * PluginNewOfSameClass: a new instance of the exact class (script classes
 *   too), one lock.
 * NIMBLockObject, NIMBUnlockObject, NIMBUnlockString: nil ignored; the last
 *   unlock destroys.
 * StringGetCString: the string's bytes (zero-terminated, may hold zeros; the
 *   length is the int32_t at NIMB_STRING_LENGTH_OFFSET); "" for nil or a
 *   non-string.
 * NIMBpathFromFolderItem: a new host string with the native path, one lock;
 *   nil for nil or a non-folder-item.
 * RuntimeRaiseException: the exception becomes the pending one of the
 *   current call (the host takes its own lock); the call returns normally.
 * GetEventInstance: the handler of the event whose hostWord was filled at
 *   registration, as a C function taking (self, declared parameters...) and
 *   returning the declared result; 0 when there is none.
 * NIMBinRuntime: false in the design environment.
 * NIMBGetChangeCount: a count the host raises before anything outside the
 *   module can change the module's state (a call of any row's function, a
 *   field written for a standard accessor, an event handler set); never 0.
 *   While it stands still, what the module derived from its state still
 *   holds. A control's behaviours are the module's own code and not counted
 *   (a script's handler they raise counts by its own calls).
 * lockPictureDescription: fills kind, width, height; false (zeroed) for nil
 *   or a non-picture. NIMBLockPictureDescription with kind 7: bitmapHandle is
 *   a bitmap of the os shim.
 * NIMBGetPictureMask, newPicture, NIMBBuildPictureFromBuffer: one lock, or nil.
 * GetControlBounds: window coordinates.
 */
#define NIMB_HOST_SERVICES(X)                                                                           \
    X(void, RegisterPluginVersion, (int32_t version), (version))                                        \
    X(double, NIMBGetZQVersion, (), ())                                                                 \
    X(void, PluginRegisterClass, (NIMBClassDefinition * definition), (definition))                     \
    X(void, PluginRegisterControl, (NIMBControlDefinition * definition), (definition))                 \
    X(NIMBObject, PluginNewInstance, (const char* className), (className))                              \
    X(void*, pluginObjectType, (const char* className), (className))                                    \
    X(NIMBObject, CreateInstance, (void* classReference), (classReference))                             \
    X(NIMBObject, PluginNewOfSameClass, (NIMBObject instance), (instance))                              \
    X(void, NIMBLockObject, (NIMBObject object), (object))                                              \
    X(void, NIMBUnlockObject, (NIMBObject object), (object))                                            \
    X(const char*, StringGetCString, (NIMBObject string), (string))                                     \
    X(NIMBObject, NIMBpathFromFolderItem, (NIMBObject folderItem), (folderItem))                        \
    X(void, NIMBUnlockString, (NIMBObject string), (string))                                            \
    X(void, RuntimeRaiseException, (NIMBObject exception), (exception))                                 \
    X(void*, GetEventInstance, (NIMBObject instance, intptr_t hostWord), (instance, hostWord))          \
    X(bool, NIMBinRuntime, (), ())                                                                      \
    X(uint64_t, NIMBGetChangeCount, (), ())                                                             \
    X(bool, NIMBGetPropValueInt, (NIMBObject object, const char* property, int32_t* value),             \
      (object, property, value))                                                                        \
    X(bool, lockPictureDescription, (NIMBObject picture, NIMBPictureDescription * description),        \
      (picture, description))                                                                           \
    X(void, unlockPictureDescription, (NIMBObject picture), (picture))                                  \
    X(bool, NIMBLockPictureDescription,                                                                 \
      (NIMBObject picture, NIMBPictureDescription * description, int32_t kind),                         \
      (picture, description, kind))                                                                     \
    X(NIMBObject, NIMBGetPictureMask, (NIMBObject picture, bool create), (picture, create))             \
    X(NIMBObject, newPicture, (int32_t width, int32_t height, int32_t depth), (width, height, depth))    \
    X(NIMBObject, NIMBBuildPictureFromBuffer,                                                           \
      (int32_t width, int32_t height, int32_t format, const void* buffer, int32_t rowBytes),            \
      (width, height, format, buffer, rowBytes))                                                        \
    X(HDC, NIMBGraphicsDC, (NIMBObject graphics), (graphics))                                           \
    X(void, drawPicturePrimitive, (HDC dc, NIMBObject picture, const NIMBRect* rect, int32_t flags),    \
      (dc, picture, rect, flags))                                                                       \
    X(void, GetControlBounds, (NIMBObject control, NIMBRect * bounds), (control, bounds))               \
    X(HWND, NIMBGetControlHandle, (NIMBObject control), (control))                                      \
    X(void, NIMBInvalidateControl, (NIMBObject control), (control))

/* A service our test programs offer their fixture modules, which cannot make
 * host strings themselves: a new host string of length bytes, one lock. */
#define NIMB_TEST_SERVICES(X) X(NIMBObject, TestMakeString, (const char* bytes, int32_t length), (bytes, length))

/* The function type of each service: nimb_service::PluginNewInstance, ... */
namespace nimb_service {
#define NIMB_SERVICE_TYPE(result, name, params, args) using name = result params;
NIMB_HOST_SERVICES(NIMB_SERVICE_TYPE)
NIMB_TEST_SERVICES(NIMB_SERVICE_TYPE)
#undef NIMB_SERVICE_TYPE
}  // namespace nimb_service

/* Fails to compile unless fn has the declared type of service `name`. */
#define NIMB_CHECK_SERVICE(name, fn)                                                                   \
    static_assert(std::is_same_v<std::remove_pointer_t<decltype(fn)>, ::nimb_service::name>,           \
                  #name " must have the signature its declaration gives")

#endif
