/*
 * The host's plug-in definition format: the records a module hands to
 * PluginRegisterClass and PluginRegisterControl, and the few host-side record
 * layouts a module may read directly. This is the whole contract between a
 * module and the host besides the services looked up by name.
 *
 * Port rules (64-bit): every word that holds an address (string, function,
 * table) is pointer-sized; the standard-accessor marker is an all-ones
 * pointer; the other words stay 32-bit integers, in record order, with the
 * compiler's natural alignment.
 */
#ifndef NIMB_PLUGIN_H
#define NIMB_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A host object reference: the instance's address, 0 is nil. */
typedef struct NIMBInstance* NIMBObject;

/* The host's look-up function handed to NIMBPluginMain. */
typedef void* (*NIMBResolver)(const char* serviceName);

#define NIMB_PLUGIN_VERSION 8
#define NIMB_STANDARD_ACCESSOR ((void*)(intptr_t)-1)

/* Byte offset of the 32-bit length inside a host string record. */
#define NIMB_STRING_LENGTH_OFFSET 12

typedef struct NIMBPropertyDefinition {
    const char* group;   /* "Initial State", "Runtime State" or 0 */
    const char* name;
    const char* type;    /* host type name or registered class name */
    int32_t flags;
    void* getter;        /* function, 0 (not readable) or NIMB_STANDARD_ACCESSOR */
    void* setter;        /* function, 0 (read-only) or NIMB_STANDARD_ACCESSOR */
    int32_t param;       /* handed to accessors; field offset for standard ones */
    intptr_t reserved[3];
} NIMBPropertyDefinition;

typedef struct NIMBMethodDefinition {
    void* function;
    void* setter;        /* 0, or the function an assignment calls */
    const char* declaration;
    int32_t flags;
} NIMBMethodDefinition;

typedef struct NIMBEventDefinition {
    const char* declaration;
    intptr_t hostWord;   /* 0 in the table; filled by the host at registration */
} NIMBEventDefinition;

typedef struct NIMBEventInstance {
    const char* name;    /* an event declared by the superclass */
    void* function;
} NIMBEventInstance;

typedef struct NIMBClassDefinition {
    int32_t version;
    const char* name;
    const char* superName;
    int32_t dataSize;
    int32_t systemUse;   /* host: offset of this class's record in an instance */
    void (*constructor)(NIMBObject);
    void (*destructor)(NIMBObject);
    NIMBPropertyDefinition* properties;
    int32_t propertyCount;
    NIMBMethodDefinition* methods;
    int32_t methodCount;
    NIMBEventDefinition* events;
    int32_t eventCount;
    NIMBEventInstance* eventInstances;
    int32_t eventInstanceCount;
    intptr_t reserved[6];
} NIMBClassDefinition;

#define NIMB_BEHAVIOUR_SLOTS 28

enum {
    kNIMBBehaviourConstructor = 0,
    kNIMBBehaviourDestructor = 1,
    kNIMBBehaviourRedraw = 2,
    kNIMBBehaviourMouseDown = 3,
    kNIMBBehaviourMouseDrag = 4,
    kNIMBBehaviourMouseUp = 5,
    kNIMBBehaviourOpen = 9,
    kNIMBBehaviourClose = 10,
    kNIMBBehaviourDrawOffscreen = 12
};

typedef struct NIMBControlBehaviour {
    void* slots[NIMB_BEHAVIOUR_SLOTS];
} NIMBControlBehaviour;

typedef struct NIMBControlDefinition {
    int32_t version;
    const char* name;
    int32_t dataSize;
    int32_t flags;
    int32_t toolbarPicture;
    int32_t toolbarDownPicture;
    int32_t defaultWidth;
    int32_t defaultHeight;
    NIMBPropertyDefinition* properties;
    int32_t propertyCount;
    NIMBMethodDefinition* methods;
    int32_t methodCount;
    NIMBEventDefinition* events;
    int32_t eventCount;
    NIMBControlBehaviour* behaviour;
    int32_t systemUse;   /* host: offset of the control's record in an instance */
    intptr_t reserved[7];
} NIMBControlDefinition;

/* A rectangle as the host's control services use it. */
typedef struct NIMBRect {
    int16_t top, left, bottom, right;
} NIMBRect;

/* The host's description of a locked picture (24 bytes). With kind 7 the
 * second word is a bitmap handle of the os shim (GetObjectA answers it). */
typedef struct NIMBPictureDescription {
    int32_t kind;
    uint32_t bitmapHandle;
    int32_t width;
    int32_t height;
    int32_t reserved[2];
} NIMBPictureDescription;

#define NIMB_PICTURE_DESCRIPTION_BITMAP 7

/* Format codes of NIMBBuildPictureFromBuffer. */
enum {
    kNIMBBufferRGB = 1,   /* 3 bytes a pixel R, G, B */
    kNIMBBufferBGR = 2,   /* 3 bytes a pixel B, G, R */
    kNIMBBufferARGB = 3   /* 4 bytes a pixel A, R, G, B */
};

#ifdef __cplusplus
}

static_assert(sizeof(NIMBPictureDescription) == 24, "picture description is 24 bytes");
static_assert(offsetof(NIMBPropertyDefinition, getter) % sizeof(void*) == 0, "address words are pointer-aligned");
static_assert(offsetof(NIMBClassDefinition, systemUse) == offsetof(NIMBClassDefinition, dataSize) + 4,
              "system-use word follows the data size");
static_assert(sizeof(NIMBControlBehaviour) == NIMB_BEHAVIOUR_SLOTS * sizeof(void*), "28 slots");
static_assert(sizeof(NIMBRect) == 8, "four 16-bit values");
#endif

#endif
