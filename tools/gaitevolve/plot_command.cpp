#include "plot_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "evolve/run_directory.h"
#include "io/atomic_write.h"
#include "io/file_error.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {

// The csv's columns are found by name, so that the plot survives new columns.
int columnOf(const std::string& header, const std::string& name) {
    std::istringstream fields(header);
    std::string field;
    for (int i = 1; std::getline(fields, field, ','); ++i) {
        if (field == name) return i;
    }
    throw std::invalid_argument("generations.csv has no column " + name);
}

// gnuplot's own text, with the file names quoted for it.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

}  // namespace

PlotCommand::PlotCommand(CLI::App& app)
    : command(app.add_subcommand("plot", "Draw best, mean and median fitness to a PNG")) {
    command->add_option("DIR", dir, "Run directory")->required();
    command->add_option("--out", pngPath, "PNG file (default DIR/fitness.png)");
}

int PlotCommand::execute() const {
    const std::string csv = dir + "/generations.csv";
    // A million generations' rows; gnuplot reads the file after this check.
    constexpr std::size_t kMaxCsvBytes = std::size_t{256} << 20;
    std::istringstream in(readRegularFile(csv, kMaxCsvBytes));
    std::string header;
    std::getline(in, header);
    int rows = 0;
    long long firstGeneration = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (rows++ == 0) firstGeneration = std::atoll(line.c_str());
    }
    if (rows == 0) throw std::invalid_argument(csv + " has no generations to plot yet");
    const int generation = columnOf(header, "generation");
    const int best = columnOf(header, "best");
    const int mean = columnOf(header, "mean");
    const int median = columnOf(header, "median");

    const std::string png = pngPath.empty() ? dir + "/fitness.png" : pngPath;
    std::ostringstream script;
    script << "set terminal pngcairo size 900,540 noenhanced\n"
           << "set datafile separator ','\n"
           << "set key bottom right\n"
           << "set grid\n"
           << "set xlabel 'generation'\n"
           << "set ylabel 'fitness (mean over starts)'\n"
           // One generation alone would give gnuplot an empty x range to warn about.
           << (rows == 1 ? "set xrange [" + std::to_string(firstGeneration - 1) + ":" +
                               std::to_string(firstGeneration + 1) + "]\n"
                         : std::string())
           << "set title " << quoted("gaitevolve: " + dir) << "\n"
           << "plot " << quoted(csv) << " skip 1 using " << generation << ":" << best
           << " with lines lw 2 title 'best', '' skip 1 using " << generation << ":" << mean
           << " with lines title 'mean', '' skip 1 using " << generation << ":" << median
           << " with lines title 'median'\n";

    // gnuplot reads the script on its standard input and writes the picture
    // to its standard output, which goes to the file only once it is whole.
    int scriptPipe[2], imagePipe[2];
    if (pipe(scriptPipe) != 0 || pipe(imagePipe) != 0) {
        throw fileError("cannot run", "gnuplot", errno);
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw fileError("cannot run", "gnuplot", errno);
    if (child == 0) {
        dup2(scriptPipe[0], STDIN_FILENO);
        dup2(imagePipe[1], STDOUT_FILENO);
        for (int fd : {scriptPipe[0], scriptPipe[1], imagePipe[0], imagePipe[1]}) close(fd);
        execlp("gnuplot", "gnuplot", static_cast<char*>(nullptr));
        std::fprintf(stderr, "gaitevolve: cannot run gnuplot (install gnuplot-nox)\n");
        _exit(127);
    }
    close(scriptPipe[0]);
    close(imagePipe[1]);
    // The script is far smaller than a pipe's buffer, so it is written whole
    // before the picture is read.
    const std::string text = script.str();
    const bool sent =
        write(scriptPipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(scriptPipe[1]);
    std::string image;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(imagePipe[0], buffer, sizeof buffer);
        if (n > 0) {
            image.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(imagePipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || image.empty()) {
        throw std::invalid_argument("gnuplot failed to draw " + png);
    }
    PendingFile output(png);
    std::fwrite(image.data(), 1, image.size(), output.stream());
    output.commit();
    std::printf("%s\n", png.c_str());
    return 0;
}

}  // namespace gaitlab
