// Picking under a point of the control, and the visible volume as six
// world-space planes that Bounds3D's InView tests bounds against.
#include "control/SpacePicking.h"

#include <cmath>

#include "control/LeafTree.h"
#include "control/PickReach.h"
#include "control/SpaceRedraw.h"
#include "plugin/HostServices.h"
#include "scene/Element3D.h"
#include "scene/Group3D.h"
#include "scene/Submission.h"
#include "values/Bounds3D.h"
#include "values/Vector3D.h"
#include "values/WorldBox.h"

namespace orvex {
namespace {

constexpr float kPickTolerance = 2.0f;

// A pick asked for from a Render handler while a pick pass runs would start
// the scene's submission again inside it, and so on without end: it finds
// nothing instead.
bool gPicking = false;

class PickingNow {
public:
    PickingNow() { gPicking = true; }
    ~PickingNow() { gPicking = false; }
    PickingNow(const PickingNow&) = delete;
    PickingNow& operator=(const PickingNow&) = delete;
};

// Whether the element still stands in the scene. A hit names the element by
// its reference; a Render handler later in the pass may have taken it out
// of its group and so ended it, and such a reference must not be locked.
bool InScene(const OrvexSpaceData& view, NIMBObject element) {
    return (view.Background != nullptr && Reaches(view.Background, element)) ||
           (view.Objects != nullptr && Reaches(view.Objects, element));
}

// stillInScene: no script ran during the pass, so every element hit is in the scene.
void ReadHit(const OrvexSpaceData& view, TQ3PickObject pick, int64_t chosen, bool elementWanted, bool pointWanted,
             bool stillInScene, PickResult& result) {
    if (chosen < 0) return;
    const TQ3Uns32 index = static_cast<TQ3Uns32>(chosen);
    constexpr TQ3PickDetail kBoth = kQ3PickDetailMaskPickID | kQ3PickDetailMaskXYZ;
    TQ3PickDetail valid = kQ3PickDetailNone;
    if (Q3Pick_GetPickDetailValidMask(pick, index, &valid) != kQ3Success || (valid & kBoth) != kBoth) return;
    if (elementWanted) {
        TQ3PickID id = 0;
        Q3Pick_GetPickDetailData(pick, index, kQ3PickDetailMaskPickID, &id);
        NIMBObject element = reinterpret_cast<NIMBObject>(id);
        if (!stillInScene && !InScene(view, element)) return;
        nimb::NIMBLockObject(element);
        result.element = element;
    }
    if (pointWanted) Q3Pick_GetPickDetailData(pick, index, kQ3PickDetailMaskXYZ, &result.point);
    result.hit = true;
}

// The control's coordinates reach the engine as 16-bit signed values.
float WindowCoordinate(int32_t value) { return static_cast<float>(static_cast<int16_t>(value)); }

// The planes come from the volume's corners worked out in double precision
// from the camera's own parameters: inverting the float world-to-frustum
// matrix loses the volume once yon / hither nears 1e7.
void ComputeFrustumPlanes(OrvexSpaceData& view) {
    VolumePlane planes[kPlaneCount];
    const bool sound = ViewVolumePlanes(view.EngineView, planes);
    for (int j = 0; j < kPlaneCount; ++j) {
        // A camera that sees nothing (yon at or before hither) has no volume:
        // planes that are not numbers leave every point outside.
        if (!sound) planes[j] = VolumePlane{{NAN, NAN, NAN}, NAN};
        view.VolumePlanes[j] = planes[j];
        const VolumePlane& p = planes[j];
        view.FrustumPlanes[j] = FrustumPlane{{float(p.n[0]), float(p.n[1]), float(p.n[2])}, float(p.d)};
    }
    view.FrustumPlanesValid = 1;
}

float SignedDistance(const FrustumPlane& plane, const TQ3Point3D& p) {
    return plane.normal.x * p.x + plane.normal.y * p.y + plane.normal.z * p.z + plane.d;
}

// Comparisons are written so that a distance that is not a number counts as outside.
bool SphereInView(const FrustumPlane* planes, const TQ3BoundingSphere& sphere) {
    for (int j = 0; j < kPlaneCount; ++j)
        if (!(SignedDistance(planes[j], sphere.origin) >= -sphere.radius)) return false;
    return true;
}

// Conservative: a box with a corner inside is in view, and so is one that
// has, for every plane, some corner on its inner side.
bool BoxInView(const FrustumPlane* planes, const TQ3BoundingBox& box) {
    const TQ3Point3D& lo = box.min;
    const TQ3Point3D& hi = box.max;
    const TQ3Point3D corners[8] = {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z},
                                   {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}};
    bool innerSide[kPlaneCount] = {};
    for (const TQ3Point3D& corner : corners) {
        bool outside = false;
        for (int j = 0; j < kPlaneCount; ++j) {
            if (SignedDistance(planes[j], corner) >= 0)
                innerSide[j] = true;
            else
                outside = true;
        }
        if (!outside) return true;
    }
    for (bool inner : innerSide)
        if (!inner) return false;
    return true;
}

bool InsideControl(const OrvexSpaceData& view, int32_t x, int32_t y) {
    const TQ3Area& pane = view.DrawContextData.drawContextData.pane;
    const float px = WindowCoordinate(x), py = WindowCoordinate(y);
    return px >= 0 && py >= 0 && px < pane.max.x - pane.min.x && py < pane.max.y - pane.min.y;
}

}  // namespace

