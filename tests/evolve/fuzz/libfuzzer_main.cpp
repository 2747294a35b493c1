// One fuzz target as a libFuzzer program; GAITLAB_FUZZ_TARGET names it.
#include <cstddef>
#include <cstdint>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return gaitlab::fuzz::GAITLAB_FUZZ_TARGET(data, size);
}
