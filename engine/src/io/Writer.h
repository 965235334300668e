// Writes engine objects as 3DMF through a Sink, in the layouts the reader
// reads: every object the reader makes can be written, and reads back as the
// same object. An object met more than once (a set shared by many
// geometries, a texture, a group) is written once and referred to after
// that through the table of contents; files without such objects are
// written as streams.
#pragma once

#include <unordered_map>
#include <vector>

#include "Q3Engine.h"
#include "io/Sink.h"

namespace q3::io {

struct WrittenParts;

class Writer {
public:
    explicit Writer(Sink& sink) : sink_(sink) {}
    // Writes the objects as the file's top level. Objects the reader would
    // step over (lights, cameras, views) are left out and counted.
    void Write(const TQ3Object* objects, size_t count);
    uint32_t LeftOut() const { return leftOut_; }

private:
    static constexpr int kMaxDepth = 256;

    // Sharing: the first pass counts uses, the second writes.
    void Count(TQ3Object object, int depth);
    void Children(TQ3Object object, std::vector<TQ3Object>& children);
    // Writes the object, or a reference to it when it was written already.
    void Put(TQ3Object object, int depth);
    void PutFull(TQ3Object object, int depth);
    TQ3ObjectType ClassOf(TQ3Object object) const;

    void PutGroup(TQ3Object group, int depth);
    void PutAttributeSet(TQ3AttributeSet set, int depth);
    void PutAttributes(TQ3AttributeSet set, int depth);
    void PutTextureShader(TQ3ShaderObject shader, int depth);
    void PutTexture(TQ3TextureObject texture);
    void PutTransform(TQ3Object transform);
    void PutStyle(TQ3Object style, int depth);

    // Geometry (GeometryWriter.cpp).
    void PutGeometry(TQ3Object geometry, int depth);
    void PutParts(const WrittenParts& parts, int depth);
    void PutSetList(TQ3ObjectType list, const std::vector<TQ3AttributeSet>& sets, int depth);
    void PutTriMesh(TQ3Object mesh, int depth);

    Sink& sink_;
    std::unordered_map<TQ3Object, uint32_t> uses_;  // shareable objects by how often they are met
    std::unordered_map<TQ3Object, uint32_t> ids_;   // written shared objects by reference id
    std::vector<TocEntry> entries_;
    uint32_t leftOut_ = 0;
};

// Whether the writer writes objects of this kind (the reader reads them).
bool Writable(TQ3Object object);

// The geometry's attribute sets and shaders, each once, in the order written.
void GeometryChildren(TQ3Object geometry, std::vector<TQ3Object>& children);

// A pixmap's fields and image, as textures and pixmap markers hold them.
void PutStoragePixmap(Sink& sink, const TQ3StoragePixmap& pixmap, TQ3StorageObject image);

}  // namespace q3::io
