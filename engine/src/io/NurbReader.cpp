// NURB curves and patches: orders, counts, homogeneous control points and
// knots. Trim loops (children of a patch) are stepped over.
#include <vector>

#include "core/Object.h"
#include "io/Reader.h"

namespace q3::io {
namespace {

// Gives the makers below one expression that both posts the error and yields the null handle they
// return.
TQ3Object Invalid() {
    PostError(kQ3ErrorInvalidMetafile);
    return 0;
}

// count control points of four floats each.
bool ReadControlPoints(Fields& fields, uint64_t count, std::vector<TQ3RationalPoint4D>& points) {
    // The test comes before the resize because count is the file's word. Zero is refused too,
    // since &points[0] needs an element.
    if (count == 0 || !fields.Fits(count, 16, 4)) return false;
    points.resize(size_t(count));
    // Fills the points as one flat run of floats, so TQ3RationalPoint4D must stay four packed
    // floats: 7 points take 28.
    return fields.Floats(&points[0].x, size_t(count) * 4);
}

bool ReadKnots(Fields& fields, uint64_t count, std::vector<float>& knots) {
    if (count == 0 || !fields.Fits(count, 4, 1)) return false;
    knots.resize(size_t(count));
    return fields.Floats(knots.data(), knots.size());
}

}  // namespace

TQ3Object Reader::MakeNURBCurve(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    uint32_t order, count;
    std::vector<TQ3RationalPoint4D> points;
    std::vector<float> knots;
    // The knot count is not stored but follows from order plus count: order 4 with 7 points reads
    // 11 knots. The sum is widened first so that it cannot wrap at 32 bits.
    if (!fields->U32(order) || !fields->U32(count) || !ReadControlPoints(*fields, count, points) ||
        !ReadKnots(*fields, uint64_t(order) + count, knots))
        return Invalid();
    GeometryParts parts;
    ReadParts(members, parts, depth);
    // data only borrows from the local vectors and from parts, which release their contents on
    // return.
    TQ3NURBCurveData data{order, count, points.data(), knots.data(), parts.set.Get()};
    return Q3NURBCurve_New(&data);
}

TQ3Object Reader::MakeNURBPatch(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    uint32_t uOrder, vOrder, rows, columns;
    std::vector<TQ3RationalPoint4D> points;
    std::vector<float> uKnots, vKnots;
    // U knots go with the columns and V knots with the rows: orders 4 and 3 over 4 rows of 5
    // columns read 20 points, 9 U knots and 7 V knots.
    if (!fields->U32(uOrder) || !fields->U32(vOrder) || !fields->U32(rows) || !fields->U32(columns) ||
        !ReadControlPoints(*fields, uint64_t(rows) * columns, points) ||
        !ReadKnots(*fields, uint64_t(columns) + uOrder, uKnots) || !ReadKnots(*fields, uint64_t(rows) + vOrder, vKnots))
        return Invalid();
    GeometryParts parts;
    ReadParts(members, parts, depth);
    // The 0 and nullptr give the patch no trim loops.
    TQ3NURBPatchData data{uOrder, vOrder, rows, columns, points.data(), uKnots.data(), vKnots.data(), 0, nullptr,
                          parts.set.Get()};
    return Q3NURBPatch_New(&data);
}

}  // namespace q3::io
