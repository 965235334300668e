/*
 * Storage (bytes in memory) and file objects that read 3DMF from a storage,
 * binary in either byte order or text.
 */
#ifndef Q3_STORAGE_H
#define Q3_STORAGE_H

#include "Q3Core.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TQ3FileModeMasks {
    kQ3FileModeNormal = 0,
    kQ3FileModeStream = 1 << 0,
    kQ3FileModeDatabase = 1 << 1,
    kQ3FileModeText = 1 << 2
} TQ3FileModeMasks;
typedef TQ3Uns32 TQ3FileMode;

/* Copies size bytes of buffer (0 with size 0 gives an empty storage). */
Q3_EXTERN TQ3StorageObject Q3MemoryStorage_New(const unsigned char* buffer, TQ3Uns32 size);
/* Uses the caller's buffer in place: it must outlive the storage. */
Q3_EXTERN TQ3StorageObject Q3MemoryStorage_NewBuffer(unsigned char* buffer, TQ3Uns32 validSize, TQ3Uns32 bufferSize);
Q3_EXTERN TQ3Status Q3Storage_GetSize(TQ3StorageObject storage, TQ3Uns32* size);
Q3_EXTERN TQ3Status Q3Storage_GetData(TQ3StorageObject storage, TQ3Uns32 offset, TQ3Uns32 dataSize,
                                      unsigned char* data, TQ3Uns32* sizeRead);

Q3_EXTERN TQ3FileObject Q3File_New(void);
/* The file takes its own reference to the storage (and an open file one more);
 * a file whose storage is disposed from under it reads as ended. */
Q3_EXTERN TQ3Status Q3File_SetStorage(TQ3FileObject file, TQ3StorageObject storage);
Q3_EXTERN TQ3Status Q3File_GetStorage(TQ3FileObject file, TQ3StorageObject* storage);
/* Data that is not 3DMF fails here and reads as end of file at once. */
Q3_EXTERN TQ3Status Q3File_OpenRead(TQ3FileObject file, TQ3FileMode* mode);
/* The next top-level object (a new reference), or 0 when none could be read. */
Q3_EXTERN TQ3Object Q3File_ReadObject(TQ3FileObject file);
Q3_EXTERN TQ3Status Q3File_SkipObject(TQ3FileObject file);
Q3_EXTERN TQ3Boolean Q3File_IsEndOfFile(TQ3FileObject file);
Q3_EXTERN TQ3Boolean Q3File_IsOpen(TQ3FileObject file);
Q3_EXTERN TQ3Status Q3File_Close(TQ3FileObject file);

/* How Q3Metafile_Write lays a metafile out. */
typedef enum TQ3MetafileEncoding {
    kQ3MetafileBinaryBigEndian = 0,
    kQ3MetafileBinaryLittleEndian = 1,
    kQ3MetafileText = 2
} TQ3MetafileEncoding;

/* Writes the objects as a metafile's top-level objects into a new memory
 * storage, in the layouts the reader reads, so that reading it gives the same
 * objects again. An object met more than once is written once and referred
 * to after that; a file without such objects is a stream. Objects the reader
 * steps over (lights, cameras, views) are left out: leftOut (may be 0)
 * counts them. 0 on failure (a bad handle, or more than 4 GB of output). */
Q3_EXTERN TQ3StorageObject Q3Metafile_Write(const TQ3Object* objects, TQ3Uns32 count, TQ3MetafileEncoding encoding,
                                            TQ3Uns32* leftOut);

/* What opening and reading a file found, for callers that tell their users
 * why a file gave what it gave. isMetafile says whether the last
 * Q3File_OpenRead took the bytes as 3DMF; when it did not, looksLike names
 * what their start suggests ("a PNG image", "OBJ text", "plain text", ...;
 * "" when nothing known shows). stoppedAt is where the objects stopped
 * short of the data's end (a file cut off, or bytes that are no object),
 * and equals size while reading met nothing of the kind; it covers what was
 * read or skipped so far, and stays after Q3File_Close. */
typedef struct TQ3FileReport {
    TQ3Boolean isMetafile;
    TQ3Uns32 size;
    TQ3Uns32 stoppedAt;
    char looksLike[40];
} TQ3FileReport;
Q3_EXTERN TQ3Status Q3File_GetReport(TQ3FileObject file, TQ3FileReport* report);

#ifdef __cplusplus
}
#endif

#endif
