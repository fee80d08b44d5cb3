#include "tools/stockdb/database/file_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace stockdb {

FileImage::~FileImage() { Release(); }

FileImage::FileImage(FileImage&& other) noexcept { *this = std::move(other); }

FileImage& FileImage::operator=(FileImage&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    copy_ = std::exchange(other.copy_, nullptr);
  }
  return *this;
}

void FileImage::Release() {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
  std::free(copy_);
  data_ = nullptr;
  size_ = 0;
  mapping_ = nullptr;
  copy_ = nullptr;
}

FileImage FileImage::FromMemory(std::span<const uint8_t> bytes) {
  FileImage image;
  image.data_ = bytes.data();
  image.size_ = bytes.size();
  return image;
}

bool FileImage::CopyFromDiskImage(const fat::FileMap& file, fat::ImageReader& image, int* error) {
  Release();
  const uint64_t size = file.Covered;
  if (size == 0) return true;
  auto* buffer = static_cast<uint8_t*>(std::malloc(size));
  if (buffer == nullptr) {
    *error = ENOMEM;
    return false;
  }
  copy_ = buffer;
  data_ = buffer;
  size_ = file.Read(image, 0, buffer, size);  // short where the image itself ends
  return true;
}

bool FileImage::Open(const std::string& path, int* error) {
  Release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    size_ = static_cast<uint64_t>(st.st_size);
    if (size_ == 0) {
      ::close(fd);
      return true;
    }
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      ::madvise(p, size_, MADV_WILLNEED);
      ::close(fd);
      mapping_ = p;
      data_ = static_cast<const uint8_t*>(p);
      return true;
    }
  }
  // Not mappable: read it all.
  size_t capacity = 1 << 16, used = 0;
  auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
  for (;;) {
    if (buffer == nullptr) {
      *error = ENOMEM;
      ::close(fd);
      return false;
    }
    if (used == capacity) {
      capacity *= 2;
      auto* grown = static_cast<uint8_t*>(std::realloc(buffer, capacity));
      if (grown == nullptr) std::free(buffer);
      buffer = grown;
      continue;
    }
    const ssize_t n = ::read(fd, buffer + used, capacity - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = errno;
      std::free(buffer);
      ::close(fd);
      size_ = 0;
      return false;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  copy_ = buffer;
  data_ = buffer;
  size_ = used;
  return true;
}

}  // namespace stockdb
