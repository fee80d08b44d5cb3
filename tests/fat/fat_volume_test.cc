// The FAT reader on images made by mkfs.fat and mcopy: every kind finds and
// reads the stock files as they are on disk; every kind of damage ends in a
// message or a short read, never a crash or a hang.
#include "fat/fat_volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/disk_images.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace fat {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

// What a failure says, "" for success: the words of damage or of a path
// naming what is not there, the plain form of an error number.
std::string Words(const base::Status& status) {
  if (status.IsOk()) return "";
  return status.KindOf() == base::Status::Kind::kSystem ? status.ToString() : status.Detail();
}

// Find's outcome as an error number: damage is EIO, as from a bad disk.
int FindError(const base::Status& found) {
  if (found.IsOk()) return 0;
  return found.KindOf() == base::Status::Kind::kSystem ? found.Errno() : EIO;
}

// Finds stockdat.dta as a damage case expects: its error number (FindGives),
// words in its message (FindSays) and, when found, the bytes its chain
// covers (Covered, 0 for any). True when it was found, to be read.
template <typename Case>
bool FindsAsTheCaseSays(Volume& volume, const Case& d, FileMap* file) {
  const base::Status found = volume.Find("stockdat.dta", file);
  const std::string error = Words(found);
  EXPECT_EQ(FindError(found), d.FindGives) << error;
  if (d.FindSays != nullptr) {
    EXPECT_NE(error.find(d.FindSays), std::string::npos) << error;
  }
  if (d.FindGives != 0) return false;
  if (d.Covered != 0) {
    EXPECT_EQ(file->Covered, d.Covered);
  }
  return true;
}

// An image's bytes held by the test.
struct HeldBytes {
  std::string Bytes;
};
class MemoryImage : private HeldBytes, public BytesImageReader {
 public:
  explicit MemoryImage(std::string bytes)
      : HeldBytes{std::move(bytes)},
        BytesImageReader({reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()}) {}
};

constexpr const char* kNames[] = {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};

class FatVolumeTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
    testing_support::RunOptions options;
    options.Args = {"-n", "120", db_};
    ASSERT_TRUE(testing_support::RunProgram(testing_support::programs::kStockgen, options).Exited(0));
  }

  // The whole file as the reader gives it.
  static std::string ReadWhole(ImageReader& image, const FileMap& file) {
    std::string bytes(file.Size, '\0');
    bytes.resize(file.Read(image, 0, bytes.data(), bytes.size()));
    return bytes;
  }

  // The four files of `location` in the image equal the database's.
  void ExpectTheDatabase(const std::string& imageBytes, int partition, const std::string& directory) {
    MemoryImage image(imageBytes);
    Volume volume;
    ASSERT_EQ(Words(volume.Open(image, partition)), "");
    ASSERT_EQ(Words(volume.SelectDirectory(directory)), "");
    for (const char* name : kNames) {
      SCOPED_TRACE(name);
      FileMap file;
      ASSERT_EQ(Words(volume.Find(name, &file)), "");
      EXPECT_EQ(file.Covered, file.Size);
      EXPECT_TRUE(ReadWhole(image, file) == ReadFile(db_ + "/" + name));
      // A read across clusters from an odd offset.
      char middle[700];
      ASSERT_EQ(file.Read(image, 1001, middle, sizeof middle), sizeof middle);
      EXPECT_EQ(std::string(middle, sizeof middle), ReadFile(db_ + "/" + name).substr(1001, sizeof middle));
    }
    FileMap none;
    EXPECT_EQ(volume.Find("nothing.dta", &none).Errno(), ENOENT);
  }

  ScratchDir scratch_{ScratchDir::kAside};
  const std::string db_ = scratch_.File("db");
  const std::string image_ = scratch_.File("disk.img");
};

TEST_F(FatVolumeTest, EachKindOfImageHoldsTheDatabaseAsOnDisk) {
  testing_support::MakeFloppyImage(image_, db_);
  EXPECT_NO_FATAL_FAILURE(ExpectTheDatabase(ReadFile(image_), 0, ""));
  EXPECT_NO_FATAL_FAILURE(ExpectTheDatabase(ReadFile(image_), 0, "/"));

  testing_support::MakePartitionedImage(image_, db_, "STOCK");
  for (const char* directory : {"STOCK", "stock", "\\Stock\\", "/STOCK/."}) {
    SCOPED_TRACE(directory);
    EXPECT_NO_FATAL_FAILURE(ExpectTheDatabase(ReadFile(image_), 0, directory));
    EXPECT_NO_FATAL_FAILURE(ExpectTheDatabase(ReadFile(image_), 1, directory));
  }

  testing_support::MakeFat32Image(image_, db_);
  MemoryImage fat32(ReadFile(image_));
  Volume volume;
  ASSERT_EQ(Words(volume.Open(fat32, 0)), "");
  EXPECT_EQ(volume.Bits(), 32);
  EXPECT_NO_FATAL_FAILURE(ExpectTheDatabase(ReadFile(image_), 0, ""));
}

