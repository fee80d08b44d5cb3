#include "fat/fat_volume.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "fat/fat_layout.h"
#include "text/name_case.h"

namespace fat {
namespace {

using namespace layout;

constexpr size_t kEntrySize = kEntryBytes;
// A directory holds at most 65,536 entries; more is a damaged chain.
constexpr uint64_t kMostDirectoryBytes = 65536 * kEntrySize;
// The partition types of FAT volumes (their hidden forms too).
constexpr uint8_t kFatPartitionTypes[] = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E, 0x11, 0x14, 0x16, 0x1B, 0x1C, 0x1E};

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The 8.3 name of a directory entry as "NAME.EXT" ("NAME" without one).
std::string EntryName(const uint8_t* entry) {
  std::string name(reinterpret_cast<const char*>(entry + kName), kNameBytes);
  if (static_cast<uint8_t>(name[0]) == 0x05) name[0] = static_cast<char>(kDeletedEntry);  // a name that begins with E5
  name.erase(name.find_last_not_of(' ') + 1);
  std::string extension(reinterpret_cast<const char*>(entry + kExtension), kExtensionBytes);
  extension.erase(extension.find_last_not_of(' ') + 1);
  if (!extension.empty()) name += "." + extension;
  return name;
}

// The entry named `name` (any case) among `entries`; nullptr when there is
// none. Deleted entries, long-name entries and the volume label never match,
// and the scan ends at the first never-used entry: nothing follows it.
const uint8_t* FindEntry(const std::vector<uint8_t>& entries, std::string_view name) {
  for (size_t at = 0; at + kEntrySize <= entries.size() && entries[at] != 0; at += kEntrySize) {
    const uint8_t* entry = entries.data() + at;
    if (entry[kName] == kDeletedEntry || entry[kAttributes] == kAttributeLongName ||
        (entry[kAttributes] & kAttributeVolumeLabel) != 0) {
      continue;
    }
    if (text::SameNameWithoutCase(EntryName(entry), name)) return entry;
  }
  return nullptr;
}

bool IsExtended(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

// A boot sector's or partition table's closing 55 AA.
bool Signed(const uint8_t* sector) { return sector[kSignature] == 0x55 && sector[kSignature + 1] == 0xAA; }

}  // namespace

base::Status ListPartitions(ImageReader& image, const uint8_t* mbr, std::vector<Partition>* partitions) {
  partitions->clear();
  uint64_t extendedStart = 0;
  for (int i = 1; i <= 4; ++i) {
    const uint8_t* entry = mbr + kPartitionTable + kPartitionEntryBytes * (i - 1);
    const uint64_t first = uint64_t{Le32(entry + kPartitionFirstSector)} * kSectorBytes;
    partitions->push_back({i, entry[kPartitionType], first});
    if (IsExtended(entry[kPartitionType]) && extendedStart == 0) extendedStart = first;
  }
  if (extendedStart == 0) return base::Status::Ok();
  // The extended partition holds a chain of boot records, each naming one
  // logical drive (relative to itself) and the next record (relative to the
  // extended partition's start). A record met twice is a loop; drives past
  // @99 could not be named anyway.
  constexpr int kMostLogicalDrives = 95;
  std::vector<uint64_t> seen;
  uint64_t record = extendedStart;
  for (int number = 5; record != 0; ++number) {
    if (std::find(seen.begin(), seen.end(), record) != seen.end() || number - 4 > kMostLogicalDrives) {
      return base::Status::Damaged("the chain of its extended partition loops");
    }
    seen.push_back(record);
    uint8_t sector[kSectorBytes];
    if (!image.Read(record, sector, sizeof sector)) {
      return base::Status::Damaged("the chain of its extended partition leaves the image (at byte " + std::to_string(record) + ")");
    }
    if (!Signed(sector)) {
      return base::Status::Damaged("its extended partition's boot record at byte " + std::to_string(record) + " is damaged");
    }
    const uint8_t* drive = sector + kPartitionTable;
    const uint8_t* next = drive + kPartitionEntryBytes;
    if (drive[kPartitionType] != 0) {
      partitions->push_back(
          {number, drive[kPartitionType], record + uint64_t{Le32(drive + kPartitionFirstSector)} * kSectorBytes});
    }
    record = IsExtended(next[kPartitionType])
                 ? extendedStart + uint64_t{Le32(next + kPartitionFirstSector)} * kSectorBytes
                 : 0;
  }
  return base::Status::Ok();
}

bool BytesImageReader::Read(uint64_t offset, void* bytes, size_t n) {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n > 0) std::memcpy(bytes, bytes_.data() + offset, n);
  return true;
}

