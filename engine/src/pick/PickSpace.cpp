/*
 * Inverts a transform by dividing the cofactors of its 3x3 part by the determinant, then derives
 * the translation row from that result, refusing a matrix whose determinant or inverse leaves the
 * finite range.
 */
#include "pick/PickSpace.h"

#include <cmath>

#include "math/MathUtil.h"

namespace q3 {

bool InvertAffine(const TQ3Matrix4x4& m, TQ3Matrix4x4* inverse, float* determinant) {
    if (!Affine(m)) return false;
    const auto& a = m.value;
    // Cofactors of the linear part, in double so that the inverse is as
    // good as the matrix.
    const double c00 = double(a[1][1]) * a[2][2] - double(a[1][2]) * a[2][1];
    const double c01 = double(a[1][2]) * a[2][0] - double(a[1][0]) * a[2][2];
    const double c02 = double(a[1][0]) * a[2][1] - double(a[1][1]) * a[2][0];
    const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A NaN determinant compares unequal to zero and so gets past the first test; the second stops
    // it.
    if (!(det != 0.0) || !std::isfinite(det)) return false;
    const double r = 1.0 / det;
    double l[3][3];
    l[0][0] = c00 * r;
    l[1][0] = c01 * r;
    l[2][0] = c02 * r;
    l[0][1] = (double(a[0][2]) * a[2][1] - double(a[0][1]) * a[2][2]) * r;
    l[1][1] = (double(a[0][0]) * a[2][2] - double(a[0][2]) * a[2][0]) * r;
    l[2][1] = (double(a[0][1]) * a[2][0] - double(a[0][0]) * a[2][1]) * r;
    l[0][2] = (double(a[0][1]) * a[1][2] - double(a[0][2]) * a[1][1]) * r;
    l[1][2] = (double(a[0][2]) * a[1][0] - double(a[0][0]) * a[1][2]) * r;
    l[2][2] = (double(a[0][0]) * a[1][1] - double(a[0][1]) * a[1][0]) * r;
    TQ3Matrix4x4 out{};
    for (int i = 0; i < 3; ++i) {
        double t = 0.0;
        // Points are row vectors, so the new translation is the old one negated and run through
        // the inverted 3x3 part: scale 2 with translation 10 gives 0.5 and -5, taking 16 back to
        // 3.
        for (int k = 0; k < 3; ++k) t -= double(a[3][k]) * l[k][i];
        for (int j = 0; j < 3; ++j) out.value[j][i] = float(l[j][i]);
        out.value[3][i] = float(t);
    }
    out.value[3][3] = 1.0f;
    // Checked after narrowing, since a finite double can overflow a float: a scale of 1e-39
    // inverts to 1e39. The outputs are written only once this passes.
    for (const auto& row : out.value)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    *inverse = out;
    *determinant = float(det);
    return true;
}

}  // namespace q3
