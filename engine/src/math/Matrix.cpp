// 4x4 matrices in the row-vector convention: p' = p x M, so a x b applies a
// first and translations live in row 3.
#include <cmath>
#include <cstring>

#include "Q3Math.h"
#include "core/Object.h"
#include "math/MathUtil.h"

namespace q3 {

TQ3Matrix4x4 Identity() {
    TQ3Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.value[i][i] = 1.0f;
    return m;
}

// Each sum is kept in double and rounded once, which limits the error that long chains of products
// gather. The result is a separate value, so either operand may also be the destination.
TQ3Matrix4x4 Multiply(const TQ3Matrix4x4& a, const TQ3Matrix4x4& b) {
    TQ3Matrix4x4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(a.value[i][k]) * b.value[k][j];
            r.value[i][j] = float(sum);
        }
    return r;
}

// Gauss-Jordan elimination with partial pivoting, in double. A pivot that is
// negligible against the matrix's largest entry counts as singular.
bool Invert(const TQ3Matrix4x4& m, TQ3Matrix4x4* result) {
    // The left half holds m and the right half starts as the identity. Row steps that turn the
    // left half into the identity turn the right half into the inverse.
    double a[4][8];
    double largest = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.value[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
            // One non-finite entry makes largest NaN, and it stays NaN because every later
            // comparison with it is false.
            if (!std::isfinite(a[i][j])) largest = NAN;
            else if (std::fabs(a[i][j]) > largest) largest = std::fabs(a[i][j]);
        }
    // Written as a negated test so that NaN counts as singular along with the all-zero matrix.
    bool singular = !(largest > 0.0);
    for (int col = 0; col < 4 && !singular; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        // The threshold scales with the matrix: with a largest entry of 1000, a pivot must exceed
        // 1e-9. The negated form also stops on a NaN pivot.
        if (!(std::fabs(a[pivot][col]) > largest * 1e-12)) {
            singular = true;
            break;
        }
        // All eight columns are swapped, so the right half records the exchange too.
        if (pivot != col)
            for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
        // Taken before the loop, which overwrites a[col][col] with 1 on its way.
        double inv = 1.0 / a[col][col];
        for (int j = 0; j < 8; ++j) a[col][j] *= inv;
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed afterwards.
        for (int row = 0; row < 4; ++row) {
            if (row == col || a[row][col] == 0.0) continue;
            // Saved first, because the loop below clears a[row][col] while the later columns still
            // need its old value.
            double f = a[row][col];
            for (int j = 0; j < 8; ++j) a[row][j] -= f * a[col][j];
        }
    }
    TQ3Matrix4x4 r{};
    if (!singular)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.value[i][j] = float(a[i][j + 4]);
    *result = r;
    return !singular;
}

}  // namespace q3

