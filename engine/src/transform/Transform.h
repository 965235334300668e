// Transform objects: each is a matrix (a reset transform sets the local
// frame back to the world's instead of multiplying).
#pragma once

#include "Q3Engine.h"
#include "core/Object.h"

namespace q3 {

// What a transform was made from, beside its matrix, so that it can be
// written as the same transform: rotations keep their axis and angle,
// quaternions their four values (translations and scales read off the matrix).
struct TransformRecord {
    TQ3Axis axis = kQ3AxisX;             // rotations about a coordinate axis
    float radians = 0;                   // rotations
    TQ3Point3D origin{0, 0, 0};          // rotations about an axis
    TQ3Vector3D orientation{0, 0, 1};    // rotations about an axis, as given
    TQ3Quaternion quaternion{1, 0, 0, 0};
};

class Transform : public Object {
public:
    Transform(TQ3ObjectType kind, const TQ3Matrix4x4& matrix, const TransformRecord& record = {})
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeTransform, kind}), matrix(matrix), record(record) {}
    TQ3Status Submit(TQ3ViewObject view) override;
    TQ3Matrix4x4 matrix;
    TransformRecord record;
};

}  // namespace q3
