// Light objects: their data, setters, kinds and refusals.
#include <cmath>
#include <limits>

#include "EngineFixture.h"
#include "Q3Engine.h"

namespace {

// Drives light objects through the public calls without drawing anything. One test makes a light
// of each kind, reads back what it was made with, then sets new values and reads those. The other
// makes calls that have to fail, then reads the point light again to show that it still holds its
// first values. The fixture adds nothing to EngineTest, and each test disposes the lights it
// makes.
class LightTest : public EngineTest {};

TEST_F(LightTest, EveryKindKeepsItsData) {
    // The three colour channels differ, so reading blue as 0.25 also shows that the channels were
    // not mixed up.
    const TQ3LightData base{kQ3True, 0.5f, {1.0f, 0.5f, 0.25f}};
    TQ3LightObject ambient = Q3AmbientLight_New(&base);
    TQ3DirectionalLightData dd{base, kQ3True, {0, -1, 0}};
    TQ3LightObject directional = Q3DirectionalLight_New(&dd);
    TQ3PointLightData pd{base, kQ3False, kQ3AttenuationTypeInverseDistanceSquared, {1, 2, 3}};
    TQ3LightObject point = Q3PointLight_New(&pd);
    ASSERT_NE(ambient, 0u);
    ASSERT_NE(directional, 0u);
    ASSERT_NE(point, 0u);
    EXPECT_EQ(Q3Light_GetType(ambient), kQ3LightTypeAmbient);
    EXPECT_EQ(Q3Light_GetType(directional), kQ3LightTypeDirectional);
    EXPECT_EQ(Q3Light_GetType(point), kQ3LightTypePoint);
    EXPECT_TRUE(Q3Object_IsType(point, kQ3ShapeTypeLight));

    for (TQ3LightObject light : {ambient, directional, point}) {
        TQ3LightData data;
        ASSERT_EQ(Q3Light_GetData(light, &data), kQ3Success);
        EXPECT_EQ(data.isOn, kQ3True);
        EXPECT_FLOAT_EQ(data.brightness, 0.5f);
        EXPECT_FLOAT_EQ(data.color.b, 0.25f);
        // Each new value differs from the one in base, so a setter that reports success but stores
        // nothing is caught; 1.5 also shows that brightness is not cut off at 1.
        EXPECT_EQ(Q3Light_SetState(light, kQ3False), kQ3Success);
        EXPECT_EQ(Q3Light_SetBrightness(light, 1.5f), kQ3Success);
        const TQ3ColorRGB red{1, 0, 0};
        EXPECT_EQ(Q3Light_SetColor(light, &red), kQ3Success);
        TQ3Boolean on;
        float brightness;
        TQ3ColorRGB color;
        ASSERT_EQ(Q3Light_GetState(light, &on), kQ3Success);
        ASSERT_EQ(Q3Light_GetBrightness(light, &brightness), kQ3Success);
        ASSERT_EQ(Q3Light_GetColor(light, &color), kQ3Success);
        EXPECT_EQ(on, kQ3False);
        EXPECT_FLOAT_EQ(brightness, 1.5f);
        EXPECT_FLOAT_EQ(color.g, 0.0f);
    }

    TQ3Vector3D direction;
    ASSERT_EQ(Q3DirectionalLight_GetDirection(directional, &direction), kQ3Success);
    EXPECT_FLOAT_EQ(direction.y, -1.0f);
    const TQ3Vector3D newDirection{1, 0, 0};
    EXPECT_EQ(Q3DirectionalLight_SetDirection(directional, &newDirection), kQ3Success);
    // A read that failed and left direction alone would still hold x = 0 from the first read, and
    // the next check would catch it.
    Q3DirectionalLight_GetDirection(directional, &direction);
    EXPECT_FLOAT_EQ(direction.x, 1.0f);

    TQ3Point3D location;
    TQ3AttenuationType attenuation;
    ASSERT_EQ(Q3PointLight_GetLocation(point, &location), kQ3Success);
    EXPECT_FLOAT_EQ(location.z, 3.0f);
    ASSERT_EQ(Q3PointLight_GetAttenuation(point, &attenuation), kQ3Success);
    EXPECT_EQ(attenuation, kQ3AttenuationTypeInverseDistanceSquared);
    const TQ3Point3D there{-1, -2, -3};
    EXPECT_EQ(Q3PointLight_SetLocation(point, &there), kQ3Success);
    // The light starts at inverse square, so beginning with none makes every step of the loop a
    // real change.
    for (TQ3AttenuationType a : {kQ3AttenuationTypeNone, kQ3AttenuationTypeInverseDistance,
                                 kQ3AttenuationTypeInverseDistanceSquared}) {
        EXPECT_EQ(Q3PointLight_SetAttenuation(point, a), kQ3Success);
        Q3PointLight_GetAttenuation(point, &attenuation);
        EXPECT_EQ(attenuation, a);
    }
    Q3PointLight_GetLocation(point, &location);
    EXPECT_FLOAT_EQ(location.x, -1.0f);

    for (TQ3LightObject light : {ambient, directional, point}) Q3Object_Dispose(light);
}

TEST_F(LightTest, BadCallsFailWithoutChangingAnything) {
    TQ3PointLightData pd{{kQ3True, 1.0f, {1, 1, 1}}, kQ3False, kQ3AttenuationTypeNone, {0, 0, 0}};
    TQ3LightObject point = Q3PointLight_New(&pd);
    TQ3LightData ad{kQ3True, 1.0f, {1, 1, 1}};
    TQ3LightObject ambient = Q3AmbientLight_New(&ad);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    EXPECT_EQ(Q3PointLight_SetAttenuation(point, TQ3AttenuationType(3)), kQ3Failure);
    // NaN makes both < and > false, so a check such as value < 0 would let it in.
    EXPECT_EQ(Q3Light_SetBrightness(point, nan), kQ3Failure);
    const TQ3Point3D nowhere{nan, 0, 0};
    EXPECT_EQ(Q3PointLight_SetLocation(point, &nowhere), kQ3Failure);
    EXPECT_EQ(Q3PointLight_SetLocation(point, nullptr), kQ3Failure);
    EXPECT_EQ(Q3Light_GetData(point, nullptr), kQ3Failure);
    // Point-light calls on an ambient light, and light calls on no light.
    EXPECT_EQ(Q3PointLight_SetAttenuation(ambient, kQ3AttenuationTypeNone), kQ3Failure);
    TQ3Vector3D direction;
    EXPECT_EQ(Q3DirectionalLight_GetDirection(point, &direction), kQ3Failure);
    float brightness;
    for (TQ3Object bad : {TQ3Object(0), TQ3Object(0x12345), TQ3Object(Q3LightGroup_New())}) {
        EXPECT_EQ(Q3Light_GetBrightness(bad, &brightness), kQ3Failure);
        EXPECT_EQ(Q3Light_GetType(bad), kQ3ObjectTypeInvalid);
        // The light group is a real object of the wrong kind, held by no other variable, so it has
        // to be released here; the other two are not valid handles and are skipped.
        if (Q3Object_IsValid(bad)) Q3Object_Dispose(bad);
    }
    EXPECT_EQ(Q3AmbientLight_New(nullptr), 0u);
    // pd is also what point was made from, and the read below still expects no attenuation, so the
    // light must hold its own copy.
    pd.attenuation = TQ3AttenuationType(-1);
    EXPECT_EQ(Q3PointLight_New(&pd), 0u);

    TQ3AttenuationType attenuation;
    Q3PointLight_GetAttenuation(point, &attenuation);
    EXPECT_EQ(attenuation, kQ3AttenuationTypeNone);
    Q3Light_GetBrightness(point, &brightness);
    EXPECT_FLOAT_EQ(brightness, 1.0f);
    Q3Object_Dispose(point);
    Q3Object_Dispose(ambient);
    // Disposed: the handle is stale now.
    EXPECT_EQ(Q3Light_GetBrightness(point, &brightness), kQ3Failure);
}

}  // namespace
