// Reading a whole 3DMF buffer the way the module does, and the fixtures the
// reader tests share.
#pragma once

#include <string>
#include <vector>

#include "MetafileWriter.h"
#include "Q3Engine.h"

// Every top-level object of the bytes, in order; zero entries are objects
// that could not be read. The caller disposes the objects.
struct ReadResult {
    bool opened = false;
    TQ3FileMode mode = 0;
    std::vector<TQ3Object> objects;

    ~ReadResult() {
        for (TQ3Object o : objects)
            if (o) Q3Object_Dispose(o);
    }
    size_t Count() const {
        size_t n = 0;
        for (TQ3Object o : objects) n += o != 0;
        return n;
    }
    TQ3Object First(TQ3ObjectType type) const {
        for (TQ3Object o : objects)
            if (o && Q3Object_IsType(o, type)) return o;
        return 0;
    }
};

inline void ReadAll(const uint8_t* bytes, size_t size, ReadResult& result) {
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(const_cast<uint8_t*>(bytes), static_cast<TQ3Uns32>(size),
                                                         static_cast<TQ3Uns32>(size));
    Q3File_SetStorage(file, storage);
    Q3Object_Dispose(storage);
    result.opened = Q3File_OpenRead(file, &result.mode) == kQ3Success;
    // Each call consumes at least one object, so the loop is bounded by the size.
    for (size_t guard = 0; !Q3File_IsEndOfFile(file) && guard <= size; ++guard)
        result.objects.push_back(Q3File_ReadObject(file));
    if (result.opened) Q3File_Close(file);
    Q3Object_Dispose(file);
}

inline void ReadAll(const std::vector<uint8_t>& bytes, ReadResult& result) { ReadAll(bytes.data(), bytes.size(), result); }
inline void ReadAll(const std::string& text, ReadResult& result) {
    ReadAll(reinterpret_cast<const uint8_t*>(text.data()), text.size(), result);
}

// The exact bounding box of every object read, from a bounding pass.
inline TQ3BoundingBox Bounds(const ReadResult& result) {
    TQ3ViewObject view = Q3View_New();
    TQ3BoundingBox box{{0, 0, 0}, {0, 0, 0}, kQ3True};
    if (Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact) == kQ3Success) {
        do {
            for (TQ3Object o : result.objects)
                if (o) Q3Object_Submit(o, view);
        } while (Q3View_EndBoundingBox(view, &box) == kQ3ViewStatusRetraverse);
    }
    Q3Object_Dispose(view);
    return box;
}

// A textured quad like the ones game files hold (triangle normals, vertex
// shading uvs, a texture shader), a display group with a transform and a
// coloured box, an object of an unknown class, and a point.
inline std::vector<uint8_t> SceneFixture(bool big) {
    MetafileWriter w(big);
    w.Begin("cntr");
    w.Begin("tmsh").U32(2).U32(1).U32(0).U32(0).U32(4).U32(1);
    for (uint8_t i : {0, 1, 2, 0, 2, 3}) w.U8(i);
    w.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).Floats({0, 0, 0, 1, 1, 0}).U32(0).End();
    w.Begin("atar").U32(3).U32(0).U32(0).U32(0).U32(0).Floats({0, 0, 2, 0, 0, 1}).End();
    w.Begin("atar").U32(2).U32(0).U32(2).U32(0).U32(0).Floats({0, 0, 1, 0, 1, 1, 0, 1}).End();
    w.Begin("cntr").Leaf("attr").Begin("cntr").Leaf("txsu");
    w.Begin("txpm").U32(2).U32(2).U32(4).U32(16).U32(2).U32(0).U32(0);
    for (uint8_t b : {0x7C, 0x00, 0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F}) w.U8(b);  // pixels are bytes in any order
    w.End();
    w.Begin("shdr").U32(1).U32(1).End();
    w.End().End().End();
    w.Begin("bgng").Leaf("dspg").Begin("dgst").U32(0x05).End().End();
    w.Leaf("trns", {0, 0, 5});
    w.Begin("cntr").Leaf("box ", {0, 2, 0, 0, 0, 2, 2, 0, 0, -1, -1, -1});
    w.Begin("cntr").Leaf("attr").Leaf("kdif", {1, 0.5f, 0}).End().End();
    w.Leaf("endg");
    w.Begin("zzzz").U32(1).U32(2).End();
    w.Leaf("pnt ", {4, 5, 6});
    return w.Bytes();
}

inline const char* kSceneText = R"(3DMetafile ( 1 6 Normal tableofcontents0> )
# the same scene as the binary fixture
Container (
    TriMesh ( 2 1 0 0 4 1
        0 1 2  0 2 3
        0 0 0  1 0 0  1 1 0  0 1 0
        0 0 0  1 1 0  False )
    AttributeArray ( 3 0 0 0 0  0 0 2  0 0 1 )
    AttributeArray ( 2 0 2 0 0  0 0  1 0  1 1  0 1 )
    Container ( AttributeSet ( )
        Container ( TextureShader ( ) Shader ( Clamp Clamp )
            PixmapTexture ( 2 2 4 16 RGB16 BigEndian BigEndian 0x7C007C00 0x03E0001F ) ) )
)
BeginGroup ( DisplayGroup ( ) DisplayGroupState ( Inline | NoBoundingBox ) )
    Translate ( 0 0 5 )
    Container ( Box ( 0 2 0  0 0 2  2 0 0  -1 -1 -1 )
        Container ( AttributeSet ( ) DiffuseColor ( 1 0.5 0 ) ) )
EndGroup ( )
Unknown Custom Thing ( 1 2 ( 3 ) )
Point ( 4 5 6 )";
