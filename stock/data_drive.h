// Where the stock files are read from: the programs' drives.
//
// A drive letter stands for what its setting names (DriveSetting:
// STOCK_DRIVE_A, _B, _C), a directory or a disk image (IMAGE[@N][::DIR],
// images/disk_image.h); unset, for the machine's own drive of that letter
// where it has drives (Env::OwnDrive, on Windows), and for nothing where it
// has none. A path on the command line stands for a drive the same way.
// While an image is selected the stock files are read from it through the
// image layer (images/image_env.h), which InstallImageDrives puts over
// the machine; the current directory stays as it was.
//
// Process-wide, as the current directory is. Every selection that fails
// changes nothing: the place in use stays in use.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "images/image_env.h"

namespace stock {

// The setting that names drive `letter` ("STOCK_DRIVE_C" for 'c' or 'C');
// "" for a letter without a drive.
std::string DriveSetting(char letter);

// Puts an image layer over the current Env, as the current Env, for the
// rest of the process: from then on a drive may stand for a disk image.
// The programs' start calls it once, before the drive is selected.
void InstallImageDrives();
// The image layer selections open images into (the current Env or one
// below it), for a test of its own; nullptr: directories only. Returns the
// one it replaced.
platform::ImageEnv* SetImageDrives(platform::ImageEnv* drives);

// Makes drive A, B or C current, as the header says. A failure, with
// nothing changed: kInvalid for a letter without a drive or, unset, on a
// machine without drives ("unset", the file the setting's name); the
// failure of SelectDataPlace, or of entering the machine's own drive,
// otherwise.
base::Status SelectDrive(char letter);
// Makes the directory at `path` current, or reads the stock files from the
// disk image it names. A failure, with nothing changed, when it is
// neither: the directory's own failure (Env::SelectDirectory) for a path
// without an image's marks that names no file, the image's
// (platform::DiskImage::Open, CheckPartitionMark) otherwise.
base::Status SelectDataPlace(const char* path);

// The disk image file the stock files are read from, its path as it was
// selected (relative to the working directory, which selecting an image
// leaves as it was); "" when they are read from a directory.
std::string DataImage();
// The places one level below the data location (platform::DataLocation)
// that hold a file `name` (found as Env::OpenExisting finds it), each as a
// user would name it ("/home/ann/STOCK", "c.img::STOCK"): where a user who
// named the directory above a database meant to point.
std::vector<std::string> LocationsBelowHolding(const char* name);

}  // namespace stock
