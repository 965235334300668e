// Style objects: each holds one setting that its submission writes into the
// pass state (the immediate Submit calls write the same setting directly).
#pragma once

#include "Q3Engine.h"
#include "core/Object.h"
#include "render/RenderPass.h"

namespace q3 {

struct StyleValue {
    TQ3ObjectType kind = kQ3ObjectTypeInvalid;
    TQ3Int32 value = 0;        // interpolation, back-facing, fill, orientation
    TQ3FogStyleData fog{};
    TQ3PickID pickID = 0;
};

class Style : public Object {
public:
    explicit Style(const StyleValue& value)
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeStyle, value.kind}), value(value) {}
    TQ3Status Submit(TQ3ViewObject view) override;
    StyleValue value;
};

void ApplyStyle(const StyleValue& value, DrawState& state);

}  // namespace q3
