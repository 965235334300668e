/*
 * Turns style settings into changes of the view's draw state, either at once or through a style
 * object submitted later. Both routes build a StyleValue, which is a kind plus the field that
 * belongs to it, and end in SubmitStyle, where ApplyStyle writes the state. Arguments are checked
 * in the exported functions before a StyleValue is built, so ApplyStyle casts and copies without
 * checks. A style object owns a reference to its highlight set, while an immediate submit passes
 * the caller's handle and has the view hold it.
 */
#include "style/Style.h"

#include "core/Engine.h"
#include "geometry/Geometry.h"
#include "view/View.h"

namespace q3 {

// Only the state fields that belong to the kind change, so styles of different kinds add up in any
// order and a later one of the same kind replaces the earlier. An unknown kind changes nothing.
void ApplyStyle(const StyleValue& value, DrawState& state) {
    switch (value.kind) {
    case kQ3StyleTypeInterpolation: state.interpolation = TQ3InterpolationStyle(value.value); break;
    case kQ3StyleTypeBackfacing: state.backfacing = TQ3BackfacingStyle(value.value); break;
    case kQ3StyleTypeFill: state.fill = TQ3FillStyle(value.value); break;
    case kQ3StyleTypeOrientation: state.orientation = TQ3OrientationStyle(value.value); break;
    case kQ3StyleTypeFog: state.fog = value.fog; break;
    case kQ3StyleTypePickID: state.pickID = value.pickID; break;
    // The state borrows this handle; SubmitStyle arranges the hold. A 0 switches back to no
    // highlight attributes.
    case kQ3StyleTypeHighlight: state.highlight = value.highlight; break;
    case kQ3StyleTypeDepthRange:
        state.depthNear = value.depthRange.nearValue;
        state.depthFar = value.depthRange.farValue;
        break;
    case kQ3StyleTypeWriteSwitch: state.writeMask = value.writeMask; break;
    default: break;
    }
}

void SubmitStyle(const StyleValue& value, View& view) {
    ApplyStyle(value, view.State());
    // Style objects and immediate submits both pass through here, so neither can put a highlight
    // set into the state without the view holding it. The test skips a highlight style made with
    // 0.
    if (value.highlight) view.Hold(value.highlight);
}

// Gives back the reference that Q3HighlightStyle_New took.
Style::~Style() { ReleaseAndClear(value.highlight); }

TQ3Status Style::Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    SubmitStyle(value, *v);
    return kQ3Success;
}

}  // namespace q3

using namespace q3;

