#pragma once

namespace gaitlab {

// How one program's failures end. Every program ends a damaged or mismatched
// network file with the reader's status (kNetworkFileStatus), and a refused
// request or a file it cannot use (UsageError, FileError,
// std::invalid_argument) with kUsageError. What differs between programs is
// their name and the status of everything else: the system refusing memory,
// a thread or a window, or the physics engine giving up.
struct ProgramFailures {
    const char* program;  // the word every line begins with
    int unexpected;
};

// The status to exit with for the exception being handled, once its one line
// is on standard error (a network file's: the file's name there, then the
// reader's own line on standard output). Call it only inside a catch block;
// nothing thrown gets past it. A quiet program (an mpirun rank that rank 0
// speaks for) writes nothing.
int failureStatus(const ProgramFailures& failures, bool quiet = false);

}  // namespace gaitlab
