#include "app/clock/step_clock.h"

#include <utility>

namespace gaitlab {

namespace {
std::variant<FrameTimer, HighResTimer> makeTimer(StepTimerKind kind, TimeSources& time) {
    if (kind == StepTimerKind::FrameTimer) {
        return std::variant<FrameTimer, HighResTimer>(std::in_place_type<FrameTimer>, *time.out,
                                                      std::move(time.milliseconds));
    }
    return std::variant<FrameTimer, HighResTimer>(std::in_place_type<HighResTimer>,
                                                  std::move(time.counter));
}
}  // namespace

StepClock::StepClock(const ClockSettings& settings, TimeSources time)
    : clockSettings(settings), timer(makeTimer(settings.timer, time)) {}

void StepClock::start() {
    if (auto* frame = std::get_if<FrameTimer>(&timer)) {
        frame->restart();
    } else {
        // Without a counter every reading is zero, and measured pacing never
        // steps.
        std::get<HighResTimer>(timer).start();
    }
}

float StepClock::elapsedSeconds() {
    return std::visit([](auto& t) { return t.elapsedSeconds(); }, timer);
}

void StepClock::skipInterval() {
    // A reading consumes the interval, which is all a restart has to do.
    (void)elapsedSeconds();
}

std::optional<double> StepClock::measuredStep() {
    const float dt = elapsedSeconds();
    // A zero reading consumed no time, so skipping it loses nothing. The
    // bound is compared in double on purpose (see kLabClock).
    if (dt <= 0 || static_cast<double>(dt) > clockSettings.longestStep) return std::nullopt;
    return dt;
}

int StepClock::fixedStepsDue() { return pacer.stepsDue(elapsedSeconds()); }

}  // namespace gaitlab
