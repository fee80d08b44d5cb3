// A FAT file system inside a disk image, read only: where the stock files
// of a DOS floppy or hard disk are, without mounting it or copying them out.
//
// Accepted: a floppy image without a partition table (FAT12, from 360 KiB
// to 2.88 MiB, or any other size whose boot sector describes it), and a
// hard-disk image with an MBR partition table, the first FAT partition by
// default, or the primary partition 1-4 chosen, or a logical drive of the
// extended partition (5, 6, ... in the order of its chain, as Linux numbers
// them: DOS's D:, E:, ... after C:); FAT12, FAT16 and FAT32 alike,
// told apart by their cluster count as the format defines. Names are 8.3
// names matched without case; long-name entries, deleted entries and the
// volume label are passed over.
//
// Nothing is trusted: every cluster number is checked against the volume,
// every chain against a loop (it may not be longer than the volume has
// clusters), every read against the end of the image. A damaged image gives
// an error, never a crash or a hang.
//
// Errors are base::Status values without a file (the caller knows which
// image it opened): kDamaged with the words for what is damaged ("its FAT
// lies past the end of the image"), kInvalid with the words for a path that
// names what is not there (a partition, a directory), kSystem with ENOENT or
// EISDIR from Find. A file whose chain is
// shorter than its size is opened with the part the chain covers; reads past
// it come back short, as from a file cut short.
//
// The image is read through an ImageReader, so that the real machine reads
// a mapped file and the tests and the fuzzer read bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace fat {

// Reads bytes of the image; false when not all of them are there.
class ImageReader {
 public:
  virtual ~ImageReader() = default;
  virtual bool Read(uint64_t offset, void* bytes, size_t n) = 0;
  virtual uint64_t Size() = 0;
};

// An image whose bytes the caller holds and keeps alive: a mapped file's, a
// test's, the fuzzer's.
class BytesImageReader : public ImageReader {
 public:
  BytesImageReader() = default;
  explicit BytesImageReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Read(uint64_t offset, void* bytes, size_t n) override;
  uint64_t Size() override { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
};

// A run of a file's bytes that lie together in the image.
struct Extent {
  uint64_t FileOffset;
  uint64_t ImageOffset;
  uint64_t Length;
};

// A file found in a volume: its size as its directory entry gives it, and
// where its bytes are.
struct FileMap {
  uint64_t Size = 0;
  std::vector<Extent> Extents;  // in file order, covering [0, Covered)
  uint64_t Covered = 0;         // below Size when the chain ends early

  // Copies up to n bytes at `offset` of the file; how many were copied
  // (short past Covered or where the image ends).
  size_t Read(ImageReader& image, uint64_t offset, void* bytes, size_t n) const;

