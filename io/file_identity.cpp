/*
 * Answers questions about paths by asking the file system, so an answer holds only until the files
 * change. A failed lookup is not reported: the path is then used as given or in its lexical form,
 * or counts as naming no file.
 */
#include "io/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace gaitlab {

namespace {

std::filesystem::path normalized(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return std::filesystem::path(path).lexically_normal();
    }
    // Resolves the links along the part that exists, so "dir/../x" meets
    // "x" even when dir is itself a link.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

}  // namespace

std::string replacedPath(const std::string& path) {
    struct stat link;
    struct stat target;
    // lstat looks at the link itself and stat at what it leads to, so a dangling link fails only
    // the last test.
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) ||
        stat(path.c_str(), &target) != 0) {
        return path;
    }
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat statusA;
    struct stat statusB;
    // A stat that fails for another reason, such as a directory that may not be searched, also
    // counts as absent.
    const bool existsA = stat(a.c_str(), &statusA) == 0;
    const bool existsB = stat(b.c_str(), &statusB) == 0;
    if (existsA && existsB) {
        return statusA.st_dev == statusB.st_dev && statusA.st_ino == statusB.st_ino;
    }
    if (existsA || existsB) {
        return false;
    }
    return normalized(a) == normalized(b);
}

}  // namespace gaitlab