PickResult PickAt(OrvexSpaceData& view, int32_t x, int32_t y, bool elementWanted, bool pointWanted) {
    PickResult result{};
    // Before the first run-time redraw there is no engine view to pick in;
    // a pick pass started while the view draws would end that drawing.
    if (view.EngineView == 0 || gPicking || ViewIsRendering(view)) return result;
    // Only the control's own pixels show the scene.
    if (!InsideControl(view, x, y)) return result;
    PickingNow picking;
    // Taken before anything here can change the state (placing the camera edits the engine).
    const SceneState before = CurrentSceneState(view.Background, view.Objects);
    if (view.PickLeaves == nullptr) view.PickLeaves = new LeafTree;
    PlaceCamera(view);
    const TQ3ViewObject engineView = view.EngineView;

    // Every hit is kept in the order found, with its distance: the hits of
    // leaves submitted nearest first are put back in scene order to choose
    // the one a near-to-far sort of a walk of everything puts first.
    TQ3WindowPointPickData data{};
    data.data = TQ3PickData{kQ3PickSortNone,
                            kQ3PickDetailMaskPickID | kQ3PickDetailMaskXYZ | kQ3PickDetailMaskDistance, 0};
    data.point = TQ3Point2D{WindowCoordinate(x), WindowCoordinate(y)};
    data.vertexTolerance = kPickTolerance;
    data.edgeTolerance = kPickTolerance;
    const TQ3PickObject pick = Q3WindowPointPick_New(&data);
    if (pick == 0) return result;
    // A scene's picks mostly reach meshes no pick reached before (at random
    // over thousands of objects): a tree only for the meshes picked often.
    Q3Pick_SetTreeBuilding(pick, kQ3PickTreesWhenRepaid);

    if (Q3View_StartPicking(engineView, pick) == kQ3Success) {
        PickReach reach(engineView, data.point, kPickTolerance);
        const bool holds = reach.On() && view.PickLeaves->Holds(before);
        const bool kept = holds && view.PickLeaves->HasLeaves();
        // The scene stood still since the last pick: this walk keeps its
        // leaves for the next ones. One that changes between every pick never pays for them.
        reach.RecordLeaves(holds && !kept);
        RunPasses(
            [&] {
                reach.StartPass(pick);
                Q3BackfacingStyle_Submit(static_cast<TQ3BackfacingStyle>(view.BackfacingStyle), engineView);
                if (kept) {
                    reach.SubmitFrom(*view.PickLeaves, engineView);  // only the module's handlers run
                    return;
                }
                // Read afresh each pass: a Render handler may have replaced them.
                if (view.Background != nullptr) SubmitElement(view.Background, engineView, &reach);
                if (view.Objects != nullptr) SubmitElement(view.Objects, engineView, &reach);
                reach.FinishWalk(engineView);
            },
            [&] { return Q3View_EndPicking(engineView); });
        ReadHit(view, pick, reach.ChosenHit(pick), elementWanted, pointWanted, kept, result);
        // A script's handler may have closed the view, and the leaves with it.
        if (LeafTree* leaves = view.PickLeaves) {
            const SceneState after = CurrentSceneState(view.Background, view.Objects);
            if (kept)
                leaves->Restamp(after);
            else if (reach.Recorded() && holds)
                leaves->Keep(reach.TakeReached(), after);
            else if (reach.Recorded())
                leaves->Watch(after);
            else
                leaves->Drop();
        }
    } else {
        view.PickLeaves->Drop();
    }
    Q3Pick_EmptyHitList(pick);
    Q3Object_Dispose(pick);
    return result;
}

