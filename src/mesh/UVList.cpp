// UVList: a mesh's texture coordinates, two single-precision floats u, v
// each, shown to scripts as Doubles.
#include <cstdint>

#include "mesh/MeshList.h"
#include "plugin/DefinitionRows.h"
#include "values/SinglePrecision.h"

namespace orvex {
namespace {

using List = ListOf<TQ3Param2D, gUVListDefinition>;

void GetUV(NIMBObject self, int32_t index, double* u, double* v) {
    const TQ3Param2D* uv = List::At(self, index);
    // With any pointer null neither output is written, so a script's variables keep their earlier
    // values.
    if (uv == nullptr || u == nullptr || v == nullptr) return;
    *u = uv->u;
    *v = uv->v;
}

void SetUV(NIMBObject self, int32_t index, double u, double v) {
    if (TQ3Param2D* uv = List::At(self, index)) *uv = TQ3Param2D{Round(u), Round(v)};
}

// Shifts every coordinate pair by the same offset. Nothing wraps the result into 0 to 1: a u of
// 0.75 moved by 0.5 goes on as 1.25.
void AddToAll(NIMBObject self, double du, double dv) {
    for (TQ3Param2D& uv : List::All(List::Record(self))) {
        // du is a double, so the stored float is widened and the sum is rounded just once, on its
        // way back.
        uv.u = Round(uv.u + du);
        uv.v = Round(uv.v + dv);
    }
}

const MethodRow kMethods[] = {
    Method(&List::GetComponent<&TQ3Param2D::u>, &List::SetComponent<&TQ3Param2D::u>, "U(index as Integer) as Double"),
    Method(&List::GetComponent<&TQ3Param2D::v>, &List::SetComponent<&TQ3Param2D::v>, "V(index as Integer) as Double"),
    Method(&GetUV, "GetUV(index as Integer, ByRef u as Double, ByRef v as Double)"),
    Method(&SetUV, "SetUV(index as Integer, u as Double, v as Double)"),
    Method(&AddToAll, "AddToAll(du as Double, dv as Double)"),
    Method(&List::Copy, "Copy(otherList as UVList)"),
};

const MemberRows gRows(gUVListMembers, kMethods);

}  // namespace

// constinit guarantees static initialization, so this object is ready before any dynamic
// initializer runs, even though gRows names it further up.
constinit ClassMembers gUVListMembers;

NIMBClassDefinition gUVListDefinition = {
    NIMB_PLUGIN_VERSION, "UVList", nullptr, sizeof(MeshListData), 0, &ConstructList<gUVListDefinition>,
    nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

}  // namespace orvex
