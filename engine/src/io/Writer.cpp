/*
 * Turns engine objects into file records in two passes over the same graph. Count first learns
 * which objects are met more than once, because the header must say so before any record is
 * written. Put then writes an object in full, or as a reference if it is shared and already
 * written, and PutFull picks the layout by type. The use counts, ids and table entries are kept
 * between calls and not reset, so a Write needs a fresh Writer. The layouts must stay in step with
 * the reader's field order.
 */
#include "io/Writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Object.h"
#include "group/Group.h"
#include "io/MemoryStorage.h"
#include "io/Keywords.h"
#include "set/AttributeSet.h"
#include "shader/Shader.h"
#include "style/Style.h"
#include "transform/Transform.h"

namespace q3::io {
namespace {

// The file's group flags say what not to do; the engine's state says what to do.
uint32_t FileFlags(TQ3DisplayGroupState state) {
    // Inline keeps its sense and the other four bits are inverted. A group that is drawn and
    // picked but uses neither bounding volume gives 0x04 | 0x08 = 0x0C. One that has all four and
    // is not inline gives 0.
    uint32_t flags = 0;
    if (state & kQ3DisplayGroupStateMaskIsInline) flags |= 0x01;
    if (!(state & kQ3DisplayGroupStateMaskIsDrawn)) flags |= 0x02;
    if (!(state & kQ3DisplayGroupStateMaskUseBoundingBox)) flags |= 0x04;
    if (!(state & kQ3DisplayGroupStateMaskUseBoundingSphere)) flags |= 0x08;
    if (!(state & kQ3DisplayGroupStateMaskIsPicked)) flags |= 0x10;
    return flags;
}

// rowBytes x height bytes of a texture's storage (zeros past its end).
void PutImage(Sink& sink, TQ3StorageObject image, uint64_t size) {
    // The output is exactly size bytes whatever the storage holds, so the fields written before it
    // stay true. Longer storage is cut, and an image that is missing or isn't storage gives all
    // zeros.
    std::vector<uint8_t> bytes(size, 0);
    Object* found = Peek(image);
    if (found && found->IsType(kQ3SharedTypeStorage)) {
        const MemoryStorage& storage = *static_cast<MemoryStorage*>(found);
        std::memcpy(bytes.data(), storage.Data(), std::min<uint64_t>(size, storage.Size()));
    }
    sink.Bytes(bytes.data(), bytes.size());
}

// Every transform keeps its class (a rotation about a point is a rotation
// about an axis through it, as the reader makes it).
TQ3ObjectType TransformClass(TQ3ObjectType kind) {
    // ClassOf and PutTransform both use this mapping, so a table entry and its record name the
    // same class. A kind not listed is written as its plain matrix.
    switch (kind) {
        case kQ3TransformTypeTranslate: return cls::kTranslate;
        case kQ3TransformTypeScale: return cls::kScale;
        case kQ3TransformTypeReset: return cls::kReset;
        case kQ3TransformTypeRotate: return cls::kRotate;
        case kQ3TransformTypeRotateAboutPoint:
        case kQ3TransformTypeRotateAboutAxis: return cls::kRotateAboutAxis;
        case kQ3TransformTypeQuaternion: return cls::kQuaternion;
        default: return cls::kMatrix;
    }
}

}  // namespace

// Decides for both passes what is written, and what the callers add to leftOut_. A type accepted
// here needs a branch in PutFull, or nothing would be written for it and it would not be counted
// as left out. A null or unknown handle is not writable.
bool Writable(TQ3Object object) {
    Object* found = Peek(object);
    if (!found) return false;
    // Settled before the other tests, so a light group is left out whole while other groups pass,
    // even with members that can't be written.
    if (found->IsType(kQ3ShapeTypeGroup)) return !found->IsType(kQ3GroupTypeLight);
    if (found->IsType(kQ3SetTypeAttribute) || found->IsType(kQ3SharedTypeTexture) ||
        found->IsType(kQ3ShapeTypeTransform))
        return true;
    switch (found->LeafType()) {
        case kQ3GeometryTypeBox: case kQ3GeometryTypeCone: case kQ3GeometryTypeCylinder: case kQ3GeometryTypeDisk:
        case kQ3GeometryTypeEllipse: case kQ3GeometryTypeEllipsoid: case kQ3GeometryTypeTorus:
        case kQ3GeometryTypeTriangle: case kQ3GeometryTypePolygon: case kQ3GeometryTypeGeneralPolygon:
        case kQ3GeometryTypeMesh: case kQ3GeometryTypeTriMesh: case kQ3GeometryTypeLine:
        case kQ3GeometryTypePolyLine: case kQ3GeometryTypePoint: case kQ3GeometryTypeMarker:
        case kQ3GeometryTypePixmapMarker: case kQ3GeometryTypeNURBCurve: case kQ3GeometryTypeNURBPatch:
        case kQ3SurfaceShaderTypeTexture: case kQ3IlluminationTypePhong: case kQ3IlluminationTypeLambert:
        case kQ3IlluminationTypeNULL: case kQ3StyleTypeBackfacing: case kQ3StyleTypeInterpolation:
        case kQ3StyleTypeFill: case kQ3StyleTypeOrientation: case kQ3StyleTypeFog: case kQ3StyleTypePickID:
        case kQ3StyleTypeHighlight: case kQ3StyleTypeDepthRange: case kQ3StyleTypeWriteSwitch: return true;
        default: return false;
    }
}

void PutStoragePixmap(Sink& sink, const TQ3StoragePixmap& pixmap, TQ3StorageObject image) {
    sink.U32(pixmap.width);
    sink.U32(pixmap.height);
    sink.U32(pixmap.rowBytes);
    sink.U32(pixmap.pixelSize);
    sink.Enum(names::kPixelType, pixmap.pixelType);
    sink.Enum(names::kEndian, pixmap.bitOrder == kQ3EndianLittle ? 1 : 0);
    sink.Enum(names::kEndian, pixmap.byteOrder == kQ3EndianLittle ? 1 : 0);
    // Multiplied in 64 bits: 65536 rows of 65536 bytes would wrap to 0 in 32.
    PutImage(sink, image, uint64_t(pixmap.rowBytes) * pixmap.height);
}

void Writer::Write(const TQ3Object* objects, size_t count) {
    // All objects are counted before the header, so sharing between two top-level objects is seen
    // as well as sharing inside one.
    for (size_t i = 0; i < count; ++i) Count(objects[i], 0);
    bool shares = false;
    for (const auto& [object, uses] : uses_) shares = shares || uses > 1;
    sink_.Header(shares ? kQ3FileModeNormal : kQ3FileModeStream, shares);
    for (size_t i = 0; i < count; ++i) {
        if (Writable(objects[i])) Put(objects[i], 0);
        else ++leftOut_;
    }
    // Comes last because Put adds the table entries as it goes.
    sink_.Finish(entries_);
}

void Writer::Count(TQ3Object object, int depth) {
    // The depth limit is the same as in Put, so neither pass recurses past level 256.
    if (depth > kMaxDepth || !Writable(object)) return;
    // Children are walked on the first meeting alone, which also ends cycles. If two geometries
    // share a set that holds a shader, the set counts 2 and the shader 1: the shader is written
    // once, inside the set, and needs no id.
    if (++uses_[object] > 1) return;
    std::vector<TQ3Object> children;
    Children(object, children);
    for (TQ3Object child : children) Count(child, depth + 1);
}

// Must list the objects that the Put methods pass on to Put, or a shared one would go uncounted
// and be written in full twice. The handle must be a live one, as it is after Count's Writable
// test. Types without a branch have no children.
void Writer::Children(TQ3Object object, std::vector<TQ3Object>& children) {
    Object* found = Peek(object);
    if (found->IsType(kQ3ShapeTypeGroup)) {
        for (const Group::Entry& entry : static_cast<Group*>(found)->Entries()) children.push_back(entry.object);
    } else if (found->IsType(kQ3SetTypeAttribute)) {
        TQ3ShaderObject shader = 0;
        if (static_cast<AttributeSet*>(found)->Read(kQ3AttributeTypeSurfaceShader, &shader) && shader)
            children.push_back(shader);
    } else if (found->IsType(kQ3SurfaceShaderTypeTexture)) {
        if (static_cast<Shader*>(found)->texture) children.push_back(static_cast<Shader*>(found)->texture);
    } else if (found->IsType(kQ3StyleTypeHighlight)) {
        if (static_cast<Style*>(found)->value.highlight) children.push_back(static_cast<Style*>(found)->value.highlight);
    } else if (found->IsType(kQ3ShapeTypeGeometry)) {
        GeometryChildren(object, children);
    }
}

TQ3ObjectType Writer::ClassOf(TQ3Object object) const {
    Object* found = Peek(object);
    // A group is named by its kind: the reader makes a display group of the rest.
    if (found->IsType(kQ3ShapeTypeGroup)) return found->LeafType();
    // A rotation about a point must be listed as the rotation about an axis that PutTransform
    // writes.
    if (found->IsType(kQ3ShapeTypeTransform)) return TransformClass(found->LeafType());
    return found->LeafType();
}

void Writer::Put(TQ3Object object, int depth) {
    if (depth > kMaxDepth || !Writable(object)) return;
    auto uses = uses_.find(object);
    // An object used once skips the ids and is written in place.
    if (uses != uses_.end() && uses->second > 1) {
        auto written = ids_.find(object);
        if (written != ids_.end()) {
            sink_.Begin(cls::kReference);
            sink_.U32(written->second);
            sink_.End();
            return;
        }
        // Ids run from 1 in the order shared objects are first written, so entry n of the table
        // has id n + 1 counting from zero. The id is stored before the body is written, so a group
        // met again inside itself becomes a reference and doesn't recurse.
        const uint32_t id = static_cast<uint32_t>(entries_.size()) + 1;
        ids_.emplace(object, id);
        entries_.push_back({id, ClassOf(object)});
        // Marks the record that follows, so nothing may be written between this and PutFull.
        sink_.Target(id);
    }
    PutFull(object, depth);
}

void Writer::PutFull(TQ3Object object, int depth) {
    Object* found = Peek(object);
    if (found->IsType(kQ3ShapeTypeGroup)) PutGroup(object, depth);
    else if (found->IsType(kQ3SetTypeAttribute)) PutAttributeSet(object, depth);
    else if (found->IsType(kQ3SurfaceShaderTypeTexture)) PutTextureShader(object, depth);
    else if (found->IsType(kQ3ShapeTypeShader)) {
        // Illumination shaders have no data.
        sink_.Begin(found->LeafType());
        sink_.End();
    } else if (found->IsType(kQ3SharedTypeTexture)) PutTexture(object);
    else if (found->IsType(kQ3ShapeTypeTransform)) PutTransform(object);
    else if (found->IsType(kQ3ShapeTypeStyle)) PutStyle(object, depth);
    else if (found->IsType(kQ3ShapeTypeGeometry)) PutGeometry(object, depth);
}

void Writer::PutGroup(TQ3Object object, int depth) {
    Group& group = *static_cast<Group*>(Peek(object));
    // The begin record holds the group's class and state and is closed before the members. They
    // follow it as records on the same level, up to the end record.
    sink_.Begin(cls::kBeginGroup);
    sink_.Begin(group.LeafType());
    sink_.End();
    if (group.IsType(kQ3GroupTypeDisplay)) {
        const uint32_t flags = FileFlags(group.state);
        // Zero flags are the default and get no record.
        if (flags != 0) {
            sink_.Begin(cls::kGroupState);
            sink_.Flags(names::kGroupState, flags);
            sink_.End();
        }
    }
    sink_.End();
    for (const Group::Entry& entry : group.Entries()) {
        if (Writable(entry.object)) Put(entry.object, depth + 1);
        else ++leftOut_;
    }
    sink_.Begin(cls::kEndGroup);
    sink_.End();
}

void Writer::PutAttributeSet(TQ3AttributeSet object, int depth) {
    const AttributeSet& set = *static_cast<AttributeSet*>(Peek(object));
    // No first attribute means an empty set, which is a bare record. Otherwise a container is
    // opened with the empty set record as its root, which is how the reader recognises it.
    if (set.NextType(kQ3AttributeTypeNone) == kQ3AttributeTypeNone) {
        sink_.Begin(cls::kAttributeSet);
        sink_.End();
        return;
    }
    sink_.Begin(cls::kContainer);
    sink_.Begin(cls::kAttributeSet);
    sink_.End();
    PutAttributes(object, depth);
    sink_.End();
}

// The caller must have opened a container with the set's root record in it. PutStyle relies on
// this to place the attributes straight into its own.
void Writer::PutAttributes(TQ3AttributeSet object, int depth) {
    const AttributeSet& set = *static_cast<AttributeSet*>(Peek(object));
    for (size_t i = 0; i < kAttributeClassCount; ++i) {
        const AttributeClass& entry = kAttributeClasses[i];
        if (!set.Contains(entry.attribute)) continue;
        sink_.Begin(entry.type);
        if (entry.attribute == kQ3AttributeTypeHighlightState) {
            // The highlight state is a switch, not floats, so it can't take the path below.
            TQ3Switch value = kQ3Off;
            set.Read(entry.attribute, &value);
            sink_.Boolean(value == kQ3On);
        } else {
            float values[6] = {0, 0, 0, 0, 0, 0};
            // The count comes from the attribute's size: 12 bytes give 3 floats. The array holds
            // six, so a larger attribute would need a larger array.
            const uint32_t count = AttributeSet::Size(entry.attribute) / sizeof(float);
            set.Get(entry.attribute, values);
            sink_.Floats(values, count);
        }
        sink_.End();
    }
    TQ3ShaderObject shader = 0;
    // The shader is an object of its own and may be shared, so it goes through Put, which can turn
    // it into a reference.
    if (set.Read(kQ3AttributeTypeSurfaceShader, &shader) && shader) Put(shader, depth + 1);
}

void Writer::PutTextureShader(TQ3ShaderObject object, int depth) {
    const Shader& shader = *static_cast<Shader*>(Peek(object));
    sink_.Begin(cls::kContainer);
    sink_.Begin(cls::kTextureShader);
    sink_.End();
    // Wrapping both ways is the default and is left out. If one direction differs, both are
    // written, since the record has a fixed pair of fields.
    if (shader.uBoundary != kQ3ShaderUVBoundaryWrap || shader.vBoundary != kQ3ShaderUVBoundaryWrap) {
        sink_.Begin(cls::kShaderData);
        sink_.Enum(names::kBoundary, shader.uBoundary);
        sink_.Enum(names::kBoundary, shader.vBoundary);
        sink_.End();
    }
    const TQ3Matrix3x3 identity = Shader::IdentityUV();
    // Compares bytes, not values: a matrix with -0 in place of 0 counts as different and is
    // written out in full.
    if (std::memcmp(&shader.uvTransform, &identity, sizeof identity) != 0) {
        sink_.Begin(cls::kUVTransform);
        sink_.Floats(&shader.uvTransform.value[0][0], 9);
        sink_.End();
    }
    if (shader.texture) Put(shader.texture, depth + 1);
    sink_.End();
}

void Writer::PutTexture(TQ3TextureObject object) {
    const Texture& texture = *static_cast<Texture*>(Peek(object));
    sink_.Begin(texture.LeafType());
    if (texture.LeafType() == kQ3TextureTypePixmap) {
        PutStoragePixmap(sink_, texture.pixmap, texture.image);
    } else {
        const TQ3Mipmap& m = texture.mipmap;
        // Level 0 alone is written, with its bytes taken from the start of the storage.
        const TQ3MipmapImage& level = m.mipmaps[0];
        sink_.Boolean(false);
        sink_.Enum(names::kPixelType, m.pixelType);
        sink_.Enum(names::kEndian, m.bitOrder == kQ3EndianLittle ? 1 : 0);
        sink_.Enum(names::kEndian, m.byteOrder == kQ3EndianLittle ? 1 : 0);
        sink_.U32(level.width);
        sink_.U32(level.height);
        sink_.U32(level.rowBytes);
        sink_.U32(0);
        PutImage(sink_, texture.image, uint64_t(level.rowBytes) * level.height);
    }
    sink_.End();
}

void Writer::PutTransform(TQ3Object object) {
    const Transform& transform = *static_cast<Transform*>(Peek(object));
    const TQ3Matrix4x4& m = transform.matrix;
    const TransformRecord& r = transform.record;
    // Translations, scales and matrices are written from the matrix, the rotations and the
    // quaternion from the record. A reset has no branch below and stays an empty record.
    const TQ3ObjectType type = TransformClass(transform.LeafType());
    sink_.Begin(type);
    if (type == cls::kTranslate) {
        // The offset is in the last row, as points are row vectors multiplied from the left.
        sink_.Floats(&m.value[3][0], 3);
    } else if (type == cls::kScale) {
        const float v[3] = {m.value[0][0], m.value[1][1], m.value[2][2]};
        sink_.Floats(v, 3);
    } else if (type == cls::kRotate) {
        sink_.Enum(names::kAxis, r.axis);
        sink_.F32(r.radians);
    } else if (type == cls::kRotateAboutAxis) {
        // Origin, axis, then angle, the order MakeTransform reads for this class.
        sink_.Vectors(&r.origin, 1);
        sink_.Vectors(&r.orientation, 1);
        sink_.F32(r.radians);
    } else if (type == cls::kQuaternion) {
        // Four floats starting at w, so this relies on x, y and z following it in memory.
        sink_.Floats(&r.quaternion.w, 4);
    } else if (type == cls::kMatrix) {
        sink_.Floats(&m.value[0][0], 16);
    }
    sink_.End();
}

void Writer::PutStyle(TQ3Object object, int depth) {
    const Style& style = *static_cast<Style*>(Peek(object));
    const StyleValue& v = style.value;
    const TQ3ObjectType kind = style.LeafType();
    if (kind == kQ3StyleTypeHighlight) {
        // With no set there is nothing to contain, so the style is a bare record.
        if (!v.highlight) {
            sink_.Begin(cls::kHighlight);
            sink_.End();
            return;
        }
        sink_.Begin(cls::kContainer);
        sink_.Begin(cls::kHighlight);
        sink_.End();
        // A set of its own goes flattened into the style's container, as files
        // write it: a nested container would put its attributes two levels
        // deeper, past the reader's depth limit when the style sits near it,
        // so a style read whole would read back empty. A shared set must stay
        // an object of its own, to be referred to.
        auto uses = uses_.find(v.highlight);
        if (uses != uses_.end() && uses->second > 1) {
            Put(v.highlight, depth + 1);
        } else {
            sink_.Begin(cls::kAttributeSet);
            sink_.End();
            // One level down, as Count took the set, so a shader in it is reached at the same
            // depth in both passes: style at 10, set at 11, shader at 12.
            PutAttributes(v.highlight, depth + 1);
        }
        sink_.End();
        return;
    }
    // The engine's type is used as the file's class directly, with no mapping as transforms have.
    sink_.Begin(kind);
    switch (kind) {
        case kQ3StyleTypeBackfacing: sink_.Enum(names::kBackfacing, uint32_t(v.value)); break;
        case kQ3StyleTypeInterpolation: sink_.Enum(names::kInterpolation, uint32_t(v.value)); break;
        case kQ3StyleTypeFill: sink_.Enum(names::kFill, uint32_t(v.value)); break;
        case kQ3StyleTypeOrientation: sink_.Enum(names::kOrientation, uint32_t(v.value)); break;
        case kQ3StyleTypePickID: sink_.U32(v.pickID); break;
        case kQ3StyleTypeFog:
            // The fog fields follow the order MakeStyle reads them in, with the colour starting at
            // alpha.
            sink_.Boolean(v.fog.state == kQ3On);
            sink_.Enum(names::kFogMode, v.fog.mode);
            sink_.F32(v.fog.fogStart);
            sink_.F32(v.fog.fogEnd);
            sink_.F32(v.fog.density);
            sink_.Floats(&v.fog.color.a, 4);
            break;
        case kQ3StyleTypeDepthRange:
            sink_.F32(v.depthRange.nearValue);
            sink_.F32(v.depthRange.farValue);
            break;
        case kQ3StyleTypeWriteSwitch: sink_.U32(v.writeMask); break;
        default: break;
    }
    sink_.End();
}

}  // namespace q3::io
