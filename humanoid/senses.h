#pragma once

#include <cstddef>

#include "humanoid/body_definition.h"
#include "humanoid/command.h"
#include "humanoid/figure_parts.h"
#include "humanoid/level_frame.h"

namespace gaitlab {

// What a figure senses, as its controller reads it.
class Senses {
  public:
    // Every sense of the body, in network input order (valueCount values
    // each), with its gait clock `clock` control steps along.
    virtual void readInto(float* values, long clock) const = 0;
    // Whether the body's foot `foot`, counted in the order of its feet,
    // touches the ground.
    virtual bool footDown(std::size_t foot) const = 0;

  protected:
    ~Senses() = default;
};

// Where a segment faces, as a heading: radians from the level frame's
// forward towards its left (command.h).
double levelHeading(const LevelFrame& frame, dGeomID segment);
// An angle between two headings, within -pi to pi.
double headingOff(double radians);

// A built figure's senses, read from its engine parts as they stand. Every
// value is worked out in double precision, in the same order on every read,
// and handed over in single precision: an episode's trace depends on each
// bit. Directions are the level frame's, so that on a slope the figure
// senses gravity rather than the ground.
class FigureSenses final : public Senses {
  public:
    // All three must outlive the senses; `command` is the one the figure
    // walks under, as it stands at each read.
    FigureSenses(const BodyDefinition& body, const FigureParts& parts, const Command& command)
        : body(body), parts(parts), command(command) {}

    void readInto(float* values, long clock) const override;
    bool footDown(std::size_t foot) const override;

  private:
    double lowest(int segment) const {
        return lowestPoint(body.segments[segment], *parts.segments[segment]);
    }

    const BodyDefinition& body;
    const FigureParts& parts;
    const Command& command;
};

}  // namespace gaitlab
