// Numbers that are not numbers (or are infinite, or nonsense like a zero
// field of view) in any record a caller hands in: each one alone, and all of
// them at once, goes through rendering, picking and both bounding passes.
// Nothing may crash or read out of bounds (the sanitizer build checks), and
// what the passes answer stays sound: bounds finite or empty, hits with
// finite world points.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

// A quiet NaN compares false with everything, itself included, so a range check written as "less
// than the minimum" lets it through. That makes it the hardest value for a clamp to catch.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// An infinity passes NaN checks but turns into NaN later, in infinity minus infinity or infinity
// times zero. Some poisons use its negative too.
constexpr float kInf = std::numeric_limits<float>::infinity();

// One scene's records, sound until a poison spoils one of them.
struct Records {
    // Only zeroed here; the constructor fills in the nested placement, range and view port.
    TQ3ViewAngleAspectCameraData camera{};
    TQ3PointLightData point{{kQ3True, 1.0f, {1, 1, 1}}, kQ3False, kQ3AttenuationTypeInverseDistance, {0, 0, 8}};
    TQ3DirectionalLightData directional{{kQ3True, 0.5f, {1, 1, 1}}, kQ3False, {0, 0, -1}};
    TQ3FogStyleData fog{kQ3On, kQ3FogModeExponential, 1, 50, 0.05f, {1, 0.5f, 0.5f, 0.5f}};
    TQ3Vector3D scale{1, 1, 1};
    TQ3Quaternion turn{1, 0, 0, 0};
    TQ3Matrix4x4 matrix{};
    TQ3RotateAboutAxisTransformData axis{{0, 0, 0}, {0, 1, 0}, 0.3f};
    // The corner at -1 plus three edges of length 2 gives a cube from -1 to 1 on every axis,
    // around the point the camera looks at.
    TQ3BoxData box{{-1, -1, -1}, {0, 2, 0}, {0, 0, 2}, {2, 0, 0}, nullptr, 0};
    TQ3EllipsoidData ellipsoid{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1, kQ3EndCapNone, 0, 0};
    TQ3TorusData torus{{-2, 0, 0}, {0, 0.3f, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 1, 0, 1, kQ3EndCapNone, 0, 0};
    TQ3DiskData disk{{0, 2, 0}, {1, 0, 0}, {0, 1, 0}, 0, 1, 0, 1, 0};
    // RunPasses passes a fixed count of 4 and triangles that index points 0 to 3, so a poison may
    // change these points but must not shorten the vector.
    std::vector<TQ3Point3D> meshPoints{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    std::vector<TQ3Vertex3D> polygon{{{-3, -3, 0}, 0}, {{3, -3, 0}, 0}, {{0, 3, 0}, 0}};
    // The pick point is the middle of the 32 by 32 pane below, so the sound scene has geometry
    // under it and the hit checks have something to look at.
    TQ3WindowPointPickData pick{{kQ3PickSortNearToFar, kQ3PickDetailMaskXYZ | kQ3PickDetailMaskDistance, 0},
                                {16, 16}, 1, 1};
    // Has the same size as the pixmap that RunPasses draws into; change both together, and the
    // pick point with them.
    TQ3Area pane{{0, 0}, {32, 32}};

    // Some poisons depend on these values. Moving the point of interest to (0, 0, 10) puts it
    // exactly on the camera, and an up vector of (0, 0, -1) is parallel to the view direction, so
    // their cross product is zero.
    Records() {
        camera.cameraData.placement = {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
        camera.cameraData.range = {1, 100};
        camera.cameraData.viewPort = {{-1, 1}, 2, 2};
        camera.fov = kQ3Pi / 3;
        camera.aspectRatioXToY = 1;
        // A zeroed matrix would collapse the whole scene, so the sound state needs the identity
        // set explicitly.
        Q3Matrix4x4_SetIdentity(&matrix);
    }
};

// Holds no state of its own: RunPasses makes each object it needs and disposes of it again, so one
// test can call it many times.
class NonFiniteTest : public EngineTest {
protected:
    // Builds the scene from r and runs every pass over it.
    void RunPasses(Records& r) {
        // A constructor may refuse a poisoned record and return 0. That is an accepted answer, so
        // the optional objects are checked before use and the remaining passes go on without them.
        TQ3CameraObject camera = Q3ViewAngleAspectCamera_New(&r.camera);
        TQ3GroupObject lights = Q3LightGroup_New();
        TQ3LightObject point = Q3PointLight_New(&r.point), directional = Q3DirectionalLight_New(&r.directional);
        for (TQ3Object light : {point, directional})
            if (light) Q3Group_AddObject(lights, light);
        scene::Pixmap pixmap(32, 32);
        Q3DrawContext_SetPane(pixmap.context, &r.pane);
        TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
        TQ3ViewObject view = Q3View_New();
        if (camera) Q3View_SetCamera(view, camera);
        Q3View_SetLightGroup(view, lights);
        Q3View_SetRenderer(view, renderer);
        Q3View_SetDrawContext(view, pixmap.context);
        std::vector<TQ3GeometryObject> shapes = {Q3Box_New(&r.box), Q3Ellipsoid_New(&r.ellipsoid),
                                                 Q3Torus_New(&r.torus), Q3Disk_New(&r.disk)};
        // The polygon and mesh records point into the vectors of r instead of copying them, so r
        // must stay alive and its vectors must not be resized until the last pass has ended.
        TQ3PolygonData polygon{static_cast<TQ3Uns32>(r.polygon.size()), r.polygon.data(), 0};
        shapes.push_back(Q3Polygon_New(&polygon));
        // Two triangles that share the diagonal from point 0 to point 2 and together cover the
        // square.
        TQ3TriMeshTriangleData triangles[] = {{{0, 1, 2}}, {{0, 2, 3}}};
        TQ3TriMeshData mesh{};
        mesh.numPoints = 4;
        mesh.points = r.meshPoints.data();
        mesh.numTriangles = 2;
        mesh.triangles = triangles;
        // The box is worked out from the points as they stand, so a poisoned mesh point goes
        // through this helper before any pass sees the mesh.
        Q3BoundingBox_SetFromPoints3D(&mesh.bBox, mesh.points, 4, sizeof(TQ3Point3D));
        // One body serves every pass, because a retraverse needs the same submissions again from
        // the start. The push and pop keep the transforms from piling up: without them a second
        // traversal would scale and rotate what is already scaled and rotated.
        auto submit = [&] {
            Q3FogStyle_Submit(&r.fog, view);
            Q3Push_Submit(view);
            Q3ScaleTransform_Submit(&r.scale, view);
            Q3QuaternionTransform_Submit(&r.turn, view);
            Q3MatrixTransform_Submit(&r.matrix, view);
            // The only transform here that goes through an object instead of a submitted record.
            // It is made and disposed of inside the traversal, so repeated traversals leave none
            // behind.
            TQ3TransformObject about = Q3RotateAboutAxisTransform_New(&r.axis);
            if (about) {
                Q3Object_Submit(about, view);
                Q3Object_Dispose(about);
            }
            for (TQ3GeometryObject g : shapes)
                if (g) Q3Object_Submit(g, view);
            Q3TriMesh_Submit(&mesh, view);
            Q3Pop_Submit(view);
        };

        // Rendering may fail to start, for example when the camera was refused, and the test
        // allows that; the bounding passes further down must start whatever the poison.
        if (Q3View_StartRendering(view) == kQ3Success) {
            int passes = 0;
            // The counter only rises on a retraverse answer, so the scene is submitted at most
            // four times and a view that keeps asking cannot hang the test.
            do submit();
            while (Q3View_EndRendering(view) == kQ3ViewStatusRetraverse && ++passes < 4);
        }
        TQ3PickObject pick = Q3WindowPointPick_New(&r.pick);
        if (pick && Q3View_StartPicking(view, pick) == kQ3Success) {
            int passes = 0;
            do submit();
            while (Q3View_EndPicking(view) == kQ3ViewStatusRetraverse && ++passes < 4);
            TQ3Uns32 hits = 0;
            Q3Pick_GetNumHits(pick, &hits);
            for (TQ3Uns32 i = 0; i < hits; ++i) {
                TQ3Point3D where{};
                // A hit that has no world point to give is accepted. Only a point that is actually
                // handed out has to be finite.
                if (Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskXYZ, &where) == kQ3Success) {
                    EXPECT_TRUE(std::isfinite(where.x) && std::isfinite(where.y) && std::isfinite(where.z));
                }
            }
        }
        // Both ways of computing bounds are run, since a bad number may take a different path
        // through each. These passes must start for every poison, hence the ASSERTs.
        for (TQ3ComputeBounds compute : {kQ3ComputeBoundsExact, kQ3ComputeBoundsApproximate}) {
            TQ3BoundingBox box{};
            ASSERT_EQ(Q3View_StartBoundingBox(view, compute), kQ3Success);
            do submit();
            while (Q3View_EndBoundingBox(view, &box) == kQ3ViewStatusRetraverse);
            // An empty box is a sound answer when nothing usable is left to bound, so the corners
            // are only checked when the box claims to hold something.
            if (!box.isEmpty) {
                for (float v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z})
                    EXPECT_TRUE(std::isfinite(v));
            }
            TQ3BoundingSphere sphere{};
            ASSERT_EQ(Q3View_StartBoundingSphere(view, compute), kQ3Success);
            do submit();
            while (Q3View_EndBoundingSphere(view, &sphere) == kQ3ViewStatusRetraverse);
            if (!sphere.isEmpty) {
                EXPECT_TRUE(std::isfinite(sphere.radius));
                EXPECT_TRUE(std::isfinite(sphere.origin.x) && std::isfinite(sphere.origin.y) &&
                            std::isfinite(sphere.origin.z));
            }
        }
        for (TQ3GeometryObject g : shapes)
            if (g) Q3Object_Dispose(g);
        // Handles that were never made are 0 and are skipped. The rest are the references this
        // method owns; any left over would show in the live count that the first test checks after
        // each round.
        for (TQ3Object o : {pick, view, renderer, point, directional, lights, camera})
            if (o) Q3Object_Dispose(o);
        // The answer is ignored on purpose: a refused record may report an error, and no
        // particular one is expected.
        Q3Error_Get(nullptr);
    }
};

using Poison = std::pair<const char*, std::function<void(Records&)>>;

// Each entry pairs a name for the failure trace with a function that spoils one part of a sound
// scene. Not every poison is infinite or NaN: a zero scale, an empty fog range or a last matrix
// element of 0, which makes the homogeneous divisor 0, are ordinary numbers that break a division.
const std::vector<Poison>& Poisons() {
    // The order matters when all are applied to one scene, as later entries overwrite earlier
    // ones. The field of view goes NaN, 0, then a full turn, and only the last remains; the pane
    // ends at plus and minus 2.1e9. Those limits each fit a signed 32-bit integer, but the width
    // of 4.2e9 does not.
    static const std::vector<Poison> poisons = {
        {"camera location", [](Records& r) { r.camera.cameraData.placement.cameraLocation.x = kNaN; }},
        {"camera at its point of interest", [](Records& r) { r.camera.cameraData.placement.pointOfInterest = {0, 0, 10}; }},
        {"camera up vector", [](Records& r) { r.camera.cameraData.placement.upVector = {0, 0, 0}; }},
        {"camera up along the view", [](Records& r) { r.camera.cameraData.placement.upVector = {0, 0, -1}; }},
        {"field of view NaN", [](Records& r) { r.camera.fov = kNaN; }},
        {"field of view zero", [](Records& r) { r.camera.fov = 0; }},
        {"field of view a full turn", [](Records& r) { r.camera.fov = 2 * kQ3Pi; }},
        {"aspect infinite", [](Records& r) { r.camera.aspectRatioXToY = kInf; }},
        {"hither NaN", [](Records& r) { r.camera.cameraData.range.hither = kNaN; }},
        {"hither zero", [](Records& r) { r.camera.cameraData.range = {0, 100}; }},
        {"yon infinite", [](Records& r) { r.camera.cameraData.range.yon = kInf; }},
        {"view port NaN", [](Records& r) { r.camera.cameraData.viewPort.width = kNaN; }},
        {"light location", [](Records& r) { r.point.location = {kNaN, kInf, 0}; }},
        {"light brightness NaN", [](Records& r) { r.point.lightData.brightness = kNaN; }},
        {"light brightness infinite", [](Records& r) { r.directional.lightData.brightness = kInf; }},
        {"light colour", [](Records& r) { r.point.lightData.color = {kNaN, -kInf, kInf}; }},
        {"light direction zero", [](Records& r) { r.directional.direction = {0, 0, 0}; }},
        {"light direction NaN", [](Records& r) { r.directional.direction = {kNaN, 0, 0}; }},
        {"fog density", [](Records& r) { r.fog.density = kInf; }},
        {"fog range NaN", [](Records& r) { r.fog = {kQ3On, kQ3FogModeLinear, kNaN, kNaN, 0, {1, kNaN, 0, 0}}; }},
        {"fog range empty", [](Records& r) { r.fog = {kQ3On, kQ3FogModeLinear, 5, 5, 0, {1, 1, 1, 1}}; }},
        {"scale NaN", [](Records& r) { r.scale = {kNaN, 1, 1}; }},
        {"scale zero", [](Records& r) { r.scale = {0, 0, 0}; }},
        {"quaternion zero", [](Records& r) { r.turn = {0, 0, 0, 0}; }},
        {"quaternion NaN", [](Records& r) { r.turn = {kNaN, 0, 0, 0}; }},
        {"matrix infinite", [](Records& r) { r.matrix.value[0][0] = kInf; }},
        {"matrix projective", [](Records& r) { r.matrix.value[3][3] = 0; }},
        {"axis zero", [](Records& r) { r.axis.orientation = {0, 0, 0}; }},
        {"angle NaN", [](Records& r) { r.axis.radians = kNaN; }},
        {"box axis NaN", [](Records& r) { r.box.orientation.y = kNaN; }},
        {"ellipsoid sweep NaN", [](Records& r) { r.ellipsoid.uMin = kNaN; }},
        {"ellipsoid sweep huge", [](Records& r) { r.ellipsoid.vMax = 1e30f; }},
        {"ellipsoid sweep infinite", [](Records& r) { r.ellipsoid.uMax = kInf; }},
        {"torus ratio", [](Records& r) { r.torus.ratio = kNaN; }},
        {"torus sweep", [](Records& r) { r.torus.uMin = -kInf; }},
        {"disk radius", [](Records& r) { r.disk.majorRadius = {kInf, 0, 0}; }},
        {"disk sweep", [](Records& r) { r.disk.vMin = -1e30f; }},
        {"mesh point", [](Records& r) { r.meshPoints[2] = {kNaN, kNaN, kNaN}; }},
        {"polygon point", [](Records& r) { r.polygon[1].point = {kInf, 0, -kInf}; }},
        {"pick point NaN", [](Records& r) { r.pick.point = {kNaN, kNaN}; }},
        {"pick point far", [](Records& r) { r.pick.point = {1e30f, -1e30f}; }},
        {"pick tolerance", [](Records& r) { r.pick.vertexTolerance = r.pick.edgeTolerance = kInf; }},
        {"pick tolerance NaN", [](Records& r) { r.pick.vertexTolerance = r.pick.edgeTolerance = kNaN; }},
        {"pane NaN", [](Records& r) { r.pane = {{kNaN, 0}, {32, kNaN}}; }},
        {"pane inverted", [](Records& r) { r.pane = {{32, 32}, {0, 0}}; }},
        {"pane huge", [](Records& r) { r.pane = {{-1e30f, -1e30f}, {1e30f, 1e30f}}; }},
        {"pane at the integer limits", [](Records& r) { r.pane = {{-2.1e9f, -2.1e9f}, {2.1e9f, 2.1e9f}}; }},
    };
    return poisons;
}

TEST_F(NonFiniteTest, EachPoisonAloneLeavesThePassesSound) {
    for (const auto& [name, apply] : Poisons()) {
        SCOPED_TRACE(name);
        // A fresh scene for each round, so that a failure belongs to the named poison alone.
        Records r;
        apply(r);
        RunPasses(r);
        // Stops at the first leak, because the leaked objects would stay in the count and blame
        // every poison after it.
        ASSERT_EQ(Q3Object_GetLiveCount(), 0u);
    }
}

TEST_F(NonFiniteTest, AllPoisonsAtOnceLeaveThePassesSound) {
    Records r;
    // Spoils one scene over and over, so combinations meet that the first test never builds, such
    // as a NaN camera location together with infinite ellipsoid sweeps.
    for (const auto& poison : Poisons()) poison.second(r);
    RunPasses(r);
}

}  // namespace