namespace {

// Enumerated styles accept only their own values (0..last); a caller may
// pass any integer, so the value is checked as the integer it is.
bool InRange(TQ3Int32 value, TQ3Int32 last) {
    // Relies on the enumerators running from 0 to last without gaps. With a last of 2, the values
    // 0, 1 and 2 pass, while -1 and 3 post an error.
    if (value >= 0 && value <= last) return true;
    PostError(kQ3ErrorInvalidParameter);
    return false;
}

bool ValidFog(const TQ3FogStyleData* data) {
    // Must come first, because the fields are read through the pointer right after it.
    if (!NotNull(data)) return false;
    return InRange(RawEnum(data->state), kQ3On) && InRange(RawEnum(data->mode), kQ3FogModeAlpha);
}

// The immediate counterpart of Style::Submit: it needs a view that is in a pass but creates no
// object.
TQ3Status SubmitValue(const StyleValue& value, TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    SubmitStyle(value, *v);
    return kQ3Success;
}

// A style of the given kind whose one field of its own is set; the others
// keep their defaults.
template <typename T>
StyleValue Made(TQ3ObjectType kind, T StyleValue::*field, const T& v) {
    // The member pointer picks the field, so PickID(7) yields a value with the pick ID kind and
    // pickID 7. The kind and the field must belong together, because ApplyStyle reads the field
    // that the kind names.
    StyleValue style;
    style.kind = kind;
    style.*field = v;
    return style;
}

// The four enumerated styles share the one integer field, and the kind tells ApplyStyle which enum
// to cast it to.
StyleValue Enumerated(TQ3ObjectType kind, TQ3Int32 value) { return Made(kind, &StyleValue::value, value); }

StyleValue Fog(const TQ3FogStyleData& data) { return Made(kQ3StyleTypeFog, &StyleValue::fog, data); }

StyleValue PickID(TQ3PickID id) { return Made(kQ3StyleTypePickID, &StyleValue::pickID, id); }

// Takes no reference. A caller that stores the result in a style object must add one first,
// because the Style destructor releases it.
StyleValue Highlight(TQ3AttributeSet set) { return Made(kQ3StyleTypeHighlight, &StyleValue::highlight, set); }

// Both ends inside 0..1, the near one first.
bool ValidDepthRange(const TQ3DepthRangeStyleData* data) {
    if (!NotNull(data)) return false;
    const float n = data->nearValue, f = data->farValue;
    // Three comparisons bound both ends, since n <= f carries each limit over to the other value.
    // Equal ends such as 0.5 and 0.5 pass, 0.6 and 0.4 do not, and a NaN fails because its
    // comparisons are false.
    if (n >= 0.0f && f <= 1.0f && n <= f) return true;
    PostError(kQ3ErrorInvalidParameter);
    return false;
}

StyleValue DepthRange(const TQ3DepthRangeStyleData& data) {
    return Made(kQ3StyleTypeDepthRange, &StyleValue::depthRange, data);
}

bool ValidWriteMask(TQ3Uns32 mask) {
    // Any bit outside the depth and colour masks is refused. A mask of 0 passes and leaves both
    // switches off.
    if ((mask & ~TQ3Uns32(kQ3WriteSwitchMaskDepth | kQ3WriteSwitchMaskColor)) == 0) return true;
    PostError(kQ3ErrorInvalidParameter);
    return false;
}

StyleValue WriteSwitch(TQ3Uns32 mask) { return Made(kQ3StyleTypeWriteSwitch, &StyleValue::writeMask, mask); }

// Whatever highlight reference the value carries now belongs to the Style.
TQ3StyleObject NewStyle(const StyleValue& value) { return Register(std::make_unique<Style>(value)); }

}  // namespace