size_t FileMap::Read(ImageReader& image, uint64_t offset, void* bytes, size_t n) const {
  const auto holds = [&](size_t at) {
    return at < Extents.size() && offset >= Extents[at].FileOffset && offset - Extents[at].FileOffset < Extents[at].Length;
  };
  size_t at = Last;
  if (!holds(at) && !holds(++at)) {
    // The last extent that starts at or before `offset`.
    const auto after = std::upper_bound(Extents.begin(), Extents.end(), offset,
                                        [](uint64_t o, const Extent& e) { return o < e.FileOffset; });
    if (after == Extents.begin()) return 0;
    at = static_cast<size_t>(after - Extents.begin()) - 1;
  }
  auto* out = static_cast<uint8_t*>(bytes);
  const uint64_t imageBytes = image.Size();
  size_t done = 0;
  for (; done < n && at < Extents.size(); ++at) {
    const Extent& extent = Extents[at];
    const uint64_t from = offset + done;
    if (from < extent.FileOffset || from >= extent.FileOffset + extent.Length) break;
    const uint64_t within = from - extent.FileOffset;
    size_t take = static_cast<size_t>(std::min<uint64_t>(n - done, extent.Length - within));
    // An image cut short holds the file up to its own end.
    const uint64_t source = extent.ImageOffset + within;
    if (source >= imageBytes) break;
    take = static_cast<size_t>(std::min<uint64_t>(take, imageBytes - source));
    if (take == 0 || !image.Read(source, out + done, take)) break;
    done += take;
    if (within + take < extent.Length) break;  // done, or the image ends inside this extent
  }
  Last = at;
  return done;
}

ImagePath SplitImagePath(std::string_view path) {
  ImagePath split;
  std::string_view image = path;
  if (const size_t marks = path.find("::"); marks != std::string_view::npos) {
    image = path.substr(0, marks);
    split.Directory = std::string(path.substr(marks + 2));
  }
  // "@1" to "@4" the primary partitions, "@5" to "@99" the logical drives.
  const size_t at = image.rfind('@');
  const std::string_view number = at == std::string_view::npos ? std::string_view() : image.substr(at + 1);
  const bool digits = !number.empty() && number.size() <= 2 && number[0] != '0' &&
                      number.find_first_not_of("0123456789") == std::string_view::npos;
  if (digits) {
    split.Partition = number.size() == 1 ? number[0] - '0' : (number[0] - '0') * 10 + (number[1] - '0');
    image = image.substr(0, at);
  } else if (at != std::string_view::npos && number.find_first_of("/\\") == std::string_view::npos) {
    split.WrongMark = true;
  }
  split.Image = std::string(image);
  return split;
}

std::string BeforeMark(const ImagePath& path) {
  const size_t at = path.Image.rfind('@');
  return path.Image.substr(0, at == std::string::npos ? path.Image.size() : at);
}

std::string JoinImagePath(std::string_view place, std::string_view name) {
  std::string joined(place);
  if (place.find("::") == std::string_view::npos) {
    joined += "::";
  } else if (const char last = place.back(); last != '/' && last != '\\' && last != ':') {
    joined += '/';
  }
  return joined.append(name);
}

