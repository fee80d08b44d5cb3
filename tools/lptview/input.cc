#include "tools/lptview/input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace lptview {

std::string ReadStream(const std::string& path) {
  FILE* file = path.empty() ? stdin : std::fopen(path.c_str(), "rb");
  const std::string name = path.empty() ? "standard input" : path;
  if (file == nullptr) throw std::runtime_error("cannot open " + name + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (file != stdin) std::fclose(file);
  if (failed) throw std::runtime_error("cannot read " + name + ": " + std::strerror(error));
  return bytes;
}

}  // namespace lptview
