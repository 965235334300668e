/*
 * Draws a labelled picture for one cube face and converts it to 16-bit texels. DrawChart takes the
 * face's axes from FrameOf and paints lines, arrows, circle and labels in that order, since each
 * shape covers what lies beneath it. The small shape helpers all reduce to Canvas::Paint with a
 * bounding box and a test for one point. TextureOf then packs each pixel with ToRGB16, reversing
 * the columns for faces whose frame is mirrored.
 */
#include "Chart.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "StrokeFont.h"

namespace orvex::cubegen {
namespace {

constexpr Color kNavy = {0.06f, 0.09f, 0.28f};
constexpr Color kLightBlue = {0.55f, 0.75f, 1.0f};
constexpr Color kLabel = {0.96f, 0.97f, 1.0f};

// Sizes are in pixels of the 256-pixel picture, so the centre is 128, on the boundary between two
// pixels, and a line of half width 1 fills exactly two of them.
constexpr float kCentre = kTextureSize / 2.0f;
constexpr float kLineHalfWidth = 1.0f;
constexpr float kCircleRadius = 46.0f;  // inside of the ring
constexpr float kRingWidth = 3.0f;
constexpr float kShaftHalfWidth = 2.0f;
// Must stay below kCentre: 118 of 128 leaves ten pixels between the tip and the picture's edge.
constexpr float kArrowTip = 118.0f;  // from the centre
constexpr float kHeadLength = 18.0f;
constexpr float kHeadHalfWidth = 9.0f;
constexpr float kDirectionSize = 34.0f;  // x-heights of the labels
constexpr float kAxisSize = 20.0f;

void Rectangle(Canvas& canvas, float left, float top, float right, float bottom, Color color) {
    canvas.Paint(left, top, right, bottom, [&](float x, float y) { return x >= left && x < right && y >= top && y < bottom; },
                 color);
}

void Disk(Canvas& canvas, float cx, float cy, float radius, Color color) {
    canvas.Paint(cx - radius, cy - radius, cx + radius, cy + radius,
                 [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; }, color);
}

// Which side of the line a to b the point lies on.
float Side(float ax, float ay, float bx, float by, float x, float y) { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); }

void Triangle(Canvas& canvas, const float (&p)[3][2], Color color) {
    float left = std::min({p[0][0], p[1][0], p[2][0]}), right = std::max({p[0][0], p[1][0], p[2][0]});
    float top = std::min({p[0][1], p[1][1], p[2][1]}), bottom = std::max({p[0][1], p[1][1], p[2][1]});
    canvas.Paint(left, top, right, bottom,
                 [&](float x, float y) {
                     float a = Side(p[0][0], p[0][1], p[1][0], p[1][1], x, y);
                     float b = Side(p[1][0], p[1][1], p[2][0], p[2][1], x, y);
                     float c = Side(p[2][0], p[2][1], p[0][0], p[0][1], x, y);
                     // Accepting all signs positive or all negative makes the order of the corners
                     // irrelevant; zero counts as inside, so edges belong to the triangle.
                     return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
                 },
                 color);
}

float DistanceToSegment(const Segment& s, float x, float y) {
    float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    float lengthSquared = dx * dx + dy * dy;
    // t is the nearest point's place along the segment, clamped so that points beyond an end
    // measure to that end, which rounds the stroke's caps. A segment without length would divide
    // by zero, so it counts as a dot.
    float t = lengthSquared > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    float px = s.x0 + t * dx - x, py = s.y0 + t * dy - y;
    return std::sqrt(px * px + py * py);
}

void Text(Canvas& canvas, const std::string& text, float cx, float cy, float size, Color color) {
    std::vector<Segment> strokes = LayOutText(text, cx, cy, size);
    float half = kStrokeWeight * size / 2;
    // The box starts inside out and grows around each stroke by half its thickness. Text without
    // strokes leaves left at 256 and right at 0, so Paint visits no pixel.
    float left = canvas.Width(), top = canvas.Height(), right = 0, bottom = 0;
    for (const Segment& s : strokes) {
        left = std::min({left, s.x0 - half, s.x1 - half});
        right = std::max({right, s.x0 + half, s.x1 + half});
        top = std::min({top, s.y0 - half, s.y1 - half});
        bottom = std::max({bottom, s.y0 + half, s.y1 + half});
    }
    canvas.Paint(left, top, right, bottom,
                 [&](float x, float y) {
                     // One test covers all strokes, so a pixel where two meet is blended once and
                     // not twice.
                     for (const Segment& s : strokes)
                         if (DistanceToSegment(s, x, y) <= half) return true;
                     return false;
                 },
                 color);
}

// An arrow from the circle's ring out along a centre line; (dx, dy) is the
// unit direction in the picture.
void Arrow(Canvas& canvas, float dx, float dy, Color color) {
    // The shaft runs from 49 to 100 pixels from the centre, and the head takes over from there to
    // 118.
    float start = kCircleRadius + kRingWidth, base = kArrowTip - kHeadLength;
    float x0 = kCentre + dx * start, y0 = kCentre + dy * start;
    float x1 = kCentre + dx * base, y1 = kCentre + dy * base;
    // The shaft runs across the line's width, dy and dx swapping roles.
    float wx = std::fabs(dy) * kShaftHalfWidth, wy = std::fabs(dx) * kShaftHalfWidth;
    // An arrow pointing left or up has its end before its start, so min and max put the edges in
    // order; otherwise the rectangle would be empty.
    Rectangle(canvas, std::min(x0, x1) - wx, std::min(y0, y1) - wy, std::max(x0, x1) + wx, std::max(y0, y1) + wy,
              color);
    float head[3][2] = {{kCentre + dx * kArrowTip, kCentre + dy * kArrowTip},
                        {x1 - dy * kHeadHalfWidth, y1 + dx * kHeadHalfWidth},
                        {x1 + dy * kHeadHalfWidth, y1 - dx * kHeadHalfWidth}};
    Triangle(canvas, head, color);
}

}  // namespace

