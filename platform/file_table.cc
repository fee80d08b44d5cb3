#include "platform/file_table.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

#include "platform/dos_name.h"

namespace platform {
namespace {

// The error number a failed step stands for: the system's, or EIO for a
// failure that carries none.
int ErrorOf(const base::Status& status) {
  if (status.IsOk()) return 0;
  const int error = status.Errno();
  return error != 0 ? error : EIO;
}

// STOCK_MAP_FILES=off reads every record with the file's own reads, for
// comparison.
bool MappingOff(Env& settings) {
  const char* setting = settings.Setting("STOCK_MAP_FILES");
  return setting != nullptr && std::strcmp(setting, "off") == 0;
}

}  // namespace

void FileTable::Keep(std::unique_ptr<File> file, int* handle) {
  size_t slot = 0;
  while (slot < open_.size() && open_[slot].Handle != nullptr) ++slot;
  if (slot == open_.size()) open_.emplace_back();
  Open& entry = open_[slot];
  entry.Handle = std::move(file);
  entry.Mapped.reset();
  entry.View = {};
  // A file that cannot be mapped (empty, a device, a system that refuses),
  // or that finds no guarded place left, is read with its own reads.
  if (!MappingOff(*settings_) && entry.Handle->Map(&entry.Mapped).IsOk() && !entry.Mapped->Bytes().empty()) {
    entry.View = entry.Mapped->GuardedView();
  }
  if (entry.View.Bytes == nullptr) entry.Mapped.reset();
  *handle = static_cast<int>(slot);
}

FileTable::Open* FileTable::Find(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= open_.size()) return nullptr;
  Open& entry = open_[static_cast<size_t>(handle)];
  return entry.Handle != nullptr ? &entry : nullptr;
}

int FileTable::OpenExisting(const char* path, int* handle) {
  char resolved[kMaxPathLength];
  DosName name;
  if (const int found = ResolveDosPath(path, resolved, sizeof resolved, &name); found != 0) return found;
  std::unique_ptr<File> file;
  base::Status opened = Files()->OpenForUpdate(resolved, &file);
  // A file the user may only read (a read-only copy or mount, another
  // user's files) is still a database to report on: the reports only read.
  if (const int error = ErrorOf(opened); error == EACCES || error == EPERM || error == EROFS) {
    opened = Files()->OpenForReading(resolved, &file);
  }
  if (!opened.IsOk()) return ErrorOf(opened);
  Keep(std::move(file), handle);
  return 0;
}

int FileTable::CreateNew(const char* path, int* handle) {
  // The same name in other case is that file, under DOS as here.
  char resolved[kMaxPathLength];
  DosName name;
  if (const int found = ResolveDosPath(path, resolved, sizeof resolved, &name);
      found == 0 || found == kNameNotUnique) {
    return EEXIST;
  }
  std::unique_ptr<File> file;
  if (const base::Status created = Files()->CreateNew(path, 0644, &file); !created.IsOk()) return ErrorOf(created);
  Keep(std::move(file), handle);
  return 0;
}

int FileTable::CreateOrReplace(const char* path, int* handle) {
  std::unique_ptr<File> file;
  if (const base::Status created = Files()->CreateOrReplace(path, 0644, &file); !created.IsOk()) {
    return ErrorOf(created);
  }
  Keep(std::move(file), handle);
  return 0;
}

int FileTable::OpenForReading(const char* path, int* handle) {
  // Looked at first: a pipe opened for reading would wait for a writer.
  FileFacts facts;
  if (const base::Status looked = Files()->Look(path, &facts); !looked.IsOk()) return ErrorOf(looked);
  if (facts.Kind == FileKind::kDirectory) return EISDIR;
  if (facts.Kind != FileKind::kFile && facts.Kind != FileKind::kMissing) return ENODEV;
  std::unique_ptr<File> file;
  if (const base::Status opened = Files()->OpenForReading(path, &file); !opened.IsOk()) return ErrorOf(opened);
  Keep(std::move(file), handle);
  return 0;
}

int FileTable::FileSize(int handle, int64_t* size) {
  Open* entry = Find(handle);
  if (entry == nullptr) return EBADF;
  uint64_t bytes = 0;
  if (const base::Status sized = entry->Handle->Size(&bytes); !sized.IsOk()) return ErrorOf(sized);
  *size = static_cast<int64_t>(bytes);
  return 0;
}

int FileTable::StampOfFile(int handle, FileStamp* stamp) {
  Open* entry = Find(handle);
  if (entry == nullptr) return EBADF;
  FileFacts facts;
  if (const base::Status looked = entry->Handle->Look(&facts); !looked.IsOk()) return ErrorOf(looked);
  *stamp = {static_cast<int64_t>(facts.Size), facts.Modified};
  return 0;
}

int FileTable::ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done) {
  *done = 0;
  Open* entry = Find(handle);
  if (entry == nullptr) return EBADF;
  if (offset < 0) return EINVAL;
  // Past the view's end the file's own reads see what it gained since; a
  // file that shrank under it is read as it now is from then on.
  if (CopyFromView(entry->View, static_cast<uint64_t>(offset), buf, n)) {
    *done = n;
    return 0;
  }
  auto* bytes = static_cast<char*>(buf);
  while (*done < n) {
    size_t got = 0;
    const base::Status read = entry->Handle->ReadAt(static_cast<uint64_t>(offset) + *done, bytes + *done, n - *done, &got);
    if (!read.IsOk()) return ErrorOf(read);
    if (got == 0) break;
    *done += got;
  }
  return 0;
}

FileView FileTable::MappedView(int handle) {
  const Open* entry = Find(handle);
  return entry != nullptr ? entry->View : FileView{};
}

int FileTable::WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done) {
  *done = 0;
  Open* entry = Find(handle);
  if (entry == nullptr) return EBADF;
  if (offset < 0) return EINVAL;
  if (const base::Status written = entry->Handle->WriteAt(static_cast<uint64_t>(offset), buf, n); !written.IsOk()) {
    return ErrorOf(written);
  }
  *done = n;
  return 0;
}

int FileTable::Close(int handle) {
  Open* entry = Find(handle);
  if (entry == nullptr) return EBADF;
  entry->View = {};
  entry->Mapped.reset();
  const base::Status closed = entry->Handle->Close();
  entry->Handle.reset();
  return ErrorOf(closed);
}

base::Status FileTableEnv::SelectDirectory(const char* path) {
  FileFacts facts;
  if (const base::Status looked = Files()->Look(path, &facts); !looked.IsOk()) {
    return base::Status::System(looked.Errno(), "enter", path);
  }
  // A missing one is entered all the same, for the system's own word on why
  // not (no such directory, a path through a file).
  if (facts.Kind != FileKind::kDirectory && facts.Kind != FileKind::kMissing) {
    return base::Status::System(ENOTDIR, "enter", path);
  }
  return Files()->ChangeDirectory(path);
}

std::string FileTableEnv::CurrentDirectory() {
  std::string path;
  return Files()->WorkingDirectory(&path).IsOk() ? path : std::string();
}

std::vector<std::string> FileTableEnv::DirectoriesHolding(const char* name) {
  return platform::DirectoriesHolding("", name);
}

}  // namespace platform
