// Transform objects: each is a matrix (a reset transform sets the local
// frame back to the world's instead of multiplying).
#pragma once

#include "Q3Engine.h"
#include "core/Object.h"

namespace q3 {

class Transform : public Object {
public:
    Transform(TQ3ObjectType kind, const TQ3Matrix4x4& matrix)
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeTransform, kind}), matrix(matrix) {}
    TQ3Status Submit(TQ3ViewObject view) override;
    TQ3Matrix4x4 matrix;
};

}  // namespace q3
