// DOS disk images for the tests, made the way a user would make them: with
// Debian's mkfs.fat (dosfstools), sfdisk (fdisk) and mcopy/mmd (mtools),
// never with the reader under test.
#pragma once

#include <string>

namespace testing_support {

// Whether the tools are installed; the reason when not (a test then skips).
bool DiskImageToolsAvailable(std::string* whyNot);

// A 1.44 MiB FAT12 floppy without a partition table holding the four stock
// files of `database` under DOS's upper-case names, in its root or, given
// `directory`, in that directory.
void MakeFloppyImage(const std::string& image, const std::string& database, const std::string& directory = "");

// A 40 MiB hard-disk image: an MBR with one FAT16 partition at 1 MiB
// (partition 1), the files in `directory` in upper case.
void MakePartitionedImage(const std::string& image, const std::string& database, const std::string& directory);

// A 64 MiB FAT32 image without a partition table, the files in its root in
// lower case: long-name entries stand before each short one.
void MakeFat32Image(const std::string& image, const std::string& database);

// A 1.44 MiB FAT12 floppy like MakeFloppyImage's, its four stock files in
// the root in many pieces: the holes mtools fills first, 1 to 3 clusters
// each, left by deleting every other of a directory of small files copied
// in before them. Most records then cross from one piece to the next.
void MakeFragmentedImage(const std::string& image, const std::string& database);

// The kinds of image the tests read and write, each made by its function
// below, the database in STOCK where the kind has a directory (partitioned
// and logical drive), else in the root.
enum class ImageKind { kFloppy, kPartitioned, kFat32, kLogicalDrive, kFragmented };
void MakeImage(ImageKind kind, const std::string& image, const std::string& database);

// Overwrites the first byte of FAT 1 of the volume at `volumeOffset` with
// 00, so that it no longer matches the boot sector's media byte (F0 or F8):
// mtools then says "Bad media types 00/f8" unless told to skip its checks,
// and FAT 1 differs from FAT 2. The boot sector's fields are read with
// plain arithmetic, not with the reader under test.
void DamageFatMediaByte(const std::string& image, long long volumeOffset = 0);

// The byte offset at which partition 1 of MakePartitionedImage starts.
inline constexpr long long kPartitionOffset = 1 << 20;

// A 40 MiB hard-disk image as DOS's FDISK made them: an empty FAT12
// primary partition (C:), and an extended partition with two logical
// drives, an empty FAT12 one (D:, partition 5) and a FAT16 one (E:,
// partition 6) holding the files of `database` in `directory`, in upper case.
void MakeExtendedImage(const std::string& image, const std::string& database, const std::string& directory);

// Where the logical drives 5 and 6 of MakeExtendedImage start.
inline constexpr long long kLogicalDriveOffsets[] = {20480LL * 512, 38912LL * 512};

}  // namespace testing_support
