// A display group submits its entries in place, with no copy of the list: a
// member that changes the group while it is being submitted (takes itself or
// the next member out, replaces itself, empties the group, keeps adding)
// leaves a walk that visits what is still there, keeps the member alive until
// its submission returns, and ends.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "core/Object.h"

namespace {

std::vector<std::string> gLog;

// A shape that logs its submissions and its end, and runs an action when submitted.
class Probe : public q3::Object {
public:
    Probe(std::string name, std::function<void()> action)
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeGeometry, kQ3GeometryTypeBox}),
          name_(std::move(name)),
          action_(std::move(action)) {}
    ~Probe() override { gLog.push_back("~" + name_); }
    TQ3Status Submit(TQ3ViewObject) override {
        gLog.push_back(name_);
        if (action_) action_();
        gLog.push_back(name_ + " done");
        return kQ3Success;
    }

private:
    std::string name_;
    std::function<void()> action_;
};

TQ3Object NewProbe(const std::string& name, std::function<void()> action = {}) {
    return q3::Register(std::make_unique<Probe>(name, std::move(action)));
}

using GroupWalkTest = EngineTest;

TEST_F(GroupWalkTest, AMemberChangingTheGroupWhileSubmitted) {
    struct Case {
        const char* name;
        // Given the group and the positions of a, meddler, b, c; runs inside the meddler's submission.
        std::function<void(TQ3GroupObject, std::vector<TQ3GroupPosition>&)> meddle;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"takes itself and the next member out",
         [](TQ3GroupObject g, std::vector<TQ3GroupPosition>& at) {
             Q3Object_Dispose(Q3Group_RemovePosition(g, at[1]));
             Q3Object_Dispose(Q3Group_RemovePosition(g, at[2]));
         },
         {"a", "a done", "m", "~b", "m done", "~m", "c", "c done"}},
        {"replaces itself and the next member",
         [](TQ3GroupObject g, std::vector<TQ3GroupPosition>& at) {
             TQ3Object d = NewProbe("d");
             Q3Group_SetPositionObject(g, at[1], d);
             Q3Group_SetPositionObject(g, at[2], d);
             Q3Object_Dispose(d);
         },
         {"a", "a done", "m", "~b", "m done", "~m", "d", "d done", "c", "c done"}},
        {"empties the group",
         [](TQ3GroupObject g, std::vector<TQ3GroupPosition>&) { Q3Group_EmptyObjects(g); },
         {"a", "a done", "m", "~a", "~b", "~c", "m done", "~m"}},
        {"keeps adding members",
         [](TQ3GroupObject g, std::vector<TQ3GroupPosition>&) {
             TQ3Object e = NewProbe("e");
             Q3Group_AddObject(g, e);
             Q3Object_Dispose(e);
         },
         {"a", "a done", "m", "m done", "b", "b done", "c", "c done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLog.clear();
        TQ3GroupObject group = Q3DisplayGroup_New();
        std::vector<TQ3GroupPosition> at;
        for (const char* name : {"a", "m", "b", "c"}) {
            std::function<void()> action;
            if (name[0] == 'm') action = [&] { c.meddle(group, at); };
            TQ3Object probe = NewProbe(name, action);
            at.push_back(Q3Group_AddObject(group, probe));
            Q3Object_Dispose(probe);
        }
        TQ3ViewObject view = Q3View_New();
        ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
        EXPECT_EQ(Q3DisplayGroup_Submit(group, view), kQ3Success);
        TQ3BoundingBox box;
        EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);
        EXPECT_EQ(gLog, c.log);
        Q3Object_Dispose(view);
        Q3Object_Dispose(group);
    }
    gLog.clear();
}

}  // namespace
