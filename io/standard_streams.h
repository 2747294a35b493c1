#pragma once

#include <cstdio>
#include <string>

namespace gaitlab {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed: read-only
// on 1 and 2, write-only on 0, so that using the stream still fails. Without
// it the next file the program opens would take the free number and, say,
// receive what was printed for standard output. Call first thing in main.
void reserveStandardStreams();

// Flushes `stream`, throwing FileError ("cannot write NAME: ...") when
// anything written to it failed: a full device, a closed descriptor, an error
// flag left by an earlier write. stdio keeps no errno for that earlier write,
// so it reads as "Input/output error". A stream that was never written may
// sit on a closed descriptor without that being an error. The stream stays
// open: standard output must, since C++'s std::cout flushes it at exit.
void flushOutputStream(std::FILE* stream, const std::string& name);

}  // namespace gaitlab
