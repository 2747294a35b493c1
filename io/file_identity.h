#pragma once

#include <string>

namespace gaitlab {

// The file that writing `path` replaces: for a symbolic link to an existing
// file, that file's canonical path, so that the link itself survives;
// otherwise `path` as given (a dangling link is replaced like a file).
std::string replacedPath(const std::string& path);

// Whether two paths name one file: the same device and inode when both exist,
// which catches hard and symbolic links; the same absolute path once "." and
// ".." are resolved when neither does ("./x.net" and "x.net"). A path that
// exists is never the same file as one that does not.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace gaitlab
