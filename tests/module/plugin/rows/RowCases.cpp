// Rows for the build check of definition rows. Compiled once with ROW_CASE 0,
// where every row agrees with its function and the unit must compile, and
// once for each other case, where exactly one row disagrees and the build
// must fail naming the disagreement.
#include "plugin/DefinitionRows.h"

namespace orvex {
namespace {

int32_t Count(NIMBObject, int32_t) { return 0; }
void SetCount(NIMBObject, int32_t, int32_t) {}
void SetFlag(NIMBObject, int32_t, bool) {}
NIMBObject Find(NIMBObject self, int32_t, int32_t) { return self; }
void Scale(NIMBObject, double) {}
void Corners(NIMBObject, int32_t, int32_t*, double*) {}
double Length(NIMBObject) { return 0; }
void SetLength(NIMBObject, double) {}
void Insert(NIMBObject, NIMBObject, int32_t) {}
using MouseDownHandler = bool (*)(NIMBObject, int32_t, int32_t);
bool MouseDown(NIMBObject, int32_t, int32_t) { return false; }

constinit ClassMembers gMembers;

#if ROW_CASE == 0
const PropertyRow kProperties[] = {
    Property(nullptr, "Count", "Integer", 0, &Count, &SetCount),
    Property(nullptr, "Tint", "Color", 0, &Count, &SetCount),
    Property(nullptr, "Flag", "Boolean", 0, kStandardAccessor, &SetFlag, 8),
    Property(kRuntimeState, "Size", "Integer", 0, &Count, kNoAccessor),
};
const MethodRow kMethods[] = {
    Method(&Find, "Find(X as Integer, Y as Integer) as Object3D"),
    Method(&Scale, "Scale(factor As Double)"),
    Method(&Corners, "Corners(index as Integer, ByRef a as Integer, ByRef u as Double)"),
    Method(&Length, &SetLength, "Length() as Double"),
    Method(&Insert, "Insert(data as String, insertPos as Integer=-1)"),
};
constexpr NIMBEventDefinition kEvents[] = {Event<MouseDownHandler>("MouseDown(X As Integer, Y As Integer) As Boolean")};
const NIMBEventInstance kHandlers[] = {Handles<MouseDownHandler>("MouseDown", &MouseDown)};
const MemberRows gRows(gMembers, kProperties, kMethods);
#elif ROW_CASE == 1  // a parameter of another type
const MethodRow kMethods[] = {Method(&Scale, "Scale(factor As Integer)")};
#elif ROW_CASE == 2  // a parameter too few
const MethodRow kMethods[] = {Method(&Find, "Find(X as Integer) as Object3D")};
#elif ROW_CASE == 3  // a result the function does not answer
const MethodRow kMethods[] = {Method(&Scale, "Scale(factor As Double) as Double")};
#elif ROW_CASE == 4  // no result where the function answers one
const MethodRow kMethods[] = {Method(&Find, "Find(X as Integer, Y as Integer)")};
#elif ROW_CASE == 5  // ByRef for a value parameter
const MethodRow kMethods[] = {Method(&Corners, "Corners(index as Integer, a as Integer, ByRef u as Double)")};
#elif ROW_CASE == 6  // a property type its getter does not answer
const PropertyRow kProperties[] = {Property(nullptr, "Count", "Double", 0, &Count, kNoAccessor)};
#elif ROW_CASE == 7  // a property type its setter does not take
const PropertyRow kProperties[] = {Property(nullptr, "Flag", "Integer", 0, kStandardAccessor, &SetFlag, 8)};
#elif ROW_CASE == 8  // an assignment setter that does not take the result
const MethodRow kMethods[] = {Method(&Length, &SetCount, "Length() as Double")};
#elif ROW_CASE == 9  // an event declared unlike the handler it is called through
constexpr NIMBEventDefinition kEvents[] = {Event<MouseDownHandler>("MouseDown(X As Integer, Y As Integer)")};
#elif ROW_CASE == 10  // a default that is no value of its type
const MethodRow kMethods[] = {Method(&Insert, "Insert(data as String, insertPos as Integer=none)")};
#elif ROW_CASE == 11  // a declaration the host cannot read
const MethodRow kMethods[] = {Method(&Scale, "Scale(factor Double)")};
#endif

}  // namespace
}  // namespace orvex