extern "C" {

Q3_EXTERN TQ3ObjectType Q3Style_GetType(TQ3StyleObject style) {
    Style* s = Get<Style>(style, kQ3ShapeTypeStyle);
    return s ? s->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3Status Q3Style_Submit(TQ3StyleObject style, TQ3ViewObject view) {
    Style* s = Get<Style>(style, kQ3ShapeTypeStyle);
    return s ? s->Submit(view) : kQ3Failure;
}

Q3_EXTERN TQ3Status Q3InterpolationStyle_Submit(TQ3InterpolationStyle style, TQ3ViewObject view) {
    // The last enumerator is the upper bound here and in the matching New function, so a value
    // added to the enum means changing both.
    if (!InRange(RawEnum(style), kQ3InterpolationStylePixel)) return kQ3Failure;
    return SubmitValue(Enumerated(kQ3StyleTypeInterpolation, RawEnum(style)), view);
}

Q3_EXTERN TQ3Status Q3BackfacingStyle_Submit(TQ3BackfacingStyle style, TQ3ViewObject view) {
    if (!InRange(RawEnum(style), kQ3BackfacingStyleFlip)) return kQ3Failure;
    return SubmitValue(Enumerated(kQ3StyleTypeBackfacing, RawEnum(style)), view);
}

Q3_EXTERN TQ3Status Q3FillStyle_Submit(TQ3FillStyle style, TQ3ViewObject view) {
    if (!InRange(RawEnum(style), kQ3FillStylePoints)) return kQ3Failure;
    return SubmitValue(Enumerated(kQ3StyleTypeFill, RawEnum(style)), view);
}

Q3_EXTERN TQ3Status Q3OrientationStyle_Submit(TQ3OrientationStyle style, TQ3ViewObject view) {
    if (!InRange(RawEnum(style), kQ3OrientationStyleClockwise)) return kQ3Failure;
    return SubmitValue(Enumerated(kQ3StyleTypeOrientation, RawEnum(style)), view);
}

Q3_EXTERN TQ3Status Q3FogStyle_Submit(const TQ3FogStyleData* data, TQ3ViewObject view) {
    // The check covers null too, so the dereference in the next step has a record to read.
    if (!ValidFog(data)) return kQ3Failure;
    return SubmitValue(Fog(*data), view);
}

Q3_EXTERN TQ3Status Q3PickIDStyle_Submit(TQ3PickID id, TQ3ViewObject view) { return SubmitValue(PickID(id), view); }

Q3_EXTERN TQ3StyleObject Q3InterpolationStyle_New(TQ3InterpolationStyle style) {
    // The constructors report a bad argument as a 0 handle, with the error posted by the check.
    if (!InRange(RawEnum(style), kQ3InterpolationStylePixel)) return 0;
    return NewStyle(Enumerated(kQ3StyleTypeInterpolation, RawEnum(style)));
}

Q3_EXTERN TQ3StyleObject Q3BackfacingStyle_New(TQ3BackfacingStyle style) {
    if (!InRange(RawEnum(style), kQ3BackfacingStyleFlip)) return 0;
    return NewStyle(Enumerated(kQ3StyleTypeBackfacing, RawEnum(style)));
}

Q3_EXTERN TQ3StyleObject Q3FillStyle_New(TQ3FillStyle style) {
    if (!InRange(RawEnum(style), kQ3FillStylePoints)) return 0;
    return NewStyle(Enumerated(kQ3StyleTypeFill, RawEnum(style)));
}

Q3_EXTERN TQ3StyleObject Q3OrientationStyle_New(TQ3OrientationStyle style) {
    if (!InRange(RawEnum(style), kQ3OrientationStyleClockwise)) return 0;
    return NewStyle(Enumerated(kQ3StyleTypeOrientation, RawEnum(style)));
}

Q3_EXTERN TQ3StyleObject Q3FogStyle_New(const TQ3FogStyleData* data) {
    if (!ValidFog(data)) return 0;
    return NewStyle(Fog(*data));
}

Q3_EXTERN TQ3StyleObject Q3PickIDStyle_New(TQ3PickID id) { return NewStyle(PickID(id)); }

Q3_EXTERN TQ3StyleObject Q3HighlightStyle_New(TQ3AttributeSet highlightAttribute) {
    // Checked before AddReference, so a refused handle gains no reference. A handle of 0 makes a
    // style that turns the highlight off.
    if (!ValidOptionalSet(highlightAttribute)) return 0;
    // The style keeps a reference of its own, which it releases when it goes
    // (also when it could not be registered).
    if (highlightAttribute) AddReference(highlightAttribute);
    return NewStyle(Highlight(highlightAttribute));
}

Q3_EXTERN TQ3Status Q3HighlightStyle_Submit(TQ3AttributeSet highlightAttribute, TQ3ViewObject view) {
    if (!ValidOptionalSet(highlightAttribute)) return kQ3Failure;
    // Unlike the New function, this adds no reference of its own: the StyleValue is temporary and
    // has no destructor duty, and SubmitStyle has the view hold the set.
    return SubmitValue(Highlight(highlightAttribute), view);
}

Q3_EXTERN TQ3StyleObject Q3DepthRangeStyle_New(const TQ3DepthRangeStyleData* data) {
    if (!ValidDepthRange(data)) return 0;
    // The record is copied into the style, so the caller's data need not outlive the call.
    return NewStyle(DepthRange(*data));
}

Q3_EXTERN TQ3Status Q3DepthRangeStyle_Submit(const TQ3DepthRangeStyleData* data, TQ3ViewObject view) {
    if (!ValidDepthRange(data)) return kQ3Failure;
    return SubmitValue(DepthRange(*data), view);
}

Q3_EXTERN TQ3StyleObject Q3WriteSwitchStyle_New(TQ3Uns32 mask) {
    if (!ValidWriteMask(mask)) return 0;
    return NewStyle(WriteSwitch(mask));
}

Q3_EXTERN TQ3Status Q3WriteSwitchStyle_Submit(TQ3Uns32 mask, TQ3ViewObject view) {
    // A refused mask returns before the view is looked up, so the state keeps its earlier write
    // mask.
    if (!ValidWriteMask(mask)) return kQ3Failure;
    return SubmitValue(WriteSwitch(mask), view);
}

}  // extern "C"
