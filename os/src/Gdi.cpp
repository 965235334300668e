// GDI over pixel surfaces. Every GDI object lives in one table; a handle is
// (generation << 16) | (slot + 1), so stale and forged handles are refused.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "OsWindows.h"

namespace {

// Keeps windows, device contexts, brushes and bitmaps as entries of one growing table and paints
// solid rectangles into window pixels. Creating an object takes an entry through Allocate and
// hands out its packed word as the handle; calls that use the object look that word up again. A
// device context stores the word of its window, so drawing goes from context to window to surface
// each time and notices a disposed window. A pointer into an entry lasts only until the next
// allocation, which can grow the table and move its entries.
enum class Kind { Free, Window, DC, Brush, Bitmap };

struct Entry {
    Kind kind = Kind::Free;
    // Starts at 1 and skips 0, so the upper half of a valid handle is nonzero. The first object
    // made gets 0x00010001.
    uint16_t generation = 1;
    bool stock = false;
    OsSurface surface{};          // Window: owned pixels
    uint32_t window = 0;          // DC: the window's handle word
    COLORREF color = 0;           // Brush
    BITMAP bitmap{};              // Bitmap: refers to the caller's pixels
};

std::vector<Entry>& Table() {
    static std::vector<Entry> table;
    return table;
}

// The slot is stored plus one, so word 0 can mean failure. Slot 4 in generation 3 gives
// 0x00030005.
uint32_t Word(size_t slot) { return (uint32_t(Table()[slot].generation) << 16) | uint32_t(slot + 1); }

// The kind must match too, so a live brush handle passed as a window is refused. Slot 0 is
// rejected before the subtraction below could wrap.
Entry* Lookup(uint32_t word, Kind kind) {
    uint32_t slot = (word & 0xFFFF);
    if (slot == 0 || slot > Table().size()) return nullptr;
    Entry& e = Table()[slot - 1];
    if (e.kind != kind || e.generation != (word >> 16)) return nullptr;
    return &e;
}

Entry* LookupAny(uint32_t word) {
    uint32_t slot = (word & 0xFFFF);
    if (slot == 0 || slot > Table().size()) return nullptr;
    Entry& e = Table()[slot - 1];
    if (e.kind == Kind::Free || e.generation != (word >> 16)) return nullptr;
    return &e;
}

// Reuses the lowest free slot before growing the table, and returns 0 when no slot is left.
uint32_t Allocate(Kind kind) {
    auto& table = Table();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].kind == Kind::Free) {
            uint16_t gen = table[i].generation;
            // Release leaves fields such as the colour and the stock flag behind, so the entry is
            // reset here. The generation is carried across, because restarting it at 1 would make
            // old handles to this slot valid again.
            table[i] = Entry{};
            table[i].generation = gen;
            table[i].kind = kind;
            return Word(i);
        }
    }
    // The slot plus one has to fit the low 16 bits, so the last usable index is 65534.
    if (table.size() >= 0xFFFF) return 0;
    table.emplace_back();
    table.back().kind = kind;
    return Word(table.size() - 1);
}

// Expects a live entry. Only a window owns memory; a bitmap's pixels belong to the caller and are
// left alone. Advancing the generation is what makes outstanding handles stale, and after 0xFFFF
// it continues at 1.
void Release(Entry& e) {
    if (e.kind == Kind::Window) delete[] e.surface.pixels;
    e.kind = Kind::Free;
    e.surface = OsSurface{};
    e.generation = uint16_t(e.generation == 0xFFFF ? 1 : e.generation + 1);
}

template <typename H>
uint32_t W(H handle) { return uint32_t(reinterpret_cast<uintptr_t>(handle)); }
template <typename H>
H Make(uint32_t word) { return reinterpret_cast<H>(uintptr_t(word)); }

// The surface is written only on success. With both sides at the 16384 limit the size is 1 GiB,
// and a row is 65536 bytes, so neither calculation overflows. An empty surface still gets one
// byte, which keeps its pixel pointer non-null.
bool AllocatePixels(OsSurface& s, int32_t width, int32_t height) {
    if (width < 0 || height < 0 || width > 16384 || height > 16384) return false;
    size_t bytes = size_t(width) * size_t(height) * 4;
    auto* pixels = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    if (!pixels) return false;
    std::memset(pixels, 0, bytes);
    s.width = width;
    s.height = height;
    s.rowBytes = width * 4;
    s.pixels = pixels;
    return true;
}

// The rectangle is a copy, so clipping does not reach the caller. Right and bottom are exclusive:
// on a surface 8 wide, left -5 and right 10 paint columns 0 to 7. An inverted or fully outside
// rectangle paints nothing.
void Fill(OsSurface* s, RECT r, COLORREF color) {
    if (!s) return;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, s->width);
    r.bottom = std::min<LONG>(r.bottom, s->height);
    // A COLORREF has red in its lowest byte while the surface stores blue first. Colour 0x0000FF
    // is therefore written as the bytes 0, 0, 255, 255.
    uint8_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* p = s->pixels + size_t(y) * s->rowBytes + size_t(r.left) * 4;
        for (LONG x = r.left; x < r.right; ++x, p += 4) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
            p[3] = 255;
        }
    }
}

}  // namespace

