// A DOS disk image opened for reading: the image file, opened through an
// Env's read-only open, and its FAT volume (fat_volume.h) at the directory
// its path names (IMAGE[@N][::DIR], fat::SplitImagePath).
//
// One DiskImage is shared by everything that reads from it: the drive that
// stands for it and each file opened in it (image_env.h), or a stockdb
// command. It closes its file when the last of them lets go, so a file
// opened in an image reads from that image whatever is selected after.
//
// Nothing is ever written to the image. The Env it was opened through must
// outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "fat/fat_volume.h"
#include "platform/env.h"

namespace platform {

// The steps a failed opening names (Status::Step()), so that the caller
// that prints tells them apart: the image file cannot be opened (kSystem,
// the file the image part of the path), its volume cannot be read
// (kDamaged, or kInvalid for a partition not there; the file the path as
// written), or the directory in it is not there or damaged (the file
// IMAGE or IMAGE@N).
inline constexpr std::string_view kOpenImageStep = "open image";
inline constexpr std::string_view kOpenVolumeStep = "open volume";
inline constexpr std::string_view kSelectImageDirectoryStep = "select directory";
// The path ends in a partition mark that can be none (fat::ImagePath::
// WrongMark) and is no plain name either: Invalid, the file the image part.
inline constexpr std::string_view kPartitionMarkStep = "partition mark";

// Whether `path`'s wrong mark, if it has one, is a plain name's "@"
// (fat::MarkIsPartOfName), the names looked at through `env`: Ok, or
// Invalid at kPartitionMarkStep. Every reader of a path asks this before
// it takes the path for a directory or opens its image, so that "x.img@100"
// is never a directory's name, in the programs as in stockdb.
base::Status CheckPartitionMark(const fat::ImagePath& path, Env* env = CurrentEnv());

class DiskImage {
 public:
  // Opens the image `path` names (written: the path as the user wrote it,
  // for messages and DataLocation) through `env`. On a failure at
  // kSelectImageDirectoryStep, *image still holds the image, its volume
  // open at its root: a writer learns where the volume lies.
  static base::Status Open(const fat::ImagePath& path, std::string_view written, std::shared_ptr<DiskImage>* image,
                           Env* env = CurrentEnv());

  ~DiskImage();
  DiskImage(const DiskImage&) = delete;
  DiskImage& operator=(const DiskImage&) = delete;

  // The path as written ("c.img@1::STOCK") and the directory in the image.
  const std::string& Location() const { return location_; }
  const std::string& Directory() const { return directory_; }

  // The volume, at the selected directory, and the reader of its bytes.
  fat::Volume& Volume() { return volume_; }
  fat::ImageReader& Reader() { return reader_; }
  // The image file's bytes as the Env it was opened through has them mapped
  // (Env::MappedView), valid while this image lives; empty where it has
  // none. No more of it than the reader reads.
  FileView View();
  // The image file's stamp now (Env::StampOfFile), through the Env it was
  // opened through.
  int Stamp(FileStamp* stamp);

 private:
  // The image's bytes through the Env: a read from the machine's mapping
  // of the file where it has one, nothing allocated per read.
  class EnvReader : public fat::ImageReader {
   public:
    bool Read(uint64_t offset, void* bytes, size_t n) override;
    uint64_t Size() override { return Bytes; }
    Env* Machine = nullptr;
    int Handle = -1;
    uint64_t Bytes = 0;
  };

  DiskImage() = default;

  EnvReader reader_;
  fat::Volume volume_;
  std::string location_;
  std::string directory_;
};

// The words the programs say for a place that names a disk image that
// could not be used ("c.img does not exist", "c.img is no FAT disk image
// that can be read: it is shorter than one sector", "c.img@1: there is no
// directory STOCK"); "" for a failure of none of DiskImage's steps.
std::string ImageProblemText(const base::Status& status);

}  // namespace platform
