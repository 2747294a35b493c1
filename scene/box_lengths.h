#pragma once

namespace gaitlab {

// Full edge lengths of a box, fixed at construction, in single precision as
// the engine's box geom takes them; drawing halves them.
class BoxLengths {
  public:
    BoxLengths(float lx_, float ly_, float lz_) : lx(lx_), ly(ly_), lz(lz_) {}

    float getLengthX() const { return lx; }
    float getLengthY() const { return ly; }
    float getLengthZ() const { return lz; }

  protected:
    float lx, ly, lz;
};

}  // namespace gaitlab