extern "C" {

HWND OsWindow_New(int32_t width, int32_t height) {
    OsSurface s{};
    if (!AllocatePixels(s, width, height)) return nullptr;
    uint32_t word = Allocate(Kind::Window);
    if (!word) {
        // No entry owns the pixels yet, so they have to be freed here when the table is full.
        delete[] s.pixels;
        return nullptr;
    }
    Lookup(word, Kind::Window)->surface = s;
    return Make<HWND>(word);
}

void OsWindow_Dispose(HWND window) {
    // Device contexts on this window keep their own entries and still need ReleaseDC; until then
    // they resolve to no surface.
    if (Entry* e = Lookup(W(window), Kind::Window)) Release(*e);
}

OsSurface* OsWindow_Surface(HWND window) {
    Entry* e = Lookup(W(window), Kind::Window);
    return e ? &e->surface : nullptr;
}

// The new pixels are allocated before the old ones are freed, so a failed resize leaves the window
// as it was. The old picture is not copied; the new surface starts zeroed. The window handle stays
// valid, but a saved pixel pointer does not.
BOOL OsWindow_Resize(HWND window, int32_t width, int32_t height) {
    Entry* e = Lookup(W(window), Kind::Window);
    if (!e) return FALSE;
    OsSurface s{};
    if (!AllocatePixels(s, width, height)) return FALSE;
    delete[] e->surface.pixels;
    e->surface = s;
    return TRUE;
}

// Each successful call takes a fresh entry, even for the same window, and ReleaseDC has to give it
// back.
HDC GetDC(HWND window) {
    if (!Lookup(W(window), Kind::Window)) return nullptr;
    uint32_t word = Allocate(Kind::DC);
    if (!word) return nullptr;
    Lookup(word, Kind::DC)->window = W(window);
    return Make<HDC>(word);
}

int ReleaseDC(HWND window, HDC dc) {
    Entry* e = Lookup(W(dc), Kind::DC);
    // The window must be the one the context was made for, otherwise the context stays live.
    if (!e || e->window != W(window)) return 0;
    Release(*e);
    return 1;
}

OsSurface* OsDC_Surface(HDC dc) {
    Entry* e = Lookup(W(dc), Kind::DC);
    if (!e) return nullptr;
    Entry* w = Lookup(e->window, Kind::Window);
    return w ? &w->surface : nullptr;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->top -= dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Entry* b = Lookup(W(brush), Kind::Brush);
    OsSurface* s = OsDC_Surface(dc);
    if (!rect || !b || !s) return 0;
    Fill(s, *rect, b->color);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Entry* b = Lookup(W(brush), Kind::Brush);
    OsSurface* s = OsDC_Surface(dc);
    if (!rect || !b || !s) return 0;
    // Without this test an empty rectangle would still leave marks: with left and right both 5,
    // the left strip below would paint column 5.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    const RECT& r = *rect;
    // The one-pixel border lies inside the rectangle. For 0, 0, 10, 5 it covers rows 0 and 4 and
    // columns 0 and 9.
    Fill(s, RECT{r.left, r.top, r.right, r.top + 1}, b->color);
    Fill(s, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b->color);
    Fill(s, RECT{r.left, r.top, r.left + 1, r.bottom}, b->color);
    Fill(s, RECT{r.right - 1, r.top, r.right, r.bottom}, b->color);
    return 1;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    uint32_t word = Allocate(Kind::Brush);
    if (!word) return nullptr;
    Lookup(word, Kind::Brush)->color = color & 0xFFFFFF;
    return Make<HBRUSH>(word);
}

HGDIOBJ GetStockObject(int which) {
    static uint32_t black = 0, white = 0;
    uint32_t& word = (which == BLACK_BRUSH) ? black : white;
    if (which != BLACK_BRUSH && which != WHITE_BRUSH) return nullptr;
    // The words start at 0, which Lookup refuses, so the first request creates the brush and later
    // ones return the same handle.
    if (!Lookup(word, Kind::Brush)) {
        word = Allocate(Kind::Brush);
        if (!word) return nullptr;
        Entry* e = Lookup(word, Kind::Brush);
        e->color = which == BLACK_BRUSH ? 0x000000 : 0xFFFFFF;
        e->stock = true;
    }
    return Make<HGDIOBJ>(word);
}

BOOL DeleteObject(HGDIOBJ object) {
    Entry* e = LookupAny(W(object));
    // Windows and device contexts are given back through OsWindow_Dispose and ReleaseDC instead.
    if (!e || e->kind == Kind::Window || e->kind == Kind::DC) return FALSE;
    if (e->stock) return TRUE;  // stock objects are never deleted
    Release(*e);
    return TRUE;
}

HBITMAP OsBitmap_New(int32_t width, int32_t height, int32_t rowBytes, int32_t bitsPerPixel, void* bits) {
    if (width < 0 || height < 0 || rowBytes < 0 || bitsPerPixel <= 0) return nullptr;
    uint32_t word = Allocate(Kind::Bitmap);
    if (!word) return nullptr;
    BITMAP& bm = Lookup(word, Kind::Bitmap)->bitmap;
    bm.bmType = 0;
    bm.bmWidth = width;
    bm.bmHeight = height;
    bm.bmWidthBytes = rowBytes;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = WORD(bitsPerPixel);
    bm.bmBits = bits;
    return Make<HBITMAP>(word);
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
    Entry* e = Lookup(W(object), Kind::Bitmap);
    if (!e) return 0;
    // A null buffer asks for the size needed; a buffer that is too small gets nothing written.
    if (!out) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    std::memcpy(out, &e->bitmap, sizeof(BITMAP));
    return int(sizeof(BITMAP));
}

// A bitmap handed out for a locked picture is released by unlocking it.
void* GlobalUnlock(HANDLE handle) {
    // Handles of other kinds are left untouched, and the result is null either way.
    if (Entry* e = Lookup(W(handle), Kind::Bitmap)) Release(*e);
    return nullptr;
}

// These two only convert; a word is checked when a call later looks it up.
uint32_t OsHandle_ToWord(HGDIOBJ object) { return W(object); }
HGDIOBJ OsHandle_FromWord(uint32_t word) { return Make<HGDIOBJ>(word); }

}  // extern "C"
