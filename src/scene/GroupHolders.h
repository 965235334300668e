// Which groups hold each group as a member: the way up the scene, so that
// the cycle check of Append costs what the receiving group's ancestors cost
// rather than what the appended subtree holds, and so that a group can tell
// the placement objects of the groups around it from its members' own.
//
// The links are kept apart from the groups' records and name groups by
// reference only: forgetting a group never reads a member, which may already
// have gone when the host tears everything down at once.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "nimb_plugin.h"

namespace orvex {

// One link per entry of holder's list, so an element standing twice in a
// group keeps a link until both entries are gone. Only groups get links.
void AddHolder(NIMBObject member, NIMBObject holder);
void RemoveHolder(NIMBObject member, NIMBObject holder);

// Drops every link of a group that goes: its own holders and its place as
// holder of each of its members.
void ForgetGroup(NIMBObject group, const NIMBObject* members, uint32_t count);

// The groups holding group directly (with repeats), empty for none.
const std::vector<NIMBObject>& HoldersOf(NIMBObject group);

// The group and every group that holds it, directly or through others.
std::unordered_set<NIMBObject> GroupAndAncestors(NIMBObject group);

}  // namespace orvex
