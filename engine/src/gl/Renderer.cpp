/*
 * Creates renderer objects and turns handles back into them. Only the interactive and wireframe
 * types are accepted, and any other yields handle 0 with an error, so a renderer made here that is
 * not wireframe is interactive.
 */
#include "gl/Renderer.h"

#include <memory>

namespace q3::gl {

Renderer* RendererOf(TQ3RendererObject handle) { return Get<Renderer>(handle, kQ3SharedTypeRenderer); }

}  // namespace q3::gl

using namespace q3;
using namespace q3::gl;

extern "C" {

Q3_EXTERN TQ3RendererObject Q3Renderer_NewFromType(TQ3ObjectType rendererType) {
    if (rendererType != kQ3RendererTypeInteractive && rendererType != kQ3RendererTypeWireFrame) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    return Register(std::make_unique<Renderer>(rendererType));
}

Q3_EXTERN TQ3ObjectType Q3Renderer_GetType(TQ3RendererObject renderer) {
    Renderer* object = RendererOf(renderer);
    return object ? object->LeafType() : kQ3ObjectTypeInvalid;
}

}  // extern "C"