Canvas DrawChart(const Face& face) {
    FaceFrame frame = FrameOf(face);
    Canvas canvas(kTextureSize, kTextureSize, kNavy);
    // Lines run edge to edge, so those of neighbouring faces meet at the edges.
    Rectangle(canvas, 0, kCentre - kLineHalfWidth, kTextureSize, kCentre + kLineHalfWidth, kLightBlue);
    Rectangle(canvas, kCentre - kLineHalfWidth, 0, kCentre + kLineHalfWidth, kTextureSize, kLightBlue);

    // Growing u points right as seen, or left where the stored image is mirrored;
    // growing v always points up.
    float u = frame.mirrored ? -1.0f : 1.0f;
    Arrow(canvas, u, 0, kLightBlue);
    Arrow(canvas, 0, -1, kLightBlue);
    // The label sits 92 pixels out and 22 above the line: at (220, 106) for a rightward arrow, or
    // (36, 106) for a leftward one.
    Text(canvas, AxisName(frame.uAxis), kCentre + u * (kArrowTip - 26), kCentre - 22, kAxisSize, kLabel);
    Text(canvas, AxisName(frame.vAxis), kCentre + 28, kCentre - (kArrowTip - 24), kAxisSize, kLabel);

    // The larger disk goes first and the navy one over it leaves a ring three pixels wide.
    // Together they also hide the crossing of the centre lines, so the direction label gets a
    // plain ground.
    Disk(canvas, kCentre, kCentre, kCircleRadius + kRingWidth, kLightBlue);
    Disk(canvas, kCentre, kCentre, kCircleRadius, kNavy);
    Text(canvas, face.direction, kCentre, kCentre, kDirectionSize, kLabel);
    return canvas;
}

// Clamps each channel and rounds it to 0..31. Light blue (0.55, 0.75, 1) gives 17, 23 and 31,
// packed as 0x46FF.
uint16_t ToRGB16(const Color& color) {
    auto five = [](float c) { return uint16_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 31.0f)); };
    return uint16_t(five(color.r) << 10 | five(color.g) << 5 | five(color.b));
}

std::vector<uint16_t> TextureOf(const Face& face) {
    Canvas chart = DrawChart(face);
    bool mirrored = FrameOf(face).mirrored;
    std::vector<uint16_t> texels(size_t(kTextureSize) * kTextureSize);
    // For a mirrored face column 0 takes chart column 255. The stored lettering is then reversed
    // and reads correctly when the face is seen from the centre.
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
            texels[size_t(y) * kTextureSize + size_t(x)] = ToRGB16(chart.At(mirrored ? kTextureSize - 1 - x : x, y));
    return texels;
}

}  // namespace orvex::cubegen
