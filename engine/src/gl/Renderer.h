// Renderer objects: which way a view's passes draw. The interactive
// renderer shades and lights; the wireframe renderer draws edges only.
#pragma once

#include "Q3Engine.h"
#include "core/Object.h"

namespace q3::gl {

class Renderer : public Object {
public:
    explicit Renderer(TQ3ObjectType type) : Object({kQ3ObjectTypeShared, kQ3SharedTypeRenderer, type}) {}
    bool Wireframe() const { return LeafType() == kQ3RendererTypeWireFrame; }
};

// The renderer behind a handle, or null with the engine error set.
Renderer* RendererOf(TQ3RendererObject handle);

}  // namespace q3::gl
