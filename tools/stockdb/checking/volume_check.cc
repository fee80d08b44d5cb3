/*
 * Checks the FAT volume of the disk image a database lies in, and does nothing for a database that
 * is not in an image. CheckVolume first compares the copies of the FAT, then looks up the
 * database's files in the volume and has their cluster chains followed, turning each fault into an
 * error in the findings. It returns a repair command when it has added errors. An empty string
 * comes back when it added none, and also when the image cannot be opened or either pass fails.
 */
#include "tools/stockdb/checking/volume_check.h"

#include <cstdio>
#include <vector>

#include "fat/fat_volume.h"
#include "tools/stockdb/database/image_volume.h"
#include "tools/stockdb/database/mtools.h"

namespace stockdb {
namespace {

using Kind = fat::FatFault::Kind;

// An entry's value as the FAT holds it: "0xFFF8", as wide as its entries.
std::string EntryText(uint32_t value, int bits) {
  char text[16];
  // The width counts the digits after "0x": 3 for 12 bits, 4 for 16 and 8 for 32. A value of 5
  // thus reads 0x005 in a FAT12 volume.
  std::snprintf(text, sizeof text, "0x%0*X", bits == 32 ? 8 : bits / 4, value);
  return text;
}

std::string ByteText(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string Lower(std::string text) {
  // Changes A to Z alone, whatever the locale; the hex digits it is used on need no more.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

std::string Plural(uint64_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

void SayFatFault(const fat::FatFault& f, int bits, Findings& found) {
  if (f.What == Kind::kMediaByte) {
    const std::string media = ByteText(f.Found);
    const std::string meant = ByteText(f.Meant);
    found.Error(FileId::kData, "fat-media-byte", Where::kFat, f.Copy, 0,
                "begins with " + media + ", not the boot sector's media byte " + meant +
                    " (mtools says \"Bad media types " + Lower(media) + "/" + Lower(meant) + "\")");
    return;
  }
  found.Error(FileId::kData, "fat-copies", Where::kFat, f.Copy, 0,
              "differs from FAT 1 in " + (f.Count == 1 ? std::string("1 entry") : std::to_string(f.Count) + " entries") +
                  ", the first that of cluster " + std::to_string(f.Cluster) + ": " + EntryText(f.Found, bits) +
                  " here, " + EntryText(f.Meant, bits) + " in FAT 1");
}

}  // namespace

std::string CheckVolume(const Database& db, Findings& found) {
  if (!db.IsImage) return "";
  ImageVolume image;
  if (!image.Open(db.Directory, fat::SplitImagePath(db.Directory)).IsOk()) return "";
  fat::Volume& volume = image.Volume();
  // The findings may already hold errors of other checks, so only a rise above this count decides
  // whether a command is returned.
  const int64_t before = found.TotalErrors();

  std::vector<fat::FatFault> faults;
  if (const base::Status compared = volume.CompareFatCopies(&faults); !compared.IsOk()) return "";
  for (const fat::FatFault& f : faults) SayFatFault(f, volume.Bits(), found);

  std::vector<FileId> files;
  std::vector<fat::ChainStart> starts;
  for (FileId id : kAllFiles) {
    fat::ChainStart start;
    // A file whose entry cannot be read is left out of both lists, which stay parallel. The File
    // and Other of a chain fault index these lists, not kAllFiles: if the second file is absent, 1
    // means the third.
    if (volume.Entry(SpecOf(id).Name, &start).IsOk()) {
      files.push_back(id);
      starts.push_back(start);
    }
  }
  // The faults of the FAT copies have been reported; left in, they would go through the loop below
  // as well.
  faults.clear();
  if (const base::Status walked = volume.CheckChains(starts, &faults); !walked.IsOk()) return "";
  const uint64_t clusterBytes = volume.ClusterBytes();
  for (const fat::FatFault& f : faults) {
    const FileId file = files[f.File];
    const std::string at = "cluster " + std::to_string(f.Cluster);
    const auto error = [&](std::string_view kind, const std::string& message) {
      found.Error(file, kind, Where::kFile, 0, 0, message);
    };
    switch (f.What) {
      case Kind::kLeavesVolume:
        // Cluster 0 stands for the directory entry itself, as data clusters in a FAT are numbered
        // from 2. The bad reference then lies in the entry's first cluster and not in a link of
        // the chain.
        error("chain-outside",
              f.Cluster == 0 ? "its directory entry names cluster " + std::to_string(f.Found) +
                                   " as its first, which the volume does not have"
                             : "its chain of clusters leaves the volume: " + at + " names cluster " +
                                   std::to_string(f.Found) + ", which the volume does not have");
        break;
      case Kind::kLoops:
        error("chain-loop", "its chain of clusters loops: " + at + " names cluster " + std::to_string(f.Found) +
                                ", met before in the chain");
        break;
      case Kind::kFreeCluster:
        error("chain-free-cluster", "its chain of clusters holds " + at + ", which the FAT marks free");
        break;
      case Kind::kBadCluster:
        error("chain-bad-cluster", "its chain of clusters holds " + at + ", which the FAT marks bad");
        break;
      case Kind::kReservedCluster:
        error("chain-reserved-cluster", "its chain of clusters holds " + at + ", whose entry is the reserved value " +
                                            EntryText(f.Found, volume.Bits()));
        break;
      // Count is the clusters the chain has, Needed those the file's size calls for. With clusters
      // of 512 bytes a file of 1300 bytes needs 3, so a chain of 2 ends short and one of 4 runs
      // past.
      case Kind::kEndsShort:
        error("chain-short", "its chain of clusters ends after " + Plural(f.Count, "cluster") + " of " +
                                 std::to_string(clusterBytes) + " bytes, short of the " + std::to_string(f.Needed) +
                                 " its size of " + std::to_string(starts[f.File].Size) + " bytes needs");
        break;
      case Kind::kRunsPast:
        error("chain-long", "its chain of clusters runs past its size: " + Plural(f.Count, "cluster") + " of " +
                                std::to_string(clusterBytes) + " bytes, where its " +
                                std::to_string(starts[f.File].Size) + " bytes need " + std::to_string(f.Needed));
        break;
      // The error is filed under one of the two files and names the other in its message.
      case Kind::kShared:
        error("chain-shared", "shares " + Plural(f.Count, "cluster") + " with " +
                                  std::string(SpecOf(files[f.Other]).Name) + ", the first cluster " +
                                  std::to_string(f.Cluster));
        break;
      // These two concern the FAT's copies, which SayFatFault words, and belong to no file's
      // chain.
      case Kind::kMediaByte:
      case Kind::kCopiesDiffer:
        break;
    }
  }
  if (found.TotalErrors() == before) return "";
  // The command is given the image alone, without the path inside it, and the offset at which the
  // volume begins.
  return mtools::FsckCommand(mtools::ImageArgument(fat::SplitImagePath(db.Directory).Image, volume.Offset()));
}

}  // namespace stockdb
