// gaitnet: makes, inspects and breeds the lab program's network files.
//
// Exit status: 0 on success; 1 when a network file is damaged or has another
// shape than the one expected (the network reader's own error exit, with its
// message on standard output, after a line on standard error naming the
// file); 2 for a bad command line, a file that cannot be opened or written, or
// a failed write to standard output (message on standard error).
//
// Files are replaced only once completely written, both children of a breed
// together, so that a failure leaves every file as it was.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>

#include "cli/command_line.h"
#include "cli/network_file_error.h"
#include "commands.h"
#include "io/file_error.h"
#include "io/standard_streams.h"

namespace {

using namespace gaitlab;

// Every failure's exit status, for the exception being handled. Anything
// else is a bug and escapes.
int failureStatus() {
    try {
        throw;
    } catch (const NetworkFileError& error) {
        return reportNetworkFileError("gaitnet", error);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "gaitnet: %s\n", error.what());
    } catch (const FileError& error) {
        std::fprintf(stderr, "gaitnet: %s\n", error.what());
    }
    return kUsageError;
}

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
        return failureStatus();
    }
}