  // The extent the last read ended in: a report reads records mostly in
  // file order, so the next read begins there or in the extent after it far
  // more often than anywhere else, and a fragmented file's extents are then
  // not searched for every record.
  mutable size_t Last = 0;
};

// How an image is named: IMAGE, IMAGE@N (partition N), IMAGE::DIR or
// IMAGE@N::DIR, DIR with / or \ between its names (parsed by SplitImagePath).
struct ImagePath {
  std::string Image;
  // 0: the volume at the start, else the first FAT partition, primary or
  // logical; 1-4: that primary partition; 5-99: that logical drive.
  int Partition = 0;
  std::string Directory;
  // The image part ends in "@" and something that is no partition number
  // ("@0", "@100", "@01", "@-1", "@x", "@"): Image is then the whole image
  // part, which is a plain name only where MarkIsPartOfName says so. An "@"
  // with / or \ after it is in a directory's name on the way, no mark.
  bool WrongMark = false;
};

// A partition of an MBR partition table: the four primary entries (type 0
// for an empty one) numbered 1-4, then the logical drives of the extended
// partition numbered from 5.
struct Partition {
  int Number;
  uint8_t Type;
  uint64_t FirstByte;  // in the image
};

// The partitions of the image whose first sector is `mbr`. Damaged when
// the extended partition's chain leaves the image, is damaged or loops;
// `partitions` then holds those found before the damage.
base::Status ListPartitions(ImageReader& image, const uint8_t* mbr, std::vector<Partition>* partitions);

// Splits `path` into image, partition and directory. Nothing when it holds
// none of the marks ("@N" at the end of the image part, N from 1 to 99, "::"), in which case
// the whole path may still be an image.
ImagePath SplitImagePath(std::string_view path);

// Whether a WrongMark's "@" belongs to a plain name after all: the whole
// image part is there (a directory "a@b", an image "me@home.img") and the
// part before its last "@" is no file, so that the "@" cannot have been
// meant as a partition. Anywhere else the path names a partition that
// cannot be: a wrong command line, never the name of something to make.
inline bool MarkIsPartOfName(bool imagePartExists, bool beforeMarkIsFile) {
  return imagePartExists && !beforeMarkIsFile;
}

// The image part of a WrongMark's path before its last "@": "x.img" of
// "x.img@100".
std::string BeforeMark(const ImagePath& path);

// What a partition mark must be, for the line that refuses a wrong one.
inline constexpr std::string_view kPartitionMarkRule = "a partition is @1 to @99";

// The path of `name` (a file or a directory) inside the image path `place`,
// in the same notation: "c.img::STOCK" inside "c.img", "c.img::STOCK/CODEX.IDX"
// inside "c.img::STOCK" (or "c.img::STOCK/").
std::string JoinImagePath(std::string_view place, std::string_view name);

// What a check of the FAT finds, as fsck.fat would: in the FAT itself (its
// copies), or in the chain of clusters of one of the files it was given.
struct FatFault {
  enum class Kind {
    kMediaByte,        // a copy's first byte is not the boot sector's media byte
    kCopiesDiffer,     // a copy differs from the first
    kLeavesVolume,     // the chain names a cluster the volume does not have
    kLoops,            // the chain comes back to a cluster it has met
    kFreeCluster,      // the chain holds a cluster the FAT marks free
    kBadCluster,       // the chain holds a cluster the FAT marks bad
    kReservedCluster,  // the chain holds a cluster whose entry is a reserved value
    kEndsShort,        // the chain ends before the file's size
    kRunsPast,         // the chain goes on past what the file's size needs
    kShared,           // the chain shares clusters with another file's
  };
  Kind What;
  int Copy = 0;          // the FAT faults: which copy, 1 the first
  size_t File = 0;       // the chain faults: the file, by its place among those given
  size_t Other = 0;      // kShared: the file (given before File) whose clusters it shares
  uint32_t Cluster = 0;  // the first entry that differs; the cluster whose entry is at fault
                         // (0: the directory entry's first cluster); the first one shared
  uint32_t Found = 0;    // the byte or entry found: the media byte, the copy's entry, the
                         // next cluster named, the reserved value
  uint32_t Meant = 0;    // what it should be: the boot sector's media byte, FAT 1's entry
  uint64_t Count = 0;    // entries differing; clusters in the chain; clusters shared
  uint64_t Needed = 0;   // kEndsShort, kRunsPast: the clusters the file's size needs
};

// A file as its directory entry gives it: where its chain starts and its
// size.
struct ChainStart {
  uint32_t FirstCluster = 0;
  uint64_t Size = 0;
};

class Volume {
 public:
  // Opens the FAT volume of `image`: at its start, or in partition
  // `partition` (0: the start if it holds one, else the first FAT
  // partition). Damaged, or Invalid for a partition that is not there.
  base::Status Open(ImageReader& image, int partition);

  // The directory at `path` ("" or "/" the root; names separated by / or \,
  // in any case). Invalid when a name is missing or is no directory,
  // Damaged when a directory on the way is.
  base::Status SelectDirectory(std::string_view path);

  // The file `name` (8.3, any case) of the selected directory. kSystem
  // with ENOENT when it is not there, EISDIR for a directory; Damaged for a
  // damaged directory or chain.
  base::Status Find(std::string_view name, FileMap* file);

  // The names of the directories in the selected directory ("." and ".."
  // left out), in the order the directory lists them. Damaged for a
  // damaged directory.
  base::Status ChildDirectories(std::vector<std::string>* names);

