// Sequences of calls that each look harmless but together once reached
// freed memory, made objects that outlived every reference, or computed
// undefined values: a pick restarted after its last caller reference went,
// groups and views holding each other, stepping past the last attribute
// type, enumerated arguments outside their range, and a file read after its
// storage was disposed too often.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

using CallSequenceTest = EngineTest;

// An enumerated argument with bits no enumerator has, made the way a C
// caller would pass it.
template <typename E>
E Raw(int32_t value) {
    // Copying the bytes avoids a cast, which is undefined for a value outside the enumeration's
    // range. E must be no larger than int32_t, since sizeof e bytes are read from value.
    E e;
    std::memcpy(&e, &value, sizeof e);
    return e;
}

// Starting a pick pass while one is running replaces the running pass. Here the old and the new
// pick are the same object, and the pass holds its only reference, so the view must take the new
// reference before it drops the old one. In the other order the count would reach zero and the new
// pass would hold a freed pick.
TEST_F(CallSequenceTest, PickRestartedWithThePickThePassHolds) {
    TQ3ViewObject view = Q3View_New();
    TQ3CameraObject camera = scene::NewCamera();
    scene::Pixmap pixmap(16, 16);
    ASSERT_EQ(Q3View_SetCamera(view, camera), kQ3Success);
    ASSERT_EQ(Q3View_SetDrawContext(view, pixmap.context), kQ3Success);
    TQ3WindowPointPickData data{};
    data.data.mask = kQ3PickDetailMaskObject;
    // The centre of the 16 x 16 pixmap, on the camera's axis, where the quad lies.
    data.point = {8, 8};
    TQ3PickObject pick = Q3WindowPointPick_New(&data);
    scene::Quad quad(0);
    TQ3TriMeshData record = quad.Record();
    TQ3GeometryObject mesh = Q3TriMesh_New(&record);

    ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
    Q3Object_Dispose(pick);  // the pass's reference is now the only one
    ASSERT_TRUE(Q3Object_IsValid(pick));
    ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
    EXPECT_TRUE(Q3Object_IsValid(pick)) << "the new pass holds the pick";
    ASSERT_EQ(Q3Object_Submit(mesh, view), kQ3Success);
    EXPECT_EQ(Q3View_EndPicking(view), kQ3ViewStatusDone);
    EXPECT_FALSE(Q3Object_IsValid(pick)) << "ending the pass released the last reference";
    EXPECT_EQ(LastError(), kQ3ErrorNone);

    // The pick is missing here because it went with the pass; the Pixmap releases its own context.
    for (TQ3Object o : {mesh, camera, view}) Q3Object_Dispose(o);
}

// Views, files, storages, renderers, draw contexts and picks are refused by all three kinds of
// group, whether added or put in place of a member. Styles, attribute sets and groups are
// accepted.
TEST_F(CallSequenceTest, GroupsHoldOnlyWhatCanBeSubmitted) {
    TQ3ViewObject view = Q3View_New();
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_New(nullptr, 0);
    TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
    scene::Pixmap pixmap(4, 4);
    TQ3WindowPointPickData pickData{};
    TQ3PickObject pick = Q3WindowPointPick_New(&pickData);
    TQ3StyleObject style = Q3FillStyle_New(kQ3FillStyleEdges);
    TQ3AttributeSet set = Q3AttributeSet_New();
    TQ3GroupObject inner = Q3DisplayGroup_New();
    // The list makes all three groups before the first round; each is disposed at the end of its
    // own round.
    for (TQ3GroupObject group : {Q3Group_New(), Q3DisplayGroup_New(), Q3OrderedDisplayGroup_New()}) {
        for (TQ3Object refused : {view, file, storage, renderer, pixmap.context, pick}) {
            // A position of 0 means that nothing was added.
            EXPECT_EQ(Q3Group_AddObject(group, refused), 0u) << std::hex << Q3Object_GetType(refused);
            EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
        }
        TQ3GroupPosition at = Q3Group_AddObject(group, style);
        EXPECT_NE(at, 0u);
        EXPECT_EQ(Q3Group_SetPositionObject(group, at, view), kQ3Failure) << "nor by replacing a member";
        EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
        EXPECT_NE(Q3Group_AddObject(group, set), 0u);
        EXPECT_NE(Q3Group_AddObject(group, inner), 0u);
        Q3Object_Dispose(group);
    }
    // Three groups held the style in turn. A count of 1 shows that each gave its reference back,
    // and that the refused replacement did not disturb the count.
    EXPECT_EQ(Q3Shared_GetReferenceCount(style), 1u);
    for (TQ3Object o : {view, file, storage, renderer, pick, style, set, inner}) Q3Object_Dispose(o);
}

