// The host's services as a module sees them: C functions answered by name by
// Host::Resolve. This header is the one place their signatures are written
// down; a module declares the same signatures on its side (it must not
// include this header).
//
// Widths follow the 64-bit port rules: object references are pointer-sized
// (NIMBObject, nullptr is nil), Integer and Color are int32_t, Boolean is bool
// (one byte), Double is double. Every service accepts nil and garbage
// references without harm: a reference the host does not know answers
// 0 / nil / false and changes nothing.
//
//   void        RegisterPluginVersion(int32_t version);
//   double      NIMBGetZQVersion(void);                  // HostOptions::version
//   void        PluginRegisterClass(NIMBClassDefinition* definition);
//   void        PluginRegisterControl(NIMBControlDefinition* definition);
//       The host fills the definition's systemUse word and every event row's
//       hostWord; a definition it refuses (missing superclass, duplicate
//       name, bad version or sizes) is reported as an error by Host::Load.
//   NIMBObject  PluginNewInstance(const char* className);
//       A new instance with one lock for the caller, constructors run base
//       first; nil for an unknown class. Names host classes too
//       ("OutOfBoundsException", "NilObjectException", "Picture", ...).
//   void*       pluginObjectType(const char* className); // class reference or 0,
//                                                        // valid while the module is loaded
//   NIMBObject  CreateInstance(void* classReference);    // as PluginNewInstance; 0 gives nil
//   NIMBObject  PluginNewOfSameClass(NIMBObject instance);
//       A new instance of the instance's exact class (script classes too), one lock.
//   void        NIMBLockObject(NIMBObject object);       // nil ignored
//   void        NIMBUnlockObject(NIMBObject object);     // nil ignored; last unlock destroys
//   const char* StringGetCString(NIMBObject string);
//       Address of the string's bytes (zero-terminated; may hold embedded zeros,
//       the length is the int32_t at byte NIMB_STRING_LENGTH_OFFSET of the
//       record). Nil or a non-string answers "" (length 0 for nil).
//   NIMBObject  NIMBpathFromFolderItem(NIMBObject folderItem);
//       A new host string holding the native path, one lock: release it with
//       NIMBUnlockString. Nil for nil or a non-folder-item.
//   void        NIMBUnlockString(NIMBObject string);     // as NIMBUnlockObject
//   void        RuntimeRaiseException(NIMBObject exception);
//       Stores the exception as the pending one of the current call (the host
//       takes its own lock); the call returns normally to the module and the
//       caller sees CallResult::exceptionClass afterwards.
//   void*       GetEventInstance(NIMBObject instance, intptr_t hostWord);
//       The handler of the event whose hostWord was filled at registration, as a
//       C function taking (NIMBObject self, declared parameters...) and
//       returning the declared result; 0 when the instance has none.
//   bool        NIMBinRuntime(void);                     // false in the design environment
//   bool        NIMBGetPropValueInt(NIMBObject object, const char* property, int32_t* value);
//
// Pictures, graphics and controls (host/src/picture, host/src/window):
//   bool        lockPictureDescription(NIMBObject picture, NIMBPictureDescription* description);
//       Fills the description (kind, width, height); false (description zeroed)
//       for nil or a non-picture. Valid until unlockPictureDescription.
//   void        unlockPictureDescription(NIMBObject picture);
//   bool        NIMBLockPictureDescription(NIMBObject picture, NIMBPictureDescription* description,
//                                          int32_t kind);   // kind 7: bitmapHandle is an HBITMAP word
//   NIMBObject  NIMBGetPictureMask(NIMBObject picture, bool create);  // one lock, or nil
//   NIMBObject  newPicture(int32_t width, int32_t height, int32_t depth);  // one lock, or nil
//   NIMBObject  NIMBBuildPictureFromBuffer(int32_t width, int32_t height, int32_t format,
//                                          const void* buffer, int32_t rowBytes);  // one lock, or nil
//   HDC         NIMBGraphicsDC(NIMBObject graphics);
//   void        drawPicturePrimitive(HDC dc, NIMBObject picture, const NIMBRect* rect, int32_t flags);
//   void        GetControlBounds(NIMBObject control, NIMBRect* bounds);  // window coordinates
//   HWND        NIMBGetControlHandle(NIMBObject control);
//   void        NIMBInvalidateControl(NIMBObject control);
//
// Control behaviours (NIMBControlBehaviour slots), called by the host:
//   0 constructor, 1 destructor, 9 open, 10 close:  void (NIMBObject control)
//   2 redraw, 12 draw offscreen:                     void (NIMBObject control, NIMBObject graphics)
//   3 mouse down:                                    bool (NIMBObject control, int32_t x, int32_t y)
//   4 mouse drag, 5 mouse up:                        void (NIMBObject control, int32_t x, int32_t y)
//
// Adding a service: call RegisterService from a static initializer in any
// file under host/src (the host library is linked whole, so every such file
// is present in each program), e.g.
//   static const orvex::host::ServiceRegistration kNewPicture("newPicture", (void*)&NewPictureService);
// Registrations live for the process and survive Host::Reset; a later
// registration of the same name replaces the earlier one, and any
// registration replaces the host core's own answer for that name.
//
// Host classes (e.g. "Picture") belong to one host: register them from an
// init hook, which runs for every new host (Host::Reset and the first
// Host::Get) before any module is loaded:
//   static void AddPictureClass(orvex::host::Host& host) { host.RegisterHostClass(...); }
//   static const orvex::host::HostInitRegistration kPictureInit(&AddPictureClass);
#pragma once

