/*
 * Turns the exception now being handled into an exit status and one line on standard error, by
 * throwing it again and catching it by type. Refused requests and unusable files share one status,
 * while what no earlier handler names takes the status the calling program supplied.
 */
#include "cli/failure_status.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "brain/network_file.h"
#include "cli/command_line.h"
#include "cli/network_file_error.h"
#include "io/file_error.h"

namespace gaitlab {

int failureStatus(const ProgramFailures& failures, bool quiet) {
    const auto report = [&](std::string message, int status) {
        // A message of several lines would not be the one line every failure
        // ends in.
        std::replace(message.begin(), message.end(), '\n', ' ');
        if (!quiet) std::fprintf(stderr, "%s: %s\n", failures.program, message.c_str());
        return status;
    };
    try {
        // Throws the caller's exception again; with none being handled this would call
        // std::terminate.
        throw;
    } catch (const NetworkFileError& error) {
        return quiet ? kNetworkFileStatus : reportNetworkFileError(failures.program, error);
    } catch (const UsageError& error) {
        return report(error.what(), kUsageError);
    } catch (const FileError& error) {
        return report(error.what(), kUsageError);
    } catch (const std::invalid_argument& error) {
        return report(error.what(), kUsageError);
    } catch (const std::bad_alloc&) {
        return report("out of memory", failures.unexpected);
    } catch (const std::exception& error) {
        // UsageError, std::invalid_argument and std::bad_alloc are std::exceptions too, so this
        // handler must stay below theirs.
        return report(error.what(), failures.unexpected);
    } catch (...) {
        return report("an unexpected failure", failures.unexpected);
    }
}

}  // namespace gaitlab
