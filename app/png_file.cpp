#include "app/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "io/file_error.h"

namespace gaitlab {

namespace {

// libpng reports errors by longjmp; the message is kept for the caller.
void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

constexpr int kMaxNumber = 9999;

// The jump point and everything libpng may jump from. Apart from the caller,
// so that no local that changes after setjmp (a loop over the rows, say)
// shares its frame: such a local is undefined after the jump.
bool encode(png_structp png, png_infop info, std::FILE* file, const RgbImage& image,
            png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

void writePng(std::FILE* file, const RgbImage& image, const std::string& path) {
    std::string error;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (!png) throw FileError(path + ": out of memory");
    png_infop info = png_create_info_struct(png);
    // Built before the jump point: nothing past it may own memory a longjmp
    // would skip freeing.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(
            image.pixels.data() + static_cast<std::size_t>(y) * image.width * 3);
    }
    if (!info || !encode(png, info, file, image, rows.data())) {
        if (error.empty()) error = "out of memory";
        png_destroy_write_struct(&png, &info);
        throw FileError(path + ": " + error);
    }
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0 || std::ferror(file)) {
        throw FileError(path + ": " + std::strerror(errno));
    }
}

std::string saveNewPng(const RgbImage& image, const std::string& directory,
                       const std::string& prefix) {
    if (image.width <= 0 || image.height <= 0) throw FileError("the window has no pixels");
    for (int number = 1; number <= kMaxNumber; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "-%04d.png", number);
        const std::string path = (directory.empty() ? "" : directory + "/") + prefix + name;
        // "x": fails if the file exists, so no picture ever replaces another.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (!file) {
            if (errno == EEXIST) continue;
            throw FileError(path + ": " + std::strerror(errno));
        }
        try {
            writePng(file, image, path);
        } catch (const FileError&) {
            std::fclose(file);
            std::remove(path.c_str());
            throw;
        }
        if (std::fclose(file) == 0) return path;
        const int error = errno;
        std::remove(path.c_str());
        throw FileError(path + ": " + std::strerror(error));
    }
    throw FileError("every name from " + prefix + "-0001.png to " + prefix + "-9999.png is taken");
}

}  // namespace gaitlab
