/* Lights: ambient, directional and point lights. */
#ifndef Q3_LIGHT_H
#define Q3_LIGHT_H

#include "Q3Math.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lights are built from a common record of state, brightness and colour, which the directional and
   point records extend with their own fields. After creation, the Q3Light calls read and change
   the common part of a light, while the calls named after a kind handle its direction, location or
   attenuation. The attenuation values choose how a point light fades: not at all, by 1/d or by 1/d
   squared, so at distance 4 the factors are 1, 1/4 and 1/16. */
typedef enum TQ3AttenuationType {
    kQ3AttenuationTypeNone = 0,
    kQ3AttenuationTypeInverseDistance = 1,
    kQ3AttenuationTypeInverseDistanceSquared = 2
} TQ3AttenuationType;

/* Brightness is separate from colour, so a light can be dimmed without losing its hue. */
typedef struct TQ3LightData { TQ3Boolean isOn; float brightness; TQ3ColorRGB color; } TQ3LightData;
/* There is no location, since only the direction of the light matters. */
typedef struct TQ3DirectionalLightData {
    TQ3LightData lightData;
    TQ3Boolean castsShadows;
    TQ3Vector3D direction;
} TQ3DirectionalLightData;
typedef struct TQ3PointLightData {
    TQ3LightData lightData;
    TQ3Boolean castsShadows;
    TQ3AttenuationType attenuation;
    TQ3Point3D location;
} TQ3PointLightData;

Q3_EXTERN TQ3ObjectType Q3Light_GetType(TQ3LightObject light);
Q3_EXTERN TQ3Status Q3Light_GetState(TQ3LightObject light, TQ3Boolean* isOn);
Q3_EXTERN TQ3Status Q3Light_SetState(TQ3LightObject light, TQ3Boolean isOn);
Q3_EXTERN TQ3Status Q3Light_GetBrightness(TQ3LightObject light, float* brightness);
Q3_EXTERN TQ3Status Q3Light_SetBrightness(TQ3LightObject light, float brightness);
Q3_EXTERN TQ3Status Q3Light_GetColor(TQ3LightObject light, TQ3ColorRGB* color);
Q3_EXTERN TQ3Status Q3Light_SetColor(TQ3LightObject light, const TQ3ColorRGB* color);
/* Returns just the common part; a direction or location needs its own call. There is no matching
   SetData, so write changes back through the state, brightness and colour setters. */
Q3_EXTERN TQ3Status Q3Light_GetData(TQ3LightObject light, TQ3LightData* data);

Q3_EXTERN TQ3LightObject Q3AmbientLight_New(const TQ3LightData* data);
/* Shadow casting is given here in the record, and no call in this header changes it later. */
Q3_EXTERN TQ3LightObject Q3DirectionalLight_New(const TQ3DirectionalLightData* data);
Q3_EXTERN TQ3Status Q3DirectionalLight_GetDirection(TQ3LightObject light, TQ3Vector3D* direction);
Q3_EXTERN TQ3Status Q3DirectionalLight_SetDirection(TQ3LightObject light, const TQ3Vector3D* direction);
Q3_EXTERN TQ3LightObject Q3PointLight_New(const TQ3PointLightData* data);
Q3_EXTERN TQ3Status Q3PointLight_GetLocation(TQ3LightObject light, TQ3Point3D* location);
Q3_EXTERN TQ3Status Q3PointLight_SetLocation(TQ3LightObject light, const TQ3Point3D* location);
Q3_EXTERN TQ3Status Q3PointLight_GetAttenuation(TQ3LightObject light, TQ3AttenuationType* attenuation);
Q3_EXTERN TQ3Status Q3PointLight_SetAttenuation(TQ3LightObject light, TQ3AttenuationType attenuation);

#ifdef __cplusplus
}
#endif

#endif
