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
    TQ3AttributeSet highlight = 0;   // held by a style object, borrowed by an immediate submit
    TQ3DepthRangeStyleData depthRange{0.0f, 1.0f};
    TQ3Uns32 writeMask = kQ3WriteSwitchMaskDepth | kQ3WriteSwitchMaskColor;
};

class Style : public Object {
public:
    explicit Style(const StyleValue& value)
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeStyle, value.kind}), value(value) {}
    ~Style() override;
    TQ3Status Submit(TQ3ViewObject view) override;
    StyleValue value;
};

void ApplyStyle(const StyleValue& value, DrawState& state);

class View;
// Writes a style into the view's state; the view holds what the state borrows.
void SubmitStyle(const StyleValue& value, View& view);

}  // namespace q3
