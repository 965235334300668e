// Groups: an ordered list of entries, each holding one reference and named
// by a position that is unique within the group for as long as the entry
// lives. Groups hold shapes and attribute sets; display groups submit their
// members in order; light groups hold lights only.
#pragma once

#include <list>
#include <memory>
#include <unordered_map>

#include "Q3Engine.h"
#include "core/Object.h"

namespace q3 {

class GroupPickPlan;

class Group : public Object {
public:
    explicit Group(std::initializer_list<TQ3ObjectType> types) : Object(types) {}
    ~Group() override { Empty(); }

    struct Entry {
        TQ3GroupPosition position;
        TQ3Object object;
    };

    // Adds (a new reference to) object at the end; 0 on failure.
    TQ3GroupPosition Add(TQ3Object object);
    void Empty();
    Entry* At(TQ3GroupPosition position);   // null (kQ3ErrorInvalidParameter) for a stale position
    TQ3Status Replace(TQ3GroupPosition position, TQ3Object object);
    TQ3Object Remove(TQ3GroupPosition position);
    TQ3GroupPosition First() const { return entries_.empty() ? 0 : entries_.front().position; }
    TQ3GroupPosition Last() const { return entries_.empty() ? 0 : entries_.back().position; }
    TQ3GroupPosition Next(TQ3GroupPosition position);      // 0 at the end
    TQ3GroupPosition Previous(TQ3GroupPosition position);  // 0 at the start
    TQ3Uns32 Count() const { return static_cast<TQ3Uns32>(entries_.size()); }
    const std::list<Entry>& Entries() const { return entries_; }

    // Whether this group may hold the object (type and no cycle).
    bool Accepts(TQ3Object object);
    // Whether group is this one or (recursively) one of its members.
    bool Reaches(const Group* group, int depth = 0) const;

    TQ3Status Submit(TQ3ViewObject view) override;

    TQ3DisplayGroupState state = kQ3DisplayGroupStateMaskIsDrawn | kQ3DisplayGroupStateMaskIsPicked |
                                 kQ3DisplayGroupStateMaskIsWritten;
    // How picks walk this group, kept until the scene is next edited.
    std::shared_ptr<GroupPickPlan> pickPlan;

private:
    // A submission walking the entries in place. Entries taken out under it
    // are stepped over; the member being submitted, when it is taken out or
    // replaced, is kept alive until its submission returns.
    struct Walk {
        std::list<Entry>::iterator next;
        std::list<Entry>::iterator current;  // meaningful while visiting
        bool visiting = false;
        TQ3Object kept = 0;                  // our reference to the member being submitted
        Walk* outer = nullptr;
    };
    TQ3GroupPosition NewPosition();
    // Keeps the member a walk is submitting alive when its entry goes.
    void KeepVisited(Walk& walk, TQ3Object member);
    std::list<Entry> entries_;
    Walk* walks_ = nullptr;
    std::unordered_map<TQ3GroupPosition, std::list<Entry>::iterator> index_;
    TQ3GroupPosition lastPosition_ = 0;
};

}  // namespace q3
