#include "tools/lptview/input.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/file_system.h"

namespace lptview {

std::string ReadStream(const std::string& path) {
  const std::string name = path.empty() ? "standard input" : path;
  std::unique_ptr<platform::File> file;
  if (path.empty()) {
    file = platform::Files()->StandardStream(0);  // standard input
  } else if (const base::Status opened = platform::Files()->OpenForReading(path, &file); !opened.IsOk()) {
    // A directory opens for reading, and fails at the first read.
    if (opened.Errno() != EISDIR) throw std::runtime_error("cannot open " + name + ": " + base::Describe(opened));
    throw std::runtime_error("cannot read " + name + ": " + std::strerror(EISDIR));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    size_t got = 0;
    if (const base::Status read = file->Read(buffer, sizeof buffer, &got); !read.IsOk()) {
      throw std::runtime_error("cannot read " + name + ": " + base::Describe(read));
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

}  // namespace lptview
