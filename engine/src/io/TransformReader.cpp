// Transforms and styles.
#include <cmath>

#include "core/Object.h"
#include "io/Keywords.h"
#include "io/Reader.h"

namespace q3::io {

// Reads the fields in the order the file holds them, since each read takes up where the last one
// stopped. A failed read or a bad value clears ok, which posts one error at the end and returns
// null. A null from an engine constructor leaves ok set, so it is returned with no error posted
// here.
TQ3Object Reader::MakeTransform(const Node& node) {
    auto fields = form_->Data(node);
    bool ok = true;
    TQ3Object transform = 0;
    switch (node.type) {
        case cls::kTranslate:
        case cls::kScale: {
            TQ3Vector3D v;
            ok = fields->Vectors(&v, 1);
            // Both classes hold one vector, so they share the read and differ in the constructor
            // alone.
            if (ok) transform = node.type == cls::kTranslate ? Q3TranslateTransform_New(&v) : Q3ScaleTransform_New(&v);
            break;
        }
        case cls::kMatrix: {
            TQ3Matrix4x4 m;
            // The sixteen floats fill the matrix row by row, the order PutTransform writes them
            // in.
            ok = fields->Floats(&m.value[0][0], 16);
            if (ok) transform = Q3MatrixTransform_New(&m);
            break;
        }
        case cls::kRotate: {
            uint32_t axis = 0;
            float radians = 0;
            // The range test comes before the cast below is used, so an axis past Z fails the read
            // instead of reaching the engine.
            ok = fields->Enum(names::kAxis, axis) && axis <= kQ3AxisZ && fields->F32(radians);
            TQ3RotateTransformData d{static_cast<TQ3Axis>(axis), radians};
            if (ok) transform = Q3RotateTransform_New(&d);
            break;
        }
        case cls::kRotateAboutPoint: {
            // A rotation about a coordinate axis through a point is a rotation
            // about an axis through that point.
            uint32_t axis = 0;
            TQ3RotateAboutAxisTransformData d{};
            // Here the angle precedes the origin, while a rotation about a free axis has it last.
            // The two orders can't be merged.
            ok = fields->Enum(names::kAxis, axis) && axis <= kQ3AxisZ && fields->F32(d.radians) &&
                 fields->Vectors(&d.origin, 1);
            // Turns the axis number into a unit vector: axis Y gives (0, 1, 0), which needs no
            // normalising.
            d.orientation = {axis == kQ3AxisX ? 1.0f : 0.0f, axis == kQ3AxisY ? 1.0f : 0.0f,
                             axis == kQ3AxisZ ? 1.0f : 0.0f};
            if (ok) transform = Q3RotateAboutAxisTransform_New(&d);
            break;
        }
        case cls::kRotateAboutAxis: {
            TQ3RotateAboutAxisTransformData d{};
            ok = fields->Vectors(&d.origin, 1) && fields->Vectors(&d.orientation, 1) && fields->F32(d.radians);
            if (ok) {
                // Doubles keep the squares of large floats from overflowing: 1e30 squared is past
                // a float's range but well within a double's.
                const double x = d.orientation.x, y = d.orientation.y, z = d.orientation.z;
                const double length = std::sqrt(x * x + y * y + z * z);
                // A zero axis has no direction, and a NaN or infinite one can't be scaled to
                // length one, so these fail like a short record. An axis of (0, 3, 4) has length 5
                // and becomes (0, 0.6, 0.8).
                if (std::isfinite(length) && length > 0) {
                    // A unit axis is kept as it is (as the engine makes it).
                    if (std::fabs(length - 1.0) > 1e-6)
                        d.orientation = {float(x / length), float(y / length), float(z / length)};
                    transform = Q3RotateAboutAxisTransform_New(&d);
                } else {
                    ok = false;
                }
            }
            break;
        }
        case cls::kQuaternion: {
            TQ3Quaternion q;
            ok = fields->Floats(&q.w, 4);
            if (ok) transform = Q3QuaternionTransform_New(&q);
            break;
        }
        // Any class without a case above becomes a reset transform and no field is read, so
        // callers must pass transform nodes.
        default: transform = Q3ResetTransform_New(); break;
    }
    if (!ok) PostError(kQ3ErrorInvalidMetafile);
    return transform;
}

// Success returns from inside the switch; a break means failure and leads to the error and null at
// the end. A new case must therefore return its style itself.
TQ3Object Reader::MakeStyle(const Node& node) {
    auto fields = form_->Data(node);
    uint32_t value = 0;
    switch (node.type) {
        case cls::kBackfacing:
            if (!fields->Enum(names::kBackfacing, value)) break;
            // Culling front faces is an extension the engine lacks; culling
            // the back is the nearest it has.
            return Q3BackfacingStyle_New(static_cast<TQ3BackfacingStyle>(value > 2 ? 1 : value));
        case cls::kInterpolation:
            // Values 0 to 2 are accepted. The test has to precede the cast, which would pass any
            // number on.
            if (!fields->Enum(names::kInterpolation, value) || value > 2) break;
            return Q3InterpolationStyle_New(static_cast<TQ3InterpolationStyle>(value));
        case cls::kFill:
            if (!fields->Enum(names::kFill, value) || value > 2) break;
            return Q3FillStyle_New(static_cast<TQ3FillStyle>(value));
        case cls::kOrientation:
            if (!fields->Enum(names::kOrientation, value) || value > 1) break;
            return Q3OrientationStyle_New(static_cast<TQ3OrientationStyle>(value));
        case cls::kPickID:
            if (!fields->U32(value)) break;
            return Q3PickIDStyle_New(value);
        case cls::kFog: {
            uint32_t state, mode;
            TQ3FogStyleData d{};
            // The tests run left to right in file order and stop at the first failure, so state
            // and mode, which start unset, are used after their own reads have succeeded.
            if (!fields->Enum(names::kBoolean, state) || !fields->Enum(names::kFogMode, mode) || mode > 3 ||
                !fields->F32(d.fogStart) || !fields->F32(d.fogEnd) || !fields->F32(d.density) ||
                !fields->Floats(&d.color.a, 4))
                break;
            d.state = state ? kQ3On : kQ3Off;
            d.mode = static_cast<TQ3FogMode>(mode);
            return Q3FogStyle_New(&d);
        }
        case cls::kDepthRange: {
            TQ3DepthRangeStyleData d{};
            if (!fields->F32(d.nearValue) || !fields->F32(d.farValue)) break;
            return Q3DepthRangeStyle_New(&d);
        }
        case cls::kWriteSwitch:
            if (!fields->U32(value)) break;
            return Q3WriteSwitchStyle_New(value);
        default: break;
    }
    PostError(kQ3ErrorInvalidMetafile);
    return 0;
}

// The highlight's attribute set comes nested in a container of its own or,
// as files write it, flattened into the style's container.
TQ3Object Reader::MakeHighlightStyle(Members members, int depth) {
    // The first member that yields a set wins and later ones are skipped. If a nested member
    // yields none, the search goes on.
    Owned set;
    ForEach(members, [&](const Node& member) {
        if (set) return;
        Node root;
        Members inner;
        // A reference counts as nested without a look at its target. A container counts when its
        // root is an attribute set, so other containers are passed over.
        const bool nested = member.type == cls::kReference ||
                            (member.type == cls::kContainer && Root(member, root, inner) &&
                             root.type == cls::kAttributeSet);
        if (nested) set.Reset(AttributeSetOf(member, depth));
    });
    if (!set) set.Reset(MakeAttributeSet(members, depth));
    return Q3HighlightStyle_New(set.Get());
}

}  // namespace q3::io