// A file in pieces reads as on disk however it is read: whole, and in
// pieces of several lengths (a stock record's 1,246 bytes among them) from
// the first to the last, from the last to the first and in a jumping
// order, so that a read starts in the piece the last one ended in, in the
// next, in one before it and in one far from it; and a byte either side of
// every seam between two pieces.
TEST_F(FatVolumeTest, AFileInPiecesReadsAsOnDiskInEveryOrder) {
  testing_support::MakeFragmentedImage(image_, db_);
  MemoryImage image(ReadFile(image_));
  Volume volume;
  ASSERT_EQ(Words(volume.Open(image, 0)), "");
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string expected = ReadFile(db_ + "/" + name);
    FileMap file;
    ASSERT_EQ(Words(volume.Find(name, &file)), "");
    ASSERT_EQ(file.Covered, expected.size());
    // Pieces of 1 to 3 clusters of 512 bytes: a record crosses one or two.
    EXPECT_GT(file.Extents.size(), expected.size() / 1536);
    EXPECT_TRUE(ReadWhole(image, file) == expected);
    for (const size_t length : {size_t{1}, size_t{511}, size_t{1246}, size_t{4096}}) {
      SCOPED_TRACE(length);
      const size_t count = (expected.size() + length - 1) / length;
      std::vector<size_t> order(count);
      for (size_t i = 0; i < count; ++i) order[i] = i;
      std::vector<size_t> backward(order.rbegin(), order.rend());
      std::vector<size_t> jumping(count);
      for (size_t i = 0; i < count; ++i) jumping[i] = (i * 7919) % count;
      for (const std::vector<size_t>* pieces : {&order, &backward, &jumping}) {
        std::string bytes(length, '\0');
        size_t wrong = 0;
        for (const size_t piece : *pieces) {
          const size_t offset = piece * length;
          const size_t want = std::min(length, expected.size() - offset);
          const size_t got = file.Read(image, offset, bytes.data(), length);
          if (got != want || bytes.compare(0, want, expected, offset, want) != 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
      }
    }
    for (const Extent& extent : file.Extents) {
      if (extent.FileOffset == 0) continue;
      char seam[2] = {};
      ASSERT_EQ(file.Read(image, extent.FileOffset - 1, seam, 2), 2u);
      EXPECT_EQ(std::string(seam, 2), expected.substr(extent.FileOffset - 1, 2));
    }
    // Past the end: what there is.
    char tail[100];
    EXPECT_EQ(file.Read(image, expected.size() - 10, tail, sizeof tail), 10u);
    EXPECT_EQ(file.Read(image, expected.size(), tail, sizeof tail), 0u);
  }
}

// The room a writer has, as mtools counts it, and the directories below one
// that hold a database, for each kind of FAT.
TEST_F(FatVolumeTest, FreeRoomAndDirectoriesBelowAsMtoolsSeesThem) {
  const struct {
    const char* Name;
    std::function<void(const std::string&, const std::string&)> Make;
    std::string Mtools;     // the -i argument
    std::string Directory;  // where the database is
  } kinds[] = {
      {"Floppy", [](const std::string& i, const std::string& d) { testing_support::MakeFloppyImage(i, d, "STOCK"); },
       image_, "STOCK"},
      {"Partitioned",
       [](const std::string& i, const std::string& d) { testing_support::MakePartitionedImage(i, d, "STOCK"); },
       image_ + "@@" + std::to_string(testing_support::kPartitionOffset), "STOCK"},
      {"Fat32", [](const std::string& i, const std::string& d) { testing_support::MakeFat32Image(i, d); }, image_, ""},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    kind.Make(image_, db_);
    MemoryImage image(ReadFile(image_));
    Volume volume;
    ASSERT_EQ(Words(volume.Open(image, 0)), "");
    EXPECT_EQ(volume.Offset(), kind.Name == std::string("Partitioned") ? testing_support::kPartitionOffset : 0u);
    uint64_t freeClusters = 0;
    ASSERT_EQ(Words(volume.FreeClusters(&freeClusters)), "");
    testing_support::RunOptions options;
    options.Args = {"-i", kind.Mtools, "::/"};
    options.Env = {{"MTOOLS_SKIP_CHECK", "1"}};
    const testing_support::RunResult mdir = testing_support::RunProgram("/usr/bin/mdir", options);
    ASSERT_TRUE(mdir.Exited(0)) << mdir.Describe();
    // "      1 234 567 bytes free": mtools groups the digits with blanks.
    const size_t end = mdir.Stdout.find(" bytes free");
    ASSERT_NE(end, std::string::npos) << mdir.Stdout;
    std::string digits;
    for (size_t at = mdir.Stdout.rfind('\n', end) + 1; at < end; ++at) {
      if (mdir.Stdout[at] >= '0' && mdir.Stdout[at] <= '9') digits += mdir.Stdout[at];
    }
    EXPECT_EQ(freeClusters * volume.ClusterBytes(), std::stoull(digits)) << mdir.Stdout;

    const std::vector<std::string> below = DirectoriesHolding(volume, "", "STOCKDAT.DTA");
    EXPECT_EQ(below, kind.Directory.empty() ? std::vector<std::string>{} : std::vector<std::string>{kind.Directory});
    std::vector<std::string> children;
    ASSERT_EQ(Words(volume.ChildDirectories(&children)), "");
    EXPECT_EQ(children, below) << "no other directory, and no . or ..";
  }
}

// DOS's D:, E:, ... lie in the extended partition's chain of boot records:
// numbered 5, 6, ... after the four primary entries.
TEST_F(FatVolumeTest, LogicalDrivesAreNumberedAfterThePrimaryPartitions) {
  testing_support::MakeExtendedImage(image_, db_, "STOCK");
  const std::string bytes = ReadFile(image_);
  EXPECT_NO_FATAL_FAILURE(ExpectTheDatabase(bytes, 6, "STOCK"));

  MemoryImage image(bytes);
  std::vector<Partition> partitions;
  ASSERT_EQ(Words(ListPartitions(image, reinterpret_cast<const uint8_t*>(bytes.data()), &partitions)), "");
  ASSERT_EQ(partitions.size(), 6u);
  EXPECT_EQ(partitions[1].Type, 0x05);
  EXPECT_EQ(partitions[4].Number, 5);
  EXPECT_EQ(partitions[4].FirstByte, static_cast<uint64_t>(testing_support::kLogicalDriveOffsets[0]));
  EXPECT_EQ(partitions[5].Number, 6);
  EXPECT_EQ(partitions[5].FirstByte, static_cast<uint64_t>(testing_support::kLogicalDriveOffsets[1]));

  const struct {
    int Partition;
    uint64_t Offset;  // 0: the volume does not open
    const char* Says;
  } cases[] = {
      {0, 1 << 20, ""},  // the first FAT partition: the primary one, C:
      {5, static_cast<uint64_t>(testing_support::kLogicalDriveOffsets[0]), ""},
      {6, static_cast<uint64_t>(testing_support::kLogicalDriveOffsets[1]), ""},
      {2, 0, "partition 2 holds no FAT boot sector"},
      {7, 0, "its extended partition holds 2 logical drives (5 to 6), not 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Partition);
    Volume volume;
    const std::string error = Words(volume.Open(image, c.Partition));
    if (c.Offset != 0) {
      EXPECT_EQ(volume.Offset(), c.Offset);
    }
    EXPECT_EQ(error, c.Says);
  }
}

TEST_F(FatVolumeTest, ADamagedChainOfLogicalDrivesIsSaidInWords) {
  testing_support::MakeExtendedImage(image_, db_, "STOCK");
  // The second boot record of the chain, before logical drive 6.
  const size_t second = testing_support::kLogicalDriveOffsets[1] - 2048 * 512;
  const size_t extended = 18432 * 512;
  const auto pointNextAt = [&](std::string& b, uint32_t sectorsIntoExtended) {
    char* next = b.data() + second + 446 + 16;
    next[4] = 0x05;
    for (int i = 0; i < 4; ++i) next[8 + i] = static_cast<char>(sectorsIntoExtended >> (8 * i));
  };
  const struct {
    const char* Name;
    std::function<void(std::string&)> Damage;
    int Partition;
    const char* Says;
  } cases[] = {
      {"LoopsToItself", [&](std::string& b) { pointNextAt(b, (second - extended) / 512); }, 7,
       "the chain of its extended partition loops"},
      {"LoopsToTheStart", [&](std::string& b) { pointNextAt(b, 0); }, 7, "the chain of its extended partition loops"},
      {"LeavesTheImage", [&](std::string& b) { pointNextAt(b, 1 << 20); }, 7,
       "the chain of its extended partition leaves the image (at byte 546308096)"},
      {"RecordDamaged", [&](std::string& b) { b[second + 510] = 0; }, 6,
       "its extended partition's boot record at byte 18874368 is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = ReadFile(image_);
    c.Damage(bytes);
    MemoryImage image(bytes);
    Volume volume;
    const std::string error = Words(volume.Open(image, c.Partition));
    EXPECT_EQ(error, c.Says);
    // The partitions before the damage still open.
    EXPECT_EQ(Words(volume.Open(image, 5)), "");
    EXPECT_EQ(Words(volume.Open(image, 0)), "");
  }
}

TEST_F(FatVolumeTest, ImageNamesSplitIntoImagePartitionAndDirectory) {
  const struct {
    const char* Path;
    const char* Image;
    int Partition;
    const char* Directory;
    bool WrongMark;
  } cases[] = {
      {"floppy.img", "floppy.img", 0, "", false},
      {"disk.img@2", "disk.img", 2, "", false},
      {"disk.img::STOCK", "disk.img", 0, "STOCK", false},
      {"/x/disk.img@1::\\DATA\\STOCK", "/x/disk.img", 1, "\\DATA\\STOCK", false},
      {"me@home.img", "me@home.img", 0, "", true},
      {"disk.img@5", "disk.img", 5, "", false},
      {"disk.img@12::STOCK", "disk.img", 12, "STOCK", false},
      {"disk.img@99", "disk.img", 99, "", false},
      {"disk.img@0", "disk.img@0", 0, "", true},
      {"disk.img@05", "disk.img@05", 0, "", true},
      {"disk.img@100", "disk.img@100", 0, "", true},
      {"disk.img@-1", "disk.img@-1", 0, "", true},
      {"disk.img@", "disk.img@", 0, "", true},
      {"disk.img@x::STOCK", "disk.img@x", 0, "STOCK", true},
      {"disk.img@123456789012345678901", "disk.img@123456789012345678901", 0, "", true},
      // An "@" in a directory's name on the way is no mark.
      {"/home/me@work/stock", "/home/me@work/stock", 0, "", false},
      {"d@1\\disk.img", "d@1\\disk.img", 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const ImagePath split = SplitImagePath(c.Path);
    EXPECT_EQ(split.Image, c.Image);
    EXPECT_EQ(split.Partition, c.Partition);
    EXPECT_EQ(split.Directory, c.Directory);
    EXPECT_EQ(split.WrongMark, c.WrongMark);
  }
  EXPECT_EQ(BeforeMark(SplitImagePath("disk.img@100::STOCK")), "disk.img");
}

// --- damage

uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}

// A FAT12 floppy's geometry, read from its boot sector.
struct Floppy {
  explicit Floppy(const std::string& b)
      : SectorBytes(Le16(b, 11)),
        FatOffset(Le16(b, 14) * SectorBytes),
        RootOffset(FatOffset + b[16] * Le16(b, 22) * SectorBytes) {}
  // Sets the first FAT's entry for `cluster`.
  void SetEntry(std::string& b, uint32_t cluster, uint32_t value) const {
    const size_t at = FatOffset + cluster + cluster / 2;
    uint32_t pair = Le16(b, at);
    pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
    b[at] = static_cast<char>(pair & 0xFF);
    b[at + 1] = static_cast<char>(pair >> 8);
  }
  uint32_t SectorBytes;
  size_t FatOffset;
  size_t RootOffset;
};

TEST_F(FatVolumeTest, DamageEndsInAMessageOrAShortReadNeverACrash) {
  // stockdat.dta is the first file: its clusters are 2, 3, ...; with
  // `directory` the directory comes first, at cluster 2.
  struct Damage {
    const char* Name;
    const char* Directory;
    std::function<void(std::string&, const Floppy&)> Do;
    const char* OpenSays;  // the message of a volume or directory that fails; nullptr: it opens
    int FindGives;         // Find's result on stockdat.dta
    const char* FindSays;  // its message
    size_t Covered;        // the bytes of stockdat.dta its chain covers, when found
  };
  const Damage damages[] = {
      {"BadBootSector", "", [](std::string& b, const Floppy&) { std::memset(b.data(), 0, 512); },
       "neither a FAT boot sector nor a partition table", 0, nullptr, 0},
      {"ChainLoops", "", [](std::string& b, const Floppy& f) { f.SetEntry(b, 3, 2); }, nullptr, EIO,
       "stockdat.dta: its chain of clusters loops", 0},
      {"ChainLeavesTheVolume", "", [](std::string& b, const Floppy& f) { f.SetEntry(b, 3, 0xFEF); }, nullptr, EIO,
       "leaves the volume (cluster 4079)", 0},
      {"ChainReachesABadCluster", "", [](std::string& b, const Floppy& f) { f.SetEntry(b, 3, 0xFF7); }, nullptr,
       EIO, "reaches a bad cluster", 0},
      {"ChainShorterThanTheFile", "", [](std::string& b, const Floppy& f) { f.SetEntry(b, 3, 0xFFF); }, nullptr, 0,
       nullptr, 1024},
      {"DirectoryLoops", "STOCK", [](std::string& b, const Floppy& f) { f.SetEntry(b, 2, 2); },
       "a chain of clusters loops", 0, nullptr, 0},
      {"ImageCutShort", "", [](std::string& b, const Floppy&) { b.resize(100000); }, nullptr, 0, nullptr, 0},
      {"ImageCutInsideTheBootSector", "", [](std::string& b, const Floppy&) { b.resize(300); },
       "shorter than one sector", 0, nullptr, 0},
      // Four million sectors claimed, with the FAT of a floppy: no bitmap or
      // chain is sized by the claim.
      {"VolumeClaimsMoreThanItsFat", "",
       [](std::string& b, const Floppy&) {
         b[19] = b[20] = 0;
         const uint32_t sectors = 4000000;
         for (int i = 0; i < 4; ++i) b[32 + i] = static_cast<char>(sectors >> (8 * i));
       },
       "its FAT is too small for its clusters", 0, nullptr, 0},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.Name);
    testing_support::MakeFloppyImage(image_, db_, d.Directory);
    std::string bytes = ReadFile(image_);
    d.Do(bytes, Floppy(ReadFile(image_)));
    MemoryImage image(bytes);
    Volume volume;
    base::Status opening = volume.Open(image, 0);
    if (opening.IsOk()) opening = volume.SelectDirectory(d.Directory);
    const bool opened = opening.IsOk();
    std::string error = Words(opening);
    if (d.OpenSays != nullptr) {
      EXPECT_FALSE(opened);
      EXPECT_NE(error.find(d.OpenSays), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(opened) << error;
    FileMap file;
    if (!FindsAsTheCaseSays(volume, d, &file)) continue;
    // Reads stop where the chain or the image ends; they never reach past it.
    const std::string whole = ReadWhole(image, file);
    EXPECT_LT(whole.size(), file.Size);
    EXPECT_TRUE(whole == ReadFile(db_ + "/stockdat.dta").substr(0, whole.size()));
  }
}

// A FAT32 volume's geometry, read from its boot sector.
struct Fat32 {
  explicit Fat32(const std::string& b)
      : SectorBytes(Le16(b, 11)),
        ClusterBytes(SectorBytes * static_cast<uint8_t>(b[13])),
        FatOffset(Le16(b, 14) * SectorBytes),
        DataOffset(FatOffset + static_cast<uint8_t>(b[16]) * (Le16(b, 36) | Le16(b, 38) << 16) * SectorBytes) {}
  // Sets the first FAT's entry for `cluster`.
  void SetEntry(std::string& b, uint32_t cluster, uint32_t value) const {
    for (int i = 0; i < 4; ++i) b[FatOffset + cluster * 4 + i] = static_cast<char>(value >> (8 * i));
  }
  uint32_t SectorBytes;
  uint32_t ClusterBytes;
  size_t FatOffset;
  size_t DataOffset;
};

// The same damage in a FAT32 chain, whose clusters that follow each other
// are walked a block of the FAT at a time: found wherever it lies in the
// run, in the same words.
TEST_F(FatVolumeTest, DamageInAFat32ChainIsFoundInsideARunToo) {
  testing_support::MakeFat32Image(image_, db_);
  const std::string made = ReadFile(image_);
  const Fat32 geometry(made);
  const std::string expected = ReadFile(db_ + "/stockdat.dta");
  {
    // As made: the root directory in cluster 2, stockdat.dta in one run
    // from cluster 3, 512 bytes each, longer than 200 clusters.
    ASSERT_EQ(geometry.ClusterBytes, 512u);
    ASSERT_GT(expected.size(), 200u * 512);
    MemoryImage image(made);
    Volume volume;
    ASSERT_EQ(Words(volume.Open(image, 0)), "");
    FileMap file;
    ASSERT_EQ(Words(volume.Find("stockdat.dta", &file)), "");
    ASSERT_EQ(file.Extents.size(), 1u);
    ASSERT_EQ(file.Extents[0].ImageOffset, geometry.DataOffset + geometry.ClusterBytes);
  }
  const uint32_t lastCluster = 2 + static_cast<uint32_t>((expected.size() + 511) / 512);
  struct Damage {
    const char* Name;
    std::function<void(std::string&, const Fat32&)> Do;
    int FindGives;
    const char* FindSays;
    size_t Covered;  // the bytes its chain covers, when found
  };
  const Damage damages[] = {
      // Back to a cluster met before, out of a run.
      {"LoopsBack", [](std::string& b, const Fat32& f) { f.SetEntry(b, 100, 50); }, EIO,
       "stockdat.dta: its chain of clusters loops", 0},
      // 3..50, 60..(near the end), then 55: 55..59 follow each other into
      // 60, met before, with fewer clusters to go than 60.. would give: a
      // walk that did not see it would end as the size says, without a word.
      {"RunsIntoAClusterMetBefore",
       [&](std::string& b, const Fat32& f) {
         f.SetEntry(b, 50, 60);
         f.SetEntry(b, lastCluster - 3, 55);
       },
       EIO, "stockdat.dta: its chain of clusters loops", 0},
      {"LeavesTheVolume", [](std::string& b, const Fat32& f) { f.SetEntry(b, 100, 0x0FFFFFF0); }, EIO,
       "leaves the volume (cluster 268435440)", 0},
      {"ReachesABadCluster", [](std::string& b, const Fat32& f) { f.SetEntry(b, 100, 0x0FFFFFF7); }, EIO,
       "reaches a bad cluster", 0},
      {"EndsEarly", [](std::string& b, const Fat32& f) { f.SetEntry(b, 100, 0x0FFFFFFF); }, 0, nullptr, 98 * 512},
      // Clusters 2 to 102 begin inside the image: the file's first 100.
      {"ImageCutShort", [](std::string& b, const Fat32& f) { b.resize(f.DataOffset + 100 * 512 + 7); }, 0, nullptr,
       100 * 512},
      // The top four bits of an entry are kept for other uses: they name no cluster.
      {"TopBitsSet", [](std::string& b, const Fat32& f) { f.SetEntry(b, 100, 0xF0000000 | 101); }, 0, nullptr,
       0},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.Name);
    std::string bytes = made;
    d.Do(bytes, geometry);
    MemoryImage image(bytes);
    Volume volume;
    ASSERT_EQ(Words(volume.Open(image, 0)), "");
    FileMap file;
    if (!FindsAsTheCaseSays(volume, d, &file)) continue;
    const std::string whole = ReadWhole(image, file);
    EXPECT_TRUE(whole == expected.substr(0, whole.size()));
    if (std::string(d.Name) == "TopBitsSet") {
      EXPECT_EQ(whole.size(), expected.size());
    } else {
      EXPECT_LT(whole.size(), expected.size());
    }
  }
}

// A check's faults in words a table can hold: the kind, then what the kind
// sets, one fault after another.
std::string Described(const std::vector<FatFault>& faults) {
  std::string text;
  for (const FatFault& f : faults) {
    const auto field = [&](const char* name, uint64_t value) { text += " " + std::string(name) + "=" + std::to_string(value); };
    switch (f.What) {
      case FatFault::Kind::kMediaByte: text += "media"; field("copy", f.Copy); field("found", f.Found); field("meant", f.Meant); break;
      case FatFault::Kind::kCopiesDiffer:
        text += "copies"; field("copy", f.Copy); field("entries", f.Count); field("cluster", f.Cluster);
        field("found", f.Found); field("meant", f.Meant);
        break;
      case FatFault::Kind::kLeavesVolume: text += "outside"; field("file", f.File); field("cluster", f.Cluster); field("found", f.Found); break;
      case FatFault::Kind::kLoops: text += "loop"; field("file", f.File); field("cluster", f.Cluster); field("found", f.Found); break;
      case FatFault::Kind::kFreeCluster: text += "free"; field("file", f.File); field("cluster", f.Cluster); break;
      case FatFault::Kind::kBadCluster: text += "bad"; field("file", f.File); field("cluster", f.Cluster); break;
      case FatFault::Kind::kReservedCluster: text += "reserved"; field("file", f.File); field("cluster", f.Cluster); field("found", f.Found); break;
      case FatFault::Kind::kEndsShort: text += "short"; field("file", f.File); field("count", f.Count); field("needed", f.Needed); break;
      case FatFault::Kind::kRunsPast: text += "long"; field("file", f.File); field("count", f.Count); field("needed", f.Needed); break;
      case FatFault::Kind::kShared: text += "shared"; field("file", f.File); field("other", f.Other); field("count", f.Count); field("cluster", f.Cluster); break;
    }
    text += ";";
  }
  return text;
}

// The chains of the four files as the volume `bytes` holds them, in the
// order of kNames.
std::string ChainFaults(const std::string& bytes) {
  MemoryImage image(bytes);
  Volume volume;
  EXPECT_EQ(Words(volume.Open(image, 0)), "");
  std::vector<ChainStart> starts;
  for (const char* name : kNames) {
    ChainStart start;
    EXPECT_EQ(Words(volume.Entry(name, &start)), "") << name;
    starts.push_back(start);
  }
  std::vector<FatFault> faults;
  EXPECT_EQ(Words(volume.CheckChains(starts, &faults)), "");
  return Described(faults);
}

// Each fault fsck.fat finds in a file's chain, in FAT 1 of a FAT32 volume
// (its entries 32 bits) and of a FAT12 floppy (12 bits, its values above
// the clusters' in their own range): the whole chain walked, not only as
// much as the size needs, so that a chain too long and two files sharing
// clusters are found too.
TEST_F(FatVolumeTest, EachFaultInAChainIsFoundAsFsckFindsIt) {
  testing_support::MakeFat32Image(image_, db_);
  const std::string made = ReadFile(image_);
  const Fat32 geometry(made);
  // stockdat.dta from cluster 3 to `last`, codex.idx from the one after.
  const uint32_t last = 2 + static_cast<uint32_t>((ReadFile(db_ + "/stockdat.dta").size() + 511) / 512);
  const uint32_t needed = last - 2;
  const std::string n = std::to_string(needed);
  const std::string codex = std::to_string(last + 1);
  const uint32_t codexClusters = static_cast<uint32_t>((ReadFile(db_ + "/codex.idx").size() + 511) / 512);
  struct Case {
    const char* Name;
    std::function<void(std::string&)> Do;
    std::string Faults;
  };
  const Case cases[] = {
      {"AsMade", [](std::string&) {}, ""},
      {"LeavesTheVolume", [&](std::string& b) { geometry.SetEntry(b, 100, 200000); },
       "outside file=0 cluster=100 found=200000;"},
      {"Loops", [&](std::string& b) { geometry.SetEntry(b, 100, 50); }, "loop file=0 cluster=100 found=50;"},
      {"HoldsAFreeCluster", [&](std::string& b) { geometry.SetEntry(b, 100, 0); }, "free file=0 cluster=100;"},
      {"HoldsABadCluster", [&](std::string& b) { geometry.SetEntry(b, 100, 0x0FFFFFF7); }, "bad file=0 cluster=100;"},
      {"HoldsAReservedValue", [&](std::string& b) { geometry.SetEntry(b, 100, 0x0FFFFFF2); },
       "reserved file=0 cluster=100 found=268435442;"},
      {"HoldsTheValueOne", [&](std::string& b) { geometry.SetEntry(b, 100, 1); },
       "reserved file=0 cluster=100 found=1;"},
      {"EndsShortOfItsSize", [&](std::string& b) { geometry.SetEntry(b, 100, 0x0FFFFFFF); },
       "short file=0 count=98 needed=" + n + ";"},
      // On from its last cluster to a free one far off, which ends it.
      {"RunsPastItsSize",
       [&](std::string& b) {
         geometry.SetEntry(b, last, 100000);
         geometry.SetEntry(b, 100000, 0x0FFFFFFF);
       },
       "long file=0 count=" + std::to_string(needed + 1) + " needed=" + n + ";"},
      // On from its last cluster into codex.idx's first: the whole of
      // codex.idx's chain is stockdat.dta's too.
      {"RunsIntoAnotherFile", [&](std::string& b) { geometry.SetEntry(b, last, last + 1); },
       "long file=0 count=" + std::to_string(needed + codexClusters) + " needed=" + n + ";shared file=1 other=0 count=" +
           std::to_string(codexClusters) + " cluster=" + codex + ";"},
      // The top four bits of an entry are not the cluster's.
      {"TopBitsSet", [&](std::string& b) { geometry.SetEntry(b, 100, 0xF0000000 | 101); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = made;
    c.Do(bytes);
    EXPECT_EQ(ChainFaults(bytes), c.Faults);
  }

  testing_support::MakeFloppyImage(image_, db_);
  const std::string floppy = ReadFile(image_);
  const Floppy twelve(floppy);
  const Case floppyCases[] = {
      {"AsMade", [](std::string&) {}, ""},
      {"HoldsAReservedValue", [&](std::string& b) { twelve.SetEntry(b, 3, 0xFF3); },
       "reserved file=0 cluster=3 found=4083;"},
      {"HoldsABadCluster", [&](std::string& b) { twelve.SetEntry(b, 3, 0xFF7); }, "bad file=0 cluster=3;"},
      {"HoldsAFreeCluster", [&](std::string& b) { twelve.SetEntry(b, 3, 0); }, "free file=0 cluster=3;"},
      {"LeavesTheVolume", [&](std::string& b) { twelve.SetEntry(b, 3, 0xFE0); }, "outside file=0 cluster=3 found=4064;"},
  };
  for (const Case& c : floppyCases) {
    SCOPED_TRACE(std::string("floppy ") + c.Name);
    std::string bytes = floppy;
    c.Do(bytes);
    EXPECT_EQ(ChainFaults(bytes), c.Faults);
  }
}

// The FAT's copies compared as fsck.fat compares them, each entry of each
// copy, and each copy's first byte against the boot sector's media byte:
// FAT 1's media byte overwritten (as mtools then refuses the volume) on
// each kind of FAT, and FAT 2 changed at its very end.
TEST_F(FatVolumeTest, TheFatCopiesAreComparedEntryForEntry) {
  struct Case {
    const char* Name;
    testing_support::ImageKind Kind;
    long long Offset;
    bool DamageMedia;
    std::string Faults;
  };
  const Case cases[] = {
      {"Floppy", testing_support::ImageKind::kFloppy, 0, true,
       "media copy=1 found=0 meant=240;copies copy=2 entries=1 cluster=0 found=4080 meant=3840;"},
      {"Fat16", testing_support::ImageKind::kPartitioned, testing_support::kPartitionOffset, true,
       "media copy=1 found=0 meant=248;copies copy=2 entries=1 cluster=0 found=65528 meant=65280;"},
      {"Fat32", testing_support::ImageKind::kFat32, 0, true,
       "media copy=1 found=0 meant=248;copies copy=2 entries=1 cluster=0 found=268435448 meant=268435200;"},
      {"Fat32AsMade", testing_support::ImageKind::kFat32, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::MakeImage(c.Kind, image_, db_);
    if (c.DamageMedia) testing_support::DamageFatMediaByte(image_, c.Offset);
    MemoryImage image(ReadFile(image_));
    Volume volume;
    ASSERT_EQ(Words(volume.Open(image, 0)), "");
    std::vector<FatFault> faults;
    ASSERT_EQ(Words(volume.CompareFatCopies(&faults)), "");
    EXPECT_EQ(Described(faults), c.Faults);
  }

  // The last cluster's entry in FAT 2, and one in each 48 KiB block of it:
  // every block is compared, to its last entry.
  testing_support::MakeFat32Image(image_, db_);
  std::string bytes = ReadFile(image_);
  const Fat32 geometry(bytes);
  MemoryImage made(bytes);
  Volume volume;
  ASSERT_EQ(Words(volume.Open(made, 0)), "");
  const uint64_t fatBytes = (Le16(bytes, 36) | uint64_t{Le16(bytes, 38)} << 16) * geometry.SectorBytes;
  const uint64_t totalSectors = Le16(bytes, 32) | uint64_t{Le16(bytes, 34)} << 16;
  const uint32_t lastCluster = static_cast<uint32_t>(
      (totalSectors * geometry.SectorBytes - geometry.DataOffset) / geometry.ClusterBytes + 1);
  Fat32 second = geometry;
  second.FatOffset += fatBytes;
  second.SetEntry(bytes, lastCluster, 7);
  for (uint32_t c = 12288; c < lastCluster; c += 12288) second.SetEntry(bytes, c, 9);
  MemoryImage changed(bytes);
  ASSERT_EQ(Words(volume.Open(changed, 0)), "");
  std::vector<FatFault> faults;
  ASSERT_EQ(Words(volume.CompareFatCopies(&faults)), "");
  ASSERT_EQ(faults.size(), 1u) << Described(faults);
  EXPECT_EQ(faults[0].Count, 1 + (lastCluster - 1) / 12288);
  EXPECT_EQ(faults[0].Cluster, 12288u);
}

}  // namespace
}  // namespace fat
