#include "scene/Submission.h"

#include <cstdlib>
#include <cstring>

#include "plugin/Diagnostics.h"
#include "plugin/EngineUse.h"
#include "plugin/HostServices.h"
#include "scene/Element3D.h"
#include "scene/Group3D.h"
#include "values/Bounds3D.h"

namespace orvex {
namespace {

// A bounds computation started from a Render handler inside a bounds pass
// runs in a view of its own; one started inside that nested pass computes
// nothing. So an element bounding itself (or its group) from its handler
// ends, and a group of n such members costs n * n handler calls, not n to a
// power that grows with the depth.
constexpr int kMaxBoundsNesting = 2;
int gBoundsNesting = 0;

// Groups nested deeper than this are left out of submission and bounds
// updates, so that a script's endless chain of groups cannot exhaust the stack.
constexpr int kMaxGroupDepth = 512;
int gSubmitDepth = 0;
int gUpdateDepth = 0;

class GroupLevel {
public:
    explicit GroupLevel(int& depth) : depth_(depth) { ++depth_; }
    ~GroupLevel() { --depth_; }
    GroupLevel(const GroupLevel&) = delete;
    GroupLevel& operator=(const GroupLevel&) = delete;

private:
    int& depth_;
};

TQ3ViewObject NewBoundsView() {
    TQ3ViewObject view = Q3View_New();
    TQ3ViewAngleAspectCameraData data{};
    data.cameraData.placement.cameraLocation = TQ3Point3D{0, 1, 10};
    data.cameraData.placement.pointOfInterest = TQ3Point3D{0, 0, 0};
    data.cameraData.placement.upVector = TQ3Vector3D{0, 1, 0};
    data.cameraData.range = TQ3CameraRange{1, 10000};
    data.cameraData.viewPort = TQ3CameraViewPort{{-1, 1}, 2, 2};
    data.fov = 0.7853982f;
    data.aspectRatioXToY = 1;
    TQ3CameraObject camera = Q3ViewAngleAspectCamera_New(&data);
    Q3View_SetCamera(view, camera);
    if (camera != 0) Q3Object_Dispose(camera);
    return view;
}

// A module-wide engine object, made on first need and made again when its
// handle went dead: the handle reaches scripts (the view in Render, the
// shader through a guessed handle), and a script may have disposed it.
TQ3Object LiveModuleObject(TQ3Object& slot, TQ3Object (*make)()) {
    if (slot != 0 && Q3Object_IsValid(slot) != kQ3True) slot = 0;
    if (slot == 0) slot = make();
    return slot;
}

// Keeps an object alive while script code that runs inside may drop its locks.
class Held {
public:
    explicit Held(NIMBObject object) : object_(object) { nimb::NIMBLockObject(object_); }
    ~Held() { nimb::NIMBUnlockObject(object_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    NIMBObject object_;
};

}  // namespace

Leaf ReadLeaf(NIMBObject element, Element3DData& data) {
    Leaf leaf;
    leaf.element = element;
    leaf.translation = ToVector3D(ElementPosition(data));
    leaf.orientation = ElementOrientation(data);
    leaf.scale = ToVector3D(ElementScale(data));
    leaf.nullShader = data.NullShader != 0;
    leaf.backFaces = data.RenderBackFaces != 0;
    leaf.handler = nimb::GetEventInstance(element, RenderEventWord());
    return leaf;
}

TQ3ViewObject LiveBoundsView(TQ3ViewObject& slot) { return LiveModuleObject(slot, &NewBoundsView); }

bool CullingOn() {
    const char* setting = std::getenv("ORVEX_CULLING");
    return setting == nullptr || std::strcmp(setting, "off") != 0;
}

void SubmitLeaf(const Leaf& leaf, TQ3ViewObject view) {
    Q3Push_Submit(view);
    Q3TranslateTransform_Submit(&leaf.translation, view);
    Q3QuaternionTransform_Submit(&leaf.orientation, view);
    Q3ScaleTransform_Submit(&leaf.scale, view);
    Q3PickIDStyle_Submit(reinterpret_cast<TQ3PickID>(leaf.element), view);
    if (leaf.nullShader) Q3Shader_Submit(LiveModuleObject(NullIlluminationShader, &Q3NULLIllumination_New), view);
    if (leaf.backFaces) Q3BackfacingStyle_Submit(kQ3BackfacingStyleFlip, view);
    if (leaf.handler != nullptr)
        reinterpret_cast<RenderHandler>(leaf.handler)(leaf.element, static_cast<int32_t>(view));
    // The handler may have changed anything; only the view is used from here.
    Q3Pop_Submit(view);
}

// Only groups are locked while they are submitted: their member list is read
// again after each member's handler ran, and a handler may take the group out
// of the scene. A leaf is reached through a group (or the caller) that holds
// it, nothing runs before its handler, and nothing reads it after: so a pass
// over n leaves costs no lock each.
void SubmitElement(NIMBObject element, TQ3ViewObject view, LeafFilter* filter) {
    Element3DData* data = ElementRecord(element);
    if (data == nullptr || !data->Visible) return;
    if (data->IsGroup) {
        if (gSubmitDepth >= kMaxGroupDepth) return;
        Held held(element);
        GroupLevel level(gSubmitDepth);
        UpdateGroup(element);
        // A member's handler may change the list: the count is read afresh each time.
        for (uint32_t i = 0; i < GroupMemberCount(element); ++i) SubmitElement(GroupMember(element, i), view, filter);
        return;
    }
    const Leaf leaf = ReadLeaf(element, *data);
    if (filter != nullptr)
        filter->Reached(leaf, view);
    else
        SubmitLeaf(leaf, view);
}

void ComputeBoundsInto(NIMBObject element, NIMBObject bounds) {
    const Element3DData* data = ElementRecord(element);
    const Bounds3DData* target = Bounds3DRecord(bounds);
    if (data == nullptr || target == nullptr || !data->Visible) return;
    const int32_t type = target->type;
    if (type != kBoundsTypeSphere && type != kBoundsTypeBox) return;
    if (gBoundsNesting >= kMaxBoundsNesting) return;

    // The module-wide view serves the outermost computation; one started from
    // a Render handler inside it gets a view of its own for its own result.
    const bool nested = gBoundsNesting > 0;
    const TQ3ViewObject view = nested ? NewBoundsView() : LiveBoundsView(BoundsView);
    Held heldElement(element);
    Held heldBounds(bounds);
    ++gBoundsNesting;

    // The result is gathered apart from the record, which handlers may change.
    Bounds3DData result = *target;
    if (type == kBoundsTypeSphere) {
        Q3View_StartBoundingSphere(view, kQ3ComputeBoundsExact);
        RunPasses([&] { SubmitElement(element, view); },
                  [&] { return Q3View_EndBoundingSphere(view, &result.sphere); });
    } else {
        Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact);
        RunPasses([&] { SubmitElement(element, view); }, [&] { return Q3View_EndBoundingBox(view, &result.box); });
    }