bool ViewVolumePlanes(TQ3ViewObject engineView, VolumePlane planes[kPlaneCount]) {
    double corners[8][3];
    return Q3View_GetFrustumCorners(engineView, nullptr, corners) == kQ3Success && VolumePlanes(corners, planes);
}

const FrustumPlane* FrustumPlanes(OrvexSpaceData& view) {
    // Without an engine view there is no camera, and so no visible volume.
    if (view.EngineView == 0 || view.EngineCamera == 0) return nullptr;
    PlaceCamera(view);
    if (!view.FrustumPlanesValid) ComputeFrustumPlanes(view);
    return view.FrustumPlanes;
}

NIMBObject FindObject(NIMBObject control, int32_t x, int32_t y) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return nullptr;
    const PickResult hit = PickAt(*view, x, y, true, false);
    return hit.hit ? hit.element : nullptr;
}

NIMBObject FindPoint(NIMBObject control, int32_t x, int32_t y) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return nullptr;
    const PickResult hit = PickAt(*view, x, y, false, true);
    return hit.hit ? NewVector3D(hit.point.x, hit.point.y, hit.point.z) : nullptr;
}

bool BoundsInView(NIMBObject bounds, NIMBObject control) {
    const Bounds3DData* b = Bounds3DRecord(bounds);
    OrvexSpaceData* view = SpaceRecord(control);
    if (b == nullptr || view == nullptr) return false;
    const FrustumPlane* planes = FrustumPlanes(*view);
    if (planes == nullptr) return false;
    if (b->type == kBoundsTypeSphere) return b->sphere.isEmpty == kQ3False && SphereInView(planes, b->sphere);
    // With Type 2 the stored box is tested as it is, whatever the sphere
    // holds, even when marked empty (set on a sphere's bounds, the box is the
    // one it was given). Only bounds of nothing, both parts marked empty,
    // are in no view. Of any other Type, a box marked empty is not in view.
    const bool boxEmpty = b->box.isEmpty != kQ3False;
    if (boxEmpty && (b->type != kBoundsTypeBox || b->sphere.isEmpty != kQ3False)) return false;
    return BoxInView(planes, b->box);
}

namespace {

// The picking rows of OrvexSpace (see OrvexSpace.cpp for the others).
const MethodRow kPickingMethods[] = {
    Method(&FindObject, "FindObject(X as Integer, Y as Integer) as Object3D").At(1),
    Method(&FindPoint, "FindPoint(X as Integer, Y as Integer) as Vector3D").At(2),
};

const MemberRows gPickingRows(gOrvexSpaceMembers, kPickingMethods);

// Bounds3D's InView belongs to the view, whose visible volume it tests.
const MethodRow kBoundsMethods[] = {
    Method(&BoundsInView, "InView(orvex as OrvexSpace) as Boolean").At(4),
};

const MemberRows gBoundsRows(gBounds3DMembers, kBoundsMethods);

}  // namespace

}  // namespace orvex
