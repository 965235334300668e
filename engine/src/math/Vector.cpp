// Points and vectors. Every call reads its inputs before writing the result,
// so the result may alias an input.
#include <cmath>

#include "Q3Math.h"
#include "math/MathUtil.h"

extern "C" {

// The setters hand their pointer back so that a call can stand as an argument of another; on a
// null they return nullptr and write nothing.
Q3_EXTERN TQ3Point3D* Q3Point3D_Set(TQ3Point3D* point, float x, float y, float z) {
    if (!q3::Present(point)) return nullptr;
    *point = {x, y, z};
    return point;
}

Q3_EXTERN TQ3Vector3D* Q3Vector3D_Set(TQ3Vector3D* vector, float x, float y, float z) {
    if (!q3::Present(vector)) return nullptr;
    *vector = {x, y, z};
    return vector;
}

Q3_EXTERN float Q3Vector3D_LengthSquared(const TQ3Vector3D* v) {
    // Null gives the same 0 as a zero vector, so the return value alone cannot tell them apart.
    if (!q3::Present(v)) return 0.0f;
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

// Needs no null check of its own: the 0 from the squared length passes through the root unchanged.
// (3, 4, 0) gives 25, then 5.
Q3_EXTERN float Q3Vector3D_Length(const TQ3Vector3D* v) { return std::sqrt(Q3Vector3D_LengthSquared(v)); }

Q3_EXTERN TQ3Vector3D* Q3Vector3D_Normalize(const TQ3Vector3D* v, TQ3Vector3D* result) {
    if (!q3::Present(v, result)) return nullptr;
    *result = q3::Normalized(*v);
    return result;
}

Q3_EXTERN TQ3Vector3D* Q3Vector3D_Add(const TQ3Vector3D* a, const TQ3Vector3D* b, TQ3Vector3D* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    *result = {a->x + b->x, a->y + b->y, a->z + b->z};
    return result;
}

Q3_EXTERN TQ3Vector3D* Q3Vector3D_Subtract(const TQ3Vector3D* a, const TQ3Vector3D* b, TQ3Vector3D* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    *result = {a->x - b->x, a->y - b->y, a->z - b->z};
    return result;
}

// A negative s also reverses the direction, and the length changes by |s|.
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Scale(const TQ3Vector3D* v, float s, TQ3Vector3D* result) {
    if (!q3::Present(v, result)) return nullptr;
    *result = {v->x * s, v->y * s, v->z * s};
    return result;
}

Q3_EXTERN TQ3Vector3D* Q3Vector3D_Negate(const TQ3Vector3D* v, TQ3Vector3D* result) {
    if (!q3::Present(v, result)) return nullptr;
    *result = {-v->x, -v->y, -v->z};
    return result;
}

Q3_EXTERN TQ3Vector3D* Q3Vector3D_Cross(const TQ3Vector3D* a, const TQ3Vector3D* b, TQ3Vector3D* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    *result = q3::Cross(*a, *b);
    return result;
}

Q3_EXTERN float Q3Vector3D_Dot(const TQ3Vector3D* a, const TQ3Vector3D* b) {
    if (!q3::Present(a, b)) return 0.0f;
    return q3::Dot(*a, *b);
}

// Directions go through TransformVector and positions through TransformPoint, so this and
// Q3Point3D_Transform are not interchangeable.
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Transform(const TQ3Vector3D* v, const TQ3Matrix4x4* m, TQ3Vector3D* result) {
    if (!q3::Present(v, m, result)) return nullptr;
    *result = q3::TransformVector(*v, *m);
    return result;
}

Q3_EXTERN TQ3Vector3D* Q3Vector3D_TransformQuaternion(const TQ3Vector3D* v, const TQ3Quaternion* q,
                                                      TQ3Vector3D* result) {
    // q is brought to unit length first, so its own length does not scale v: (2, 0, 0, 0) leaves v
    // as (1, 0, 0, 0) would.
    if (!q3::Present(v, q, result)) return nullptr;
    *result = q3::Rotate(*v, q3::UnitQuaternion(*q));
    return result;
}

Q3_EXTERN float Q3Point3D_DistanceSquared(const TQ3Point3D* a, const TQ3Point3D* b) {
    if (!q3::Present(a, b)) return 0.0f;
    // Enough for comparing distances without the cost of a root: (1, 2, 3) and (4, 6, 3) differ by
    // (-3, -4, 0), giving 25.
    TQ3Vector3D d = q3::Sub(*a, *b);
    return q3::Dot(d, d);
}

Q3_EXTERN float Q3Point3D_Distance(const TQ3Point3D* a, const TQ3Point3D* b) {
    if (!q3::Present(a, b)) return 0.0f;
    return std::sqrt(Q3Point3D_DistanceSquared(a, b));
}

// The result points from b to a: (5, 0, 0) minus (2, 0, 0) is (3, 0, 0).
Q3_EXTERN TQ3Vector3D* Q3Point3D_Subtract(const TQ3Point3D* a, const TQ3Point3D* b, TQ3Vector3D* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    *result = q3::Sub(*a, *b);
    return result;
}

Q3_EXTERN TQ3Point3D* Q3Point3D_Vector3D_Add(const TQ3Point3D* p, const TQ3Vector3D* v, TQ3Point3D* result) {
    if (!q3::Present(p, v, result)) return nullptr;
    *result = {p->x + v->x, p->y + v->y, p->z + v->z};
    return result;
}

Q3_EXTERN TQ3Point3D* Q3Point3D_Vector3D_Subtract(const TQ3Point3D* p, const TQ3Vector3D* v, TQ3Point3D* result) {
    if (!q3::Present(p, v, result)) return nullptr;
    *result = {p->x - v->x, p->y - v->y, p->z - v->z};
    return result;
}

Q3_EXTERN TQ3Point3D* Q3Point3D_Transform(const TQ3Point3D* p, const TQ3Matrix4x4* m, TQ3Point3D* result) {
    if (!q3::Present(p, m, result)) return nullptr;
    *result = q3::TransformPoint(*p, *m);
    return result;
}

Q3_EXTERN TQ3Point3D* Q3Point3D_TransformQuaternion(const TQ3Point3D* p, const TQ3Quaternion* q,
                                                    TQ3Point3D* result) {
    if (!q3::Present(p, q, result)) return nullptr;
    // The turn is about the origin. For another pivot, subtract it from the point before the call
    // and add it back after.
    TQ3Vector3D r = q3::Rotate(TQ3Vector3D{p->x, p->y, p->z}, q3::UnitQuaternion(*q));
    *result = {r.x, r.y, r.z};
    return result;
}

Q3_EXTERN TQ3Vector3D* Q3Point3D_CrossProductTri(const TQ3Point3D* a, const TQ3Point3D* b, const TQ3Point3D* c,
                                                 TQ3Vector3D* result) {
    // Both edges start at a, so the order of the corners sets which way the normal points;
    // swapping b and c reverses it. It is not normalised: its length is twice the triangle's area,
    // and corners on one line give zero. (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1).
    if (!q3::Present(a, b, c, result)) return nullptr;
    *result = q3::Cross(q3::Sub(*b, *a), q3::Sub(*c, *a));
    return result;
}

Q3_EXTERN TQ3Point3D* Q3Point3D_AffineComb(const TQ3Point3D* points, const float* weights, TQ3Uns32 count,
                                           TQ3Point3D* result) {
    // With a count of zero the arrays are not read and may be null; the result is then the origin.
    if ((count > 0 && (!points || !weights)) || !result) {
        q3::PostError(kQ3ErrorNULLParameter);
        return nullptr;
    }
    // Summed in a local because result may be one of the points, and writing to it early would
    // change an input still to be read.
    TQ3Point3D sum{0, 0, 0};
    // The weights are used as given and should add up to 1, or the result depends on where the
    // origin lies. (0, 0, 0) and (4, 0, 0) weighted 0.25 and 0.75 give (3, 0, 0).
    for (TQ3Uns32 i = 0; i < count; ++i) {
        sum.x += points[i].x * weights[i];
        sum.y += points[i].y * weights[i];
        sum.z += points[i].z * weights[i];
    }
    *result = sum;
    return result;
}

}  // extern "C"
