// Files in disk images, as a layer over any Env.
//
// While an image is selected (SelectImage: a DiskImage, disk_image.h, opened
// through the Env below's read-only open), bare file names (no '/') are the
// files in it: opened read only, never created, never written. Everything
// else, and every file not in an image, goes to the Env below. Which image
// is selected, and when, is the caller's (stock/data_drive.h: a drive that
// stands for an image).
//
// Each file opened in an image keeps that image (a DiskImage shared with
// the selection), so selecting another image, or none, with files open is
// safe: they read on from the image they were opened in, and the image is
// closed when the last of them is.
//
// The handles of files in images are numbered from kFirstImageHandle,
// above any the Env below hands out (a descriptor, a small index).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fat/fat_volume.h"
#include "images/disk_image.h"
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

  // Bare names are the files of `image` from now on; null: the Env
  // below's again. Files already open read on from their own image.
  void SelectImage(std::shared_ptr<DiskImage> image) { selected_ = std::move(image); }
  // The image bare names are read from; null when none is.
  const std::shared_ptr<DiskImage>& SelectedImage() const { return selected_; }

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
