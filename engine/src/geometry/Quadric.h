// Geometries whose record holds attribute sets in named fields (quadrics):
// the object keeps the record with its own reference in each set field;
// the whole-geometry set lives in Geometry::attributeSet.
#pragma once

#include <vector>

#include "core/Engine.h"
#include "geometry/Geometry.h"

namespace q3 {

template <typename D>
using SetField = TQ3AttributeSet D::*;

template <typename D>
bool ValidRecordSets(const D& d, const std::vector<SetField<D>>& fields) {
    for (SetField<D> f : fields)
        if (!ValidOptionalSet(d.*f)) return false;
    return true;
}

template <typename D>
void ReleaseRecordSets(D& d, const std::vector<SetField<D>>& fields) {
    for (SetField<D> f : fields) ReleaseAndClear(d.*f);
}

template <typename D>
class Quadric : public Geometry {
public:
    using Builder = void (*)(const D& data, TQ3AttributeSet whole, MeshData& mesh);

    Quadric(TQ3ObjectType kind, const D& d, std::vector<SetField<D>> parts, SetField<D> whole, Builder builder)
        : Geometry(kind), data(d), parts_(std::move(parts)), whole_(whole), builder_(builder) {
        for (SetField<D> f : parts_) data.*f = Hold(d.*f);
        attributeSet = Hold(d.*whole_);
        data.*whole_ = 0;
    }
    ~Quadric() override { ReleaseRecordSets(data, parts_); }

    // The record with new references in every set field.
    void Export(D* out) const {
        *out = data;
        for (SetField<D> f : parts_) out->*f = data.*f ? AddReference(data.*f) : 0;
        out->*whole_ = attributeSet ? AddReference(attributeSet) : 0;
    }
    void SetPart(SetField<D> field, TQ3AttributeSet set) { SetHeld(data.*field, set); }
    TQ3AttributeSet GetPart(SetField<D> field) const { return data.*field ? AddReference(data.*field) : 0; }

    D data;

protected:
    void Build(MeshData& mesh) override { builder_(data, attributeSet, mesh); }
    void ListSets(std::vector<TQ3AttributeSet>& sets) const override {
        for (SetField<D> f : parts_) sets.push_back(data.*f);
    }

private:
    std::vector<SetField<D>> parts_;
    SetField<D> whole_;
    Builder builder_;
};

}  // namespace q3
