/*
 * Turns framed file positions into engine objects. ReadObject frames the object at pos_ and passes
 * it to ReadItem, which sends groups to ReadGroup and the rest to Build; Build unwraps containers
 * and references, and Make picks the creating method by the root's class. All of them share
 * cache_, which hands out objects that references target again, and resolving_, which breaks
 * cycles. Between calls pos_ rests on a content object, or end_ is set, because meta objects are
 * skipped ahead of time. BytesAlive has to pass before form_ is used for a read.
 */
#include "io/Reader.h"

#include "core/Object.h"
#include "io/Keywords.h"
#include "io/MemoryStorage.h"

namespace q3::io {

Owned& Owned::operator=(Owned&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

Owned::~Owned() { Reset(); }

// Gives the handle up without dropping its reference, which the caller now owes.
TQ3Object Owned::Release() {
    TQ3Object handle = handle_;
    handle_ = 0;
    return handle;
}

// Drops the reference held so far and takes over the new one without adding to it.
void Owned::Reset(TQ3Object handle) {
    if (handle_) q3::Release(handle_);
    handle_ = handle;
}

namespace {

// Objects that describe the file rather than its content.
bool IsMeta(TQ3ObjectType type) {
    // EndGroup counts here because ReadGroup and SkipItem consume the matching ones; one met at
    // the top level closes nothing and is stepped over.
    return type == cls::kTableOfContents || type == cls::kType || type == cls::kEndGroup ||
           type == cls::kMetafile;
}

TQ3GroupObject NewGroup(TQ3ObjectType type) {
    switch (type) {
        case cls::kGroup:
        case cls::kInfoGroup: return Q3Group_New();
        case cls::kOrderedGroup: return Q3OrderedDisplayGroup_New();
        case cls::kLightGroup: return Q3LightGroup_New();
        // Proxy groups and unknown types land here too; ReadGroup applies the proxy rule itself.
        default: return Q3DisplayGroup_New();
    }
}

// The file's group flags say what not to do; the engine's state says what to do.
TQ3DisplayGroupState EngineState(uint32_t fileFlags) {
    // Starts with everything on but inline. Flags 0x03, for instance, set inline and clear drawn,
    // leaving the rest; no file flag clears IsWritten.
    TQ3DisplayGroupState state = kQ3DisplayGroupStateMaskIsDrawn | kQ3DisplayGroupStateMaskUseBoundingBox |
                                 kQ3DisplayGroupStateMaskUseBoundingSphere | kQ3DisplayGroupStateMaskIsPicked |
                                 kQ3DisplayGroupStateMaskIsWritten;
    if (fileFlags & 0x01) state |= kQ3DisplayGroupStateMaskIsInline;
    if (fileFlags & 0x02) state &= ~kQ3DisplayGroupStateMaskIsDrawn;
    if (fileFlags & 0x04) state &= ~kQ3DisplayGroupStateMaskUseBoundingBox;
    if (fileFlags & 0x08) state &= ~kQ3DisplayGroupStateMaskUseBoundingSphere;
    if (fileFlags & 0x10) state &= ~kQ3DisplayGroupStateMaskIsPicked;
    return state;
}

}  // namespace

Reader::Reader(std::unique_ptr<Form> form, TQ3StorageObject storage) : form_(std::move(form)) {
    Object* object = Peek(storage);
    // For anything but a storage, storage_ stays 0, and BytesAlive then ends the reader at once.
    if (object && object->IsType(kQ3SharedTypeStorage)) {
        storage_ = AddReference(storage);
        bytes_ = static_cast<MemoryStorage*>(object)->Data();
    }
    pos_ = form_->FirstObject();
    // Skipping now makes AtEnd() correct before the first read, even for a file with meta objects
    // alone.
    if (BytesAlive()) SkipMetaObjects();
}

Reader::~Reader() {
    // Each non-null entry holds a reference of its own; null ones mark targets that could not be
    // read.
    for (auto& [pos, object] : cache_)
        if (object) q3::Release(object);
    // Gone already when the caller disposed it for us (or the engine stops).
    if (Peek(storage_)) q3::Release(storage_);
}

bool Reader::BytesAlive() {
    // Past the end no bytes are needed, so callers go on to report the end of the file rather than
    // a lost storage.
    if (end_) return true;
    Object* object = Peek(storage_);
    // Address and size are compared as well, so a storage whose bytes are no longer those the form
    // was opened on fails too.
    if (storage_ && object && object->IsType(kQ3SharedTypeStorage) &&
        static_cast<MemoryStorage*>(object)->Data() == bytes_ &&
        static_cast<MemoryStorage*>(object)->Size() == form_->Size())
        return true;
    // The handle is forgotten so that the destructor does not release something the reader no
    // longer holds.
    storage_ = 0;
    end_ = true;
    PostError(kQ3ErrorInvalidObject);
    return false;
}

bool Reader::Frame(uint32_t pos, uint32_t limit, Node& node) {
    // The check against stoppedAt_ below keeps the earliest stop: once 80 is noted, trouble at 120
    // does not replace it.
    const bool framed = form_->Next(pos, limit, node, true);
    // Only the file's own end tells a cut; an enclosing object's is its own.
    if (limit == form_->Size() && pos < stoppedAt_) {
        if (framed && node.cut) stoppedAt_ = node.start;
        if (!framed && !form_->RestIsPadding(pos)) stoppedAt_ = pos;
    }
    return framed;
}

void Reader::SkipMetaObjects() {
    Node node;
    while (!end_) {
        if (!Frame(pos_, form_->Size(), node)) {
            // The end, or bytes that do not frame: keep what was read.
            end_ = true;
        } else if (IsMeta(node.type)) {
            pos_ = node.next;
        } else {
            break;
        }
    }
}

TQ3Object Reader::ReadObject() {
    if (!BytesAlive()) return 0;
    Node node;
    if (end_ || !Frame(pos_, form_->Size(), node)) {
        end_ = true;
        PostError(kQ3ErrorEndOfFile);
        return 0;
    }
    // ReadItem moves pos_ past the object even when it builds nothing, so a null result here does
    // not mean the end; AtEnd() tells that.
    TQ3Object object = ReadItem(node, pos_, form_->Size(), 0);
    SkipMetaObjects();
    return object;
}

bool Reader::SkipObject() {
    if (!BytesAlive()) return false;
    Node node;
    if (end_ || !Frame(pos_, form_->Size(), node)) {
        end_ = true;
        PostError(kQ3ErrorEndOfFile);
        return false;
    }
    // Builds nothing, but a group is passed over whole, down to its EndGroup.
    SkipItem(node, pos_, form_->Size());
    SkipMetaObjects();
    return true;
}

TQ3Object Reader::ReadItem(const Node& node, uint32_t& pos, uint32_t limit, int depth) {
    // Advanced before anything can fail, so that the caller's walk moves on whatever comes of the
    // object.
    pos = node.next;
    if (node.type == cls::kBeginGroup) {
        // A group nested too deep is skipped with its members; leaving pos after its BeginGroup
        // would make them members of the enclosing group.
        if (depth > kMaxDepth) {
            pos = node.start;
            SkipItem(node, pos, limit);
            return 0;
        }
        if (form_->IsTarget(node.start)) {
            // A reference met earlier may already have built this group, or failed to. Its bytes
            // still have to be walked over, since the members follow in the same sequence.
            auto cached = cache_.find(node.start);
            if (cached != cache_.end()) {
                pos = node.start;
                SkipItem(node, pos, limit);
                return cached->second ? AddReference(cached->second) : 0;
            }
        }
        TQ3Object group = ReadGroup(node, pos, limit, depth);
        if (group && form_->IsTarget(node.start)) Remember(node.start, group);
        return group;
    }
    // A reference can target an EndGroup, which builds nothing.
    if (node.type == cls::kEndGroup) return 0;
    return Build(node, depth);
}

void Reader::SkipItem(const Node& node, uint32_t& pos, uint32_t limit) {
    pos = node.next;
    if (node.type != cls::kBeginGroup) return;
    // Nested groups are matched with a counter, not by recursion.
    uint32_t open = 1;
    Node member;
    while (open > 0 && Frame(pos, limit, member)) {
        pos = member.next;
        if (member.type == cls::kBeginGroup) ++open;
        if (member.type == cls::kEndGroup) --open;
    }
}

// The BeginGroup's first child gives the group's type; without children it is a display group.
// Group state may sit at any place among the children, and flags that cannot be read fall back to
// 0.
TQ3Object Reader::ReadGroup(const Node& begin, uint32_t& pos, uint32_t limit, int depth) {
    TQ3ObjectType groupType = cls::kDisplayGroup;
    uint32_t flags = 0;
    bool first = true;
    ForEach(Members{begin.begin, begin.end}, [&](const Node& child) {
        if (first) groupType = child.type;
        first = false;
        if (child.type == cls::kGroupState) {
            auto fields = form_->Data(child);
            if (!fields->Flags(names::kGroupState, flags)) flags = 0;
        }
    });
    Owned group(NewGroup(groupType));
    if (group && Q3Object_IsType(group.Get(), kQ3GroupTypeDisplay))
        Q3DisplayGroup_SetState(group.Get(), EngineState(flags));
    // The members are the objects that follow, up to the matching EndGroup;
    // a group left open at the end of the file closes there.
    Node member;
    uint32_t added = 0;
    while (Frame(pos, limit, member)) {
        if (member.type == cls::kEndGroup) {
            pos = member.next;
            break;
        }
        Owned object(ReadItem(member, pos, limit, depth + 1));
        // Members are read even when the group could not be created, because pos has to get past
        // its EndGroup.
        if (!object || !group) continue;
        // A proxy group's members are alternatives: the first one readable stands.
        if (groupType == cls::kProxyGroup && added > 0) continue;
        if (Q3Group_AddObject(group.Get(), object.Get())) ++added;
    }
    return group.Release();
}

// The first object inside is the root and the rest are its members. An empty container has no root
// and gives false.
bool Reader::Root(const Node& container, Node& root, Members& members) {
    if (!form_->Next(container.begin, container.end, root, false)) return false;
    members = {root.next, container.end};
    return true;
}

TQ3Object Reader::Build(const Node& node, int depth) {
    // Depth 48 is still built and 49 is not. A container uses up a level of its own, as its root
    // is made at depth + 1.
    if (depth > kMaxDepth) return 0;
    bool shared = form_->IsTarget(node.start);
    if (shared) {
        auto cached = cache_.find(node.start);
        // A null entry is a target that already failed; it is answered without another try.
        if (cached != cache_.end()) return cached->second ? AddReference(cached->second) : 0;
    }
    TQ3Object object = 0;
    if (node.type == cls::kReference) {
        object = Resolve(node, depth);
    } else if (node.type == cls::kContainer) {
        Node root;
        Members members;
        // A container whose root is again a container is dropped.
        if (Root(node, root, members) && root.type != cls::kContainer) object = Make(root, members, depth + 1);
    } else {
        // A bare object has no members, so it gets an empty range at its own end.
        object = Make(node, Members{node.end, node.end}, depth);
    }
    // Failures are not cached here; Resolve records those of the targets it reads.
    if (object && shared) Remember(node.start, object);
    return object;
}

// The cache takes a reference besides the one the caller holds. emplace leaves an existing entry
// as it is, and a null one, new or from an earlier failure, is filled with the object.
void Reader::Remember(uint32_t pos, TQ3Object object) {
    // A reference inside the object may have read it first; that one stands.
    auto [entry, added] = cache_.emplace(pos, 0);
    if (entry->second == 0) entry->second = AddReference(object);
}

TQ3Object Reader::Resolve(const Node& reference, int depth) {
    uint32_t id, pos;
    if (!form_->Data(reference)->U32(id) || !form_->Target(id, pos)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    auto cached = cache_.find(pos);
    if (cached != cache_.end()) return cached->second ? AddReference(cached->second) : 0;
    // A reference to itself (directly or through others) cannot be built.
    if (!resolving_.insert(pos).second) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    Node target;
    TQ3Object object = 0;
    // A target that is itself a reference is not followed.
    if (form_->Next(pos, form_->Size(), target, true) && target.type != cls::kReference) {
        // ReadItem needs a position to advance, but the result is dropped: the walk that met the
        // reference continues after the reference, not after its target.
        uint32_t after;
        object = ReadItem(target, after, form_->Size(), depth + 1);
    }
    // Left in the set, the position would make later references to this target look like cycles.
    resolving_.erase(pos);
    // A target that cannot be read is not tried again: references to it,
    // however many and however nested, cost nothing more.
    if (!object) cache_.emplace(pos, 0);
    return object;
}

// Picks the creating method by the root's class. Members are passed on to the classes that read
// them, and depth goes along so that objects nested in them count toward the limit. The caller
// owns the handle returned.
TQ3Object Reader::Make(const Node& root, Members members, int depth) {
    switch (root.type) {
        case cls::kTriMesh: return MakeTriMesh(root, members, depth);
        case cls::kTriGrid: return MakeTriGrid(root, members, depth);
        case cls::kBox: return MakeBox(root, members, depth);
        case cls::kCone:
        case cls::kCylinder:
        case cls::kDisk:
        case cls::kEllipse:
        case cls::kEllipsoid:
        case cls::kTorus: return MakeQuadric(root, members, depth);
        case cls::kTriangle: return MakeTriangle(root, members, depth);
        case cls::kLine: return MakeLine(root, members, depth);
        case cls::kPolyLine: return MakePolyLine(root, members, depth);
        case cls::kPolygon: return MakePolygon(root, members, depth);
        case cls::kGeneralPolygon: return MakeGeneralPolygon(root, members, depth);
        case cls::kMesh: return MakeMesh(root, members, depth);
        case cls::kPoint: return MakePoint(root, members, depth);
        case cls::kMarker: return MakeMarker(root, members, depth);
        case cls::kNURBCurve: return MakeNURBCurve(root, members, depth);
        case cls::kNURBPatch: return MakeNURBPatch(root, members, depth);
        case cls::kPixmapMarker: return MakePixmapMarker(root, members, depth);
        case cls::kAttributeSet: return MakeAttributeSet(members, depth);
        case cls::kTextureShader: return MakeTextureShader(members, depth);
        case cls::kPixmap:
        case cls::kMipmap: return MakeTexture(root);
        case cls::kPhong: return Q3PhongIllumination_New();
        case cls::kLambert: return Q3LambertIllumination_New();
        case cls::kNullIllumination: return Q3NULLIllumination_New();
        case cls::kTranslate:
        case cls::kScale:
        case cls::kMatrix:
        case cls::kRotate:
        case cls::kRotateAboutPoint:
        case cls::kRotateAboutAxis:
        case cls::kQuaternion:
        case cls::kReset: return MakeTransform(root);
        case cls::kBackfacing:
        case cls::kInterpolation:
        case cls::kFill:
        case cls::kOrientation:
        case cls::kFog:
        case cls::kPickID:
        case cls::kDepthRange:
        case cls::kWriteSwitch: return MakeStyle(root);
        case cls::kHighlight: return MakeHighlightStyle(members, depth);
        default:
            // Cameras, lights, view hints, strings, custom elements and
            // classes this reader does not know are stepped over.
            return 0;
    }
}

}  // namespace q3::io
