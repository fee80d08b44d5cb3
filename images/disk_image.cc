/*
 * Opens a disk image through an Env and keeps the file handle, the byte reader and the FAT volume
 * together in one shared object. Open settles any doubtful partition mark first, then opens the
 * file, the volume over it and the directory in that volume. Each failure carries the step it came
 * from, and ImageProblemText picks its wording by that step.
 */
#include "images/disk_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

// The bounds test subtracts instead of adding, so a huge offset cannot wrap: with Bytes 512,
// offset 510 and n 4, 4 > 2 refuses the read. A short read counts as a failure too.
bool DiskImage::EnvReader::Read(uint64_t offset, void* bytes, size_t n) {
  if (offset > Bytes || n > Bytes - offset) return false;
  size_t done = 0;
  return Machine->ReadAt(Handle, static_cast<int64_t>(offset), bytes, n, &done) == 0 && done == n;
}

FileView DiskImage::View() {
  FileView view = reader_.Machine->MappedView(reader_.Handle);
  view.Size = std::min(view.Size, reader_.Bytes);
  return view;
}

int DiskImage::Stamp(FileStamp* stamp) { return reader_.Machine->StampOfFile(reader_.Handle, stamp); }

DiskImage::~DiskImage() {
  if (reader_.Handle >= 0) reader_.Machine->Close(reader_.Handle);
}

base::Status CheckPartitionMark(const fat::ImagePath& path, Env* env) {
  if (!path.WrongMark) return base::Status::Ok();
  // Opened for reading and let go: a directory gives EISDIR, a device
  // ENODEV, so that only a name that is not there gives ENOENT or ENOTDIR.
  const auto opened = [env](const std::string& name) {
    int handle = -1;
    // An empty name counts as not there, without asking the Env.
    const int error = name.empty() ? ENOENT : env->OpenForReading(name.c_str(), &handle);
    if (error == 0) env->Close(handle);
    return error;
  };
  const int before = opened(fat::BeforeMark(path));
  const bool beforeIsFile = before == 0 || before == ENODEV;
  const int whole = opened(path.Image);
  // Any error but these two, a refused permission for instance, still means that the whole name
  // exists.
  if (fat::MarkIsPartOfName(whole != ENOENT && whole != ENOTDIR, beforeIsFile)) return base::Status::Ok();
  std::string rule(fat::kPartitionMarkRule);
  // A name of its own that is not there yet: only an existing one is told
  // from a partition.
  if (!beforeIsFile) rule += "; a directory with @ in its name is used only once it exists";
  return std::move(base::Status::Invalid(rule, path.Image).AtStep(kPartitionMarkStep));
}

base::Status DiskImage::Open(const fat::ImagePath& path, std::string_view written, std::shared_ptr<DiskImage>* image,
                             Env* env) {
  image->reset();
  if (base::Status mark = CheckPartitionMark(path, env); !mark.IsOk()) return mark;
  int handle = -1;
  if (const int error = env->OpenForReading(path.Image.c_str(), &handle); error != 0) {
    return base::Status::System(error, kOpenImageStep, path.Image);
  }
  // From here the object owns the handle, so each early return below closes the file through the
  // destructor.
  std::shared_ptr<DiskImage> opened(new DiskImage);
  opened->reader_.Machine = env;
  opened->reader_.Handle = handle;
  int64_t size = 0;
  if (const int error = env->FileSize(handle, &size); error != 0) {
    return base::Status::System(error, kOpenImageStep, path.Image);
  }
  // Must be set before the volume is opened: Read refuses everything past Bytes, which is 0 until
  // now.
  opened->reader_.Bytes = static_cast<uint64_t>(size);
  if (base::Status volume = opened->volume_.Open(opened->reader_, path.Partition); !volume.IsOk()) {
    return std::move(volume.AtStep(kOpenVolumeStep).InFile(written));
  }
  opened->location_ = written;
  opened->directory_ = path.Directory;
  *image = opened;
  // The image is already handed out, so this failure alone leaves the caller holding it.
  if (base::Status directory = opened->volume_.SelectDirectory(path.Directory); !directory.IsOk()) {
    return std::move(directory.AtStep(kSelectImageDirectoryStep)
                         .InFile(path.Image + (path.Partition != 0 ? "@" + std::to_string(path.Partition) : "")));
  }
  return base::Status::Ok();
}

std::string ImageProblemText(const base::Status& status) {
  if (status.IsOk()) return "";
  if (status.Step() == kOpenImageStep) {
    switch (status.Errno()) {
      case ENOENT:
      // Some part of the path before the last is not a directory, so the file cannot exist either.
      case ENOTDIR:
        return status.File() + " does not exist";
      case EISDIR:
      case ENODEV:
        return status.File() + " is no disk image file";
      default:
        return status.File() + " cannot be read: " + base::Describe(status);
    }
  }
  if (status.Step() == kOpenVolumeStep) return status.File() + " is no FAT disk image that can be read: " + status.Detail();
  if (status.Step() == kSelectImageDirectoryStep || status.Step() == kPartitionMarkStep) {
    return status.File() + ": " + status.Detail();
  }
  return "";
}

}  // namespace platform
