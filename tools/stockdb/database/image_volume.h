// A disk image opened for reading at the directory its path names: how
// stockdb finds a database's files in an image, and reads back what it
// wrote there. The image is opened as the programs open a drive's
// (images/disk_image.h), and said in the same words.
#pragma once

#include <memory>
#include <string>

#include "base/status.h"
#include "fat/fat_volume.h"
#include "images/disk_image.h"

namespace stockdb {

class ImageVolume {
 public:
  ImageVolume() = default;
  ImageVolume(const ImageVolume&) = delete;
  ImageVolume& operator=(const ImageVolume&) = delete;

  // Opens the image and its volume at `path`'s directory. A failure when
  // the image cannot be read, holds no FAT volume there or no such
  // directory, its detail the reason in words that name `argument` (the
  // path as the user wrote it): kDamaged for an image whose own volume
  // cannot be read, damage to report, kInvalid for a partition or
  // directory the path names that is not there, a mistake in the path.
  base::Status Open(const std::string& argument, const fat::ImagePath& path);

  // Whether the volume opened, whatever became of the directory.
  bool VolumeOpened() const { return image_ != nullptr; }
  fat::Volume& Volume() { return image_->Volume(); }
  fat::ImageReader& Reader() { return image_->Reader(); }

 private:
  std::shared_ptr<platform::DiskImage> image_;
};

}  // namespace stockdb
