// gaitnet: makes, inspects and breeds the lab program's network files.
//
// Exit status: 0 on success; 1 when a network file is damaged or has another
// shape than the one expected (the network reader's own error exit, with its
// message on standard output, after a line on standard error naming the
// file); 2 for a bad command line, a file that cannot be opened or written, a
// failed write to standard output, or the system refusing what the tool
// needs, such as memory (message on standard error).
//
// Files are replaced only once completely written, both children of a breed
// together, so that a failure leaves every file as it was.

#include <CLI/CLI.hpp>
#include <optional>

#include "cli/command_line.h"
#include "cli/failure_status.h"
#include "commands.h"
#include "io/standard_streams.h"

namespace {

using namespace gaitlab;

constexpr ProgramFailures kFailures{.program = "gaitnet", .unexpected = kUsageError};

}  // namespace

int main(int argc, char** argv) {
    reserveStandardStreams();
    CLI::App app{
        "Make, inspect and breed gaitlab network files (lab networks, activation code 0)."};
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success, 1 damaged file or unexpected shape, 2 bad usage, unopenable or "
        "unwritable file, or failed standard output.");
    NewCommand makeNew(app);
    OffspringCommand offspring(app);
    BreedCommand breed(app);
    ShowCommand show(app);

    try {
        // --help's text is output like any other.
        if (const std::optional<int> exit = parseCommandLine(app, argc, argv, "gaitnet")) {
            flushOutputStream(stdout, "standard output");
            return *exit;
        }
        if (makeNew.chosen()) {
            makeNew.execute();
        } else if (offspring.chosen()) {
            offspring.execute();
        } else if (breed.chosen()) {
            breed.execute();
        } else if (show.chosen()) {
            show.execute();
        }
        flushOutputStream(stdout, "standard output");
        return 0;
    } catch (...) {
        return failureStatus(kFailures);
    }
}
