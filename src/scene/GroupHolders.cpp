/*
 * Maps each member to the groups listing it and follows those links upward to collect ancestors.
 * All functions share one map, which must change along with the groups' lists, or the climb misses
 * or invents ancestors.
 */
#include "scene/GroupHolders.h"

#include <algorithm>
#include <unordered_map>

namespace orvex {
namespace {

using Links = std::unordered_map<NIMBObject, std::vector<NIMBObject>>;

Links& HolderLinks() {
    static Links links;
    return links;
}

}  // namespace

void AddHolder(NIMBObject member, NIMBObject holder) {
    if (member == nullptr || holder == nullptr) return;
    HolderLinks()[member].push_back(holder);
}

void RemoveHolder(NIMBObject member, NIMBObject holder) {
    Links& links = HolderLinks();
    auto it = links.find(member);
    if (it == links.end()) return;
    std::vector<NIMBObject>& holders = it->second;
    auto found = std::find(holders.begin(), holders.end(), holder);
    if (found == holders.end()) return;
    *found = holders.back();
    // The last link has filled the gap, so order is not kept: removing A from A, B, C leaves C, B.
    holders.pop_back();
    if (holders.empty()) links.erase(it);
}

void ForgetGroup(NIMBObject group, const NIMBObject* members, uint32_t count) {
    HolderLinks().erase(group);
    // A member listed twice comes up twice, which drops both its links.
    for (uint32_t i = 0; i < count; ++i) RemoveHolder(members[i], group);
}

// The reference dangles once the group's last link is removed.
const std::vector<NIMBObject>& HoldersOf(NIMBObject group) {
    static const std::vector<NIMBObject> kNone;
    const Links& links = HolderLinks();
    auto it = links.find(group);
    return it == links.end() ? kNone : it->second;
}

std::unordered_set<NIMBObject> GroupAndAncestors(NIMBObject group) {
    std::unordered_set<NIMBObject> found{group};
    std::vector<NIMBObject> pending{group};
    while (!pending.empty()) {
        NIMBObject next = pending.back();
        pending.pop_back();
        // A holder reached by two paths, or listed twice, is queued once.
        for (NIMBObject holder : HoldersOf(next))
            if (found.insert(holder).second) pending.push_back(holder);
    }
    return found;
}

}  // namespace orvex
