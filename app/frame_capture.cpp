/*
 * Reads the back buffer as tightly packed RGB bytes, then reverses the row order in place.
 */
#include "app/frame_capture.h"

#include <GL/gl.h>

#include <algorithm>

namespace gaitlab {

std::vector<unsigned char> readBackBufferRgb(int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> pixels(row * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows of 3 * width bytes, unpadded
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // Swapping stops halfway, or the rows would be swapped back; with height 5, rows 0 and 4, then
    // 1 and 3, trade places.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                         pixels.begin() + (height - 1 - y) * row);
    }
    return pixels;
}

}  // namespace gaitlab
