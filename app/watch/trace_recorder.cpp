/*
 * Streams a play's rows into a temporary file that ended() commits to the path. begin() opens a
 * fresh file and writer, first from the constructor and then on each restart until a play has
 * ended. After that both pointers are null, so later steps, pushes and restarts do nothing.
 */
#include "app/watch/trace_recorder.h"

#include <cstdio>

#include "io/file_error.h"

namespace gaitlab {

TraceRecorder::TraceRecorder(std::string path, long long start,
                             std::shared_ptr<const BodyDefinition> body)
    : path(std::move(path)), start(start), body(std::move(body)) {
    begin();
}

TraceRecorder::~TraceRecorder() {
    if (!done) {
        std::fprintf(stderr, "gaitlab: the episode did not reach its end; %s not written\n",
                     path.c_str());
    }
}

void TraceRecorder::begin() {
    // The writer was built on the file's stream, so it goes before the file does.
    writer.reset();
    file.reset();  // drops the unfinished temporary
    file = std::make_unique<PendingFile>(path);
    TraceWriter::writeHeader(file->stream(), *body);
    writer = std::make_unique<TraceWriter>(file->stream());
    writer->beginEpisode(start);
}

void TraceRecorder::afterStep(double time, const Humanoid& figure) {
    if (writer) writer->afterStep(time, figure);
}

void TraceRecorder::restarted() {
    if (!done) begin();
}

void TraceRecorder::pushed(double time, double sideways, double forward) {
    if (!writer) return;
    std::fprintf(file->stream(),
                 "# perturbed: pushed at %.17g s, sideways %g and forward %g units/s; the rows "
                 "below differ from the scored episode\n",
                 time, sideways, forward);
}

void TraceRecorder::ended(const EpisodeResult&) {
    // The file is also null if begin() threw during a restart, which leaves nothing to commit.
    if (done || !file) return;
    writer.reset();
    try {
        file->commit();
        done = true;
    } catch (const FileError& error) {
        // The window stays; the failure is said once, and nothing is
        // traced again.
        std::fprintf(stderr, "gaitlab: %s\n", error.what());
        // Set on failure too, which keeps restarted() from beginning again and the destructor from
        // reporting a second time.
        done = true;
        writeFailed = true;
    }
    file.reset();
}

}  // namespace gaitlab
