// A disk image opened for reading with the FAT reader, at the directory its
// path names: how stockdb finds a database's files in an image, and reads
// back what it wrote there.
#pragma once

#include <string>

#include "fat/fat_volume.h"
#include "tools/stockdb/database/file_image.h"

namespace stockdb {

class ImageVolume {
 public:
  ImageVolume() = default;
  ImageVolume(const ImageVolume&) = delete;
  ImageVolume& operator=(const ImageVolume&) = delete;

  // Maps the image and opens its volume at `path`'s directory. False with
  // the reason, in words that name `argument` (the path as the user wrote
  // it), when the image cannot be read, holds no FAT volume there or no
  // such directory. *damaged (when given) tells an image whose own volume
  // cannot be read, damage to report, from a partition or directory the
  // path names that is not there, a mistake in the path.
  bool Open(const std::string& argument, const fat::ImagePath& path, std::string* problem,
            bool* damaged = nullptr);

  // Whether the volume opened, whatever became of the directory.
  bool VolumeOpened() const { return volumeOpened_; }
  fat::Volume& Volume() { return volume_; }
  fat::ImageReader& Reader() { return reader_; }

 private:
  FileImage whole_;
  fat::BytesImageReader reader_;  // over whole_'s bytes once it is open
  fat::Volume volume_;
  bool volumeOpened_ = false;
};

}  // namespace stockdb
