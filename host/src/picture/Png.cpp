// PNG files. Reading goes through libpng's row interface, so that 16-bit
// samples are scaled to 8 bits as the same colour: a file without gamma
// information is sRGB at every depth (8-bit and 16-bit files of one colour
// load alike), one that has it is brought to sRGB. Writing uses the
// simplified interface. libpng reports errors by longjmp, so the frame that
// calls setjmp holds nothing that needs a destructor.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "picture/PictureImage.h"

namespace orvex::host {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A path with a NUL byte would name a file other than the one asked for.
bool UsablePath(const std::string& path, std::string* error) {
    if (path.find('\0') == std::string::npos) return true;
    SetError(error, "a PNG path cannot hold NUL bytes");
    return false;
}

struct ReadState {
    std::jmp_buf jump;
    char message[200] = "";
    // Made by the caller once the size is known: the image and its rows.
    std::optional<PictureImage>* image = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    std::string sizeError;
};

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Makes the image the rows are read into; false when the size is refused.
bool MakeTarget(ReadState& state, png_uint_32 width, png_uint_32 height) {
    const int32_t w = int32_t(std::min<png_uint_32>(width, 0x7FFFFFFF));
    const int32_t h = int32_t(std::min<png_uint_32>(height, 0x7FFFFFFF));
    if (!PictureImage::ValidSize(w, h)) {
        state.sizeError = std::to_string(width) + " x " + std::to_string(height) + ", outside 1 to 16384 pixels a side";
        return false;
    }
    *state.image = PictureImage::Create(w, h);
    if (!*state.image) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    state.rows->resize(size_t(h));
    for (int32_t y = 0; y < h; ++y) (*state.rows)[size_t(y)] = (*state.image)->PixelAt(0, y);
    return true;
}

// Reads the file into 8-bit B, G, R, A rows; false with state.message or
// state.sizeError set.
bool ReadFile(std::FILE* file, ReadState& state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, &OnError, &OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info != nullptr && setjmp(state.jump) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_gamma(png, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != size_t(png_get_image_width(png, info)) * 4) {
            std::snprintf(state.message, sizeof state.message, "unexpected pixel layout");
        } else if (MakeTarget(state, png_get_image_width(png, info), png_get_image_height(png, info))) {
            png_read_image(png, state.rows->data());
            png_read_end(png, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return ok;
}

}  // namespace

std::optional<PictureImage> LoadPng(const std::string& path, std::string* error) {
    if (!UsablePath(path, error)) return std::nullopt;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        SetError(error, "cannot read PNG '" + path + "': " + std::strerror(errno));
        return std::nullopt;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(file);
        SetError(error, "cannot read PNG '" + path + "': not a PNG file");
        return std::nullopt;
    }
    std::rewind(file);
    std::optional<PictureImage> image;
    std::vector<png_bytep> rows;
    ReadState state;
    state.image = &image;
    state.rows = &rows;
    bool ok = ReadFile(file, state);
    std::fclose(file);
    if (!state.sizeError.empty()) {
        SetError(error, "PNG '" + path + "' is " + state.sizeError);
        return std::nullopt;
    }
    if (!ok) {
        SetError(error, "cannot read PNG '" + path + "': " + (*state.message ? state.message : "out of memory"));
        return std::nullopt;
    }
    return image;
}

namespace {

// The description libpng writes B, G, R, A rows of the size from.
png_image BgraImage(int32_t width, int32_t height) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_BGRA;
    return png;
}

}  // namespace

bool SavePng(const PictureImage& image, const std::string& path, std::string* error) {
    if (!UsablePath(path, error)) return false;
    png_image png = BgraImage(image.Width(), image.Height());
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.Bits(), image.RowBytes(), nullptr)) {
        SetError(error, "cannot write PNG '" + path + "': " + png.message);
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);
    return true;
}

bool SavePng(const uint8_t* bgra, int32_t width, int32_t height, int32_t rowBytes, std::FILE* file,
             std::string* error) {
    if (!PictureImage::ValidSize(width, height) || bgra == nullptr || rowBytes < width * 4) {
        SetError(error, "cannot write PNG: no pixels of a sound size");
        return false;
    }
    png_image png = BgraImage(width, height);
    const bool written =
        png_image_write_to_stdio(&png, file, 0, bgra, rowBytes, nullptr) != 0 && std::fflush(file) == 0;
    if (!written) SetError(error, std::string("cannot write PNG: ") + (*png.message ? png.message : std::strerror(errno)));
    png_image_free(&png);
    return written;
}

bool SavePng(const PictureImage& image, std::FILE* file, std::string* error) {
    return SavePng(image.Bits(), image.Width(), image.Height(), image.RowBytes(), file, error);
}

}  // namespace orvex::host
