/*
 * The few Windows calls the module and the engine make, over POSIX and over
 * host pixel surfaces. Names and meanings follow the Windows API; only what is
 * used is here.
 *
 * GDI handles (windows, device contexts, brushes, bitmaps) are small values
 * from a handle table with generations, so a stale or forged handle is
 * refused instead of touching freed memory, and a bitmap handle fits the
 * 32-bit word of a picture description.
 */
#ifndef ORVEX_OS_WINDOWS_H
#define ORVEX_OS_WINDOWS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef int32_t LONG;
typedef uint32_t COLORREF;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

/* ---- debugger output ---- */
void OutputDebugStringA(LPCSTR text);
/* The process-wide sink; the host installs it. With none, output is dropped. */
typedef void (*OsDebugSink)(const char* text, void* context);
void OsSetDebugSink(OsDebugSink sink, void* context);

/* ---- whole-file reads ---- */
#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 0x00000001u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_SIZE 0xFFFFFFFFu

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void* security, DWORD creation,
                   DWORD flagsAndAttributes, HANDLE templateFile);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);
BOOL CloseHandle(HANDLE handle);

/* ---- GDI over pixel surfaces ---- */
typedef struct OsHWND__* HWND;
typedef struct OsHDC__* HDC;
typedef struct OsHGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HBITMAP;

typedef struct tagRECT {
    LONG left, top, right, bottom;
} RECT;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

#define RGB(r, g, b) ((COLORREF)(((uint32_t)(uint8_t)(r)) | ((uint32_t)(uint8_t)(g) << 8) | ((uint32_t)(uint8_t)(b) << 16)))
#define BLACK_BRUSH 4
#define WHITE_BRUSH 0

/* A surface: width x height pixels of 4 bytes B, G, R, A, rows top-down. */
typedef struct OsSurface {
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    uint8_t* pixels;
} OsSurface;

/* Windows are surfaces the host makes; the window handle names the surface. */
HWND OsWindow_New(int32_t width, int32_t height);
void OsWindow_Dispose(HWND window);
OsSurface* OsWindow_Surface(HWND window);   /* 0 for a stale handle */
BOOL OsWindow_Resize(HWND window, int32_t width, int32_t height);

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
/* The surface a device context draws on, or 0. */
OsSurface* OsDC_Surface(HDC dc);

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL InflateRect(RECT* rect, int dx, int dy);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ GetStockObject(int which);
BOOL DeleteObject(HGDIOBJ object);

/* Bitmaps: the host hands a picture's pixels out as a bitmap handle. The
 * bitmap refers to the caller's pixels; they must outlive the handle. */
HBITMAP OsBitmap_New(int32_t width, int32_t height, int32_t rowBytes, int32_t bitsPerPixel, void* bits);
int GetObjectA(HGDIOBJ object, int size, void* out);
void* GlobalUnlock(HANDLE handle);

/* Handles as 32-bit words and back (picture descriptions carry 32 bits). */
uint32_t OsHandle_ToWord(HGDIOBJ object);
HGDIOBJ OsHandle_FromWord(uint32_t word);

#ifdef __cplusplus
}
#endif

#endif
