/*
 * Serves file calls from byte vectors kept by name in Files. Open turns a name into a handle, an
 * index into open_, and the other calls go back through FileOf from handle to bytes. Results are
 * errno values, with 0 for success.
 */
#include "tests/support/memory_env.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testing_support {

int MemoryEnv::Open(const std::string& name, Mode mode, int* handle) {
  const bool exists = Files.find(name) != Files.end();
  if (mode == Mode::kExisting && !exists) return ENOENT;
  if (mode == Mode::kNew && exists) return EEXIST;
  // The indexing makes a missing file, so the mode checks must come first: a refused open leaves
  // no empty file behind.
  Bytes& file = Files[name];
  if (mode == Mode::kReplace) file.clear();

  // The lowest closed slot is used again: with 0 and 1 open, closing 0 makes the next open return
  // 0.
  auto free = std::find(open_.begin(), open_.end(), std::string());
  if (free == open_.end()) free = open_.insert(open_.end(), std::string());
  *free = name;
  *handle = static_cast<int>(free - open_.begin());
  return 0;
}

MemoryEnv::Bytes* MemoryEnv::FileOf(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= open_.size() || open_[handle].empty()) return nullptr;
  return &Files[open_[handle]];
}

int MemoryEnv::FileSize(int handle, int64_t* size) {
  Bytes* file = FileOf(handle);
  if (file == nullptr) return EBADF;
  *size = static_cast<int64_t>(file->size());
  return 0;
}

int MemoryEnv::ReadAt(int handle, int64_t offset, void* buffer, size_t n, size_t* done) {
  *done = 0;
  Bytes* file = FileOf(handle);
  if (file == nullptr) return EBADF;
  if (offset < 0) return EINVAL;
  // Reading at or past the end succeeds with 0 bytes. Closer to it the read is cut short: 5 bytes
  // asked at offset 8 of a 10-byte file give 2.
  if (static_cast<uint64_t>(offset) >= file->size()) return 0;
  *done = std::min(n, file->size() - static_cast<size_t>(offset));
  std::memcpy(buffer, file->data() + offset, *done);
  return 0;
}

int MemoryEnv::WriteAt(int handle, int64_t offset, const void* buffer, size_t n, size_t* done) {
  *done = 0;
  Bytes* file = FileOf(handle);
  if (file == nullptr) return EBADF;
  // A write far past the end would need the memory of a sparse file.
  if (offset < 0 || offset > (int64_t{1} << 28)) return EFBIG;
  // The gap is filled with zeros: 2 bytes written at offset 8 of a 5-byte file make it 10 long,
  // with bytes 5 to 7 zero.
  if (file->size() < static_cast<size_t>(offset) + n) file->resize(static_cast<size_t>(offset) + n);
  std::memcpy(file->data() + offset, buffer, n);
  *done = n;
  return 0;
}

int MemoryEnv::Close(int handle) {
  if (FileOf(handle) == nullptr) return EBADF;
  // The slot is emptied, not erased, because erasing would shift the handles after it.
  open_[handle].clear();
  return 0;
}

}  // namespace testing_support
