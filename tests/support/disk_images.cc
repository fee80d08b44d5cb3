/*
 * Builds FAT images by running outside tools one after another and throws std::runtime_error at
 * the first one that fails. Each maker first gets rid of an old image, then partitions it where
 * the kind asks for that, formats it, and last copies the stock files in through CopyIn. Volumes
 * inside a partition are reached by their offset, which has to agree between the sfdisk script,
 * mkfs.fat and mtools. DamageFatMediaByte stands apart and edits a finished image directly.
 */
#include "tests/support/disk_images.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace testing_support {
namespace {

constexpr const char* kStockFiles[] = {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};
constexpr char kMkfs[] = "/usr/sbin/mkfs.fat";
constexpr char kSfdisk[] = "/usr/sbin/sfdisk";
constexpr char kMcopy[] = "/usr/bin/mcopy";
constexpr char kMmd[] = "/usr/bin/mmd";
constexpr char kMdel[] = "/usr/bin/mdel";

// `input` carries the script that sfdisk reads; the other tools are run without it. Any end other
// than exit code 0 throws, so no later step works on a half-made image.
void Run(const std::string& program, std::vector<std::string> args, const std::string& input = "") {
  RunOptions options;
  options.Args = std::move(args);
  options.Input = input;
  // mtools refuses images whose geometry it doubts unless told not to.
  options.Env = {{"MTOOLS_SKIP_CHECK", "1"}};
  const RunResult run = RunProgram(program, options);
  if (!run.Exited(0)) throw std::runtime_error(program + " failed: " + run.Describe());
}

std::string Upper(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return name;
}

// `image` may end in "@@" and a byte offset, which is how mtools finds a volume inside a larger
// file. With directory "STOCK" and `upper` set, codex.idx goes to "::STOCK/CODEX.IDX"; the
// directory is made first because mcopy does not make it.
void CopyIn(const std::string& image, const std::string& database, const std::string& directory, bool upper) {
  if (!directory.empty()) Run(kMmd, {"-i", image, "::" + directory});
  for (const char* name : kStockFiles) {
    const std::string target = "::" + (directory.empty() ? "" : directory + "/") + (upper ? Upper(name) : name);
    Run(kMcopy, {"-i", image, database + "/" + name, target});
  }
}

}  // namespace

// Stops at the first tool that is absent; `whyNot` is written only when the result is false.
bool DiskImageToolsAvailable(std::string* whyNot) {
  for (const char* tool : {kMkfs, kSfdisk, kMcopy, kMmd, kMdel}) {
    if (::access(tool, X_OK) != 0) {
      *whyNot = std::string(tool) + " is not installed (tools/setup.sh installs dosfstools, fdisk and mtools)";
      return false;
    }
  }
  return true;
}

void DamageFatMediaByte(const std::string& image, long long volumeOffset) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char boot[16] = {};
  file.seekg(volumeOffset);
  if (!file.read(reinterpret_cast<char*>(boot), sizeof boot)) throw std::runtime_error("cannot read " + image);
  // Both fields are little-endian: bytes 00 02 give 0 | 2 << 8 = 512. With one reserved sector,
  // FAT 1 then starts 512 bytes into the volume.
  const long long bytesPerSector = boot[11] | (boot[12] << 8);
  const long long reservedSectors = boot[14] | (boot[15] << 8);
  file.seekp(volumeOffset + reservedSectors * bytesPerSector);
  // The flush brings a write error out here, where it can throw; the destructor would swallow it.
  if (!file.put('\0') || !file.flush()) throw std::runtime_error("cannot write " + image);
}

void MakeFloppyImage(const std::string& image, const std::string& database, const std::string& directory) {
  ::unlink(image.c_str());  // mkfs.fat makes a new file only
  // mkfs.fat counts in blocks of 1024 bytes, so 1440 makes 1,474,560 bytes.
  Run(kMkfs, {"-C", "-F", "12", image, "1440"});
  CopyIn(image, database, directory, true);
}

void MakePartitionedImage(const std::string& image, const std::string& database, const std::string& directory) {
  constexpr long long kSectors = 40LL * 1024 * 1024 / 512;
  {
    RunOptions options;
    // The path arrives as $0 and is quoted, so blanks in it do no harm. Removing the file first
    // makes truncate start from nothing, and all 40 MiB read as zeros.
    options.Args = {"-c", "rm -f \"$0\" && truncate -s 40M \"$0\"", image};
    if (!RunProgram("/bin/sh", options).Exited(0)) throw std::runtime_error("cannot make " + image);
  }
  // Start 2048 is kPartitionOffset / 512, and the two must change together. Without a size the
  // partition takes the rest of the disk.
  Run(kSfdisk, {"-q", image}, "start=2048, type=06\n");
  // (81920 - 2048) / 2 = 39936 KiB, which keeps the file system within the partition.
  const long long partitionKiB = (kSectors - kPartitionOffset / 512) / 2;
  Run(kMkfs, {"-F", "16", "--offset=" + std::to_string(kPartitionOffset / 512), image, std::to_string(partitionKiB)});
  CopyIn(image + "@@" + std::to_string(kPartitionOffset), database, directory, true);
}

