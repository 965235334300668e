// The script-visible three-component vector. Other classes read and write
// any Vector3D's record directly through Vector3DRecord, and hand new vectors
// to scripts through NewVector3D.
#pragma once

#include <cstddef>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"

namespace orvex {

// Components in single precision, each rounded once when written.
struct Vector3DData {
    float x;
    float y;
    float z;
};
static_assert(offsetof(Vector3DData, x) == 0 && offsetof(Vector3DData, y) == 4 &&
                  offsetof(Vector3DData, z) == 8 && sizeof(Vector3DData) == 12,
              "the property rows address the components by these offsets");

extern NIMBClassDefinition gVector3DDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gVector3DMembers;

// The record of a Vector3D instance; nullptr for nil.
Vector3DData* Vector3DRecord(NIMBObject vector);

// A fresh Vector3D carrying one lock for the caller (0, 0, 0), or nil when
// the host makes none. The class reference is looked up once and kept.
NIMBObject NewVector3D();
// The same, set to the given components; nil when none is made.
NIMBObject NewVector3D(float x, float y, float z);

inline TQ3Point3D ToPoint3D(const Vector3DData& v) { return TQ3Point3D{v.x, v.y, v.z}; }
inline TQ3Vector3D ToVector3D(const Vector3DData& v) { return TQ3Vector3D{v.x, v.y, v.z}; }
inline Vector3DData FromPoint3D(const TQ3Point3D& p) { return Vector3DData{p.x, p.y, p.z}; }
inline Vector3DData FromVector3D(const TQ3Vector3D& v) { return Vector3DData{v.x, v.y, v.z}; }

}  // namespace orvex
