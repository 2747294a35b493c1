#include "plot_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "evolve/robustness_suite.h"
#include "evolve/run_directory.h"
#include "io/atomic_write.h"
#include "io/file_error.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {

// A million generations' rows, or a suite of many starts; gnuplot reads a
// run's csv after this check.
constexpr std::size_t kMaxCsvBytes = std::size_t{256} << 20;

// The csv's columns are found by name, so that the plot survives new columns.
std::optional<int> findColumn(const std::string& header, const std::string& name) {
    std::istringstream fields(header);
    std::string field;
    // Counts from 1 as gnuplot's using does: in "generation,best,mean", best is 2. The whole field
    // must match, so "best" does not find "best-ever".
    for (int i = 1; std::getline(fields, field, ','); ++i) {
        if (field == name) return i;
    }
    return std::nullopt;
}

int columnOf(const std::string& header, const std::string& name) {
    // For columns the plot cannot do without; an optional one goes to findColumn directly.
    if (const std::optional<int> column = findColumn(header, name)) return *column;
    throw std::invalid_argument("generations.csv has no column " + name);
}

// gnuplot's own text, with the file names quoted for it.
std::string quoted(const std::string& text) {
    std::string out = "'";
    // Inside single quotes gnuplot reads two quotes as one, so it's becomes 'it''s'.
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Runs gnuplot on `script` and writes the picture it draws to `png`, once
// whole.
void drawWithGnuplot(const std::string& script, const std::string& png) {
    // gnuplot reads the script on its standard input and writes the picture
    // to its standard output, which goes to the file only once it is whole.
    int scriptPipe[2], imagePipe[2];
    if (pipe(scriptPipe) != 0 || pipe(imagePipe) != 0) {
        throw fileError("cannot run", "gnuplot", errno);
    }
    // Empties the stdio buffers the child would otherwise inherit, and puts earlier output ahead
    // of gnuplot's messages.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw fileError("cannot run", "gnuplot", errno);
    if (child == 0) {
        dup2(scriptPipe[0], STDIN_FILENO);
        dup2(imagePipe[1], STDOUT_FILENO);
        // The child drops the original pipe ends once they are duplicated. If it kept the script
        // pipe's write end, gnuplot would never see the end of its input. The ends must be
        // numbered above 1, or this would close the streams just set up.
        for (int fd : {scriptPipe[0], scriptPipe[1], imagePipe[0], imagePipe[1]}) close(fd);
        execlp("gnuplot", "gnuplot", static_cast<char*>(nullptr));
        std::fprintf(stderr, "gaitevolve: cannot run gnuplot (install gnuplot-nox)\n");
        // Reached only when execlp fails. _exit skips the parent's exit handlers, and 127 makes
        // the parent's status check throw.
        _exit(127);
    }
    close(scriptPipe[0]);
    // With this copy left open the read loop below would never meet the end of the picture.
    close(imagePipe[1]);
    // The script is far smaller than a pipe's buffer, so it is written whole
    // before the picture is read.
    const std::string& text = script;
    const bool sent =
        write(scriptPipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Ends gnuplot's input, so that it finishes and closes its output.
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
    // A failed write is judged only here, after the child has been reaped.
    if (!sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || image.empty()) {
        throw std::invalid_argument("gnuplot failed to draw " + png);
    }
    // Opened only after the checks, so a failed gnuplot leaves an earlier PNG alone.
    PendingFile output(png);
    std::fwrite(image.data(), 1, image.size(), output.stream());
    output.commit();
    std::printf("%s\n", png.c_str());
}

// How a steering network followed the suite's tracking tests: the speed's
// error against the speed asked for, and the turning radius reached
// against the turn rate asked for, each held and switched half way.
void plotTracking(const std::string& csv, const std::string& png,
                  const std::map<std::string, std::map<double, std::vector<double>>>& means) {
    std::ostringstream script;
    script << "set terminal pngcairo size 1200,540 noenhanced\n"
           << "set multiplot layout 1,2 title " << quoted("gaitevolve: " + csv) << "\n"
           << "set grid\n";
    // test -> the value asked -> (speed error, heading error, radius, asked radius)
    const auto data = [&](const char* test, int column) {
        std::ostringstream d;
        const auto found = means.find(test);
        if (found == means.end()) return std::string("");
        double last = 0;
        for (const auto& [asked, values] : found->second) {
            if (std::isnan(values[column])) continue;
            // Turns right and turns left are two curves, not one through 0.
            if (last < 0 && asked > 0) d << "\n";
            d << asked << " " << values[column] << "\n";
            last = asked;
        }
        return d.str();
    };
    int block = 0;
    const auto curve = [&](const char* test, int column, const char* title) {
        const std::string points = data(test, column);
        if (points.empty()) return std::string();
        script << "$t" << block << " << EOD\n" << points << "EOD\n";
        return "$t" + std::to_string(block++) + " using 1:2 with linespoints lw 2 title " +
               quoted(title);
    };
    const auto plot = [&](const std::vector<std::string>& curves) {
        std::string joined;
        for (const std::string& c : curves) {
            if (!c.empty()) joined += (joined.empty() ? "" : ", ") + c;
        }
        script << "plot " << (joined.empty() ? "NaN notitle" : joined) << "\n";
    };
    script << "set xlabel 'speed asked for (units/s)'\n"
           << "set ylabel 'RMS speed error (units/s)'\n"
           << "set key top left\n";
    const std::string held = curve("speed", 0, "held"), switched = curve("to-speed", 0, "switched");
    plot({held, switched});
    script << "set xlabel 'turn rate asked for (rad/s, + left)'\n"
           << "set ylabel 'turning radius (units)'\n";
    const std::string turn = curve("turn", 2, "reached, held"),
                      toTurn = curve("to-turn", 2, "reached, switched"),
                      asked = curve("turn", 3, "asked");
    plot({turn, toTurn, asked});
    script << "unset multiplot\n";
    drawWithGnuplot(script.str(), png);
}

// Survival against push size, one line a direction, from a suite's csv; and
// for a steering network's, how it followed its commands beside it.
void plotSuite(const std::string& csv, const std::string& png) {
    std::istringstream in(readRegularFile(csv, kMaxCsvBytes));
    std::string header;
    std::getline(in, header);
    if (header.rfind("test,variant,size,start,outcome", 0) != 0) {
        throw std::invalid_argument(csv + " is not a robustness suite's csv");
    }
    const bool tracking =
        header.find(",speed_error,heading_error,path,turned") != std::string::npos;
    // direction -> size -> (upright, starts), in the order the csv lists them.
    std::vector<std::string> directions;
    std::map<std::string, std::map<double, std::pair<int, int>>> counts;
    // tracking test -> asked -> sums of speed error, heading error, radius,
    // and the counts of starts and of starts that turned.
    std::map<std::string, std::map<double, std::vector<double>>> sums;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string test, variant, size, start, outcome;
        std::getline(fields, test, ',');
        std::getline(fields, variant, ',');
        std::getline(fields, size, ',');
        std::getline(fields, start, ',');
        std::getline(fields, outcome, ',');
        if (tracking &&
            (test == "speed" || test == "to-speed" || test == "turn" || test == "to-turn")) {
            std::string field;
            std::vector<double> values;
            while (std::getline(fields, field, ','))
                values.push_back(std::strtod(field.c_str(), nullptr));
            // fall, seconds, displacement, foot lifts, fitness, then the four.
            if (values.size() != 9) throw std::invalid_argument(csv + ": a row cut short: " + line);
            auto& cell = sums[test][std::strtod(variant.c_str(), nullptr)];
            cell.resize(5, 0);
            cell[0] += values[5];
            cell[1] += values[6];
            cell[3] += 1;
            if (std::fabs(values[8]) >= 0.1) {
                cell[2] += values[7] / std::fabs(values[8]);
                cell[4] += 1;
            }
            continue;
        }
        if (test != "push") continue;
        if (!counts.count(variant)) directions.push_back(variant);
        auto& cell = counts[variant][std::strtod(size.c_str(), nullptr)];
        cell.first += outcome == "upright";
        ++cell.second;
    }
    if (!sums.empty()) {
        std::map<std::string, std::map<double, std::vector<double>>> means;
        for (const auto& [test, byAsked] : sums) {
            for (const auto& [asked, c] : byAsked) {
                means[test][asked] = {c[0] / c[3], c[1] / c[3],
                                      c[4] > 0 ? c[2] / c[4] : std::nan(""),
                                      asked != 0 && (test == "turn" || test == "to-turn")
                                          ? kTrackingTurnSpeed / std::fabs(asked)
                                          : std::nan("")};
            }
        }
        const std::string base = png.size() > 4 && png.compare(png.size() - 4, 4, ".png") == 0
                                     ? png.substr(0, png.size() - 4)
                                     : png;
        plotTracking(csv, base + "-tracking.png", means);
    }
    if (directions.empty()) {
        if (!sums.empty()) return;
        throw std::invalid_argument(csv + " holds no pushes to plot");
    }
    std::ostringstream script;
    script << "set terminal pngcairo size 900,540 noenhanced\n"
           << "set key bottom left\n"
           << "set grid\n"
           << "set yrange [0:1.05]\n"
           << "set xlabel 'push: change of the whole figure''s velocity (units/s, 0.1 s on the "
              "torso)'\n"
           << "set ylabel 'upright to the end (share of starts)'\n"
           << "set title " << quoted("gaitevolve: " + csv) << "\n";
    for (std::size_t d = 0; d < directions.size(); ++d) {
        script << "$d" << d << " << EOD\n";
        for (const auto& [size, cell] : counts[directions[d]]) {
            script << size << " " << static_cast<double>(cell.first) / cell.second << "\n";
        }
        script << "EOD\n";
    }
    script << "plot ";
    for (std::size_t d = 0; d < directions.size(); ++d) {
        script << "$d" << d << " using 1:2 with linespoints lw 2 title " << quoted(directions[d])
               << ", ";
    }
    script << "0.8 with lines dashtype 2 lc rgb 'grey' title '80 %'\n";
    drawWithGnuplot(script.str(), png);
}

// Each search's champion against the simulated hours the run has spent,
// so that where the rounds moved the budget shows.
void plotSearches(const std::string& csv, const std::string& header, int searches,
                  const std::string& dir) {
    const int search = columnOf(header, "search");
    const int champion = columnOf(header, "search_champion");
    const int work = columnOf(header, "work_hours");
    std::ostringstream script;
    script << "set terminal pngcairo size 900,540 noenhanced\n"
           << "set datafile separator ','\n"
           << "set key bottom right\n"
           << "set grid\n"
           << "set xlabel 'simulated hours of episodes, every search'\n"
           << "set ylabel 'champion score of the search'\n"
           << "set title " << quoted("gaitevolve: " + dir + ", each search") << "\n"
           << "plot ";
    // A search's rows are among the others', so each is drawn as points.
    for (int i = 0; i < searches; ++i) {
        script << (i == 0 ? quoted(csv) : std::string(", ''")) << " skip 1 using " << work
               << ":(column(" << search << ") == " << i << " ? column(" << champion
               << ") : 1/0) with points pt 7 ps 0.4 title 'search " << i + 1 << "'";
    }
    script << "\n";
    drawWithGnuplot(script.str(), dir + "/searches.png");
}

}  // namespace

