// The body file reader as a libFuzzer program.
#include <cstddef>
#include <cstdint>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return gaitlab::fuzz::bodyFile(data, size);
}
