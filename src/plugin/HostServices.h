// The host's services, one lazily bound stub each. A stub looks its service
// up by name on first use and keeps the address; when the host has no such
// service the stub answers 0, nil, false (0.0 for the version) and looks the
// name up again next time, so a host that adds a service later is still found.
//
// The signatures are the host's own (64-bit port: object references are
// pointer-sized, Integer and Color int32_t, Boolean bool, Double double).
#pragma once

#include <cstdint>
#include <type_traits>

#include "OsWindows.h"
#include "nimb_plugin.h"

namespace orvex {

// Every service the module uses: X(result, name, (parameters), (arguments)).
#define ORVEX_HOST_SERVICES(X)                                                                          \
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

namespace nimb {

#define ORVEX_DECLARE_HOST_SERVICE(result, name, params, args) result name params;
ORVEX_HOST_SERVICES(ORVEX_DECLARE_HOST_SERVICE)
#undef ORVEX_DECLARE_HOST_SERVICE

// Keeps the host's look-up function and forgets every cached address, so a
// module entered again by another host never calls the previous one's.
void SetHostResolver(NIMBResolver resolver);

}  // namespace nimb

// Makes an instance of the named exception class ("OutOfBoundsException",
// "NilObjectException") and raises it; the host takes its own lock, ours is
// given back. Nothing happens when the host cannot make the class.
void RaiseException(const char* className);

// A class reference looked up by name (pluginObjectType) on first need and
// kept while the same host is bound; nil answers are looked up again.
class ClassReference {
public:
    constexpr explicit ClassReference(const char* className) : className_(className) {}
    void* Get();
    // A new instance of the class with one lock for the caller, or nil.
    NIMBObject NewInstance();

private:
    const char* className_;
    void* reference_ = nullptr;
    uint32_t binding_ = 0;
};

// A class's (or the control's) record inside an instance: the instance
// address plus the offset the host wrote into the definition's system-use
// word. Nil gives nullptr.
template <typename T, typename Definition>
T* InstanceData(NIMBObject instance, const Definition& definition) {
    static_assert(std::is_same_v<Definition, NIMBClassDefinition> || std::is_same_v<Definition, NIMBControlDefinition>,
                  "a class or control definition");
    if (instance == nullptr) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(instance) + definition.systemUse);
}

}  // namespace orvex