TEST_F(CallSequenceTest, ViewTakesOnlyALightGroupAsItsLights) {
    TQ3ViewObject view = Q3View_New();
    TQ3GroupObject lights = Q3LightGroup_New();
    for (TQ3GroupObject notLights : {Q3Group_New(), Q3DisplayGroup_New(), Q3OrderedDisplayGroup_New()}) {
        EXPECT_EQ(Q3View_SetLightGroup(view, notLights), kQ3Failure);
        EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
        // Before, a plain group could hold the view that held it, and neither was ever freed.
        EXPECT_EQ(Q3Group_AddObject(notLights, view), 0u);
        // Clears the error of the refused add.
        LastError();
        Q3Object_Dispose(notLights);
    }
    // Starts at a value that is no answer, so the 0 expected below proves that the call wrote it.
    TQ3GroupObject held = 99;
    ASSERT_EQ(Q3View_GetLightGroup(view, &held), kQ3Success);
    EXPECT_EQ(held, 0u);
    ASSERT_EQ(Q3View_SetLightGroup(view, lights), kQ3Success);
    // The view now holds the only reference to the lights, and the fixture's count of live objects
    // shows whether disposing the view frees them.
    Q3Object_Dispose(lights);
    Q3Object_Dispose(view);
}

// The set holds one attribute, so a step from any value before the diffuse colour finds it, and a
// step from it or beyond ends with None. The extremes matter: INT32_MAX + 1 would overflow, and a
// negative start must not be used as an index.
TEST_F(CallSequenceTest, NextAttributeTypeFromAnyValueEnds) {
    TQ3AttributeSet set = Q3AttributeSet_New();
    TQ3ColorRGB red{1, 0, 0};
    ASSERT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &red), kQ3Success);
    const std::vector<std::pair<TQ3AttributeType, TQ3AttributeType>> cases = {
        {kQ3AttributeTypeNone, kQ3AttributeTypeDiffuseColor},
        {-1, kQ3AttributeTypeDiffuseColor},
        {INT32_MIN, kQ3AttributeTypeDiffuseColor},
        {kQ3AttributeTypeDiffuseColor, kQ3AttributeTypeNone},
        {kQ3AttributeTypeNumTypes - 1, kQ3AttributeTypeNone},
        {kQ3AttributeTypeNumTypes, kQ3AttributeTypeNone},
        {INT32_MAX - 1, kQ3AttributeTypeNone},
        {INT32_MAX, kQ3AttributeTypeNone},
    };
    for (const auto& [from, next] : cases) {
        // The call replaces the type in place, so it works on a copy.
        TQ3AttributeType type = from;
        // Running out of attributes is a success that answers None, not a failure.
        ASSERT_EQ(Q3AttributeSet_GetNextAttributeType(set, &type), kQ3Success) << from;
        EXPECT_EQ(type, next) << from;
    }
    Q3Object_Dispose(set);
}

