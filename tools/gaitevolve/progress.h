#pragma once

#include <optional>
#include <string>

namespace gaitlab {

// "1h02m", "4m10s", "12s"
std::string formatDuration(double seconds);

// A one-line progress bar on standard error, drawn only when standard error
// is a terminal, so that logs and pipes get the per-generation lines alone.
class Progress {
  public:
    Progress(std::optional<long long> generations, std::optional<double> minutes,
             std::optional<double> workHours = std::nullopt);
    void show(long long done, double elapsedSeconds, double workHours = 0);
    // The bar at `share` of something else the run does, said in `what`.
    void show(double share, const std::string& what);
    void clear();

  private:
    void draw(double share, const std::string& what);

    bool enabled;
    bool drawn = false;
    std::optional<long long> generations;
    std::optional<double> minutes;
    std::optional<double> workHours;
};

}  // namespace gaitlab
