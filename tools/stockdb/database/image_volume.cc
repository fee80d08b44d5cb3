#include "tools/stockdb/database/image_volume.h"

#include <cerrno>
#include <cstring>

namespace stockdb {

bool ImageVolume::Open(const std::string& argument, const fat::ImagePath& path, std::string* problem,
                       bool* damaged) {
  if (damaged != nullptr) *damaged = false;
  int error = 0;
  if (!whole_.Open(path.Image, &error)) {
    *problem = path.Image + (error == ENOENT ? std::string(" does not exist")
                                             : " cannot be read: " + std::string(std::strerror(error)));
    return false;
  }
  reader_ = fat::BytesImageReader({whole_.At(0, whole_.Size()), static_cast<size_t>(whole_.Size())});
  std::string why;
  if (!volume_.Open(reader_, path.Partition, &why)) {
    *problem = argument + " is no FAT disk image that can be read: " + why;
    if (damaged != nullptr) *damaged = path.Partition == 0;
    return false;
  }
  volumeOpened_ = true;
  if (!volume_.SelectDirectory(path.Directory, &why)) {
    *problem = path.Image + (path.Partition != 0 ? "@" + std::to_string(path.Partition) : std::string()) + ": " + why;
    return false;
  }
  return true;
}

}  // namespace stockdb