#include <cstdint>
#include <string>

#include "OsWindows.h"
#include "nimb_plugin.h"

namespace orvex::host {

void RegisterService(const char* name, void* fn);

// The address registered under a name, or nullptr; ignores test-mode hiding.
void* FindService(const std::string& name);

struct ServiceRegistration {
    ServiceRegistration(const char* name, void* fn) { RegisterService(name, fn); }
};

class Host;
using HostInitFn = void (*)(Host& host);
void RegisterHostInit(HostInitFn fn);

struct HostInitRegistration {
    explicit HostInitRegistration(HostInitFn fn) { RegisterHostInit(fn); }
};

// The signatures above as types, for callers on the host side.
using RegisterPluginVersionFn = void (*)(int32_t);
using GetZQVersionFn = double (*)();
using RegisterClassFn = void (*)(NIMBClassDefinition*);
using RegisterControlFn = void (*)(NIMBControlDefinition*);
using NewInstanceFn = NIMBObject (*)(const char*);
using ObjectTypeFn = void* (*)(const char*);
using CreateInstanceFn = NIMBObject (*)(void*);
using ObjectFn = void (*)(NIMBObject);
using NewOfSameClassFn = NIMBObject (*)(NIMBObject);
using StringGetCStringFn = const char* (*)(NIMBObject);
using PathFromFolderItemFn = NIMBObject (*)(NIMBObject);
using GetEventInstanceFn = void* (*)(NIMBObject, intptr_t);
using InRuntimeFn = bool (*)();
using GetPropValueIntFn = bool (*)(NIMBObject, const char*, int32_t*);
using LockPictureDescriptionFn = bool (*)(NIMBObject, NIMBPictureDescription*);
using NIMBLockPictureDescriptionFn = bool (*)(NIMBObject, NIMBPictureDescription*, int32_t);
using GetPictureMaskFn = NIMBObject (*)(NIMBObject, bool);
using NewPictureFn = NIMBObject (*)(int32_t, int32_t, int32_t);
using BuildPictureFromBufferFn = NIMBObject (*)(int32_t, int32_t, int32_t, const void*, int32_t);
using GraphicsDCFn = HDC (*)(NIMBObject);
using DrawPicturePrimitiveFn = void (*)(HDC, NIMBObject, const NIMBRect*, int32_t);
using GetControlBoundsFn = void (*)(NIMBObject, NIMBRect*);
using GetControlHandleFn = HWND (*)(NIMBObject);

using BehaviourFn = void (*)(NIMBObject);
using BehaviourGraphicsFn = void (*)(NIMBObject, NIMBObject);
using BehaviourMouseDownFn = bool (*)(NIMBObject, int32_t, int32_t);
using BehaviourMouseFn = void (*)(NIMBObject, int32_t, int32_t);

}  // namespace orvex::host
