/*
 * Holds a file's bytes behind one pointer and size, whether they are mapped, copied to the heap or
 * borrowed. At most one of mapping_ and copy_ is set, and borrowed bytes have neither, so Release
 * frees just what is owned. Both loading methods release first, so a failed load leaves the image
 * empty.
 */
#include "tools/stockdb/database/file_image.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/file_system.h"

namespace stockdb {

FileImage::~FileImage() { Release(); }

FileImage::FileImage(FileImage&& other) noexcept { *this = std::move(other); }

FileImage& FileImage::operator=(FileImage&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::move(other.mapping_);
    // The source must lose its pointer, or both destructors would free the same copy.
    copy_ = std::exchange(other.copy_, nullptr);
  }
  return *this;
}

void FileImage::Release() {
  mapping_.reset();
  std::free(copy_);
  data_ = nullptr;
  size_ = 0;
  copy_ = nullptr;
}

FileImage FileImage::FromMemory(std::span<const uint8_t> bytes) {
  FileImage image;
  image.data_ = bytes.data();
  image.size_ = bytes.size();
  return image;
}

base::Status FileImage::CopyFromDiskImage(const fat::FileMap& file, fat::ImageReader& image) {
  Release();
  const uint64_t size = file.Covered;
  // malloc(0) may return null, which would be reported as ENOMEM for a file that is merely empty.
  if (size == 0) return base::Status::Ok();
  auto* buffer = static_cast<uint8_t*>(std::malloc(size));
  if (buffer == nullptr) return base::Status::System(ENOMEM, "read");
  copy_ = buffer;
  data_ = buffer;
  size_ = file.Read(image, 0, buffer, size);  // short where the image itself ends
  return base::Status::Ok();
}

base::Status FileImage::Open(const std::string& path) {
  Release();
  std::unique_ptr<platform::File> file;
  if (base::Status opened = platform::Files()->OpenForReading(path, &file); !opened.IsOk()) return opened;
  if (std::unique_ptr<platform::Mapping> mapping; file->Map(&mapping).IsOk()) {
    mapping_ = std::move(mapping);
    data_ = mapping_->Bytes().data();
    size_ = mapping_->Bytes().size();
    return base::Status::Ok();
  }
  // Not mappable: read it all.
  size_t capacity = 1 << 16, used = 0;
  auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
  for (;;) {
    if (buffer == nullptr) return base::Status::System(ENOMEM, "read", path);
    // Growing before the read, 65536 to 131072 and so on, keeps a read from asking for 0 bytes and
    // taking the answer for the end of the file.
    if (used == capacity) {
      capacity *= 2;
      auto* grown = static_cast<uint8_t*>(std::realloc(buffer, capacity));
      // A failed realloc leaves the old block allocated. Once it is freed, the null buffer makes
      // the next round return ENOMEM.
      if (grown == nullptr) std::free(buffer);
      buffer = grown;
      continue;
    }
    size_t got = 0;
    if (base::Status read = file->Read(buffer + used, capacity - used, &got); !read.IsOk()) {
      std::free(buffer);
      return read;
    }
    if (got == 0) break;
    used += got;
  }
  copy_ = buffer;
  data_ = buffer;
  size_ = used;
  return base::Status::Ok();
}

}  // namespace stockdb