base::Status Volume::Open(ImageReader& image, int partition) {
  image_ = &image;
  uint8_t sector[kSectorBytes];
  if (!image.Read(0, sector, sizeof sector)) {
    return base::Status::Damaged("it is shorter than one sector");
  }
  // A boot sector describes its volume in its first bytes: a jump, then the
  // BIOS parameter block.
  const auto bootSectorAt = [&](const uint8_t* s) {
    const uint32_t bytesPerSector = Le16(s + kBytesPerSector);
    return (s[kJump] == 0xEB || s[kJump] == 0xE9) && (bytesPerSector == 512 || bytesPerSector == 1024 ||
                                                      bytesPerSector == 2048 || bytesPerSector == 4096) &&
           IsPowerOfTwo(s[kSectorsPerCluster]) && Le16(s + kReservedSectors) >= 1 && s[kFatCount] >= 1 &&
           s[kFatCount] <= 4;
  };
  base_ = 0;
  if (partition != 0 || !bootSectorAt(sector)) {
    if (!Signed(sector)) {
      // A partition chosen where there are none is a mistake in the path,
      // not damage.
      return partition != 0 ? base::Status::Invalid("it has no partition table to choose partition " +
                                                    std::to_string(partition) + " from")
                            : base::Status::Damaged("it holds neither a FAT boot sector nor a partition table");
    }
    // A damaged chain of logical drives matters only when no partition
    // before its damage is the one chosen.
    std::vector<Partition> partitions;
    base::Status chain = ListPartitions(image, sector, &partitions);
    const Partition* chosen = nullptr;
    for (const Partition& p : partitions) {
      const bool fat = std::find(std::begin(kFatPartitionTypes), std::end(kFatPartitionTypes), p.Type) !=
                       std::end(kFatPartitionTypes);
      if ((partition == 0 && fat) || (partition == p.Number && p.Type != 0)) {
        chosen = &p;
        break;
      }
    }
    if (chosen == nullptr && !chain.IsOk()) return chain;
    if (chosen == nullptr) {
      const int logical = static_cast<int>(partitions.size()) - 4;
      if (partition == 0) return base::Status::Damaged("its partition table lists no FAT partition");
      return base::Status::Invalid(
          partition <= 4 ? "its partition " + std::to_string(partition) + " is empty"
          : logical == 0 ? "it has no extended partition, so no logical drive " + std::to_string(partition)
                         : "its extended partition holds " + std::to_string(logical) + " logical drive" +
                               (logical == 1 ? "" : "s") + " (" +
                               (logical == 1 ? "5" : "5 to " + std::to_string(4 + logical)) + "), not " +
                               std::to_string(partition));
    }
    base_ = chosen->FirstByte;
    if (!image.Read(base_, sector, sizeof sector) || !bootSectorAt(sector)) {
      return base::Status::Damaged("partition " + std::to_string(chosen->Number) + " holds no FAT boot sector");
    }
  }

  bytesPerSector_ = Le16(sector + kBytesPerSector);
  sectorsPerCluster_ = sector[kSectorsPerCluster];
  const uint32_t reserved = Le16(sector + kReservedSectors);
  const uint32_t fats = sector[kFatCount];
  rootEntries_ = Le16(sector + kRootEntries);
  const uint32_t totalSectors =
      Le16(sector + kTotalSectors16) != 0 ? Le16(sector + kTotalSectors16) : Le32(sector + kTotalSectors32);
  const uint32_t fatSectors =
      Le16(sector + kFatSectors16) != 0 ? Le16(sector + kFatSectors16) : Le32(sector + kFatSectors32);
  const uint64_t rootSectors = (uint64_t{rootEntries_} * kEntrySize + bytesPerSector_ - 1) / bytesPerSector_;
  const uint64_t firstData = reserved + uint64_t{fats} * fatSectors + rootSectors;
  if (totalSectors == 0 || fatSectors == 0 || firstData >= totalSectors) {
    return base::Status::Damaged("its boot sector describes no usable volume");
  }
  clusterCount_ = static_cast<uint32_t>((totalSectors - firstData) / sectorsPerCluster_);
  bits_ = clusterCount_ < 4085 ? 12 : clusterCount_ < 65525 ? 16 : 32;
  fatOffset_ = base_ + uint64_t{reserved} * bytesPerSector_;
  fatCount_ = fats;
  fatBytes_ = uint64_t{fatSectors} * bytesPerSector_;
  media_ = sector[kMediaDescriptor];
  rootOffset_ = fatOffset_ + uint64_t{fats} * fatSectors * bytesPerSector_;
  dataOffset_ = base_ + firstData * bytesPerSector_;
  // The FAT must hold an entry for every cluster.
  if (uint64_t{fatSectors} * bytesPerSector_ * 8 < (uint64_t{clusterCount_} + 2) * static_cast<uint64_t>(bits_)) {
    return base::Status::Damaged("its FAT is too small for its clusters");
  }
  if (bits_ == 32) {
    rootCluster_ = Le32(sector + kRootCluster32) & 0x0FFFFFFF;
    if (Le16(sector + kFatSectors16) != 0 || rootEntries_ != 0 || rootCluster_ < 2 || rootCluster_ > clusterCount_ + 1) {
      return base::Status::Damaged("its FAT32 boot sector names no root directory");
    }
  }
  directoryCluster_ = 0;
  return base::Status::Ok();
}

uint32_t Volume::FirstCluster(const uint8_t* entry) const {
  // FAT12/16 keep other data in the high word's place.
  uint32_t cluster = Le16(entry + kFirstClusterLow);
  if (bits_ == 32) cluster |= Le16(entry + kFirstClusterHigh) << 16;
  return cluster;
}

