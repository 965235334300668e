#include "plugin/Registration.h"

#include "geometry/Bounds3D.h"
#include "geometry/Quaternion.h"
#include "geometry/Vector3D.h"
#include "mesh/Material.h"
#include "mesh/MeshList.h"
#include "mesh/Trimesh.h"
#include "plugin/HostServices.h"
#include "scene/Element3D.h"
#include "scene/Group3D.h"
#include "scene/Object3D.h"
#include "view/Light3D.h"
#include "view/View3D.h"

namespace orvex {

void RegisterPluginDefinitions() {
    if (!(nimb::NIMBGetZQVersion() >= kMinimumHostVersion)) return;

    NIMBClassDefinition* const classes[] = {
        &gLight3DDefinition,     &gVector3DDefinition,     &gBounds3DDefinition, &gQuaternionDefinition,
        &gMaterialDefinition,    &gElement3DDefinition,    &gObject3DDefinition, &gGroup3DDefinition,
        &gVectorListDefinition,  &gUVListDefinition,       &gTriangleListDefinition,
        &gColorListDefinition,   &gTrimeshDefinition,
    };
    for (NIMBClassDefinition* definition : classes) nimb::PluginRegisterClass(definition);
    nimb::PluginRegisterControl(&gOrvexSpaceDefinition);
}

}  // namespace orvex
