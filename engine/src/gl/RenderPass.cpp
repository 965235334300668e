// Stand-in until the OpenGL renderers land: no pass can start.
#include "render/RenderPass.h"

#include "core/Object.h"

namespace q3 {

std::unique_ptr<RenderPass> BeginRenderPass(const RenderSetup&) {
    PostError(kQ3ErrorNoGraphicsDevice);
    return nullptr;
}

bool GetDrawContextArea(TQ3DrawContextObject, TQ3Area*) { return false; }

}  // namespace q3
