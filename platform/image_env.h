// Drives that are disk images, as a layer over any Env.
//
// SelectDrive and SelectDirectory take what the Env below takes (a
// directory), and besides it a DOS disk image (IMAGE[@N][::DIR],
// disk_image.h), read through the Env below's read-only open. While an
// image is selected, bare file names (no '/') are the stock files in it:
// opened read only, never created, never written. DataLocation and
// LocationsBelowHolding then name the image; everything else, and every
// file not in an image, goes to the Env below.
//
// Each file opened in an image keeps that image (a DiskImage shared with
// the drive), so selecting another drive or directory with files open is
// safe: they read on from the image they were opened in, and the image is
// closed when the last of them is. A selection that fails changes nothing:
// the image in use stays in use.
//
// The handles of files in images are numbered from kFirstImageHandle,
// above any the Env below hands out (a descriptor, a small index).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fat/fat_volume.h"
#include "platform/disk_image.h"
#include "platform/env.h"

namespace platform {

class ImageEnv : public EnvWrapper {
 public:
  static constexpr int kFirstImageHandle = 1 << 30;

  // `machine` must outlive this Env and the files opened through it.
  explicit ImageEnv(Env* machine) : EnvWrapper(machine) {}

  int OpenExisting(const char* path, int* handle) override;
  int CreateNew(const char* path, int* handle) override;
  int FileSize(int handle, int64_t* size) override;
  // A file in an image has the image's stamp (Env::StampOfFile).
  int StampOfFile(int handle, FileStamp* stamp) override;
  int ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done) override;
  // A file in an image has a view when its bytes lie in one run of the
  // image (a file in pieces has none): that run of the image's own view.
  FileView MappedView(int handle) override;
  int WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done) override;
  int Close(int handle) override;

  base::Status SelectDrive(char letter) override;
  base::Status SelectDirectory(const char* path) override;
  std::string DataLocation() override;
  std::string DataImage() override;
  std::vector<std::string> LocationsBelowHolding(const char* name) override;

 private:
  // A file open in an image; Image null for a free slot.
  struct ImageFile {
    std::shared_ptr<DiskImage> Image;
    fat::FileMap Map;
  };
  // The file a handle stands for; nullptr for a handle of the Env below.
  ImageFile* FileOf(int handle);
  // Whether a bare name is looked for in the selected image.
  bool InImage(const char* path) const;

  std::shared_ptr<DiskImage> selected_;  // null: no image selected
  std::vector<ImageFile> files_;         // by handle - kFirstImageHandle
};

}  // namespace platform
