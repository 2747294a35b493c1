// write_seeds DIR: the built-in bodies' files as a libFuzzer corpus, one
// file each, in DIR.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "targets.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Afresh each time: libFuzzer adds what it finds, and a bounded run
    // should start from the same corpus.
    const std::filesystem::path dir = argv[1];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::vector<std::string> seeds = gaitlab::fuzz::bodyFileSeeds();
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream(dir / ("seed" + std::to_string(i)), std::ios::binary) << seeds[i];
    }
    return 0;
}
