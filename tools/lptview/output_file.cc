/*
 * Writes a finished block of bytes to a file or to standard output and returns the first failure
 * as a status.
 */
#include "tools/lptview/output_file.h"

#include <memory>

#include "platform/file_system.h"

namespace lptview {

base::Status WriteOutput(std::string_view bytes, const std::string& path) {
  platform::FileSystem& files = *platform::Files();
  if (path == "-") {
    return files.StandardStream(1)->Append(bytes.data(), bytes.size());
  }
  std::unique_ptr<platform::File> file;
  if (base::Status created = files.CreateOrReplace(path, 0666, &file); !created.IsOk()) return created;
  if (base::Status written = file->Append(bytes.data(), bytes.size()); !written.IsOk()) return written;
  // Closing can fail too, so its status is the result.
  return file->Close();
}

}  // namespace lptview
