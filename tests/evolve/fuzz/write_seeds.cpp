// write_seeds DIR: the targets' seeds as a libFuzzer corpus, one file each,
// in DIR/checkpoint and DIR/run_json.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "targets.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto write = [&](const std::string& name, const std::vector<std::string>& seeds) {
        // Afresh each time: libFuzzer adds what it finds, and a bounded run
        // should start from the same corpus.
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            std::ofstream(dir / ("seed" + std::to_string(i)), std::ios::binary) << seeds[i];
        }
    };
    write("checkpoint", gaitlab::fuzz::checkpointSeeds());
    write("run_json", gaitlab::fuzz::runJsonSeeds());
    return 0;
}
