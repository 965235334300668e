#include "plugin/Registration.h"

#include "plugin/HostServices.h"

// Weak references: a class whose unit is not built leaves its entry null.
// These declarations stay in this file only, so the definitions themselves
// are ordinary strong symbols.
namespace orvex {
extern NIMBClassDefinition gLight3DDefinition __attribute__((weak));
extern NIMBClassDefinition gVector3DDefinition __attribute__((weak));
extern NIMBClassDefinition gBounds3DDefinition __attribute__((weak));
extern NIMBClassDefinition gQuaternionDefinition __attribute__((weak));
extern NIMBClassDefinition gMaterialDefinition __attribute__((weak));
extern NIMBClassDefinition gElement3DDefinition __attribute__((weak));
extern NIMBClassDefinition gObject3DDefinition __attribute__((weak));
extern NIMBClassDefinition gGroup3DDefinition __attribute__((weak));
extern NIMBClassDefinition gVectorListDefinition __attribute__((weak));
extern NIMBClassDefinition gUVListDefinition __attribute__((weak));
extern NIMBClassDefinition gTriangleListDefinition __attribute__((weak));
extern NIMBClassDefinition gColorListDefinition __attribute__((weak));
extern NIMBClassDefinition gTrimeshDefinition __attribute__((weak));
extern NIMBControlDefinition gOrvexSpaceDefinition __attribute__((weak));

void RegisterPluginDefinitions() {
    if (!(nimb::NIMBGetZQVersion() >= kMinimumHostVersion)) return;

    NIMBClassDefinition* const classes[] = {
        &gLight3DDefinition,     &gVector3DDefinition,     &gBounds3DDefinition, &gQuaternionDefinition,
        &gMaterialDefinition,    &gElement3DDefinition,    &gObject3DDefinition, &gGroup3DDefinition,
        &gVectorListDefinition,  &gUVListDefinition,       &gTriangleListDefinition,
        &gColorListDefinition,   &gTrimeshDefinition,
    };
    for (NIMBClassDefinition* definition : classes)
        if (definition != nullptr) nimb::PluginRegisterClass(definition);
    if (&gOrvexSpaceDefinition != nullptr) nimb::PluginRegisterControl(&gOrvexSpaceDefinition);
}

}  // namespace orvex
