// PNG through libpng's simplified interface, which expands palette, grey and
// 16-bit images for us and reports errors without longjmp into our frames.
#include <png.h>

#include <algorithm>
#include <cstring>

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

}  // namespace

std::optional<PictureImage> LoadPng(const std::string& path, std::string* error) {
    if (!UsablePath(path, error)) return std::nullopt;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        SetError(error, "cannot read PNG '" + path + "': " + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    if (!PictureImage::ValidSize(int32_t(std::min<png_uint_32>(png.width, 0x7FFFFFFF)),
                                 int32_t(std::min<png_uint_32>(png.height, 0x7FFFFFFF)))) {
        SetError(error, "PNG '" + path + "' is " + std::to_string(png.width) + " x " +
                            std::to_string(png.height) + ", outside 1 to 16384 pixels a side");
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_BGRA;
    auto image = PictureImage::Create(int32_t(png.width), int32_t(png.height));
    if (!image) {
        SetError(error, "out of memory for PNG '" + path + "'");
        png_image_free(&png);
        return std::nullopt;
    }
    if (!png_image_finish_read(&png, nullptr, image->Bits(), image->RowBytes(), nullptr)) {
        SetError(error, "cannot read PNG '" + path + "': " + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    png_image_free(&png);
    return image;
}

bool SavePng(const PictureImage& image, const std::string& path, std::string* error) {
    if (!UsablePath(path, error)) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.Width());
    png.height = png_uint_32(image.Height());
    png.format = PNG_FORMAT_BGRA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.Bits(), image.RowBytes(), nullptr)) {
        SetError(error, "cannot write PNG '" + path + "': " + png.message);
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);
    return true;
}

}  // namespace orvex::host
