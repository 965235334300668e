/*
 * Turns a geometry object's own data into a triangle, line and marker mesh, caches it, and hands
 * it to views and to picking. Mesh() rebuilds only when Stale() says so, and each rebuild raises
 * meshBuilds_. PickTree() and PickBounds() call Mesh() first and compare that counter and
 * editStamp with the values they stored, so neither serves results for an outdated mesh. Attribute
 * sets are held by reference count, and the C entry points at the end check handles before they
 * reach the object.
 */
#include "geometry/Geometry.h"

#include "core/Engine.h"
#include "core/Memory.h"
#include "pick/TriangleBvh.h"
#include "set/AttributeSet.h"
#include "view/View.h"

namespace q3 {

namespace {
// Bounding passes take BoundsMesh() and rendering takes DrawingMesh(); every other pass gets the
// plain Mesh().
const MeshView& MeshFor(const View& view, Geometry& geometry) {
    if (view.pass == PassKind::BoundingBox || view.pass == PassKind::BoundingSphere) return geometry.BoundsMesh();
    return view.pass == PassKind::Rendering ? geometry.DrawingMesh() : geometry.Mesh();
}

template <typename T>
const T* DataOrNull(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}
}  // namespace

// The view borrows the vectors' storage, so it must be taken again after they change. An optional
// array is passed on only if it has one entry per element: 8 points with 7 normals give null
// normals, so a reader never runs past the end.
MeshView MeshData::View() const {
    MeshView view;
    view.numPoints = static_cast<TQ3Uns32>(points.size());
    view.points = DataOrNull(points);
    view.normals = normals.size() == points.size() ? DataOrNull(normals) : nullptr;
    view.colors = colors.size() == points.size() ? DataOrNull(colors) : nullptr;
    view.uvs = uvs.size() == points.size() ? DataOrNull(uvs) : nullptr;
    view.numTriangles = static_cast<TQ3Uns32>(triangles.size());
    view.triangles = DataOrNull(triangles);
    view.triangleNormals = triangleNormals.size() == triangles.size() ? DataOrNull(triangleNormals) : nullptr;
    view.triangleColors = triangleColors.size() == triangles.size() ? DataOrNull(triangleColors) : nullptr;
    view.triangleShaders = triangleShaders.size() == triangles.size() ? DataOrNull(triangleShaders) : nullptr;
    view.triangleHighlights =
        triangleHighlights.size() == triangles.size() ? DataOrNull(triangleHighlights) : nullptr;
    // Two indices make one line, so a leftover odd index is not counted.
    view.numLines = static_cast<TQ3Uns32>(lines.size() / 2);
    view.lines = DataOrNull(lines);
    view.numMarkers = static_cast<TQ3Uns32>(markers.size());
    view.markers = DataOrNull(markers);
    view.markerImages = markerImages.size() == markers.size() ? DataOrNull(markerImages) : nullptr;
    return view;
}

Geometry::~Geometry() { ReleaseAndClear(attributeSet); }

// Sets can be edited without the geometry being told, so their stamps are compared with the one
// taken at the last build. sets_ is scratch space, cleared on each use.
bool Geometry::Stale() const {
    if (!built_) return true;
    if (SetStamp(attributeSet) > builtStamp_) return true;
    sets_.clear();
    ListSets(sets_);
    for (TQ3AttributeSet set : sets_)
        if (SetStamp(set) > builtStamp_) return true;
    return false;
}

const MeshView& Geometry::Mesh() {
    if (Stale()) {
        data_.Clear();
        Build(data_);
        // The stamps are written after Build, so if it throws, the geometry remains stale and the
        // next call builds again.
        view_ = data_.View();
        built_ = true;
        builtStamp_ = AttributeSet::CurrentStamp();
        ++meshBuilds_;
    }
    return view_;
}

// Deleting needs the complete type, which the include of pick/TriangleBvh.h supplies here.
void Geometry::DropTree::operator()(TriangleBvh* tree) const { delete tree; }

// Returns null when the caller should loop over the triangles instead. With whenRepaid, a tree is
// built only after enough loops over an unchanged mesh: if LoopsPerBuild gives 3, three calls
// return null and the fourth builds. Without it, the tree is built at once unless a change has
// just been noticed.
const TriangleBvh* Geometry::PickTree(bool whenRepaid) {
    const MeshView& mesh = Mesh();
    const bool unchanged = pickTreeEdit_ == editStamp && pickTreeBuild_ == meshBuilds_;
    if (pickTree_ && unchanged) return pickTree_.get();
    // A geometry edited between picks ends up here each time and so never pays for a tree that
    // would be thrown away at once.
    if (pickTree_ || (treeDropped_ && droppedAt_ != LatestEdit())) {
        // Changed since the last pick: a plain loop, and a build once a pick finds nothing new.
        pickTree_.reset();
        treeDropped_ = true;
        droppedAt_ = LatestEdit();
        pickTreeEdit_ = editStamp;
        pickTreeBuild_ = meshBuilds_;
        loops_ = 1;   // a loop over the mesh as it now stands
        return nullptr;
    }
    if (whenRepaid) {
        // Loops are counted from the last change: a tree built before then would have gone.
        if (!unchanged) {
            loops_ = 0;
            pickTreeEdit_ = editStamp;
            pickTreeBuild_ = meshBuilds_;
        }
        if (loops_ < TriangleBvh::LoopsPerBuild(mesh.numTriangles)) {
            ++loops_;
            return nullptr;
        }
    }
    try {
        pickTree_.reset(new TriangleBvh(mesh));
    } catch (const std::bad_alloc&) {
        // Running out of memory only costs speed; loops_ is unchanged, so the next call tries
        // again.
        return nullptr;
    }
    treeDropped_ = false;
    pickTreeEdit_ = editStamp;
    pickTreeBuild_ = meshBuilds_;
    return pickTree_.get();
}

void Geometry::DropBounds::operator()(TriangleBounds* bounds) const { delete bounds; }

const TriangleBounds& Geometry::PickBounds() {
    const MeshView& mesh = Mesh();
    if (!pickBounds_ || boundsEdit_ != editStamp || boundsBuild_ != meshBuilds_) {
        if (!pickBounds_) pickBounds_.reset(new TriangleBounds);
        *pickBounds_ = BoundTriangles(mesh);
        // Recorded after the bounds are computed, so a throw there cannot mark old bounds as
        // current.
        boundsEdit_ = editStamp;
        boundsBuild_ = meshBuilds_;
    }
    return *pickBounds_;
}

TQ3Status Geometry::Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    v->SubmitMesh(MeshFor(*v, *this), attributeSet, handle);
    return kQ3Success;
}

