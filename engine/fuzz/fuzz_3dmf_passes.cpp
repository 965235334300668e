// What a model read from any bytes does in the passes: the objects read
// (binary of either byte order or text, by the input's own header, else by
// its first byte) are bounded exactly and roughly, picked at the centre of a
// tiny pixmap and drawn into it, with the camera framed on their bounds.
#include <cmath>

#include "FuzzRead.h"

namespace {

// Turns the input into a model file, reads it into one group and sends that group through a view's
// passes. The two bounding-sphere passes run first, on a bare view, because the rough sphere
// decides where the camera goes. The view then gets its draw context, camera, renderer and light,
// and RunPasses bounds, picks and draws. Each object made here is released at the end, before the
// live count is checked.
constexpr TQ3Uns32 kSide = 16;

const uint8_t kBig[] = {0x33, 0x44, 0x4D, 0x46, 0, 0, 0, 16, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kLittle[] = {0x46, 0x4D, 0x44, 0x33, 16, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const char kText[] = "3DMetafile ( 1 6 Normal tableofcontents0> )\n";

// An input starting with the first four bytes of a known header is kept whole. Otherwise its first
// byte is spent on choosing the encoding: 4 % 3 = 1 puts the little-endian header before the
// remaining bytes.
std::vector<uint8_t> AsFile(const uint8_t* data, size_t size) {
    for (const auto& [header, length] : {std::pair<const uint8_t*, size_t>{kBig, sizeof kBig},
                                         {kLittle, sizeof kLittle},
                                         {reinterpret_cast<const uint8_t*>(kText), sizeof kText - 1}})
        if (size >= 4 && std::memcmp(data, header, 4) == 0) return std::vector<uint8_t>(data, data + size);
    if (size == 0) return {};
    switch (data[0] % 3) {
    case 0: return WithHeader(data + 1, size - 1, kBig, sizeof kBig);
    case 1: return WithHeader(data + 1, size - 1, kLittle, sizeof kLittle);
    default: return WithHeader(data + 1, size - 1, reinterpret_cast<const uint8_t*>(kText), sizeof kText - 1);
    }
}

bool Finite(const TQ3BoundingSphere& s) {
    return std::isfinite(s.origin.x) && std::isfinite(s.origin.y) && std::isfinite(s.origin.z) &&
           std::isfinite(s.radius);
}

// A camera that sees the whole sphere (or the unit sphere when the bounds
// are empty or not numbers).
TQ3CameraObject FramingCamera(const TQ3BoundingSphere& bounds) {
    TQ3BoundingSphere s = bounds;
    // The negated comparison also turns away zero and negative radii, and the upper limit keeps
    // the multiples of the radius below finite.
    if (s.isEmpty || !Finite(s) || !(s.radius > 1e-6f) || s.radius > 1e30f) s = {{0, 0, 0}, 1, kQ3False};
    TQ3ViewAngleAspectCameraData data{};
    // The eye stands three radii from the centre, so the sphere spans distances of 2r to 4r,
    // inside the range r to 5r. Its half angle, asin(1/3) or about 0.34, fits within half the
    // field of view, 0.5.
    data.cameraData.placement = {{s.origin.x, s.origin.y, s.origin.z + 3 * s.radius}, s.origin, {0, 1, 0}};
    data.cameraData.range = {s.radius, 5 * s.radius};
    data.cameraData.viewPort = {{-1, 1}, 2, 2};
    data.fov = 1.0f;
    data.aspectRatioXToY = 1.0f;
    return Q3ViewAngleAspectCamera_New(&data);
}

// One pass of each kind over the group, each repeated while the view asks.
void RunPasses(TQ3ViewObject view, TQ3GroupObject group, TQ3PickObject pick) {
    // An End call belongs to a Start that succeeded, and a retraverse answer means the whole group
    // must be submitted again.
    TQ3BoundingBox box;
    if (Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact) == kQ3Success)
        do Q3DisplayGroup_Submit(group, view);
        while (Q3View_EndBoundingBox(view, &box) == kQ3ViewStatusRetraverse);
    if (Q3View_StartPicking(view, pick) == kQ3Success)
        do Q3DisplayGroup_Submit(group, view);
        while (Q3View_EndPicking(view) == kQ3ViewStatusRetraverse);
    if (Q3View_StartRendering(view) == kQ3Success)
        do Q3DisplayGroup_Submit(group, view);
        while (Q3View_EndRendering(view) == kQ3ViewStatusRetraverse);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Q3Initialize() == kQ3Success;
    if (!started || size > (1u << 22)) return 0;
    std::vector<uint8_t> bytes = AsFile(data, size);
    if (bytes.empty()) return 0;
    TQ3GroupObject group = Q3DisplayGroup_New();
    ReadInto(group, bytes);

    TQ3ViewObject view = Q3View_New();
    // Starts out empty, so a pass that fails to start leaves FramingCamera with the unit sphere.
    TQ3BoundingSphere sphere{{0, 0, 0}, 0, kQ3True};
    if (Q3View_StartBoundingSphere(view, kQ3ComputeBoundsApproximate) == kQ3Success) {
        Q3DisplayGroup_Submit(group, view);
        Q3View_EndBoundingSphere(view, &sphere);
    }
    TQ3BoundingSphere exact;
    if (Q3View_StartBoundingSphere(view, kQ3ComputeBoundsExact) == kQ3Success) {
        Q3DisplayGroup_Submit(group, view);
        Q3View_EndBoundingSphere(view, &exact);
    }

    // Static, so the pixels outlive the draw context that points at them.
    static uint32_t pixels[kSide * kSide];
    TQ3PixmapDrawContextData context{};
    context.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
    context.drawContextData.clearImageColor = {1, 0, 0, 0};
    context.pixmap = {pixels, kSide, kSide, kSide * 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianLittle};
    TQ3DrawContextObject drawContext = Q3PixmapDrawContext_New(&context);
    TQ3CameraObject camera = FramingCamera(sphere);
    TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
    TQ3LightData ambientData{kQ3True, 1.0f, {1, 1, 1}};
    TQ3LightObject ambient = Q3AmbientLight_New(&ambientData);
    TQ3GroupObject lights = Q3LightGroup_New();
    Q3Group_AddObject(lights, ambient);
    Q3View_SetDrawContext(view, drawContext);
    Q3View_SetCamera(view, camera);
    Q3View_SetRenderer(view, renderer);
    Q3View_SetLightGroup(view, lights);

    TQ3WindowPointPickData pickData{};
    pickData.data.sort = kQ3PickSortNearToFar;
    pickData.data.mask = kQ3PickDetailMaskPickID | kQ3PickDetailMaskObject | kQ3PickDetailMaskXYZ |
                         kQ3PickDetailMaskDistance | kQ3PickDetailMaskNormal | kQ3PickDetailMaskUV |
                         kQ3PickDetailMaskLocalToWorldMatrix;
    pickData.point = {kSide / 2.0f, kSide / 2.0f};
    pickData.vertexTolerance = 1.0f;
    pickData.edgeTolerance = 1.0f;
    TQ3PickObject pick = Q3WindowPointPick_New(&pickData);

    RunPasses(view, group, pick);
    TQ3Uns32 hits = 0;
    // Hit 0 exists only when the count is above zero. The object it yields is a reference to give
    // back, or the final check would abort.
    if (Q3Pick_GetNumHits(pick, &hits) == kQ3Success && hits > 0) {
        TQ3Object hit = 0;
        if (Q3Pick_GetPickDetailData(pick, 0, kQ3PickDetailMaskObject, &hit) == kQ3Success && hit)
            Q3Object_Dispose(hit);
    }

    for (TQ3Object o : {pick, view, lights, ambient, renderer, camera, drawContext, group})
        if (o) Q3Object_Dispose(o);
    CheckNothingAlive();
    return 0;
}
