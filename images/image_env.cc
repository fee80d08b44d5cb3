#include "images/image_env.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/path.h"

namespace platform {
namespace {

// The error number of a Find: a damaged directory or chain is EIO, as a
// disk that cannot be read.
int FindError(const base::Status& found) {
  if (found.IsOk()) return 0;
  return found.KindOf() == base::Status::Kind::kSystem ? found.Errno() : EIO;
}

}  // namespace

bool ImageEnv::InImage(const char* path) const {
  return selected_ != nullptr && LastPathSeparator(path) == nullptr;
}

ImageEnv::ImageFile* ImageEnv::FileOf(int handle) {
  if (handle < kFirstImageHandle) return nullptr;
  const size_t slot = static_cast<size_t>(handle - kFirstImageHandle);
  return slot < files_.size() && files_[slot].Image != nullptr ? &files_[slot] : nullptr;
}

int ImageEnv::OpenExisting(const char* path, int* handle) {
  if (!InImage(path)) return Target()->OpenExisting(path, handle);
  fat::FileMap map;
  if (const int error = FindError(selected_->Volume().Find(path, &map)); error != 0) return error;
  size_t slot = 0;
  while (slot < files_.size() && files_[slot].Image != nullptr) ++slot;
  if (slot == files_.size()) files_.emplace_back();
  files_[slot] = {selected_, std::move(map)};
  *handle = kFirstImageHandle + static_cast<int>(slot);
  return 0;
}

int ImageEnv::CreateNew(const char* path, int* handle) {
  if (!InImage(path)) return Target()->CreateNew(path, handle);
  fat::FileMap map;
  // Nothing is made in an image: a name not there cannot be, one there exists.
  return FindError(selected_->Volume().Find(path, &map)) == ENOENT ? EROFS : EEXIST;
}

int ImageEnv::FileSize(int handle, int64_t* size) {
  const ImageFile* file = FileOf(handle);
  if (file == nullptr) return Target()->FileSize(handle, size);
  *size = static_cast<int64_t>(file->Map.Size);
  return 0;
}

int ImageEnv::StampOfFile(int handle, FileStamp* stamp) {
  const ImageFile* file = FileOf(handle);
  if (file == nullptr) return Target()->StampOfFile(handle, stamp);
  // The directory entry would name the file, but DOS brings it up to date
  // only when the writer closes the file, to two seconds, while the image's
  // own time moves with every write into it.
  return file->Image->Stamp(stamp);
}

int ImageEnv::ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done) {
  const ImageFile* file = FileOf(handle);
  if (file == nullptr) return Target()->ReadAt(handle, offset, buf, n, done);
  *done = offset < 0 ? 0 : file->Map.Read(file->Image->Reader(), static_cast<uint64_t>(offset), buf, n);
  return 0;
}

FileView ImageEnv::MappedView(int handle) {
  const ImageFile* file = FileOf(handle);
  if (file == nullptr) return Target()->MappedView(handle);
  if (file->Map.Extents.size() != 1) return {};
  const fat::Extent& run = file->Map.Extents.front();
  FileView view = file->Image->View();
  // An image cut short holds the file up to its own end, as its reads do.
  if (view.Bytes == nullptr || run.FileOffset != 0 || run.ImageOffset >= view.Size) return {};
  view.Bytes += run.ImageOffset;
  view.Size = std::min(run.Length, view.Size - run.ImageOffset);
  return view;
}

int ImageEnv::WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done) {
  if (FileOf(handle) == nullptr) return Target()->WriteAt(handle, offset, buf, n, done);
  *done = 0;
  return EBADF;  // an image is never written
}

int ImageEnv::Close(int handle) {
  ImageFile* file = FileOf(handle);
  if (file == nullptr) return Target()->Close(handle);
  *file = ImageFile{};  // the image closes with the last file and drive holding it
  return 0;
}

}  // namespace platform
