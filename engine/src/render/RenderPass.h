// The seam between the view's passes (state stack, submission) and the
// OpenGL renderers. A rendering pass hands every submitted geometry to a
// RenderPass as object-space arrays plus the folded state; the pass draws
// them and, at Finish, writes the pixels into the draw context's target.
#pragma once

#include <memory>

#include "Q3Engine.h"

namespace q3 {

// The picture a marker shows at its projected point: a one-bit bitmap drawn
// in the marker's colour, or a pixmap's own pixels. Its upper-left corner
// sits xOffset pixels right of and yOffset pixels below the point.
struct MarkerImage {
    TQ3Int32 xOffset = 0, yOffset = 0;
    TQ3Uns32 width = 0, height = 0, rowBytes = 0;
    const TQ3Uns8* bits = nullptr;             // rowBytes x height bytes, or null
    TQ3Endian bitOrder = kQ3EndianBig;         // big: the leftmost pixel is a byte's high bit
    TQ3TextureObject pixmap = 0;               // the pixmap's pixels instead (borrowed), or 0
};

// Geometry ready for drawing, picking and bounding: views over arrays the
// geometry (or the caller's immediate record) owns, valid during the call.
struct MeshView {
    TQ3Uns32 numPoints = 0;
    const TQ3Point3D* points = nullptr;
    const TQ3Vector3D* normals = nullptr;      // per vertex, or null
    const TQ3ColorRGB* colors = nullptr;       // per vertex diffuse, or null
    const TQ3Param2D* uvs = nullptr;           // per vertex, or null
    TQ3Uns32 numTriangles = 0;
    const TQ3TriMeshTriangleData* triangles = nullptr;  // indices < numPoints (checked by the producer)
    const TQ3Vector3D* triangleNormals = nullptr;       // per triangle, or null
    const TQ3ColorRGB* triangleColors = nullptr;        // per triangle diffuse, or null
    const TQ3ShaderObject* triangleShaders = nullptr;   // per triangle surface shader (0: the state's), or null
    const TQ3Switch* triangleHighlights = nullptr;      // per triangle HighlightState, or null
    TQ3Uns32 numLines = 0;                     // line segments (lines, polylines), 2 indices each
    const TQ3Uns32* lines = nullptr;
    TQ3Uns32 numMarkers = 0;                   // lone points (point geometry, markers), 1 index each
    const TQ3Uns32* markers = nullptr;
    const MarkerImage* markerImages = nullptr;  // per marker its image, or null (a lone pixel)
};

// The state folded from the stack when a geometry is submitted.
struct DrawState {
    TQ3Matrix4x4 localToWorld;
    TQ3InterpolationStyle interpolation = kQ3InterpolationStyleVertex;
    TQ3BackfacingStyle backfacing = kQ3BackfacingStyleBoth;
    TQ3FillStyle fill = kQ3FillStyleFilled;
    TQ3OrientationStyle orientation = kQ3OrientationStyleCounterClockwise;
    TQ3FogStyleData fog{};                     // state kQ3Off: no fog
    bool lit = true;                           // false under the null illumination shader
    TQ3ColorRGB diffuse{1.0f, 1.0f, 1.0f};     // geometry / inherited attribute colour
    float alpha = 1.0f;                        // from the transparency colour attribute
    TQ3ShaderObject surfaceShader = 0;         // texture shader in effect, or 0 (borrowed)
    TQ3PickID pickID = 0;
    TQ3AttributeSet highlight = 0;             // attributes for highlighted geometry, or 0 (borrowed)
    bool highlightState = false;               // the HighlightState attribute in effect
    // An applied highlight's colour and shader win over the mesh's own.
    bool overrideColors = false, overrideShaders = false;
    float depthNear = 0.0f, depthFar = 1.0f;   // the share of the depth buffer geometry is drawn into
    TQ3Uns32 writeMask = kQ3WriteSwitchMaskDepth | kQ3WriteSwitchMaskColor;
};

// What the view hands the renderer at the start of a pass (borrowed handles).
struct RenderSetup {
    TQ3ViewObject view = 0;
    TQ3CameraObject camera = 0;
    TQ3GroupObject lightGroup = 0;
    TQ3DrawContextObject drawContext = 0;
    TQ3RendererObject renderer = 0;
    // Which tile of the picture this pass draws (see RenderPass::Tiles).
    TQ3Uns32 tile = 0;
};

class RenderPass {
public:
    virtual ~RenderPass() = default;
    virtual void Draw(const DrawState& state, const MeshView& mesh) = 0;
    // Writes the image (or this pass's tile of it) into the draw context's target.
    virtual TQ3Status Finish() = 0;
    // How many passes the picture takes: a big one is drawn one tile a
    // pass, each tile the same scene through its share of the frustum, so
    // that no framebuffer the size of the picture is ever held.
    virtual TQ3Uns32 Tiles() const { return 1; }
};

// Pictures of more pixels than two tiles of this side (a 4K screen is
// fewer), or larger on a side than the GL can draw into at once, are drawn
// in tiles of at most this side (smaller when the GL's limits are). 0 sets
// the default back; tests set a small side to compare tiled and whole
// pictures cheaply.
constexpr TQ3Int32 kDefaultTileSide = 2048;
void SetPictureTileSide(TQ3Int32 side);

// Starts a pass; null (with the engine error set) when there is no GL
// context, no draw context or no renderer.
std::unique_ptr<RenderPass> BeginRenderPass(const RenderSetup& setup);

// The area in pixels a draw context renders into: its pane when the pane
// state is on, else the whole target (0, 0)-(width, height). False for a
// handle that is not a live draw context. Picking maps window points with it.
bool GetDrawContextArea(TQ3DrawContextObject drawContext, TQ3Area* area);

}  // namespace q3
