#pragma once

#include <cstdio>
#include <memory>

namespace gaitlab {

// Closes without looking at the result: for streams that were only read, or
// whose writes are checked elsewhere (see PendingFile, flushOutputStream).
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace gaitlab
