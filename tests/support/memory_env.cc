#include "tests/support/memory_env.h"

#include <cerrno>
#include <cstring>

namespace testing_support {

int MemoryEnv::Bind(const std::string& name, int* handle) {
  for (size_t h = 0; h < open_.size(); ++h) {
    if (open_[h].empty()) {
      open_[h] = name;
      *handle = static_cast<int>(h);
      return 0;
    }
  }
  open_.push_back(name);
  *handle = static_cast<int>(open_.size() - 1);
  return 0;
}

MemoryEnv::Bytes* MemoryEnv::FileOf(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= open_.size() || open_[handle].empty()) return nullptr;
  return &files[open_[handle]];
}

int MemoryEnv::OpenExisting(const char* path, int* handle) {
  if (files.find(path) == files.end()) return ENOENT;
  return Bind(path, handle);
}

int MemoryEnv::CreateNew(const char* path, int* handle) {
  if (files.find(path) != files.end()) return EEXIST;
  files[path];
  return Bind(path, handle);
}

int MemoryEnv::CreateOrReplace(const char* path, int* handle) {
  files[path].clear();
  return Bind(path, handle);
}

int MemoryEnv::FileSize(int handle, int64_t* size) {
  Bytes* file = FileOf(handle);
  if (file == nullptr) return EBADF;
  *size = static_cast<int64_t>(file->size());
  return 0;
}

int MemoryEnv::ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done) {
  *done = 0;
  Bytes* file = FileOf(handle);
  if (file == nullptr) return EBADF;
  if (offset < 0) return EINVAL;
  if (static_cast<uint64_t>(offset) >= file->size()) return 0;
  *done = std::min(n, file->size() - static_cast<size_t>(offset));
  std::memcpy(buf, file->data() + offset, *done);
  return 0;
}

int MemoryEnv::WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done) {
  *done = 0;
  Bytes* file = FileOf(handle);
  if (file == nullptr) return EBADF;
  // A write far past the end would need the memory of a sparse file.
  if (offset < 0 || offset > (int64_t{1} << 28)) return EFBIG;
  if (file->size() < static_cast<size_t>(offset) + n) file->resize(static_cast<size_t>(offset) + n);
  std::memcpy(file->data() + offset, buf, n);
  *done = n;
  return 0;
}

int MemoryEnv::Close(int handle) {
  if (FileOf(handle) == nullptr) return EBADF;
  open_[handle].clear();
  return 0;
}

}  // namespace testing_support
