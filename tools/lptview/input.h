// Reading the whole printer stream.
#pragma once

#include <string>

namespace lptview {

// The bytes of `path`, or of standard input when `path` is empty. Throws
// std::runtime_error with a message naming the input when it cannot be read.
std::string ReadStream(const std::string& path);

}  // namespace lptview
