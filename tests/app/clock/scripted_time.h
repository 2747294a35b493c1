#pragma once

#include <cstdint>
#include <optional>
#include <sstream>

#include "app/clock/step_clock.h"

namespace gaitlab::testing {

// Time sources whose millisecond clock and counter (1000 counts per second)
// both read `now`, so one variable drives either program's timer; the frame
// timer's line goes to `out`.
struct ScriptedTime {
    std::ostringstream out;
    std::int64_t now = 0;

    TimeSources sources() {
        return TimeSources{&out, [this] { return now; },
                           HighResCounter{[] { return std::optional<std::int64_t>(1000); },
                                          [this] { return now; }}};
    }
};

}  // namespace gaitlab::testing