uint64_t Volume::ClusterOffset(uint32_t cluster) const {
  return dataOffset_ + uint64_t{cluster - 2} * sectorsPerCluster_ * bytesPerSector_;
}

// A block of the image around the FAT entry last asked for. A file's
// entries mostly lie side by side, so one read of the image serves a
// thousand steps of its chain. With a read of the image per step (and a
// vector entry per cluster), opening the largest database's files in a
// FAT32 volume of 512-byte clusters, 450,000 of them, took 105 million
// instructions: a third of what the whole listing of it takes from a
// directory.
class Volume::FatWindow {
 public:
  explicit FatWindow(ImageReader& image) : image_(image), imageBytes_(image.Size()) {}

  // The n bytes (at most 4) at `offset` of the image; nullptr when the
  // image ends before their end.
  const uint8_t* At(uint64_t offset, size_t n) {
    if (offset >= start_ && offset - start_ <= held_ && n <= held_ - (offset - start_)) {
      return bytes_ + (offset - start_);
    }
    if (offset > imageBytes_ || n > imageBytes_ - offset) return nullptr;
    // A FAT12 entry may straddle a block's end: the block then starts at it.
    uint64_t start = offset - offset % kBlockBytes;
    if (offset + n > start + kBlockBytes) start = offset;
    const size_t held = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, imageBytes_ - start));
    held_ = 0;
    if (!image_.Read(start, bytes_, held)) return nullptr;
    start_ = start;
    held_ = held;
    return bytes_ + (offset - start);
  }

  // The entry of `width` bytes at `offset`, as At gives it, and in *count
  // how many whole entries from it on the block holds (at least 1).
  const uint8_t* Entries(uint64_t offset, size_t width, size_t* count) {
    const uint8_t* entry = At(offset, width);
    *count = entry == nullptr ? 0 : (held_ - (offset - start_)) / width;
    return entry;
  }

 private:
  static constexpr size_t kBlockBytes = 4096;
  ImageReader& image_;
  const uint64_t imageBytes_;
  uint64_t start_ = 0;
  size_t held_ = 0;
  uint8_t bytes_[kBlockBytes];
};

