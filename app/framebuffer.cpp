#include "app/framebuffer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>

namespace gaitlab {

RgbImage readFramebuffer(int width, int height) {
    RgbImage image;
    if (width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    image.pixels.resize(row * static_cast<std::size_t>(height));
    // Rows of any width pack tightly; GL's default would pad them to 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.pixels.data());
    // GL counts rows from the bottom; pictures from the top.
    for (int y = 0; y < height / 2; ++y) {
        auto top = image.pixels.begin() + static_cast<std::ptrdiff_t>(row * y);
        auto bottom = image.pixels.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - y));
        std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(row), bottom);
    }
    return image;
}

}  // namespace gaitlab