extern "C" {

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetIdentity(TQ3Matrix4x4* m) {
    if (!q3::Present(m)) return nullptr;
    *m = q3::Identity();
    return m;
}

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_Copy(const TQ3Matrix4x4* m, TQ3Matrix4x4* result) {
    if (!q3::Present(m, result)) return nullptr;
    // memmove allows the source and the destination to be the same matrix.
    std::memmove(result, m, sizeof *m);
    return result;
}

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_Multiply(const TQ3Matrix4x4* a, const TQ3Matrix4x4* b, TQ3Matrix4x4* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    *result = q3::Multiply(*a, *b);
    return result;
}

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_Invert(const TQ3Matrix4x4* m, TQ3Matrix4x4* result) {
    if (!q3::Present(m, result)) return nullptr;
    TQ3Matrix4x4 inverse;
    // The error is posted here since q3::Invert posts none. A singular matrix still yields a
    // non-null return, with zeros written to result, so callers can't detect failure from the
    // pointer.
    if (!q3::Invert(*m, &inverse)) q3::PostError(kQ3ErrorNonInvertibleMatrix);
    *result = inverse;
    return result;
}

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_Transpose(const TQ3Matrix4x4* m, TQ3Matrix4x4* result) {
    if (!q3::Present(m, result)) return nullptr;
    // Built aside so that a matrix can be transposed in place; writing directly would overwrite
    // entries not yet read.
    TQ3Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.value[i][j] = m->value[j][i];
    *result = r;
    return result;
}

// Reduces a copy to upper triangular form and multiplies the diagonal as it goes. Only an exactly
// zero pivot ends it early, unlike the tolerance in q3::Invert: a diagonal of 1, 1, 1, 1e-13 has a
// determinant of about 1e-13 here, yet is refused there as singular.
Q3_EXTERN float Q3Matrix4x4_Determinant(const TQ3Matrix4x4* m) {
    if (!q3::Present(m)) return 0.0f;
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = m->value[i][j];
    double det = 1.0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        if (a[pivot][col] == 0.0) return 0.0f;
        if (pivot != col) {
            for (int j = 0; j < 4; ++j) std::swap(a[pivot][j], a[col][j]);
            // Each row exchange flips the sign of a determinant.
            det = -det;
        }
        det *= a[col][col];
        for (int row = col + 1; row < 4; ++row) {
            double f = a[row][col] / a[col][col];
            // Starts at col because the entries to its left are already zero in both rows.
            for (int j = col; j < 4; ++j) a[row][j] -= f * a[col][j];
        }
    }
    return float(det);
}

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetTranslate(TQ3Matrix4x4* m, float x, float y, float z) {
    if (!q3::Present(m)) return nullptr;
    *m = q3::Identity();
    // Row 3 is added to every point as it stands, since a point's implied fourth coordinate is 1.
    m->value[3][0] = x;
    m->value[3][1] = y;
    m->value[3][2] = z;
    return m;
}

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetScale(TQ3Matrix4x4* m, float x, float y, float z) {
    if (!q3::Present(m)) return nullptr;
    *m = q3::Identity();
    m->value[0][0] = x;
    m->value[1][1] = y;
    m->value[2][2] = z;
    return m;
}

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetQuaternion(TQ3Matrix4x4* m, const TQ3Quaternion* quaternion) {
    if (!q3::Present(m, quaternion)) return nullptr;
    // Any quaternion stands for the rotation of its unit multiple.
    const TQ3Quaternion q = q3::UnitQuaternion(*quaternion);
    // A zero quaternion comes through UnitQuaternion unchanged, all products are then 0 and the
    // matrix ends up as the identity.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    TQ3Matrix4x4 r = q3::Identity();
    // Row i is the image of the i-th axis.
    r.value[0][0] = 1 - 2 * (yy + zz);
    // For a quarter turn about z, w and z are both about 0.7071, so wz and zz are 0.5 and row 0
    // becomes (0, 1, 0): the x axis goes to y. Swapping the signs of the w terms would turn the
    // other way.
    r.value[0][1] = 2 * (xy + wz);
    r.value[0][2] = 2 * (xz - wy);
    r.value[1][0] = 2 * (xy - wz);
    r.value[1][1] = 1 - 2 * (xx + zz);
    r.value[1][2] = 2 * (yz + wx);
    r.value[2][0] = 2 * (xz + wy);
    r.value[2][1] = 2 * (yz - wx);
    r.value[2][2] = 1 - 2 * (xx + yy);
    *m = r;
    return m;
}

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetRotateAboutAxis(TQ3Matrix4x4* m, const TQ3Point3D* origin,
                                                       const TQ3Vector3D* axis, float angle) {
    if (!q3::Present(m, origin, axis)) return nullptr;
    TQ3Point3D o = *origin;
    TQ3Quaternion q;
    Q3Quaternion_SetRotateAboutAxis(&q, axis, angle);
    TQ3Matrix4x4 to, rotate, back;
    // The point origin is moved to zero, the rotation is applied there and the move is undone.
    // With origin (1,0,0) and a quarter turn taking x to y, (2,0,0) goes to (1,0,0), then (0,1,0),
    // then (1,1,0), while origin itself stays put.
    Q3Matrix4x4_SetTranslate(&to, -o.x, -o.y, -o.z);
    Q3Matrix4x4_SetQuaternion(&rotate, &q);
    Q3Matrix4x4_SetTranslate(&back, o.x, o.y, o.z);
    *m = q3::Multiply(q3::Multiply(to, rotate), back);
    return m;
}

// The order of the three turns is settled by Q3Quaternion_SetRotate_XYZ; this call only converts
// its quaternion, so the two forms of the rotation agree.
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetRotate_XYZ(TQ3Matrix4x4* m, float xAngle, float yAngle, float zAngle) {
    if (!q3::Present(m)) return nullptr;
    TQ3Quaternion q;
    Q3Quaternion_SetRotate_XYZ(&q, xAngle, yAngle, zAngle);
    return Q3Matrix4x4_SetQuaternion(m, &q);
}

}  // extern "C"
