#pragma once

// The body file reader as a fuzz target: it takes any bytes, reads them as
// the programs read a body file, and may refuse them with the reader's
// one-line error and nothing else; a body it reads must build, sense and
// step through a short episode without the engine failing as it is built.
// Anything else escaping, a crash or a read out of bounds is a bug the
// sanitizers or the fuzzer report. Built into a seeded, bounded GoogleTest
// run everywhere (body_file_fuzz_test.cpp), and into a libFuzzer program
// when the compiler has libFuzzer (clang).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gaitlab::fuzz {

enum class BodyFate { Read, Refused };

// The text as a body file named "fuzz.json". Throws std::logic_error for a
// refusal that is not one line naming the file, for a body whose recorded
// text reads back otherwise, and for a figure that senses other than its
// body says; lets everything else unexpected through.
BodyFate readBodyFile(const std::string& text);

int bodyFile(const std::uint8_t* data, std::size_t size);
// The built-in bodies' files.
std::vector<std::string> bodyFileSeeds();

}  // namespace gaitlab::fuzz
