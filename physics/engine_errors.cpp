#include "physics/engine_errors.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "physics/engine_messages.h"

namespace gaitlab {

namespace {

// What the engine says, with printf arguments, on one line.
std::string engineLine(const char* kind, int number, const char* message, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, message, arguments);
    for (char* c = text; *c; ++c) {
        if (*c == '\n' || *c == '\r') *c = ' ';
    }
    return std::string("ODE ") + kind + " " + std::to_string(number) + ": " + text;
}

// ODE calls these and never expects them back: its error and debug
// functions abort when a handler returns.
[[noreturn]] void throwEngineError(const char* kind, int number, const char* message,
                                   va_list arguments) {
    throw EngineError(engineLine(kind, number, message, arguments));
}

extern "C" void onEngineError(int number, const char* message, va_list arguments) {
    throwEngineError("error", number, message, arguments);
}

extern "C" void onEngineDebug(int number, const char* message, va_list arguments) {
    throwEngineError("internal error", number, message, arguments);
}

// The engine carries on after a message, in the middle of its step: nothing
// may be thrown through it from here.
extern "C" void onEngineMessage(int number, const char* message, va_list arguments) {
    try {
        recordEngineMessage(engineLine("message", number, message, arguments));
    } catch (...) {
        recordEngineMessage(std::string());  // counted, if without its words
    }
}

std::string written(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", x);
    return text;
}

}  // namespace

void routeEngineMessages() {
    static std::once_flag routed;
    std::call_once(routed, [] {
        dSetErrorHandler(onEngineError);
        dSetDebugHandler(onEngineDebug);
        dSetMessageHandler(onEngineMessage);
    });
}

void keepBroken(std::shared_ptr<void> owner) {
    // Never destroyed, not even at exit: its destructors are what must not run.
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    static std::mutex guard;
    // The list is shared by the whole process, so owners may arrive from several threads.
    const std::lock_guard<std::mutex> lock(guard);
    kept->push_back(std::move(owner));
}

std::optional<std::string> runawayReason(dBodyID body, const RunawayBounds& bounds) {
    const dReal* vectors[] = {dBodyGetPosition(body),   dBodyGetLinearVel(body),
                              dBodyGetAngularVel(body), dBodyGetForce(body),
                              dBodyGetTorque(body),     dBodyGetQuaternion(body)};
    // Finiteness comes first because a NaN compares false with every bound and would pass the
    // checks below.
    for (const dReal* v : vectors) {
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(v[k])) return std::string("is not finite");
        }
    }
    // The loop reads three components of each vector; a quaternion has a fourth.
    if (!std::isfinite(dBodyGetQuaternion(body)[3])) return std::string("is not finite");
    // Squares compared, so that a body in bounds costs no square root.
    const auto square = [](const dReal* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; };
    // With the default reach of 1e8 the squared distance is held against 1e16; exactly on the
    // bound still passes.
    if (const double r = square(dBodyGetPosition(body)); r > bounds.reach * bounds.reach) {
        return "is " + written(std::sqrt(r)) + " units from the origin";
    }
    if (const double v = square(dBodyGetLinearVel(body)); v > bounds.speed * bounds.speed) {
        return "is moving at " + written(std::sqrt(v)) + " units/s";
    }
    if (const double w = square(dBodyGetAngularVel(body)); w > bounds.spin * bounds.spin) {
        return "is spinning at " + written(std::sqrt(w)) + " rad/s";
    }
    return std::nullopt;
}

}  // namespace gaitlab
