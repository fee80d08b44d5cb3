/*
 * Reads a whole printer stream into memory, in blocks of up to 64 KiB, from a named file or
 * standard input. Failures carry the step and the input's name.
 */
#include "tools/lptview/input.h"

#include <cerrno>
#include <memory>

#include "platform/file_system.h"

namespace lptview {

base::Status ReadStream(const std::string& path, std::string* bytes) {
  const std::string name = path.empty() ? "standard input" : path;
  std::unique_ptr<platform::File> file;
  if (path.empty()) {
    file = platform::Files()->StandardStream(0);  // standard input
  } else if (const base::Status opened = platform::Files()->OpenForReading(path, &file); !opened.IsOk()) {
    // A directory opens for reading, and fails at the first read.
    if (opened.Errno() != EISDIR) return base::WithStep(opened, "open", name);
    return base::Status::System(EISDIR, "read", name);
  }
  // Cleared only once the input is open: a failed open leaves the caller's bytes as they were,
  // while a failed read leaves those read so far.
  bytes->clear();
  char buffer[65536];
  for (;;) {
    size_t got = 0;
    if (const base::Status read = file->Read(buffer, sizeof buffer, &got); !read.IsOk()) {
      return base::WithStep(read, "read", name);
    }
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  return base::Status::Ok();
}

}  // namespace lptview
