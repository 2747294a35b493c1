#include "eval_command.h"

#include <cstdio>
#include <memory>

#include "brain/network_file.h"
#include "episode/network_fit.h"
#include "episode/trace_writer.h"
#include "io/atomic_write.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {

// The file's weights, checked against the evolved network's shape: a file
// for another body is refused with one line; a damaged file, or one with
// other hidden layers, takes the network reader's own message and exit.
std::vector<float> readWeights(const std::string& path, const NetDefinition& network,
                               const BodyDefinition& body) {
    File file = openRegularFile(path);
    checkNetworkFitsBody(file.get(), path, network.shape, body);
    NetworkFileContents contents;
    const NetworkFileStatus status = readNetworkFile(file.get(), network.shape, &contents);
    if (status != NetworkFileStatus::Ok) {
        std::fprintf(stderr, "gaitevolve: %s:\n", path.c_str());
        quitOnNetworkFileError(status);
    }
    return contents.weights;
}

}  // namespace

int evaluateNetwork(const EvalRequest& request) {
    const std::shared_ptr<const BodyDefinition> body = episodeBody(request.episode);
    const std::vector<float> weights =
        readWeights(request.networkPath, episodeNetwork(request.episode), *body);

    std::unique_ptr<PendingFile> trace;
    std::unique_ptr<TraceWriter> writer;
    if (!request.tracePath.empty()) {
        trace = std::make_unique<PendingFile>(request.tracePath);
        TraceWriter::writeHeader(trace->stream(), *body);
        writer = std::make_unique<TraceWriter>(trace->stream());
    }

    const int first = request.onlyStart.value_or(0);
    const int last = request.onlyStart ? first + 1 : request.starts;
    double sum = 0, minimum = 0, distance = 0, lifts = 0;
    int upright = 0;
    std::printf("start   fitness  outcome   seconds  displacement  foot-lifts\n");
    for (int k = first; k < last; ++k) {
        if (writer) writer->beginEpisode(k);
        const EpisodeResult r = runEpisode(
            request.episode, weights, StartKey{request.seed, kHeldOutGeneration, k}, writer.get());
        std::printf("%5d %9.3f  %-8s %8.2f %13.3f %11d\n", k, r.fitness, outcomeName(r.outcome),
                    r.seconds, r.displacement, r.footLifts);
        sum += r.fitness;
        minimum = k == first ? r.fitness : std::min(minimum, r.fitness);
        upright += r.outcome == Outcome::Upright;
        distance += r.displacement;
        lifts += r.footLifts;
    }
    const int n = last - first;
    std::printf(
        "mean fitness %.3f, min %.3f; upright to the end on %d of %d starts; mean displacement "
        "%.3f; mean foot lifts %.1f\n",
        sum / n, minimum, upright, n, distance / n, lifts / n);
    if (trace) trace->commit();
    return 0;
}

}  // namespace gaitlab
