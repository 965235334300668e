// The module's only export and the fixed order in which it registers its
// definitions: Light3D, Vector3D, Bounds3D, Quaternion, Material, Element3D,
// Object3D, Group3D, VectorList, UVList, TriangleList, ColorList, Trimesh,
// then the control OrvexSpace. It stands above every folder: the one unit
// that knows all the classes; each class's rows, declared by the units
// that implement its members, are joined just before it registers.
#include "control/Light3D.h"
#include "control/OrvexSpace.h"
#include "mesh/Material.h"
#include "mesh/MeshList.h"
#include "mesh/Trimesh.h"
#include "plugin/HostServices.h"
#include "scene/Element3D.h"
#include "scene/Group3D.h"
#include "scene/Object3D.h"
#include "values/Bounds3D.h"
#include "values/Quaternion.h"
#include "values/Vector3D.h"

namespace orvex {
namespace {

// Oldest host version the module registers with.
constexpr double kMinimumHostVersion = 5.9;

// Registers every definition in the fixed order, or nothing when the host is
// older than 5.9 or does not tell its version.
void RegisterPluginDefinitions() {
    if (!(nimb::NIMBGetZQVersion() >= kMinimumHostVersion)) return;

    struct Class {
        NIMBClassDefinition* definition;
        ClassMembers* members;
    };
    const Class classes[] = {
        {&gLight3DDefinition, &gLight3DMembers},         {&gVector3DDefinition, &gVector3DMembers},
        {&gBounds3DDefinition, &gBounds3DMembers},       {&gQuaternionDefinition, &gQuaternionMembers},
        {&gMaterialDefinition, &gMaterialMembers},       {&gElement3DDefinition, &gElement3DMembers},
        {&gObject3DDefinition, &gObject3DMembers},       {&gGroup3DDefinition, &gGroup3DMembers},
        {&gVectorListDefinition, &gVectorListMembers},   {&gUVListDefinition, &gUVListMembers},
        {&gTriangleListDefinition, &gTriangleListMembers}, {&gColorListDefinition, &gColorListMembers},
        {&gTrimeshDefinition, &gTrimeshMembers},
    };
    for (const Class& c : classes) {
        c.members->JoinInto(*c.definition);
        nimb::PluginRegisterClass(c.definition);
    }
    gOrvexSpaceMembers.JoinInto(gOrvexSpaceDefinition);
    nimb::PluginRegisterControl(&gOrvexSpaceDefinition);
}

}  // namespace
}  // namespace orvex

// The host calls it once with its look-up function; the interface version
// (also the first word of every definition) goes first.
extern "C" __attribute__((visibility("default"))) void NIMBPluginMain(NIMBResolver resolver) {
    orvex::nimb::SetHostResolver(resolver);
    orvex::nimb::RegisterPluginVersion(NIMB_PLUGIN_VERSION);
    orvex::RegisterPluginDefinitions();
}
