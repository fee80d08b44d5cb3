// Reading the whole printer stream.
#pragma once

#include <string>

#include "base/status.h"

namespace lptview {

// Sets *bytes to the bytes of `path`, or of standard input when `path` is
// empty. The failure names the input ("standard input" for that) and the
// step, "open" or "read".
base::Status ReadStream(const std::string& path, std::string* bytes);

}  // namespace lptview
