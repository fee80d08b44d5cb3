// Where the preview's bytes go: a file, created or replaced, or standard
// output. Both go through platform/file_system.h, so that standard output
// takes the bytes exactly as they are on every system: no line ends turned
// into CR LF on Windows, in the text form as in a PDF.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace lptview {

// Writes all of `bytes` to the file `path`, or to standard output when
// `path` is "-". The status names the failed step and its error number.
base::Status WriteOutput(std::string_view bytes, const std::string& path);

}  // namespace lptview
