#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace gaitlab {

// What the engine said without giving up: ODE's messages, which it prints
// and carries on from ("LCP internal error, s <= 0": the exact solver met a
// pivot it could not take and left the rest of the step's constraint forces
// at zero). Counted where they were raised, never printed: what a program
// makes of them is its own business.
struct EngineMessages {
    long long count = 0;
    std::string first;  // the first one, on one line: "ODE message 3: LCP internal error, ..."
};

// The messages of one world. The engine may raise them on any of its step
// threads at once, so recording is safe from any thread.
class EngineMessageLog {
  public:
    void record(const std::string& text);
    EngineMessages messages() const;
    long long count() const { return total.load(std::memory_order_relaxed); }

  private:
    std::atomic<long long> total{0};
    mutable std::mutex guard;  // over `first`
    std::string first;
};

// Engine messages raised on this thread while a scope lives go to its log:
// a world's step and collision pass run on the thread that asks for them.
// A world that steps on threads of its own pool marks itself as stepping
// on them too, and a message from a thread with no scope of its own goes
// to every such world stepping at the time (one, unless several threaded
// worlds step at once). Scopes nest; the innermost one holds.
class EngineMessageScope {
  public:
    enum Threads { ThisThread, StepThreadsToo };
    explicit EngineMessageScope(EngineMessageLog& log, Threads threads = ThisThread);
    ~EngineMessageScope();
    EngineMessageScope(const EngineMessageScope&) = delete;
    EngineMessageScope& operator=(const EngineMessageScope&) = delete;

  private:
    EngineMessageLog& log;
    EngineMessageLog* outer;
    bool onStepThreads;
};

// Messages raised outside every world's step: kept, not printed.
EngineMessages unscopedEngineMessages();

// Where ODE's message handler (routeEngineMessages) sends what it formatted.
void recordEngineMessage(const std::string& text);

}  // namespace gaitlab
