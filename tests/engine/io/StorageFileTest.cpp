// Memory storage and file objects: their own rules, apart from what is read.
#include <cstring>
#include <vector>

#include "EngineFixture.h"
#include "ReadHelpers.h"

namespace {

// Checks the storage and file calls directly, where the reader tests go through ReadAll. The
// storage tests separate copied from borrowed memory and valid size from buffer size. The file
// tests follow the states a file passes through: storage set, opened, read or skipped to the end,
// closed. Calls made in the wrong state must fail with a specific error, and end of file must be
// reported whenever nothing can be read, since reading loops rely on it to stop.
class StorageTest : public EngineTest {};

TEST_F(StorageTest, NewCopiesAndNewBufferReadsInPlace) {
    unsigned char bytes[4] = {1, 2, 3, 4};
    TQ3StorageObject copy = Q3MemoryStorage_New(bytes, 4);
    TQ3StorageObject inPlace = Q3MemoryStorage_NewBuffer(bytes, 3, 4);
    ASSERT_TRUE(copy && inPlace);
    EXPECT_TRUE(Q3Object_IsType(copy, kQ3SharedTypeStorage));
    EXPECT_EQ(Q3Object_GetLeafType(copy), kQ3StorageTypeMemory);
    // Changed after both storages exist: the copy must still give 1, the borrowed buffer 9.
    bytes[0] = 9;
    unsigned char out[4] = {};
    TQ3Uns32 read = 0, size = 0;
    ASSERT_EQ(Q3Storage_GetData(copy, 0, 4, out, &read), kQ3Success);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(out[0], 1) << "the copy keeps the bytes it was given";
    // Asking for more than is there succeeds with a short count: 4 bytes wanted, 3 valid, so
    // callers have to look at the count as well as the status.
    ASSERT_EQ(Q3Storage_GetData(inPlace, 0, 4, out, &read), kQ3Success);
    EXPECT_EQ(read, 3u) << "only the valid bytes are read";
    EXPECT_EQ(out[0], 9);
    ASSERT_EQ(Q3Storage_GetSize(inPlace, &size), kQ3Success);
    EXPECT_EQ(size, 3u);
    Q3Object_Dispose(copy);
    Q3Object_Dispose(inPlace);
}

TEST_F(StorageTest, RejectsBadArguments) {
    unsigned char bytes[4] = {};
    // Starts at 7 so that the later check for 0 proves the failed call wrote to it.
    TQ3Uns32 read = 7;
    EXPECT_EQ(Q3MemoryStorage_New(nullptr, 4), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorNULLParameter);
    EXPECT_EQ(Q3MemoryStorage_NewBuffer(bytes, 5, 4), 0u) << "valid size beyond the buffer";
    // A null pointer is refused only together with a size above 0; empty storage is valid.
    TQ3StorageObject empty = Q3MemoryStorage_New(nullptr, 0);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(Q3Storage_GetData(empty, 1, 1, bytes, &read), kQ3Failure);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(Q3Storage_GetData(empty, 0, 1, nullptr, &read), kQ3Failure);
    EXPECT_EQ(Q3Storage_GetSize(0x12345, &read), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObject);
    Q3Object_Dispose(empty);
}

class FileTest : public EngineTest {};

TEST_F(FileTest, KeepsItsOwnStorageReference) {
    std::vector<uint8_t> bytes = SceneFixture(true);
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), static_cast<TQ3Uns32>(bytes.size()));
    ASSERT_EQ(Q3File_SetStorage(file, storage), kQ3Success);
    // Drops the creator's reference. The variable keeps the handle's value, which is compared
    // below with what the file returns.
    Q3Object_Dispose(storage);
    TQ3StorageObject got = 0;
    ASSERT_EQ(Q3File_GetStorage(file, &got), kQ3Success);
    EXPECT_EQ(got, storage) << "the file's reference keeps the storage alive";
    Q3Object_Dispose(got);
    EXPECT_FALSE(Q3File_IsOpen(file));
    // Starts at a value that is not expected, so the check shows that OpenRead stored the mode.
    TQ3FileMode mode = 99;
    ASSERT_EQ(Q3File_OpenRead(file, &mode), kQ3Success);
    EXPECT_EQ(mode, unsigned(kQ3FileModeNormal));
    EXPECT_TRUE(Q3File_IsOpen(file));
    EXPECT_EQ(Q3File_SetStorage(file, 0), kQ3Failure) << "not while open";
    EXPECT_EQ(LastError(), kQ3ErrorFileAlreadyOpen);
    // A null mode pointer is allowed, as the skip test shows, so this fails because the file is
    // already open.
    EXPECT_EQ(Q3File_OpenRead(file, nullptr), kQ3Failure);
    ASSERT_EQ(Q3File_Close(file), kQ3Success);
    EXPECT_FALSE(Q3File_IsOpen(file));
    // A closed file reports its end, so a loop that reads until the end stops instead of
    // collecting failures.
    EXPECT_TRUE(Q3File_IsEndOfFile(file));
    EXPECT_EQ(Q3File_ReadObject(file), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorFileNotOpen);
    EXPECT_EQ(Q3File_Close(file), kQ3Failure);
    Q3Object_Dispose(file);
}

