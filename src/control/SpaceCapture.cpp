#include "control/SpaceCapture.h"

#include <cstdlib>

#include "control/OrvexSpace.h"
#include "control/SpacePlaceholder.h"
#include "control/SpaceRedraw.h"
#include "plugin/HostServices.h"

namespace orvex {
namespace {

constexpr uint32_t kBytesPerPixel = 3;

// The capture's size: the control's own, or the width and height asked for
// when above 0. False when a side is not above 0 or beyond the 16-bit range.
bool CaptureSize(NIMBObject control, int32_t width, int32_t height, int32_t& w, int32_t& h) {
    NIMBRect bounds{};
    nimb::GetControlBounds(control, &bounds);
    w = width > 0 ? width : int32_t{bounds.right} - bounds.left;
    h = height > 0 ? height : int32_t{bounds.bottom} - bounds.top;
    return w > 0 && h > 0 && w <= INT16_MAX && h <= INT16_MAX;
}

// A view drawing into the pixmap with the window view's camera and lights
// and a renderer of the view's kind; 0 when the draw context is refused.
TQ3ViewObject NewCaptureView(const OrvexSpaceData& view, TQ3Pixmap pixmap) {
    TQ3PixmapDrawContextData data{};
    data.drawContextData.clearImageMethod = view.DrawContextData.drawContextData.clearImageMethod;
    data.drawContextData.clearImageColor = view.DrawContextData.drawContextData.clearImageColor;
    data.drawContextData.paneState = kQ3False;
    data.drawContextData.maskState = kQ3False;
    data.drawContextData.doubleBufferState = kQ3False;
    data.pixmap = pixmap;
    TQ3DrawContextObject drawContext = Q3PixmapDrawContext_New(&data);
    if (drawContext == 0) return 0;
    TQ3ViewObject capture = Q3View_New();
    Q3View_SetDrawContext(capture, drawContext);
    Q3Object_Dispose(drawContext);
    TQ3CameraObject camera = 0;
    if (Q3View_GetCamera(view.EngineView, &camera) == kQ3Success && camera != 0) {
        Q3View_SetCamera(capture, camera);
        Q3Object_Dispose(camera);
    }
    TQ3RendererObject renderer = Q3Renderer_NewFromType(RendererType(view));
    Q3View_SetRenderer(capture, renderer);
    if (renderer != 0) Q3Object_Dispose(renderer);
    TQ3GroupObject lights = 0;
    if (Q3View_GetLightGroup(view.EngineView, &lights) == kQ3Success && lights != 0) {
        Q3View_SetLightGroup(capture, lights);
        Q3Object_Dispose(lights);
    }
    return capture;
}

// Runs the rendering loop in the capture view in place of the engine view.
void RenderInto(OrvexSpaceData& view, TQ3ViewObject capture) {
    const TQ3ViewObject own = view.EngineView;
    view.EngineView = capture;
    RenderScene(view);
    if (view.EngineView == capture) {
        view.EngineView = own;
    } else {
        // A handler closed the control meanwhile: close disposed the capture
        // view in the field and never saw the engine view.
        Q3Object_Dispose(own);
        return;
    }
    Q3Object_Dispose(capture);
}

}  // namespace

// The scene at the control's size.
NIMBObject GetPicture(NIMBObject control) { return GetPictureSized(control, 0, 0, 0); }

// The depth asked for does not enter the capture: it is always 24-bit.
NIMBObject GetPictureSized(NIMBObject control, int32_t width, int32_t height, int32_t) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr || view->EngineView == 0 || ViewIsRendering(*view)) return nullptr;
    int32_t w = 0, h = 0;
    if (!CaptureSize(control, width, height, w, h)) return nullptr;
    const uint64_t rowBytes = uint64_t{kBytesPerPixel} * uint64_t(w);
    const uint64_t bytes = rowBytes * uint64_t(h);
    // Cleared, so that a rendering that fails gives black rather than
    // whatever the memory held.
    void* pixels = std::calloc(static_cast<size_t>(bytes), 1);
    if (pixels == nullptr) return nullptr;
    const TQ3Pixmap pixmap{pixels,          uint32_t(w),       uint32_t(h),        uint32_t(rowBytes), 24,
                           kQ3PixelTypeRGB24, kQ3EndianBig, kQ3EndianLittle};
    NIMBObject picture = nullptr;
    if (TQ3ViewObject capture = NewCaptureView(*view, pixmap)) {
        RenderInto(*view, capture);
        picture = nimb::NIMBBuildPictureFromBuffer(w, h, kNIMBBufferBGR, pixels, int32_t(rowBytes));
    }
    std::free(pixels);
    return picture;
}

void DrawViewOffscreen(NIMBObject control, NIMBObject graphics) {
    NIMBRect bounds{};
    if (RunTimeView(control, graphics, bounds) == nullptr) return;
    NIMBObject picture = GetPicture(control);
    if (picture == nullptr) return;
    nimb::drawPicturePrimitive(nimb::NIMBGraphicsDC(graphics), picture, &bounds, 0);
    nimb::NIMBUnlockObject(picture);
}

namespace {

// The capture's rows of OrvexSpace (see OrvexSpace.cpp for the others).
const MethodRow kCaptureMethods[] = {
    Method(&GetPicture, "GetPicture as Picture").At(9),
    Method(&GetPictureSized, "GetPicture(width as Integer, height as Integer, depth as Integer) as Picture").At(10),
};

const MemberRows gCaptureRows(gOrvexSpaceMembers, kCaptureMethods);

}  // namespace

}  // namespace orvex
