#include "plugin/Registration.h"

#include "plugin/HostServices.h"

// Weak references: a class whose unit is not built leaves its entry null.
// Hidden, so they are settled when the module is linked and never bind to
// a symbol of another loaded object.
// These declarations stay in this file only, so the definitions themselves
// are ordinary strong symbols.
namespace orvex {
extern NIMBClassDefinition gLight3DDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gVector3DDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gBounds3DDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gQuaternionDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gMaterialDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gElement3DDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gObject3DDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gGroup3DDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gVectorListDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gUVListDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gTriangleListDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gColorListDefinition __attribute__((weak, visibility("hidden")));
extern NIMBClassDefinition gTrimeshDefinition __attribute__((weak, visibility("hidden")));
extern NIMBControlDefinition gOrvexSpaceDefinition __attribute__((weak, visibility("hidden")));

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
