// Stand-in until the OpenGL pass lands: no pass can start.
#include "render/RenderPass.h"

#include "core/Object.h"

namespace q3 {

std::unique_ptr<RenderPass> BeginRenderPass(const RenderSetup&) {
    PostError(kQ3ErrorNoGraphicsDevice);
    return nullptr;
}

}  // namespace q3
