#include "app/clock/clocked_world.h"

#include <utility>

namespace gaitlab {

ClockedWorld::ClockedWorld(const WorldSettings& settings, std::optional<StepClock> stepClock)
    : clock(std::move(stepClock)), world(settings) {
    // The first interval is measured from the end of construction.
    if (clock) clock->start();
}

}  // namespace gaitlab