// The options write straight into the members while parsing, so this object must stay where it is
// until then.
PlotCommand::PlotCommand(CLI::App& app)
    : command(app.add_subcommand(
          "plot",
          "Draw best, mean, median (and validated) fitness, or a suite's survival against push "
          "size")) {
    command->add_option("DIR", dir, "Run directory, or a suite's csv")->required();
    command->add_option("--out", pngPath,
                        "PNG file (default DIR/fitness.png, and DIR/suite.png for a suite.csv "
                        "there; a csv's next to it)");
}

int PlotCommand::execute() const {
    if (dir.size() > 4 && dir.compare(dir.size() - 4, 4, ".csv") == 0) {
        plotSuite(dir, pngPath.empty() ? dir.substr(0, dir.size() - 4) + ".png" : pngPath);
        return 0;
    }
    const std::string csv = dir + "/generations.csv";
    std::istringstream in(readRegularFile(csv, kMaxCsvBytes));
    std::string header;
    std::getline(in, header);
    // A run of several searches: how many, from the highest search named.
    const std::optional<int> searchColumn = findColumn(header, "search");
    int searches = 0;
    int rows = 0;
    long long firstGeneration = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (rows++ == 0) firstGeneration = std::atoll(line.c_str());
        if (searchColumn) {
            std::istringstream fields(line);
            std::string field;
            for (int i = 1; i <= *searchColumn && std::getline(fields, field, ','); ++i) {
            }
            searches = std::max(searches, std::atoi(field.c_str()) + 1);
        }
    }
    if (rows == 0) throw std::invalid_argument(csv + " has no generations to plot yet");
    const int generation = columnOf(header, "generation");
    const int best = columnOf(header, "best");
    const int mean = columnOf(header, "mean");
    const int median = columnOf(header, "median");
    // A validating run's.
    const std::optional<int> validated = findColumn(header, "validated");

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
           << " with lines title 'median'";
    if (validated) {
        script << ", '' skip 1 using " << generation << ":" << *validated
               << " with lines lw 2 title 'validated'";
    }
    script << "\n";

    drawWithGnuplot(script.str(), png);
    if (searches > 1 && searches <= kMostSearches) plotSearches(csv, header, searches, dir);
    // A suite scored beside the run's champion is drawn with it.
    const std::string suite = dir + "/suite.csv";
    if (::access(suite.c_str(), R_OK) == 0) plotSuite(suite, dir + "/suite.png");
    return 0;
}

}  // namespace gaitlab