base::Status Volume::NextCluster(FatWindow& fat, uint32_t cluster, uint32_t* next) {
  if (bits_ == 12) {
    const uint8_t* bytes = fat.At(fatOffset_ + cluster + cluster / 2, 2);
    if (bytes == nullptr) return base::Status::Damaged("its FAT lies past the end of the image");
    const uint32_t pair = Le16(bytes);
    *next = (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    if (*next >= 0xFF8) *next = 0x0FFFFFFF;
    else if (*next == 0xFF7) *next = 0x0FFFFFF7;
  } else if (bits_ == 16) {
    const uint8_t* bytes = fat.At(fatOffset_ + uint64_t{cluster} * 2, 2);
    if (bytes == nullptr) return base::Status::Damaged("its FAT lies past the end of the image");
    *next = Le16(bytes);
    if (*next >= 0xFFF8) *next = 0x0FFFFFFF;
    else if (*next == 0xFFF7) *next = 0x0FFFFFF7;
  } else {
    const uint8_t* bytes = fat.At(fatOffset_ + uint64_t{cluster} * 4, 4);
    if (bytes == nullptr) return base::Status::Damaged("its FAT lies past the end of the image");
    *next = Le32(bytes) & 0x0FFFFFFF;
    if (*next >= 0x0FFFFFF8) *next = 0x0FFFFFFF;
  }
  return base::Status::Ok();
}

uint32_t Volume::ReadableClusters() const {
  // A boot sector may claim far more clusters than the image holds: only
  // those whose first byte lies in the image can be read, and no chain or
  // bitmap is sized by more.
  const uint64_t size = image_->Size();
  if (size <= dataOffset_) return 0;
  const uint64_t clusterBytes = uint64_t{sectorsPerCluster_} * bytesPerSector_;
  const uint64_t held = (size - dataOffset_ + clusterBytes - 1) / clusterBytes;
  return static_cast<uint32_t>(std::min<uint64_t>(held, clusterCount_));
}

base::Status Volume::Chain(uint32_t first, uint64_t most, bool stopAtImageEnd, std::string_view whose,
                           std::vector<ClusterRun>* runs) {
  runs->clear();
  const uint32_t readable = ReadableClusters();
  std::vector<bool> seen(uint64_t{readable} + 2);
  FatWindow fat(*image_);
  uint64_t walked = 0;
  for (uint32_t cluster = first; cluster != 0x0FFFFFFF && walked < most;) {
    const bool inVolume = cluster >= 2 && cluster <= clusterCount_ + 1;
    if (inVolume && cluster > readable + 1) {
      if (stopAtImageEnd) return base::Status::Ok();
      return base::Status::Damaged(std::string(whose) + " reaches past the end of the image (cluster " + std::to_string(cluster) + ")");
    }
    if (cluster == 0x0FFFFFF7 || !inVolume || seen[cluster]) {
      return base::Status::Damaged(std::string(whose) + (cluster == 0x0FFFFFF7 ? std::string(" reaches a bad cluster")
                                     : inVolume          ? std::string(" loops")
                                                         : " leaves the volume (cluster " + std::to_string(cluster) + ")"));
    }
    seen[cluster] = true;
    if (runs->empty() || runs->back().First + runs->back().Count != cluster) runs->push_back({cluster, 0});
    ClusterRun& run = runs->back();
    ++run.Count;
    ++walked;
    // Most of a file's clusters follow each other, their entries side by
    // side in the FAT. While an entry names the cluster after its own, that
    // cluster passes every check above without asking: it lies in the
    // volume and in the image (below `last`), it is no bad cluster and no
    // end, and only the bitmap can say it was met before. So those steps
    // go a block of entries at a time, without the general step's calls:
    // opening the largest database's files in a FAT32 volume of 512-byte
    // clusters (450,000 steps) took 32 million instructions with the
    // general step alone, 12 million so. A FAT12 entry is no whole byte:
    // it takes the general step.
    if (bits_ != 12) {
      const size_t width = static_cast<size_t>(bits_) / 8;
      const uint32_t last = std::min(clusterCount_, readable) + 1;
      for (bool follows = true; follows && walked < most && cluster < last;) {
        size_t held = 0;
        const uint8_t* entry = fat.Entries(fatOffset_ + uint64_t{cluster} * width, width, &held);
        if (entry == nullptr) break;
        const uint64_t steps = std::min<uint64_t>({held, most - walked, last - cluster});
        uint64_t step = 0;
        for (; step < steps; ++step, entry += width) {
          const uint32_t next = width == 2 ? Le16(entry) : Le32(entry) & 0x0FFFFFFF;
          if (next != cluster + 1 || seen[next]) {
            follows = false;
            break;
          }
          cluster = next;
          seen[cluster] = true;
        }
        run.Count += static_cast<uint32_t>(step);
        walked += step;
      }
    }
    if (base::Status next = NextCluster(fat, cluster, &cluster); !next.IsOk()) return next;
  }
  return base::Status::Ok();
}

base::Status Volume::ReadDirectory(uint32_t firstCluster, bool fixedRoot, std::vector<uint8_t>* entries) {
  if (fixedRoot) {
    entries->resize(uint64_t{rootEntries_} * kEntrySize);
    if (!image_->Read(rootOffset_, entries->data(), entries->size())) {
      return base::Status::Damaged("its root directory lies past the end of the image");
    }
    return base::Status::Ok();
  }
  std::vector<ClusterRun> runs;
  if (base::Status chain = Chain(firstCluster, UINT64_MAX, false, "a chain of clusters", &runs); !chain.IsOk()) {
    return chain;
  }
  const uint64_t clusterBytes = uint64_t{sectorsPerCluster_} * bytesPerSector_;
  uint64_t clusters = 0;
  for (const ClusterRun& run : runs) clusters += run.Count;
  if (clusters * clusterBytes > kMostDirectoryBytes) {
    return base::Status::Damaged("a directory is longer than a directory can be");
  }
  entries->resize(clusters * clusterBytes);
  uint64_t at = 0;
  for (const ClusterRun& run : runs) {
    const uint64_t bytes = run.Count * clusterBytes;
    if (!image_->Read(ClusterOffset(run.First), entries->data() + at, bytes)) {
      return base::Status::Damaged("a directory lies past the end of the image");
    }
    at += bytes;
  }
  return base::Status::Ok();
}

base::Status Volume::DirectoryEntries(std::vector<uint8_t>* entries) {
  if (directoryCluster_ == 0) {
    return bits_ == 32 ? ReadDirectory(rootCluster_, false, entries) : ReadDirectory(0, true, entries);
  }
  return ReadDirectory(directoryCluster_, false, entries);
}

base::Status Volume::SelectDirectory(std::string_view path) {
  directoryCluster_ = 0;
  std::vector<uint8_t> entries;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (base::Status read = DirectoryEntries(&entries); !read.IsOk()) return read;
    const uint8_t* entry = FindEntry(entries, name);
    if (entry == nullptr) {
      return base::Status::Invalid("there is no directory " + std::string(name));
    }
    if ((entry[kAttributes] & kAttributeDirectory) == 0) {
      return base::Status::Invalid(std::string(name) + " is a file, not a directory");
    }
    directoryCluster_ = FirstCluster(entry);  // ".." of a subdirectory of the root names cluster 0: the root
  }
  // The directory chosen must be readable itself: a damaged one is said now,
  // when the drive is chosen, not as a missing file later.
  return DirectoryEntries(&entries);
}