void Geometry::SetHeld(TQ3AttributeSet& slot, TQ3AttributeSet value) {
    TQ3AttributeSet old = slot;
    // The new reference is taken before the old one is released. Otherwise, setting the set
    // already held, with no other owner, would destroy it first.
    slot = value ? AddReference(value) : 0;
    if (old) Release(old);
    Invalidate();
}

TQ3AttributeSet Geometry::Hold(TQ3AttributeSet set) { return set ? AddReference(set) : 0; }

VertexGeometry::~VertexGeometry() {
    for (TQ3Vertex3D& v : vertices) ReleaseAndClear(v.attributeSet);
}

void VertexGeometry::TakeVertices(const TQ3Vertex3D* source, TQ3Uns32 count) {
    // Reserving first means push_back cannot throw after Hold has taken a reference, which would
    // then have no owner.
    vertices.reserve(vertices.size() + count);
    for (TQ3Uns32 i = 0; i < count; ++i) vertices.push_back({source[i].point, Hold(source[i].attributeSet)});
}

void VertexGeometry::ListSets(std::vector<TQ3AttributeSet>& sets) const {
    for (const TQ3Vertex3D& v : vertices) sets.push_back(v.attributeSet);
}

void ReleaseSets(TQ3AttributeSet* sets, TQ3Uns32 count) {
    if (!sets) return;
    for (TQ3Uns32 i = 0; i < count; ++i) ReleaseAndClear(sets[i]);
}

// An empty list is valid even with a null pointer. The byte size is computed in 64 bits so a large
// count cannot wrap below the limit, and it is checked before any vertex is read.
bool ValidVertices(const TQ3Vertex3D* vertices, TQ3Uns32 count) {
    if (count == 0) return true;
    if (!NotNull(vertices)) return false;
    if (uint64_t(count) * sizeof(TQ3Vertex3D) > kMaxAllocation) {
        PostError(kQ3ErrorOutOfMemory);
        return false;
    }
    for (TQ3Uns32 i = 0; i < count; ++i)
        if (!ValidOptionalSet(vertices[i].attributeSet)) return false;
    return true;
}

bool ValidOptionalSet(TQ3AttributeSet set) { return set == 0 || Get<Object>(set, kQ3SetTypeAttribute) != nullptr; }

TQ3GeometryObject RegisterGeometry(std::unique_ptr<Geometry> geometry) { return Register(std::move(geometry)); }

// Draws a geometry that has no handle of its own, so 0 is passed where Submit passes the handle.
TQ3Status SubmitImmediate(Geometry& geometry, TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    v->SubmitMesh(MeshFor(*v, geometry), geometry.attributeSet, 0);
    return kQ3Success;
}

}  // namespace q3

using namespace q3;

namespace {

Geometry* GeometryOf(TQ3GeometryObject geometry) { return Get<Geometry>(geometry, kQ3ShapeTypeGeometry); }

}  // namespace

extern "C" {

Q3_EXTERN TQ3ObjectType Q3Geometry_GetType(TQ3GeometryObject geometry) {
    Geometry* g = GeometryOf(geometry);
    return g ? g->LeafType() : kQ3ObjectTypeInvalid;
}

// The caller receives its own reference and must release it; a geometry without a set yields 0 and
// still succeeds.
Q3_EXTERN TQ3Status Q3Geometry_GetAttributeSet(TQ3GeometryObject geometry, TQ3AttributeSet* set) {
    Geometry* g = GeometryOf(geometry);
    if (!g || !NotNull(set)) return kQ3Failure;
    *set = g->attributeSet ? AddReference(g->attributeSet) : 0;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Geometry_SetAttributeSet(TQ3GeometryObject geometry, TQ3AttributeSet set) {
    Geometry* g = GeometryOf(geometry);
    if (!g || !ValidOptionalSet(set)) return kQ3Failure;
    g->SetHeld(g->attributeSet, set);
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Geometry_Submit(TQ3GeometryObject geometry, TQ3ViewObject view) {
    Geometry* g = GeometryOf(geometry);
    return g ? g->Submit(view) : kQ3Failure;
}

}  // extern "C"
