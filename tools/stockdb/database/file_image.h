// The bytes of one stock file, read-only, as one span: a private read-only
// mapping of the file, or bytes the caller holds (the fuzz target's).
//
// stockdb reads every record and page of a database, in the order of its
// indexes; through a mapping that is a memory access each instead of a
// system call. A file that cannot be mapped (a pipe, a file system that
// refuses) is read into memory instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/status.h"
#include "fat/fat_volume.h"
#include "platform/file_system.h"

namespace stockdb {

class FileImage {
 public:
  FileImage() = default;
  ~FileImage();
  FileImage(FileImage&& other) noexcept;
  FileImage& operator=(FileImage&& other) noexcept;
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;

  // Opens `path` for reading. A failure is the machine's refusal, with its
  // error number (ENOENT for a missing file, EISDIR for a directory,
  // ENOMEM when a file that cannot be mapped does not fit in memory).
  base::Status Open(const std::string& path);

  // Bytes the caller keeps alive for as long as the image is used.
  static FileImage FromMemory(std::span<const uint8_t> bytes);

  // A file inside a disk image, copied out: its clusters need not lie
  // together. Only what its chain covers is copied (a chain cut short reads
  // as a file cut short). Fails with ENOMEM when memory is short.
  base::Status CopyFromDiskImage(const fat::FileMap& file, fat::ImageReader& image);

  uint64_t Size() const { return size_; }
  // The `length` bytes at `offset`, or nullptr when they are not all there.
  const uint8_t* At(uint64_t offset, uint64_t length) const {
    if (offset > size_ || length > size_ - offset) return nullptr;
    return data_ + offset;
  }

 private:
  void Release();

  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  std::unique_ptr<platform::Mapping> mapping_;  // owned mapping, or
  uint8_t* copy_ = nullptr;  // owned copy, or neither (borrowed bytes)
};

}  // namespace stockdb
