#include "gl/PassLights.h"

#include <cmath>

#include "gl/ProgramCache.h"
#include "light/Light.h"

namespace q3::gl {

namespace {

struct Entry {
    float a[4];  // direction (normalised) and 0, or location and 1
    float b[4];  // colour times brightness, attenuation code
};

}  // namespace

void CollectLights(TQ3GroupObject lightGroup, PassLights* lights) {
    *lights = PassLights{};
    if (!lightGroup) return;
    TQ3GroupPosition position = 0;
    if (Q3Group_GetFirstPosition(lightGroup, &position) != kQ3Success) return;
    lights->present = true;
    std::vector<Entry> entries;
    while (position) {
        TQ3Object object = 0;
        if (Q3Group_GetPositionObject(lightGroup, position, &object) == kQ3Success && object) {
            // Groups may hold other objects; only lights that are on light the scene.
            if (Q3Object_IsType(object, kQ3ShapeTypeLight)) {
                const Light* light = LightOf(object);
                if (light && light->data.isOn) {
                    const float k = light->data.brightness;
                    const TQ3ColorRGB c{light->data.color.r * k, light->data.color.g * k, light->data.color.b * k};
                    const TQ3ObjectType type = light->LeafType();
                    if (type == kQ3LightTypeAmbient) {
                        lights->ambient.r += c.r;
                        lights->ambient.g += c.g;
                        lights->ambient.b += c.b;
                    } else if (type == kQ3LightTypeDirectional) {
                        const TQ3Vector3D& d = light->direction;
                        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                        if (length > 0.0f && std::isfinite(length))
                            entries.push_back({{d.x / length, d.y / length, d.z / length, 0.0f}, {c.r, c.g, c.b, 0.0f}});
                    } else if (type == kQ3LightTypePoint) {
                        const TQ3Point3D& p = light->location;
                        entries.push_back({{p.x, p.y, p.z, 1.0f}, {c.r, c.g, c.b, float(light->attenuation)}});
                    }
                }
            }
            Q3Object_Dispose(object);
        }
        if (Q3Group_GetNextPosition(lightGroup, &position) != kQ3Success) break;
    }
    lights->count = uint32_t(entries.size());
    const uint32_t perRow = kLightsPerRow;
    const uint32_t columns = lights->count < perRow ? lights->count : perRow;
    lights->tableWidth = 2 * (columns ? columns : 1);
    lights->tableHeight = lights->count ? (lights->count + perRow - 1) / perRow : 1;
    lights->table.assign(size_t(lights->tableWidth) * lights->tableHeight * 4, 0.0f);
    for (uint32_t i = 0; i < lights->count; ++i) {
        float* texel = &lights->table[(size_t(i / perRow) * lights->tableWidth + size_t(i % perRow) * 2) * 4];
        for (int j = 0; j < 4; ++j) {
            texel[j] = entries[i].a[j];
            texel[4 + j] = entries[i].b[j];
        }
    }
}

}  // namespace q3::gl
