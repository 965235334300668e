// Rendering through a view without a light group, so that colours show as given:
// a camera on +z looking at the origin, the interactive renderer, and a
// pixmap target per render.
#pragma once

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "GlScene.h"

namespace gltest {

constexpr TQ3ColorARGB kClear{1.0f, 0.2f, 0.4f, 0.6f};  // 51, 102, 153

inline bool IsColor(Rgb c, Rgb want, int tolerance = 3) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}
inline bool IsClear(Rgb c) { return IsColor(c, {51, 102, 153}); }

class DrawnScene : public Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        view = Q3View_New();
        ASSERT_NE(view, 0u);
        renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
        ASSERT_NE(renderer, 0u);
        Q3View_SetRenderer(view, renderer);
        PlaceCamera(10.0f);
    }
    void TearDown() override {
        for (TQ3Object o : {view, camera, renderer})
            if (o) Q3Object_Dispose(o);
        Scene::TearDown();
    }
    // A camera at (0, 0, distance) with a 60 degree field.
    void PlaceCamera(float distance) {
        if (camera) Q3Object_Dispose(camera);
        camera = NewCamera(1.0f, distance);
        ASSERT_NE(camera, 0u);
        Q3View_SetCamera(view, camera);
    }
    template <typename Submit>
    void RenderView(PixmapTarget& target, Submit submit) {
        ASSERT_EQ(Q3View_SetDrawContext(view, target.context), kQ3Success);
        ASSERT_EQ(Q3View_StartRendering(view), kQ3Success) << Q3Error_Get(nullptr);
        int passes = 0;
        do {
            submit();
        } while (Q3View_EndRendering(view) == kQ3ViewStatusRetraverse && ++passes < 10);
    }
    void RenderObjects(PixmapTarget& target, std::initializer_list<TQ3Object> objects) {
        RenderView(target, [&] {
            for (TQ3Object o : objects) Q3Object_Submit(o, view);
        });
    }
    TQ3ViewObject view = 0;
    TQ3CameraObject camera = 0;
    TQ3RendererObject renderer = 0;
};

}  // namespace gltest