    --gBoundsNesting;
    if (nested && view != 0) Q3Object_Dispose(view);
    if (Bounds3DData* stored = Bounds3DRecord(bounds)) {
        if (type == kBoundsTypeSphere) {
            stored->sphere = result.sphere;
            stored->box.isEmpty = kQ3True;
        } else {
            stored->box = result.box;
            stored->sphere.isEmpty = kQ3True;
        }
    }
}

NIMBObject ComputeBounds(NIMBObject self, int32_t type) {
    NIMBObject bounds = nimb::PluginNewInstance("Bounds3D");
    Bounds3DData* data = Bounds3DRecord(bounds);
    if (data == nullptr) return bounds;
    data->type = type;
    ComputeBoundsInto(self, bounds);
    return bounds;
}

void UpdateBounds(NIMBObject self) {
    const Element3DData* data = ElementRecord(self);
    if (data == nullptr || !data->Visible) return;
    if (!data->IsGroup) {
        // The computation holds the leaf and its bounds itself.
        if (NIMBObject bounds = data->Bounds) ComputeBoundsInto(self, bounds);
        return;
    }
    if (gUpdateDepth >= kMaxGroupDepth) return;
    Held held(self);
    GroupLevel level(gUpdateDepth);
    UpdateGroup(self);
    for (uint32_t i = 0; i < GroupMemberCount(self); ++i) UpdateBounds(GroupMember(self, i));
    if (NIMBObject bounds = ElementRecord(self)->Bounds) ComputeBoundsInto(self, bounds);
}

namespace {

// Element3D's bounds rows: both run a bounds pass.
const MethodRow kBoundsMethods[] = {
    Method(&ComputeBounds, "ComputeBounds(type as Integer) as Bounds3D").At(7),
    Method(&UpdateBounds, "UpdateBounds").At(8),
};

const MemberRows gBoundsRows(gElement3DMembers, kBoundsMethods);

}  // namespace

}  // namespace orvex
