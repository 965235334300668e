// Small inline vector helpers the engine uses internally (by value, so
// aliasing is never an issue).
#pragma once

#include <cmath>

#include "Q3Math.h"
#include "core/Object.h"

namespace q3 {

using Vec = TQ3Vector3D;

inline TQ3Vector3D Sub(const TQ3Point3D& a, const TQ3Point3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TQ3Vector3D Sub(const TQ3Vector3D& a, const TQ3Vector3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TQ3Vector3D Add(const TQ3Vector3D& a, const TQ3Vector3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TQ3Point3D Add(const TQ3Point3D& p, const TQ3Vector3D& v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
inline TQ3Vector3D Scale(const TQ3Vector3D& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float Dot(const TQ3Vector3D& a, const TQ3Vector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TQ3Vector3D Cross(const TQ3Vector3D& a, const TQ3Vector3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const TQ3Vector3D& v) { return std::sqrt(Dot(v, v)); }
// A zero (or non-finite) vector stays as it is.
inline TQ3Vector3D Normalized(const TQ3Vector3D& v) {
    float length = Length(v);
    if (!(length > 0.0f) || !std::isfinite(length)) return v;
    return Scale(v, 1.0f / length);
}
inline TQ3Vector3D AsVector(const TQ3Point3D& p) { return {p.x, p.y, p.z}; }
inline TQ3Point3D AsPoint(const TQ3Vector3D& v) { return {v.x, v.y, v.z}; }

// p x M with the divide by w (w of 0 leaves the point undivided).
inline TQ3Point3D TransformPoint(const TQ3Point3D& p, const TQ3Matrix4x4& m) {
    const auto& a = m.value;
    float x = p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + a[3][0];
    float y = p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + a[3][1];
    float z = p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2] + a[3][2];
    float w = p.x * a[0][3] + p.y * a[1][3] + p.z * a[2][3] + a[3][3];
    if (w != 0.0f && w != 1.0f) {
        float inv = 1.0f / w;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    return {x, y, z};
}

inline TQ3Vector3D TransformVector(const TQ3Vector3D& v, const TQ3Matrix4x4& m) {
    const auto& a = m.value;
    return {v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0], v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1],
            v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2]};
}

// A quaternion of length 1 in the same direction (zero stays zero).
inline TQ3Quaternion UnitQuaternion(const TQ3Quaternion& q) {
    float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(length > 0.0f) || !std::isfinite(length)) return q;
    float inv = 1.0f / length;
    return {q.w * inv, q.x * inv, q.y * inv, q.z * inv};
}

// v rotated by the unit quaternion q (q v q^-1).
inline TQ3Vector3D Rotate(const TQ3Vector3D& v, const TQ3Quaternion& q) {
    TQ3Vector3D u{q.x, q.y, q.z};
    TQ3Vector3D t = Scale(Cross(u, v), 2.0f);
    return Add(Add(v, Scale(t, q.w)), Cross(u, t));
}

// True when every pointer argument of a math call is present; else posts
// kQ3ErrorNULLParameter (the call then answers null, 0 or false).
template <typename... P>
bool Present(const P*... pointers) {
    if ((... && (pointers != nullptr))) return true;
    PostError(kQ3ErrorNULLParameter);
    return false;
}

TQ3Matrix4x4 Identity();
TQ3Matrix4x4 Multiply(const TQ3Matrix4x4& a, const TQ3Matrix4x4& b);
// False (result zeros) for a singular matrix; posts no error.
bool Invert(const TQ3Matrix4x4& m, TQ3Matrix4x4* result);

}  // namespace q3
