// Quaternions as rotations: a unit quaternion q turns v into q v q^-1.
// Q3Quaternion_Multiply(a, b) composes "a, then b", the Hamilton product b*a.
#include <cmath>

#include "Q3Math.h"
#include "math/MathUtil.h"

namespace {

// Not commutative: under q v q^-1 the right factor q turns the vector first and p second, so
// swapping the arguments reverses the order of the turns.
TQ3Quaternion Hamilton(const TQ3Quaternion& p, const TQ3Quaternion& q) {
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

TQ3Quaternion Normalized(const TQ3Quaternion& q) { return q3::UnitQuaternion(q); }

float DotOf(const TQ3Quaternion& a, const TQ3Quaternion& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

// Half the angle goes in because q v q^-1 applies q twice. A quarter turn about z gives about
// (0.707, 0, 0, 0.707). The axis is used as given, so it must have length one for the result to be
// a unit quaternion.
TQ3Quaternion AxisAngle(const TQ3Vector3D& axis, float angle) {
    float s = std::sin(angle * 0.5f);
    return {std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s};
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3Quaternion* Q3Quaternion_Set(TQ3Quaternion* q, float w, float x, float y, float z) {
    if (!q3::Present(q)) return nullptr;
    *q = {w, x, y, z};
    return q;
}

Q3_EXTERN TQ3Quaternion* Q3Quaternion_SetIdentity(TQ3Quaternion* q) {
    if (!q3::Present(q)) return nullptr;
    *q = {1.0f, 0.0f, 0.0f, 0.0f};
    return q;
}

Q3_EXTERN TQ3Boolean Q3Quaternion_IsIdentity(const TQ3Quaternion* q) {
    if (!q3::Present(q)) return kQ3False;
    const float e = 1e-6f;
    // The sign of w is dropped because q and -q are the same rotation, so (-1, 0, 0, 0) passes
    // too. A NaN component fails its comparison and gives kQ3False.
    return (std::fabs(std::fabs(q->w) - 1.0f) < e && std::fabs(q->x) < e && std::fabs(q->y) < e && std::fabs(q->z) < e)
               ? kQ3True
               : kQ3False;
}

Q3_EXTERN TQ3Quaternion* Q3Quaternion_Invert(const TQ3Quaternion* q, TQ3Quaternion* result) {
    if (!q3::Present(q, result)) return nullptr;
    // The conjugate over the squared length is the inverse for any non-zero length: (2, 0, 0, 0)
    // has norm 4 and gives (0.5, 0, 0, 0). An all-zero input gives zeros instead of dividing by
    // zero.
    float norm = DotOf(*q, *q);
    float inv = norm > 0.0f ? 1.0f / norm : 0.0f;
    *result = {q->w * inv, -q->x * inv, -q->y * inv, -q->z * inv};
    return result;
}

Q3_EXTERN TQ3Quaternion* Q3Quaternion_Normalize(const TQ3Quaternion* q, TQ3Quaternion* result) {
    if (!q3::Present(q, result)) return nullptr;
    *result = Normalized(*q);
    return result;
}

Q3_EXTERN float Q3Quaternion_Dot(const TQ3Quaternion* a, const TQ3Quaternion* b) {
    if (!q3::Present(a, b)) return 0.0f;
    return DotOf(*a, *b);
}

Q3_EXTERN TQ3Quaternion* Q3Quaternion_Multiply(const TQ3Quaternion* a, const TQ3Quaternion* b,
                                               TQ3Quaternion* result) {
    // The factors go in swapped, since (b a) v (b a)^-1 = b (a v a^-1) b^-1 lets a act first.
    if (!q3::Present(a, b, result)) return nullptr;
    *result = Hamilton(*b, *a);
    return result;
}

Q3_EXTERN TQ3Quaternion* Q3Quaternion_SetRotateAboutAxis(TQ3Quaternion* q, const TQ3Vector3D* axis, float angle) {
    if (!q3::Present(q, axis)) return nullptr;
    *q = AxisAngle(*axis, angle);
    return q;
}

// About x, then y, then z.
Q3_EXTERN TQ3Quaternion* Q3Quaternion_SetRotate_XYZ(TQ3Quaternion* q, float xAngle, float yAngle, float zAngle) {
    if (!q3::Present(q)) return nullptr;
    // Unit axes make all three unit quaternions, so their product needs no normalising. rx stands
    // rightmost in the product and so acts first.
    TQ3Quaternion rx = AxisAngle({1, 0, 0}, xAngle);
    TQ3Quaternion ry = AxisAngle({0, 1, 0}, yAngle);
    TQ3Quaternion rz = AxisAngle({0, 0, 1}, zAngle);
    *q = Hamilton(rz, Hamilton(ry, rx));
    return q;
}

// From the rotation part of a row-vector matrix (M is the transpose of the
// column-vector rotation R).
Q3_EXTERN TQ3Quaternion* Q3Quaternion_SetMatrix(TQ3Quaternion* q, const TQ3Matrix4x4* matrix) {
    if (!q3::Present(q, matrix)) return nullptr;
    const auto& m = matrix->value;
    // For a rotation the trace is 4w^2 - 1, so a positive one means |w| > 0.5 and w is a sound
    // divisor. The upper 3x3 must be a pure rotation for these identities to hold; translation is
    // not read.
    double trace = double(m[0][0]) + m[1][1] + m[2][2];
    double w, x, y, z;
    if (trace > 0.0) {
        // s is 4w, and each difference of mirrored elements is 4w times one of x, y, z. The
        // identity has trace 3, so s = 4 and w = 1.
        double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (m[1][2] - m[2][1]) / s;
        y = (m[2][0] - m[0][2]) / s;
        z = (m[0][1] - m[1][0]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // With w small, the largest diagonal element marks the largest of x, y, z, and s is four
        // times that one, at least 2 for a rotation. A half turn about x has diagonal (1, -1, -1):
        // s = 4, x = 1, w = 0.
        double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
        w = (m[1][2] - m[2][1]) / s;
        x = 0.25 * s;
        y = (m[1][0] + m[0][1]) / s;
        z = (m[2][0] + m[0][2]) / s;
    } else if (m[1][1] > m[2][2]) {
        double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
        w = (m[2][0] - m[0][2]) / s;
        x = (m[1][0] + m[0][1]) / s;
        y = 0.25 * s;
        z = (m[2][1] + m[1][2]) / s;
    } else {
        double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
        w = (m[0][1] - m[1][0]) / s;
        x = (m[2][0] + m[0][2]) / s;
        y = (m[2][1] + m[1][2]) / s;
        z = 0.25 * s;
    }
    *q = Normalized(TQ3Quaternion{float(w), float(x), float(y), float(z)});
    return q;
}

Q3_EXTERN TQ3Quaternion* Q3Quaternion_MatchReflection(const TQ3Quaternion* a, const TQ3Quaternion* b,
                                                      TQ3Quaternion* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    TQ3Quaternion q = *a;
    // Negating all four parts keeps the rotation but moves a to b's side, so the dot product of
    // result and b is not negative. A dot of exactly zero leaves a as it is.
    if (DotOf(q, *b) < 0.0f) q = {-q.w, -q.x, -q.y, -q.z};
    *result = q;
    return result;
}

Q3_EXTERN TQ3Quaternion* Q3Quaternion_InterpolateLinear(const TQ3Quaternion* a, const TQ3Quaternion* b, float t,
                                                        TQ3Quaternion* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    // A straight blend cuts inside the unit sphere, hence the normalising after it; the turn
    // therefore does not run at constant speed in t. t is not clamped, and signs are not matched
    // here: a negative dot of a and b takes the longer way round.
    TQ3Quaternion q{a->w + (b->w - a->w) * t, a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t,
                    a->z + (b->z - a->z) * t};
    *result = Normalized(q);
    return result;
}

// Along the shorter arc: b is first brought to a's side.
Q3_EXTERN TQ3Quaternion* Q3Quaternion_InterpolateFast(const TQ3Quaternion* a, const TQ3Quaternion* b, float t,
                                                      TQ3Quaternion* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    TQ3Quaternion near;
    // b is the one flipped, so t = 0 still starts from a itself; t = 1 may end at -b, the same
    // rotation. The local copy leaves the caller's b untouched.
    Q3Quaternion_MatchReflection(b, a, &near);
    return Q3Quaternion_InterpolateLinear(a, &near, t, result);
}

}  // extern "C"