void MakeExtendedImage(const std::string& image, const std::string& database, const std::string& directory) {
  {
    RunOptions options;
    options.Args = {"-c", "rm -f \"$0\" && truncate -s 40M \"$0\"", image};
    if (!RunProgram("/bin/sh", options).Exited(0)) throw std::runtime_error("cannot make " + image);
  }
  // C: a primary FAT12 partition, then an extended partition holding D:
  // (FAT12) and E: (FAT16, the rest), as DOS's FDISK laid disks out.
  Run(kSfdisk, {"-q", image},
      "start=2048, size=16384, type=01\nstart=18432, type=05\nsize=16384, type=01\ntype=0e\n");
  // These must match what sfdisk lays out: C: ends at 2048 + 16384 = 18432, where the extended
  // partition begins. Each logical drive lies 2048 sectors after its own table, so D: starts at
  // 20480 and E: at 36864 + 2048 = 38912, leaving 81920 - 38912 = 43008 sectors.
  const struct {
    long long FirstSector;
    long long Sectors;
    const char* Bits;
  } volumes[] = {{2048, 16384, "12"}, {kLogicalDriveOffsets[0] / 512, 16384, "12"},
                 {kLogicalDriveOffsets[1] / 512, 43008, "16"}};
  for (const auto& v : volumes) {
    Run(kMkfs, {"-F", v.Bits, "--offset=" + std::to_string(v.FirstSector), image, std::to_string(v.Sectors / 2)});
  }
  CopyIn(image + "@@" + std::to_string(kLogicalDriveOffsets[1]), database, directory, true);
}

void MakeFragmentedImage(const std::string& image, const std::string& database) {
  ::unlink(image.c_str());
  Run(kMkfs, {"-C", "-F", "12", image, "1440"});
  // File i fills i % 3 + 1 clusters of 512 bytes; the even ones go again,
  // leaving 450 holes of 1, 3, 2, 1, 3, 2 ... clusters (900 in all): more
  // than the databases the tests make need, so every file lies in pieces.
  constexpr int kFillers = 900;
  const std::string fill = image + ".fill";
  // A call that threw midway leaves this directory behind, so it is cleared before use as well as
  // after.
  std::filesystem::remove_all(fill);
  std::filesystem::create_directory(fill);
  std::vector<std::string> copy = {"-i", image};
  std::vector<std::string> remove = {"-i", image};
  for (int i = 0; i < kFillers; ++i) {
    const std::string name = "F" + std::to_string(i) + ".BIN";
    WriteFile(fill + "/" + name, std::string(static_cast<size_t>(i % 3 + 1) * 512, 'f'));
    copy.push_back(fill + "/" + name);
    if (i % 2 == 0) remove.push_back("::FILL/" + name);
  }
  copy.push_back("::FILL");
  // The fillers need a subdirectory, as the fixed root directory of a 1.44 MiB floppy has only 224
  // entries.
  Run(kMmd, {"-i", image, "::FILL"});
  Run(kMcopy, copy);
  // Deleting waits until every filler is in; otherwise later fillers would fill the holes again.
  Run(kMdel, remove);
  std::filesystem::remove_all(fill);
  CopyIn(image, database, "", true);
}

void MakeImage(ImageKind kind, const std::string& image, const std::string& database) {
  switch (kind) {
    case ImageKind::kFloppy:
      return MakeFloppyImage(image, database);
    case ImageKind::kPartitioned:
      return MakePartitionedImage(image, database, "STOCK");
    case ImageKind::kFat32:
      return MakeFat32Image(image, database);
    case ImageKind::kLogicalDrive:
      return MakeExtendedImage(image, database, "STOCK");
    case ImageKind::kFragmented:
      return MakeFragmentedImage(image, database);
  }
}

void MakeFat32Image(const std::string& image, const std::string& database) {
  ::unlink(image.c_str());
  // One sector per cluster gives a volume this small the 65525 clusters or more that FAT32
  // requires.
  Run(kMkfs, {"-C", "-F", "32", "-s", "1", image, "65536"});
  CopyIn(image, database, "", false);
}

}  // namespace testing_support