TEST_F(FileTest, DataThatIsNotAMetafileReadsAsEndOfFileAtOnce) {
    // The last string but one needs the count constructor, since a literal of zero characters
    // would end at the first one.
    const std::vector<std::string> cases = {"", "hello", "3DMF", "3DMetafile", std::string(64, '\0'),
                                            "3DMetafile ( one six )"};
    for (const std::string& data : cases) {
        ReadResult result;
        ReadAll(data, result);
        EXPECT_FALSE(result.opened) << data;
        // ReadAll enters its loop even when opening failed, so an empty list means that end of
        // file was reported on the first check.
        EXPECT_TRUE(result.objects.empty()) << data;
    }
    TQ3FileObject file = Q3File_New();
    EXPECT_EQ(Q3File_OpenRead(file, nullptr), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorNoStorageSetForFile);
    EXPECT_TRUE(Q3File_IsEndOfFile(file));
    Q3Object_Dispose(file);
    EXPECT_EQ(Q3File_ReadObject(0), 0u);
    EXPECT_EQ(Q3File_SetStorage(0x777, 0), kQ3Failure);
    // Handles that name no file report the end as well, for the same reason as closed ones.
    EXPECT_TRUE(Q3File_IsEndOfFile(0x777));
}

TEST_F(FileTest, SkipObjectStepsOverWholeGroups) {
    std::vector<uint8_t> bytes = SceneFixture(true);
    // The storage reads the vector in place, so the vector has to outlive the file.
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(bytes.data(), static_cast<TQ3Uns32>(bytes.size()),
                                                         static_cast<TQ3Uns32>(bytes.size()));
    Q3File_SetStorage(file, storage);
    Q3Object_Dispose(storage);
    ASSERT_EQ(Q3File_OpenRead(file, nullptr), kQ3Success);
    EXPECT_EQ(Q3File_SkipObject(file), kQ3Success);  // the mesh
    EXPECT_EQ(Q3File_SkipObject(file), kQ3Success);  // the group with its members
    // Skipping an unknown object succeeds, although reading it gives 0.
    EXPECT_EQ(Q3File_SkipObject(file), kQ3Success);  // the unknown object
    TQ3Object point = Q3File_ReadObject(file);
    EXPECT_EQ(Q3Object_GetLeafType(point), kQ3GeometryTypePoint);
    // The end is known as soon as the last object is consumed, without a further read that fails.
    EXPECT_TRUE(Q3File_IsEndOfFile(file));
    EXPECT_EQ(Q3File_SkipObject(file), kQ3Failure);
    Q3Object_Dispose(point);
    Q3File_Close(file);
    Q3Object_Dispose(file);
}

}  // namespace