// Each call refuses values outside its enumeration with an engine error and
// changes nothing; the values just inside still work.
TEST_F(CallSequenceTest, EnumeratedArgumentsOutOfRangeAreRefused) {
    TQ3ViewObject view = Q3View_New();
    TQ3TextureObject none = 0;
    // A shader without a texture is enough, since only its boundary settings are exercised.
    TQ3ShaderObject shader = Q3TextureShader_New(none);
    ASSERT_NE(shader, 0u);
    // Style submits need a running pass, and a bounds pass needs neither camera nor draw context.
    ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);

    using Call = std::function<bool(int32_t)>;  // true when the call succeeded
    struct Case {
        std::string name;
        // The greatest valid enumerator; the loop below tries last + 1 as the nearest bad value
        // and 0 and last as good ones.
        int32_t last;
        Call call;
    };
    // Disposes whatever a constructor made, so that the accepted values leave no objects behind.
    auto made = [](TQ3StyleObject style) {
        if (style) Q3Object_Dispose(style);
        return style != 0;
    };
    const std::vector<Case> cases = {
        {"InterpolationStyle_New", kQ3InterpolationStylePixel,
         [&](int32_t v) { return made(Q3InterpolationStyle_New(Raw<TQ3InterpolationStyle>(v))); }},
        {"BackfacingStyle_New", kQ3BackfacingStyleFlip,
         [&](int32_t v) { return made(Q3BackfacingStyle_New(Raw<TQ3BackfacingStyle>(v))); }},
        {"FillStyle_New", kQ3FillStylePoints, [&](int32_t v) { return made(Q3FillStyle_New(Raw<TQ3FillStyle>(v))); }},
        {"OrientationStyle_New", kQ3OrientationStyleClockwise,
         [&](int32_t v) { return made(Q3OrientationStyle_New(Raw<TQ3OrientationStyle>(v))); }},
        {"InterpolationStyle_Submit", kQ3InterpolationStylePixel,
         [&](int32_t v) { return Q3InterpolationStyle_Submit(Raw<TQ3InterpolationStyle>(v), view) == kQ3Success; }},
        {"BackfacingStyle_Submit", kQ3BackfacingStyleFlip,
         [&](int32_t v) { return Q3BackfacingStyle_Submit(Raw<TQ3BackfacingStyle>(v), view) == kQ3Success; }},
        {"FillStyle_Submit", kQ3FillStylePoints,
         [&](int32_t v) { return Q3FillStyle_Submit(Raw<TQ3FillStyle>(v), view) == kQ3Success; }},
        {"OrientationStyle_Submit", kQ3OrientationStyleClockwise,
         [&](int32_t v) { return Q3OrientationStyle_Submit(Raw<TQ3OrientationStyle>(v), view) == kQ3Success; }},
        {"Shader_SetUBoundary", kQ3ShaderUVBoundaryClamp,
         [&](int32_t v) { return Q3Shader_SetUBoundary(shader, Raw<TQ3ShaderUVBoundary>(v)) == kQ3Success; }},
        {"Shader_SetVBoundary", kQ3ShaderUVBoundaryClamp,
         [&](int32_t v) { return Q3Shader_SetVBoundary(shader, Raw<TQ3ShaderUVBoundary>(v)) == kQ3Success; }},
    };
    for (const Case& c : cases) {
        for (int32_t bad : {-1, c.last + 1, INT32_MIN, INT32_MAX}) {
            EXPECT_FALSE(c.call(bad)) << c.name << " " << bad;
            // Reading the error also clears it, so each refusal must raise its own.
            EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter) << c.name << " " << bad;
        }
        for (int32_t good : {0, c.last}) EXPECT_TRUE(c.call(good)) << c.name << " " << good;
        EXPECT_EQ(LastError(), kQ3ErrorNone) << c.name;
    }
    TQ3BoundingBox box{};
    // The refused submits have not spoiled the pass, which still ends normally.
    EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);

    // A refused bounds pass does not start.
    for (int32_t bad : {-1, 2, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Q3View_StartBoundingBox(view, Raw<TQ3ComputeBounds>(bad)), kQ3Failure) << bad;
        EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
        EXPECT_EQ(Q3View_StartBoundingSphere(view, Raw<TQ3ComputeBounds>(bad)), kQ3Failure) << bad;
        EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
        // Ending fails because no pass is open, which proves that the refused starts left none
        // half begun.
        EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusError);
        EXPECT_EQ(LastError(), kQ3ErrorViewNotStarted);
    }
    for (TQ3ComputeBounds good : {kQ3ComputeBoundsExact, kQ3ComputeBoundsApproximate}) {
        TQ3BoundingSphere sphere{};
        ASSERT_EQ(Q3View_StartBoundingSphere(view, good), kQ3Success);
        // Nothing was submitted, and an empty pass still ends as done.
        EXPECT_EQ(Q3View_EndBoundingSphere(view, &sphere), kQ3ViewStatusDone);
    }
    Q3Object_Dispose(shader);
    Q3Object_Dispose(view);
}