  // The directory entry of the file `name` (8.3, any case) of the selected
  // directory, whatever its chain: what CheckChains follows. Errors as
  // Find's.
  base::Status Entry(std::string_view name, ChainStart* start);

  // Every copy of the FAT, entry by entry for every cluster, against the
  // first, and each copy's first byte against the boot sector's media byte;
  // the faults appended to *faults, one for each copy at fault in each way.
  // Damaged when a copy lies past the image's end.
  base::Status CompareFatCopies(std::vector<FatFault>* faults);

  // The chain of each of `files` in FAT 1, all of it, not only as much as
  // its size needs; each fault appended to *faults, the first in a chain
  // ending its walk (fsck.fat cuts a chain there), and one fault for each
  // two files that share clusters. Damaged when FAT 1 lies past the image's
  // end.
  base::Status CheckChains(std::span<const ChainStart> files, std::vector<FatFault>* faults);

  // The clusters no file or directory uses, and the bytes each holds: what
  // a writer of the volume has room for. Damaged when the FAT lies past
  // the image's end.
  base::Status FreeClusters(uint64_t* count);
  uint64_t ClusterBytes() const { return uint64_t{sectorsPerCluster_} * bytesPerSector_; }

  // The volume's first byte in the image: 0, or where its partition starts
  // (a FAT writer is given this offset, as mtools' IMAGE@@OFFSET).
  uint64_t Offset() const { return base_; }

  // What kind of FAT, for messages: 12, 16 or 32.
  int Bits() const { return bits_; }

 private:
  // Clusters that follow each other in the volume, and so in the image.
  struct ClusterRun {
    uint32_t First;
    uint32_t Count;
  };
  // The FAT as a chain walk reads it (fat_volume.cc).
  class FatWindow;

  // The chain starting at `first`, in order, as runs of clusters that
  // follow each other, at most `most` clusters in all. A chain that reaches
  // past the image's end ends there when `stopAtImageEnd` (a file then
  // reads short), else that is an error. Damaged, in words beginning with
  // `whose`, when it leaves the volume, loops or meets a bad cluster.
  base::Status Chain(uint32_t first, uint64_t most, bool stopAtImageEnd, std::string_view whose,
                     std::vector<ClusterRun>* runs);
  base::Status NextCluster(FatWindow& fat, uint32_t cluster, uint32_t* next);
  // The raw 32-byte entries of the selected directory.
  base::Status DirectoryEntries(std::vector<uint8_t>* entries);
  base::Status ReadDirectory(uint32_t firstCluster, bool fixedRoot, std::vector<uint8_t>* entries);
  // The first cluster a directory entry names (0 for none).
  uint32_t FirstCluster(const uint8_t* entry) const;
  uint64_t ClusterOffset(uint32_t cluster) const;
  // The clusters whose bytes begin inside the image: at most the volume's.
  uint32_t ReadableClusters() const;

  ImageReader* image_ = nullptr;
  uint64_t base_ = 0;  // the volume's first byte in the image
  int bits_ = 0;
  uint32_t bytesPerSector_ = 0;
  uint32_t sectorsPerCluster_ = 0;
  uint64_t fatOffset_ = 0;
  uint32_t fatCount_ = 0;
  uint64_t fatBytes_ = 0;  // of each copy
  uint8_t media_ = 0;      // the boot sector's media byte
  uint64_t rootOffset_ = 0;  // FAT12/16: the fixed root directory
  uint32_t rootEntries_ = 0;
  uint32_t rootCluster_ = 0;  // FAT32
  uint64_t dataOffset_ = 0;
  uint32_t clusterCount_ = 0;
  // The selected directory: 0 the root.
  uint32_t directoryCluster_ = 0;
};

// The directories directly inside `directory` of `volume` that hold a file
// `name`: where a user who named the directory above a database meant to
// point. In the order the directory lists them; empty when it cannot be
// read. The volume's own selection is left as it was.
std::vector<std::string> DirectoriesHolding(const Volume& volume, std::string_view directory, std::string_view name);

}  // namespace fat
