// The host's services: C functions answered by name by Host::Resolve. Their
// signatures and meaning are declared once, in nimb_services.h, which
// modules read too; every function offered here is checked against it.
//
// Control behaviours (NIMBControlBehaviour slots), called by the host:
//   0 constructor, 1 destructor, 9 open, 10 close:  void (NIMBObject control)
//   2 redraw, 12 draw offscreen:                     void (NIMBObject control, NIMBObject graphics)
//   3 mouse down:                                    bool (NIMBObject control, int32_t x, int32_t y)
//   4 mouse drag, 5 mouse up:                        void (NIMBObject control, int32_t x, int32_t y)
//
// Adding a service: declare it in nimb_services.h, then register it from a
// static initializer in any file under host/src (the host library is linked
// whole, so every such file is present in each program), e.g.
//   ORVEX_SERVICE(kNewPicture, newPicture, &NewPictureService);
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

#include "nimb_services.h"

namespace orvex::host {

void RegisterService(const char* name, void* fn);

// The address registered under a name, or nullptr; ignores test-mode hiding.
void* FindService(const std::string& name);

struct ServiceRegistration {
    ServiceRegistration(const char* name, void* fn) { RegisterService(name, fn); }
};

// A registration of fn under the service's name, checked against its declaration.
#define ORVEX_SERVICE(variable, name, fn) \
    NIMB_CHECK_SERVICE(name, fn);         \
    const ::orvex::host::ServiceRegistration variable(#name, reinterpret_cast<void*>(fn))

class Host;
using HostInitFn = void (*)(Host& host);
void RegisterHostInit(HostInitFn fn);

struct HostInitRegistration {
    explicit HostInitRegistration(HostInitFn fn) { RegisterHostInit(fn); }
};

// Behaviour slots as types, for the host's callers.
using BehaviourFn = void (*)(NIMBObject);
using BehaviourGraphicsFn = void (*)(NIMBObject, NIMBObject);
using BehaviourMouseDownFn = bool (*)(NIMBObject, int32_t, int32_t);
using BehaviourMouseFn = void (*)(NIMBObject, int32_t, int32_t);

}  // namespace orvex::host
