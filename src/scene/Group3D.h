// An element holding an ordered list of other elements. The group has no
// transform of its own when drawn: at each update the change of its placement
// since the last update is carried over to every member, which moves and
// swings the members rigidly with the group.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"
#include "plugin/SimpleVector.h"

namespace orvex {

struct Group3DData {
    SimpleVector<NIMBObject> Members;  // growth step 16; one lock per entry; never nil
    TQ3Point3D LastPosition;           // the group position last carried over
    TQ3Quaternion LastOrientation;     // the group orientation last carried over
};

extern NIMBClassDefinition gGroup3DDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gGroup3DMembers;

// The Group3D record; nullptr for nil.
Group3DData* GroupRecord(NIMBObject group);

// Carries the group's placement changes over to its members (the move first,
// then the turn about the group's new position). A member's placement object
// that is also this group's, or that of a group holding it, is left as the
// script set it.
void UpdateGroup(NIMBObject group);

// Whether target is from itself or stands anywhere inside from's groups.
bool Reaches(NIMBObject from, NIMBObject target);

// Members without taking a lock; nil past the end.
uint32_t GroupMemberCount(NIMBObject group);
NIMBObject GroupMember(NIMBObject group, uint32_t index);

}  // namespace orvex
