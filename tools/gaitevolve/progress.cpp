/*
 * Formats durations and keeps a single progress line on standard error, redrawn in place. Both
 * show overloads reduce progress to a share for draw; clear wipes the line so that other output
 * can take its place.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gaitlab {

std::string formatDuration(double seconds) {
    // Rounded before the unit is chosen, so 59.6 gives "1m00s" rather than "60s"; negative
    // durations count as zero.
    const long long s = std::llround(std::max(0.0, seconds));
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lldh%02lldm", s / 3600, s / 60 % 60);
    } else if (s >= 60) {
        std::snprintf(text, sizeof text, "%lldm%02llds", s / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%llds", s);
    }
    return text;
}

Progress::Progress(std::optional<long long> g, std::optional<double> m, std::optional<double> w)
    : enabled(isatty(STDERR_FILENO) == 1), generations(g), minutes(m), workHours(w) {}

void Progress::show(long long done, double elapsedSeconds, double workDone) {
    if (!enabled) return;
    // The limit nearest its end sets the bar: 10 of 50 generations and 30 of 60 minutes give 0.5.
    double share = 0;
    if (generations && *generations > 0) share = static_cast<double>(done) / *generations;
    if (minutes && *minutes > 0) share = std::max(share, elapsedSeconds / (*minutes * 60));
    if (workHours && *workHours > 0) share = std::max(share, workDone / *workHours);
    draw(share, std::to_string(done) + " generations  " + formatDuration(elapsedSeconds));
}

void Progress::show(double share, const std::string& what) {
    if (enabled) draw(share, what);
}

void Progress::draw(double share, const std::string& what) {
    // Work can overrun its limit; uncapped, the padding width below would turn negative.
    share = std::min(share, 1.0);
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(share * kWidth);
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%  %s", filled, "##############################",
                 kWidth - filled, "", static_cast<int>(share * 100), what.c_str());
    std::fflush(stderr);
    drawn = true;
}

void Progress::clear() {
    // Only draw sets this, so a disabled bar emits no escape codes.
    if (!drawn) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn = false;
}

}  // namespace gaitlab
