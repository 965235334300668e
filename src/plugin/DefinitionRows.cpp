/*
 * Gathers the property and method rows that separate units declare for one class into two
 * contiguous arrays and points a host definition at them. Join walks the linked list of units,
 * Collect gives each row a place, and JoinRows sorts and copies. Misplaced rows are only reported,
 * and the join goes on.
 */
#include "plugin/DefinitionRows.h"

#include <algorithm>

#include "plugin/Diagnostics.h"

namespace orvex {
namespace {

constexpr const char kRowsUnit[] = "DefinitionRows";
enum : int { kLineUnplacedRow = 1, kLineSharedPlace = 2 };

// A row with its place in the listing: its own, or (for a class of one
// unit) its index.
template <typename Row>
struct Placed {
    int32_t place;
    bool explicitPlace;
    const Row* row;
};

template <typename Row, typename Record>
void JoinRows(std::vector<Placed<Row>>& placed, bool severalUnits, std::vector<Record>& out) {
    for (const Placed<Row>& p : placed)
        if (severalUnits && !p.explicitPlace) ReportAssertion(kRowsUnit, kLineUnplacedRow);
    // Places may have gaps, since only their order counts: 0, 5, 2 comes out as 0, 2, 5.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed<Row>& a, const Placed<Row>& b) { return a.place < b.place; });
    // Sorting has made equal places neighbours, so comparing each row with the one before is
    // enough; three rows at place 2 give two reports.
    for (size_t i = 1; i < placed.size(); ++i)
        if (placed[i].explicitPlace && placed[i].place == placed[i - 1].place)
            ReportAssertion(kRowsUnit, kLineSharedPlace);
    out.reserve(placed.size());
    for (const Placed<Row>& p : placed) out.push_back(p.row->row);
}

template <typename Row>
void Collect(std::span<const Row> rows, std::vector<Placed<Row>>& placed) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool own = rows[i].position >= 0;
        // Keeps a pointer into the unit's own table, which must therefore still exist when
        // JoinRows copies from it.
        placed.push_back({own ? rows[i].position : static_cast<int32_t>(i), own, &rows[i]});
    }
}

}  // namespace

void ClassMembers::Join() {
    if (joined_) return;
    // A unit added to the list after this point never reaches the arrays.
    joined_ = true;
    std::vector<Placed<PropertyRow>> properties;
    std::vector<Placed<MethodRow>> methods;
    int propertyUnits = 0, methodUnits = 0;
    for (const MemberRows* unit = units_; unit != nullptr; unit = unit->next_) {
        // Units without properties don't count, so a unit with only methods does not force At(n)
        // on another's properties.
        propertyUnits += unit->properties_.empty() ? 0 : 1;
        methodUnits += unit->methods_.empty() ? 0 : 1;
        Collect(unit->properties_, properties);
        Collect(unit->methods_, methods);
    }
    JoinRows(properties, propertyUnits > 1, properties_);
    JoinRows(methods, methodUnits > 1, methods_);
}

template <typename Definition>
void ClassMembers::PointAtRows(Definition& definition) {
    Join();
    definition.properties = properties_.empty() ? nullptr : properties_.data();
    definition.propertyCount = static_cast<int32_t>(properties_.size());
    definition.methods = methods_.empty() ? nullptr : methods_.data();
    definition.methodCount = static_cast<int32_t>(methods_.size());
}

void ClassMembers::JoinInto(NIMBClassDefinition& definition) { PointAtRows(definition); }

void ClassMembers::JoinInto(NIMBControlDefinition& definition) { PointAtRows(definition); }

}  // namespace orvex
