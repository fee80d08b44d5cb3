#include "platform/file_system.h"

namespace platform {
namespace {

// The one a test installed; null for the machine's own (DefaultFileSystem,
// in the machine's file system file).
FileSystem* Installed = nullptr;

}  // namespace

FileSystem* Files() { return Installed != nullptr ? Installed : DefaultFileSystem(); }

FileSystem* SetFileSystem(FileSystem* files) {
  FileSystem* previous = Files();
  Installed = files;
  return previous;
}

}  // namespace platform
