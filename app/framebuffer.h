#pragma once

#include "app/image.h"

namespace gaitlab {

// The colour buffer being drawn into (the back buffer, before the swap), the
// window's `width` x `height` pixels from its lower left corner, as a picture
// with the top row first. Needs a current GL context.
RgbImage readFramebuffer(int width, int height);

}  // namespace gaitlab
