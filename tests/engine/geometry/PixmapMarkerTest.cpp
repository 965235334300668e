// Pixmap markers: a point in space with an image checked and held the way a
// pixmap texture holds it.
#include <vector>

#include "EngineFixture.h"
#include "geometry/Geometry.h"

namespace {

using PixmapMarkerTest = EngineTest;

TEST_F(PixmapMarkerTest, HoldsItsImageAndIsOnePoint) {
    // Two rows of two 4-byte pixels: 16 bytes in all, 8 to a row, matching the record below.
    std::vector<unsigned char> pixels(2 * 2 * 4, 0xFF);
    TQ3StorageObject storage = Q3MemoryStorage_New(pixels.data(), static_cast<TQ3Uns32>(pixels.size()));
    TQ3PixmapMarkerData data{{1, 2, 3}, -1, -1, {storage, 2, 2, 8, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig}, 0};
    TQ3GeometryObject marker = Q3PixmapMarker_New(&data);
    ASSERT_NE(marker, 0u);
    Q3Object_Dispose(storage);  // the marker keeps its own reference
    EXPECT_EQ(Q3Object_GetLeafType(marker), kQ3GeometryTypePixmapMarker);
    const q3::MeshView& m = q3::Get<q3::Geometry>(marker, kQ3ShapeTypeGeometry)->Mesh();
    ASSERT_EQ(m.numMarkers, 1u);
    // markers holds indices into points, so the position is reached through it.
    EXPECT_EQ(m.points[m.markers[0]].z, 3.0f);
    Q3Object_Dispose(marker);
}

TEST_F(PixmapMarkerTest, BadImagesAreRefusedLeavingNothing) {
    std::vector<unsigned char> pixels(16);
    TQ3StorageObject storage = Q3MemoryStorage_New(pixels.data(), 16);
    // Disposed at once, so the handle has a value but names no live object.
    TQ3StorageObject stale = Q3MemoryStorage_New(pixels.data(), 16);
    Q3Object_Dispose(stale);
    // The first row needs 4 rows x 16 bytes = 64 from a storage of 16; the second gives 4 bytes to
    // a row of 2 pixels that needs 8. The last two have good sizes and fail on the storage handle
    // alone.
    const TQ3StoragePixmap cases[] = {
        {storage, 4, 4, 16, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig},  // larger than its storage
        {storage, 2, 2, 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig},   // rows shorter than a row
        {stale, 2, 2, 8, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig},
        {0, 2, 2, 8, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig},
    };
    for (const TQ3StoragePixmap& pixmap : cases) {
        TQ3PixmapMarkerData data{{0, 0, 0}, 0, 0, pixmap, 0};
        EXPECT_EQ(Q3PixmapMarker_New(&data), 0u);
        EXPECT_NE(LastError(), kQ3ErrorNone);
    }
    // Only the test's own reference remains, so a marker refused after its storage was looked at
    // kept nothing.
    EXPECT_EQ(Q3Shared_GetReferenceCount(storage), 1u);
    Q3Object_Dispose(storage);
    EXPECT_EQ(Q3PixmapMarker_New(nullptr), 0u);
    LastError();
}

}  // namespace
