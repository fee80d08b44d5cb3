#include "stock/data_drive.h"

#include <cctype>
#include <cerrno>
#include <memory>

#include "fat/fat_volume.h"
#include "images/disk_image.h"
#include "platform/env.h"
#include "platform/path.h"
#include "dos/system.h"

namespace stock {
namespace {

platform::ImageEnv* Drives = nullptr;  // null: directories only

// The image in use; null for a directory.
const platform::DiskImage* SelectedImage() {
  return Drives != nullptr ? Drives->SelectedImage().get() : nullptr;
}

// Enters a directory of the machine, the image in use, if any, left.
base::Status EnterDirectory(const char* path) {
  base::Status entered = platform::CurrentEnv()->SelectDirectory(path);
  if (entered.IsOk()) {
    if (Drives != nullptr) Drives->SelectImage(nullptr);
    platform::SetDataLocation("");
  }
  return entered;
}

}  // namespace

std::string DriveSetting(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (upper != 'A' && upper != 'B' && upper != 'C') return "";
  return std::string("STOCK_DRIVE_") + upper;
}

void InstallImageDrives() {
  // Never destroyed, as the machine under it: files opened in an image may
  // still be closed on the way out.
  static platform::ImageEnv* const drives = new platform::ImageEnv(platform::CurrentEnv());
  platform::SetEnv(drives);
  Drives = drives;
}

platform::ImageEnv* SetImageDrives(platform::ImageEnv* drives) {
  platform::ImageEnv* previous = Drives;
  Drives = drives;
  return previous;
}

base::Status SelectDrive(char letter) {
  const std::string name = DriveSetting(letter);
  if (name.empty()) return base::Status::Invalid("no such drive");
  platform::Env* env = platform::CurrentEnv();
  const char* place = env->Setting(name.c_str());
  if (place != nullptr && place[0] != '\0') return SelectDataPlace(place);
  const std::string own = env->OwnDrive(letter);
  if (own.empty()) return base::Status::Invalid("unset", name);
  return EnterDirectory(own.c_str());
}

base::Status SelectDataPlace(const char* path) {
  if (Drives == nullptr) return EnterDirectory(path);
  platform::Env* machine = Drives->Target();
  const fat::ImagePath split = fat::SplitImagePath(path);
  // Before the directory is entered: "x.img@100" names no directory of
  // that name, even where one was made.
  if (base::Status mark = platform::CheckPartitionMark(split, machine); !mark.IsOk()) return mark;
  base::Status entered = EnterDirectory(path);
  if (entered.IsOk()) return entered;
  std::shared_ptr<platform::DiskImage> image;
  base::Status opened = platform::DiskImage::Open(split, path, &image, machine);
  if (opened.IsOk()) {
    platform::SetDataLocation(image->Location());
    Drives->SelectImage(std::move(image));
    return opened;
  }
  // A path without an image's marks that names no file, or no regular
  // one, was meant as a directory: its own failure says it.
  const bool noFile = opened.Step() == platform::kOpenImageStep &&
                      (opened.Errno() == ENOENT || opened.Errno() == ENOTDIR || opened.Errno() == EISDIR ||
                       opened.Errno() == ENODEV);
  if (noFile && split.Image == path) return entered;
  return opened;
}

std::string DataImage() {
  const platform::DiskImage* image = SelectedImage();
  return image != nullptr ? std::string(fat::SplitImagePath(image->Location()).Image) : std::string();
}

std::vector<std::string> LocationsBelowHolding(const char* name) {
  std::vector<std::string> below;
  if (Drives != nullptr && Drives->SelectedImage() != nullptr) {
    platform::DiskImage& image = *Drives->SelectedImage();
    for (const std::string& child : fat::DirectoriesHolding(image.Volume(), image.Directory(), name)) {
      below.push_back(fat::JoinImagePath(image.Location(), child));
    }
    return below;
  }
  platform::Env* env = platform::CurrentEnv();
  const std::string here = env->CurrentDirectory();
  for (const std::string& child : env->DirectoriesHolding(name)) below.push_back(platform::JoinPath(here, child));
  return below;
}

}  // namespace stock