base::Status Volume::ChildDirectories(std::vector<std::string>* names) {
  names->clear();
  std::vector<uint8_t> entries;
  if (base::Status read = DirectoryEntries(&entries); !read.IsOk()) return read;
  for (size_t at = 0; at + kEntrySize <= entries.size() && entries[at] != 0; at += kEntrySize) {
    const uint8_t* entry = entries.data() + at;
    if (entry[kName] == kDeletedEntry || entry[kAttributes] == kAttributeLongName ||
        (entry[kAttributes] & kAttributeVolumeLabel) != 0 || (entry[kAttributes] & kAttributeDirectory) == 0) {
      continue;
    }
    std::string name = EntryName(entry);
    if (name != "." && name != "..") names->push_back(std::move(name));
  }
  return base::Status::Ok();
}

base::Status Volume::FreeClusters(uint64_t* count) {
  // The whole FAT at once: a byte at a time would be a read per cluster.
  const uint64_t entries = uint64_t{clusterCount_} + 2;
  const uint64_t bytes = bits_ == 12 ? (entries * 3 + 1) / 2 : entries * static_cast<uint64_t>(bits_ / 8);
  std::vector<uint8_t> fat(bytes);
  if (!image_->Read(fatOffset_, fat.data(), fat.size())) {
    return base::Status::Damaged("its FAT lies past the end of the image");
  }
  *count = 0;
  for (uint64_t cluster = 2; cluster < entries; ++cluster) {
    uint32_t value = 0;
    if (bits_ == 12) {
      const uint32_t pair = Le16(fat.data() + cluster + cluster / 2);
      value = (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    } else if (bits_ == 16) {
      value = Le16(fat.data() + cluster * 2);
    } else {
      value = Le32(fat.data() + cluster * 4) & 0x0FFFFFFF;
    }
    if (value == 0) ++*count;
  }
  return base::Status::Ok();
}

base::Status Volume::Find(std::string_view name, FileMap* file) {
  ChainStart start;
  if (base::Status found = Entry(name, &start); !found.IsOk()) return found;
  *file = FileMap{};
  file->Size = start.Size;
  if (file->Size == 0 || start.FirstCluster == 0) return base::Status::Ok();
  // Only the clusters the size needs: what follows them is no concern of
  // the file's, damaged or not. Past the image's end the file cannot be
  // read: it reads short from there, as a file cut short.
  const uint64_t clusterBytes = uint64_t{sectorsPerCluster_} * bytesPerSector_;
  std::vector<ClusterRun> runs;
  if (base::Status chain = Chain(start.FirstCluster, (file->Size + clusterBytes - 1) / clusterBytes, true,
                                 std::string(name) + ": its chain of clusters", &runs);
      !chain.IsOk()) {
    return chain;
  }
  // A run is one extent: its clusters lie together, and the chain holds no
  // more of them than the size needs, so only the last may end short.
  file->Extents.reserve(runs.size());
  for (const ClusterRun& run : runs) {
    const uint64_t length = std::min(run.Count * clusterBytes, file->Size - file->Covered);
    file->Extents.push_back({file->Covered, ClusterOffset(run.First), length});
    file->Covered += length;
  }
  return base::Status::Ok();
}

base::Status Volume::Entry(std::string_view name, ChainStart* start) {
  std::vector<uint8_t> entries;
  if (base::Status read = DirectoryEntries(&entries); !read.IsOk()) return read;
  const uint8_t* entry = FindEntry(entries, name);
  if (entry == nullptr) return base::Status::System(ENOENT);
  if ((entry[kAttributes] & kAttributeDirectory) != 0) return base::Status::System(EISDIR);
  start->FirstCluster = FirstCluster(entry);
  start->Size = Le32(entry + kFileSize);
  return base::Status::Ok();
}

namespace {

// The value of entry `index` of a FAT whose bytes from entry `first` on
// (even for FAT12, whose entries go in pairs of three bytes) are at `bytes`.
uint32_t EntryValue(const uint8_t* bytes, int bits, uint64_t first, uint64_t index) {
  const uint64_t i = index - first;
  if (bits == 12) {
    const uint32_t pair = Le16(bytes + i + i / 2);
    return (i & 1) != 0 ? pair >> 4 : pair & 0xFFF;
  }
  return bits == 16 ? Le16(bytes + i * 2) : Le32(bytes + i * 4) & 0x0FFFFFFF;
}

}  // namespace

base::Status Volume::CompareFatCopies(std::vector<FatFault>* faults) {
  // A block at a time of each copy: a whole FAT32 FAT may be tens of MiB.
  // A block holds whole entries of every width (FAT12's in pairs).
  constexpr uint64_t kBlockBytes = 48 * 1024;
  static_assert(kBlockBytes % 3 == 0 && kBlockBytes % 4 == 0);
  const uint64_t entries = uint64_t{clusterCount_} + 2;
  const uint64_t bytes = bits_ == 12 ? (entries * 3 + 1) / 2 : entries * static_cast<uint64_t>(bits_ / 8);
  const uint64_t perBlock = bits_ == 12 ? kBlockBytes * 2 / 3 : kBlockBytes * 8 / static_cast<uint64_t>(bits_);
  std::vector<uint8_t> first(kBlockBytes + 1);
  std::vector<uint8_t> other(kBlockBytes + 1);
  const auto copyAt = [&](uint32_t copy) { return fatOffset_ + uint64_t{copy} * fatBytes_; };
  for (uint32_t copy = 0; copy < fatCount_; ++copy) {
    uint8_t media = 0;
    if (!image_->Read(copyAt(copy), &media, 1)) {
      return base::Status::Damaged("its FAT " + std::to_string(copy + 1) + " lies past the end of the image");
    }
    if (media != media_) {
      faults->push_back({.What = FatFault::Kind::kMediaByte, .Copy = static_cast<int>(copy + 1), .Found = media,
                         .Meant = media_});
    }
  }
  for (uint32_t copy = 1; copy < fatCount_; ++copy) {
    FatFault differ{.What = FatFault::Kind::kCopiesDiffer, .Copy = static_cast<int>(copy + 1)};
    for (uint64_t at = 0, entry = 0; at < bytes; at += kBlockBytes, entry += perBlock) {
      const size_t n = static_cast<size_t>(std::min(kBlockBytes, bytes - at));
      if (!image_->Read(copyAt(0) + at, first.data(), n) || !image_->Read(copyAt(copy) + at, other.data(), n)) {
        return base::Status::Damaged("its FAT " + std::to_string(copy + 1) + " lies past the end of the image");
      }
      if (std::memcmp(first.data(), other.data(), n) == 0) continue;
      // A FAT12 entry pair's last half-byte may lie past n: the byte after is 0 in both.
      first[n] = other[n] = 0;
      const uint64_t last = std::min(entries, entry + perBlock);
      for (uint64_t e = entry; e < last; ++e) {
        const uint32_t mine = EntryValue(first.data(), bits_, entry, e);
        const uint32_t theirs = EntryValue(other.data(), bits_, entry, e);
        if (mine == theirs) continue;
        if (differ.Count++ == 0) {
          differ.Cluster = static_cast<uint32_t>(e);
          differ.Found = theirs;
          differ.Meant = mine;
        }
      }
    }
    if (differ.Count > 0) faults->push_back(differ);
  }
  return base::Status::Ok();
}

base::Status Volume::CheckChains(std::span<const ChainStart> files, std::vector<FatFault>* faults) {
  const uint64_t clusterBytes = uint64_t{sectorsPerCluster_} * bytesPerSector_;
  const uint32_t lastCluster = clusterCount_ + 1;
  // The values above the clusters' own: the last eight end a chain, the one
  // before marks a bad cluster, the seven before that are reserved.
  const uint32_t top = bits_ == 32 ? 0x0FFFFFFF : (uint32_t{1} << bits_) - 1;
  std::vector<bool> seen(uint64_t{lastCluster} + 1);
  struct Run {
    uint32_t First;
    uint32_t Count;
    size_t File;
  };
  std::vector<Run> runs;
  FatWindow fat(*image_);
  for (size_t file = 0; file < files.size(); ++file) {
    const uint64_t needed = (files[file].Size + clusterBytes - 1) / clusterBytes;
    FatFault fault{.What = FatFault::Kind::kEndsShort, .File = file, .Needed = needed};
    std::fill(seen.begin(), seen.end(), false);
    uint32_t cluster = files[file].FirstCluster;
    uint64_t count = 0;
    bool faulty = false;
    if (cluster != 0 && (cluster < 2 || cluster > lastCluster)) {
      faults->push_back({.What = FatFault::Kind::kLeavesVolume, .File = file, .Found = cluster});
      continue;
    }
    while (cluster != 0) {
      seen[cluster] = true;
      ++count;
      if (runs.empty() || runs.back().File != file || runs.back().First + runs.back().Count != cluster) {
        runs.push_back({cluster, 0, file});
      }
      ++runs.back().Count;
      uint32_t value = 0;
      if (bits_ == 12) {
        const uint8_t* bytes = fat.At(fatOffset_ + cluster + cluster / 2, 2);
        if (bytes == nullptr) return base::Status::Damaged("its FAT lies past the end of the image");
        value = (cluster & 1) != 0 ? Le16(bytes) >> 4 : Le16(bytes) & 0xFFF;
      } else {
        const size_t width = static_cast<size_t>(bits_) / 8;
        const uint8_t* bytes = fat.At(fatOffset_ + uint64_t{cluster} * width, width);
        if (bytes == nullptr) return base::Status::Damaged("its FAT lies past the end of the image");
        value = width == 2 ? Le16(bytes) : Le32(bytes) & 0x0FFFFFFF;
      }
      fault.Cluster = cluster;
      fault.Found = value;
      if (value >= top - 7) break;
      faulty = true;
      if (value == top - 8) {
        fault.What = FatFault::Kind::kBadCluster;
      } else if (value == 0) {
        fault.What = FatFault::Kind::kFreeCluster;
      } else if (value >= 2 && value <= lastCluster) {
        if (!seen[value]) {
          faulty = false;
          cluster = value;
          continue;
        }
        fault.What = FatFault::Kind::kLoops;
      } else if (value == 1 || value >= top - 15) {
        fault.What = FatFault::Kind::kReservedCluster;
      } else {
        fault.What = FatFault::Kind::kLeavesVolume;
      }
      break;
    }
    fault.Count = count;
    if (faulty) {
      faults->push_back(fault);
    } else if (count != needed) {
      fault.What = count < needed ? FatFault::Kind::kEndsShort : FatFault::Kind::kRunsPast;
      faults->push_back(fault);
    }
  }
  // Two files' runs that overlap share those clusters: one fault for each
  // two files, at the first cluster they share.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.First < b.First; });
  std::vector<FatFault> shared;
  for (size_t i = 0; i < runs.size(); ++i) {
    const uint64_t end = uint64_t{runs[i].First} + runs[i].Count;
    for (size_t j = i + 1; j < runs.size() && runs[j].First < end; ++j) {
      if (runs[j].File == runs[i].File) continue;
      const size_t later = std::max(runs[i].File, runs[j].File);
      const size_t earlier = std::min(runs[i].File, runs[j].File);
      const uint32_t from = runs[j].First;
      const uint64_t overlap = std::min(end, uint64_t{runs[j].First} + runs[j].Count) - from;
      auto it = std::find_if(shared.begin(), shared.end(),
                             [&](const FatFault& f) { return f.File == later && f.Other == earlier; });
      if (it == shared.end()) {
        shared.push_back({.What = FatFault::Kind::kShared, .File = later, .Other = earlier, .Cluster = from});
        it = shared.end() - 1;
      }
      it->Count += overlap;
      it->Cluster = std::min(it->Cluster, from);
    }
  }
  faults->insert(faults->end(), shared.begin(), shared.end());
  return base::Status::Ok();
}

std::vector<std::string> DirectoriesHolding(const Volume& volume, std::string_view directory, std::string_view name) {
  std::vector<std::string> holding;
  Volume probe = volume;
  std::vector<std::string> children;
  if (!probe.SelectDirectory(directory).IsOk() || !probe.ChildDirectories(&children).IsOk()) return holding;
  for (const std::string& child : children) {
    FileMap map;
    if (probe.SelectDirectory(std::string(directory) + "/" + child).IsOk() && probe.Find(name, &map).IsOk()) {
      holding.push_back(child);
    }
  }
  return holding;
}

}  // namespace fat
