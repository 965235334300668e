/*
 * Turns a light group into the light data of one pass. CollectLights walks the group once, scales
 * each light's colour by its brightness, adds ambient light into one sum and sorts the rest into
 * two lists. BuildTable copies both lists into one float image, so it has to run last, once the
 * lists are complete. The shaders' light loop finds a light by the same row arithmetic, so both
 * sides must change together.
 */
#include "gl/PassLights.h"

#include <cmath>

#include "gl/ProgramCache.h"
#include "light/Light.h"

namespace q3::gl {

namespace {

void BuildTable(PassLights* lights) {
    const uint32_t count = lights->Count();
    const uint32_t perRow = kLightsPerRow;
    // Five lights, when a row holds at least that many, give 10 by 1 texels; no lights would still
    // give 2 by 1, so the image is never empty.
    lights->tableWidth = 2 * (count < perRow ? (count ? count : 1) : perRow);
    lights->tableHeight = count ? (count + perRow - 1) / perRow : 1;
    lights->table.assign(size_t(lights->tableWidth) * lights->tableHeight * 4, 0.0f);
    auto texel = [&](uint32_t i) {
        return &lights->table[(size_t(i / perRow) * lights->tableWidth + size_t(i % perRow) * 2) * 4];
    };
    uint32_t i = 0;
    for (const auto& d : lights->directional) {
        float* t = texel(i++);
        // (direction the light travels, 0), (colour, unused)
        t[0] = -d.toLight[0], t[1] = -d.toLight[1], t[2] = -d.toLight[2], t[3] = 0.0f;
        t[4] = d.color[0], t[5] = d.color[1], t[6] = d.color[2], t[7] = 0.0f;
    }
    for (const auto& p : lights->points) {
        float* t = texel(i++);
        // The 1 in w is what the shader tests to tell a location from a direction.
        t[0] = p.location[0], t[1] = p.location[1], t[2] = p.location[2], t[3] = 1.0f;
        for (int j = 0; j < 4; ++j) t[4 + j] = p.color[j];
    }
}

}  // namespace

void CollectLights(TQ3GroupObject lightGroup, PassLights* lights) {
    *lights = PassLights{};
    if (!lightGroup) return;
    TQ3GroupPosition position = 0;
    if (Q3Group_GetFirstPosition(lightGroup, &position) != kQ3Success) return;
    lights->present = true;
    while (position) {
        TQ3Object object = 0;
        if (Q3Group_GetPositionObject(lightGroup, position, &object) == kQ3Success && object) {
            // Groups may hold other objects; only lights that are on light the scene.
            if (Q3Object_IsType(object, kQ3ShapeTypeLight)) {
                const Light* light = LightOf(object);
                if (light && light->data.isOn) {
                    const float k = light->data.brightness;
                    const float c[3] = {light->data.color.r * k, light->data.color.g * k, light->data.color.b * k};
                    const TQ3ObjectType type = light->LeafType();
                    if (type == kQ3LightTypeAmbient) {
                        lights->ambient.r += c[0];
                        lights->ambient.g += c[1];
                        lights->ambient.b += c[2];
                    } else if (type == kQ3LightTypeDirectional) {
                        const TQ3Vector3D& d = light->direction;
                        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                        // A direction without a usable length would divide into NaN or infinity
                        // and could spoil the whole light sum, so that light is dropped.
                        if (length > 0.0f && std::isfinite(length))
                            lights->directional.push_back(
                                {{-d.x / length, -d.y / length, -d.z / length}, {c[0], c[1], c[2]}});
                    } else if (type == kQ3LightTypePoint) {
                        const TQ3Point3D& p = light->location;
                        lights->points.push_back({{p.x, p.y, p.z}, {c[0], c[1], c[2], float(light->attenuation)}});
                    }
                }
            }
            // Q3Group_GetPositionObject hands out a reference, which is given back here for lights
            // and other objects alike.
            Q3Object_Dispose(object);
        }
        if (Q3Group_GetNextPosition(lightGroup, &position) != kQ3Success) break;
    }
    // Four of each kind still fit the uniforms; a fifth of either kind moves both lists to the
    // table.
    lights->useTable = lights->directional.size() > kUniformLights || lights->points.size() > kUniformLights;
    if (lights->useTable) BuildTable(lights);
}

}  // namespace q3::gl
