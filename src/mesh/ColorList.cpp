// ColorList: a mesh's vertex colours, three floats in 0..1 each, exchanged
// with scripts as packed Colors.
#include <cstdint>

#include "mesh/MeshList.h"
#include "mesh/PackedColor.h"
#include "plugin/DefinitionRows.h"

namespace orvex {
namespace {

using List = ListOf<TQ3ColorRGB, gColorListDefinition>;

// A bad index raises the exception inside List::At; the 0 returned afterwards is only a filler.
int32_t GetItem(NIMBObject self, int32_t index) {
    const TQ3ColorRGB* color = List::At(self, index);
    return color != nullptr ? PackColor(*color) : 0;
}

void SetItem(NIMBObject self, int32_t index, int32_t packed) {
    // The colour is written straight into the mesh's own array. UnpackColor ignores the top byte
    // of packed.
    if (TQ3ColorRGB* color = List::At(self, index)) *color = UnpackColor(packed);
}

// component + delta / 255, stored in single precision, then kept within 0..1.
float Brighten(float component, int32_t delta) {
    // For example, 0.5 with delta 51 gives 0.5 + 0.2 = 0.7. Clamping happens at every call, so
    // adding 255 and then -255 leaves 0, not the starting value.
    const float sum = static_cast<float>(component + delta / 255.0);
    if (sum < 0.0f) return 0.0f;
    if (sum > 1.0f) return 1.0f;
    return sum;
}

void AddRGBToAll(NIMBObject self, int32_t red, int32_t green, int32_t blue) {
    // A nil or detached list yields an empty span, so the loop does nothing and raises nothing,
    // unlike Item.
    for (TQ3ColorRGB& color : List::All(List::Record(self))) {
        color.r = Brighten(color.r, red);
        color.g = Brighten(color.g, green);
        color.b = Brighten(color.b, blue);
    }
}

const MethodRow kMethods[] = {
    Method(&GetItem, &SetItem, "Item(index as Integer) as Color"),
    Method(&AddRGBToAll, "AddRGBToAll(red as Integer, green as Integer, blue as Integer)"),
    Method(&List::Copy, "Copy(otherList as ColorList)"),
};

const MemberRows gRows(gColorListMembers, kMethods);

}  // namespace

// constinit sets this object up before any dynamic initialisation, so gRows above can register
// into it although it is defined later.
constinit ClassMembers gColorListMembers;

NIMBClassDefinition gColorListDefinition = {
    NIMB_PLUGIN_VERSION, "ColorList", nullptr, sizeof(MeshListData), 0, &ConstructList<gColorListDefinition>,
    nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

}  // namespace orvex