// Two points in text 3DMF: enough to read one and find the file still going.
const char kTwoPoints[] = "3DMetafile ( 1 6 Normal tableofcontents0> )\nPoint ( 1 2 3 )\nPoint ( 4 5 6 )\n";

// Disposing the storage until its handle is invalid takes away the references the open file relies
// on. The file must then notice that the storage is gone instead of reading its old bytes: reads
// and skips fail, and closing still works.
TEST_F(CallSequenceTest, FileWhoseStorageWasDisposedTooOftenStopsReading) {
    // The terminating zero of the literal is left out, as it is not part of the file.
    std::vector<unsigned char> bytes(kTwoPoints, kTwoPoints + sizeof kTwoPoints - 1);
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), static_cast<TQ3Uns32>(bytes.size()));
    TQ3FileObject file = Q3File_New();
    ASSERT_EQ(Q3File_SetStorage(file, storage), kQ3Success);
    ASSERT_EQ(Q3File_OpenRead(file, nullptr), kQ3Success);
    TQ3Object first = Q3File_ReadObject(file);
    ASSERT_NE(first, 0u);
    // The second point is still unread, so the failure below comes from the lost storage and not
    // from the end of the text.
    ASSERT_FALSE(Q3File_IsEndOfFile(file));
    // The caller's reference and then the ones the file holds: the bytes go.
    while (Q3Object_IsValid(storage)) Q3Object_Dispose(storage);
    EXPECT_EQ(Q3File_ReadObject(file), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObject);
    // A loop that reads until the end of the file would never finish if a failed read left this
    // false.
    EXPECT_TRUE(Q3File_IsEndOfFile(file));
    EXPECT_EQ(Q3File_SkipObject(file), kQ3Failure);
    LastError();
    EXPECT_EQ(Q3File_Close(file), kQ3Success);
    Q3Object_Dispose(file);
    LastError();  // the file's release of a storage that is gone
    Q3Object_Dispose(first);
}

// The ordinary counterpart of the test above: the caller drops only its own reference, and the
// file's keeps the bytes readable until the file is disposed.
TEST_F(CallSequenceTest, OpenFileKeepsItsBytesWhenTheCallerLetsGo) {
    std::vector<unsigned char> bytes(kTwoPoints, kTwoPoints + sizeof kTwoPoints - 1);
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), static_cast<TQ3Uns32>(bytes.size()));
    TQ3FileObject file = Q3File_New();
    ASSERT_EQ(Q3File_SetStorage(file, storage), kQ3Success);
    ASSERT_EQ(Q3File_OpenRead(file, nullptr), kQ3Success);
    Q3Object_Dispose(storage);
    // The handle is still valid only because the file holds a reference.
    ASSERT_TRUE(Q3Object_IsValid(storage));
    std::vector<TQ3Object> read;
    while (!Q3File_IsEndOfFile(file)) read.push_back(Q3File_ReadObject(file));
    // Exactly two: the header is not handed out as an object, and the newline after the last point
    // does not cause an extra, empty read.
    ASSERT_EQ(read.size(), 2u);
    for (TQ3Object o : read) {
        EXPECT_EQ(Q3Object_GetType(o), kQ3GeometryTypePoint);
        Q3Object_Dispose(o);
    }
    EXPECT_EQ(LastError(), kQ3ErrorNone);
    Q3File_Close(file);
    Q3Object_Dispose(file);
    // Disposing the file released the last reference to the storage.
    EXPECT_FALSE(Q3Object_IsValid(storage));
}

}  // namespace
