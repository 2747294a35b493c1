#include "app/lab/lab_options.h"

#include "cli/one_line_error.h"

namespace gaitlab {

int parseLabOptions(int argc, const char* const* argv, LabOptions& options) {
    (void)options;
    CLI::App app{
        "gaitlab: humanoids with random networks in a shared world.\n"
        "Keys: h drops a humanoid, q quits; drag with the left button to turn the view."};
    app.name("gaitlab");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        return reportParseError("gaitlab", error);
    }
    return -1;
}

}  // namespace gaitlab
