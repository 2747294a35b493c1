/*
 * Picks the log for each engine message: that of the raising thread's innermost scope, else those
 * of all worlds listed as stepping on their own threads, else a process-wide fallback. Scopes swap
 * a thread-local pointer and restore it, so they must end in reverse order on the thread that
 * opened them.
 */
#include "physics/engine_messages.h"

#include <algorithm>
#include <vector>

namespace gaitlab {

namespace {

thread_local EngineMessageLog* gThisThread = nullptr;

// The worlds whose step threads are at work, and the log of messages no
// step raised. Never destroyed: an engine thread may still speak at exit.
struct StepThreadWorlds {
    std::mutex guard;
    std::vector<EngineMessageLog*> stepping;
    EngineMessageLog unscoped;
};
StepThreadWorlds& stepThreadWorlds() {
    static auto* worlds = new StepThreadWorlds;
    return *worlds;
}

}  // namespace

void EngineMessageLog::record(const std::string& text) {
    // fetch_add returns the old total, so one caller alone sees 0 and stores its text; later
    // messages skip the lock.
    if (total.fetch_add(1, std::memory_order_relaxed) == 0) {
        const std::lock_guard<std::mutex> lock(guard);
        first = text;
    }
}

EngineMessages EngineMessageLog::messages() const {
    const std::lock_guard<std::mutex> lock(guard);
    return EngineMessages{count(), first};
}

EngineMessageScope::EngineMessageScope(EngineMessageLog& log, Threads threads)
    : log(log), outer(gThisThread), onStepThreads(threads == StepThreadsToo) {
    gThisThread = &log;
    if (onStepThreads) {
        StepThreadWorlds& worlds = stepThreadWorlds();
        const std::lock_guard<std::mutex> lock(worlds.guard);
        worlds.stepping.push_back(&log);
    }
}

EngineMessageScope::~EngineMessageScope() {
    gThisThread = outer;
    if (onStepThreads) {
        StepThreadWorlds& worlds = stepThreadWorlds();
        const std::lock_guard<std::mutex> lock(worlds.guard);
        // Erases a single entry, so a log listed by two live scopes stays listed until both end.
        worlds.stepping.erase(std::find(worlds.stepping.begin(), worlds.stepping.end(), &log));
    }
}

EngineMessages unscopedEngineMessages() { return stepThreadWorlds().unscoped.messages(); }

void recordEngineMessage(const std::string& text) {
    if (gThisThread) {
        gThisThread->record(text);
        return;
    }
    StepThreadWorlds& worlds = stepThreadWorlds();
    // Held through the loop below, so no scope can unlist its log and end while a message is being
    // written to it.
    const std::lock_guard<std::mutex> lock(worlds.guard);
    if (worlds.stepping.empty()) {
        worlds.unscoped.record(text);
        return;
    }
    for (EngineMessageLog* log : worlds.stepping) log->record(text);
}

}  // namespace gaitlab
