// Drives that are disk images: a FAT12 floppy, a partitioned FAT16 hard
// disk with the database in a directory, a FAT32 volume with long names, a
// logical drive of an extended partition, a floppy whose files lie in
// pieces (most records crossing from one to the next). Both
// programs print from an image byte for byte what they print from the same
// database in a directory; a damaged image ends in a message or the store's
// code, never a crash or a hang; and no run changes the image, its bytes or
// its time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/support/disk_images.h"
#include "tests/support/test_env.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

using Kind = testing_support::ImageKind;

struct ImageCase {
  const char* Name;
  Kind Make;
  const char* Suffix;  // what follows the image's path in STOCK_DRIVE_C
};

constexpr ImageCase kImages[] = {
    {"Floppy", Kind::kFloppy, ""},
    {"PartitionedWithADirectory", Kind::kPartitioned, "::stock"},
    {"PartitionChosenBackslashes", Kind::kPartitioned, "@1::\\STOCK\\"},
    {"Fat32LongNames", Kind::kFat32, ""},
    {"LogicalDriveE", Kind::kLogicalDrive, "@6::STOCK"},
    {"FloppyInPieces", Kind::kFragmented, ""},
};

class DiskImageTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
    clockStart_ = kClockStart;
    GenerateDatabase(drive_, 150);
  }

  void Make(Kind kind) {
    testing_support::MakeImage(kind, image_, drive_);
    SetOldModificationTime(image_);
    imageBytes_ = ReadFile(image_);
  }

  // The image is as it was made, its time included.
  void ExpectImageUnchanged() {
    EXPECT_TRUE(ReadFile(image_) == imageBytes_) << "the image changed";
    EXPECT_TRUE(HasOldModificationTime(image_)) << "the image was written";
  }

  FaultRun RunOnImage(const Program& program, const std::string& suffix = "") {
    return Run(program, printerFile_, {{"STOCK_DRIVE_C", image_ + suffix}});
  }

  const std::string image_ = scratch_.File("disk.img");
  std::string imageBytes_;
};

class ImageKindTest : public DiskImageTest, public testing::WithParamInterface<MatrixRun<ImageCase>> {};

TEST_P(ImageKindTest, PrintsAsFromTheDirectoryAndLeavesTheImageAlone) {
  const Program& program = GetParam().Report;
  const FaultRun fromDirectory = Run(program);
  ASSERT_TRUE(fromDirectory.Process.Exited(0)) << fromDirectory.Process.Describe();
  const std::string expected = ReadFile(printerFile_);
  Make(GetParam().Fault.Make);

  const FaultRun run = RunOnImage(program, GetParam().Fault.Suffix);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr, "");
  EXPECT_TRUE(ReadFile(printerFile_) == expected) << "the printout differs from the directory's";
  EXPECT_EQ(run.Screen, fromDirectory.Screen);
  ExpectImageUnchanged();
  EXPECT_TRUE(fs::is_empty(work_)) << "a file was made in the working directory";

  // The image named on the command line, as a directory may be.
  args_ = {image_ + GetParam().Fault.Suffix};
  const FaultRun named = Run(program);
  EXPECT_TRUE(named.Process.Exited(0)) << named.Process.Describe();
  EXPECT_TRUE(ReadFile(printerFile_) == expected) << "the printout differs from the directory's";
  ExpectImageUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Images, ImageKindTest, testing::ValuesIn(ForEachProgram(std::span(kImages))),
                         MatrixRunName<ImageCase>);

// --- the user's mistakes: a directory or partition the image does not
// have, an image that is not there (the image's root above the database is
// start_refusals_test.cc's)

class ImagePlaceTest : public DiskImageTest, public testing::WithParamInterface<Program> {};

TEST_P(ImagePlaceTest, AnImagePathThatNamesNothingEndsTheRunWithExitTwo) {
  Make(Kind::kPartitioned);
  const struct {
    std::string Argument;
    std::string Says;
  } mistakes[] = {
      {image_ + "::NOPE", image_ + ": there is no directory NOPE"},
      {image_ + "@3::STOCK", image_ + "@3::STOCK is no FAT disk image that can be read: its partition 3 is empty"},
      {scratch_.File("other.img") + "::STOCK", scratch_.File("other.img") + " does not exist"},
  };
  for (const auto& m : mistakes) {
    SCOPED_TRACE(m.Argument);
    args_ = {m.Argument};
    const FaultRun run = Run(GetParam());
    EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
    EXPECT_EQ(run.Process.Stderr, std::string(GetParam().Name) + ": " + m.Says +
                                      "; no stock file was looked for or created\n");
    EXPECT_TRUE(fs::is_empty(work_)) << "a file was made in the working directory";
    ExpectImageUnchanged();
  }
}

// An "@" after the image that is no partition number is a mistake in the
// path, never a directory's name: not even one an earlier run made.
TEST_P(ImagePlaceTest, AWrongPartitionMarkEndsTheRunWithExitTwoAndMakesNothing) {
  Make(Kind::kPartitioned);
  fs::create_directory(image_ + "@100");
  const std::string marks[] = {"@100", "@0", "@-1", "@", "@01", "@x", "@123456789012345678901", "@100::STOCK"};
  for (const std::string& mark : marks) {
    SCOPED_TRACE(mark);
    args_ = {image_ + mark};
    const FaultRun run = Run(GetParam());
    EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
    const std::string imagePart = image_ + mark.substr(0, mark.find("::"));
    EXPECT_EQ(run.Process.Stderr, std::string(GetParam().Name) + ": " + imagePart +
                                      ": a partition is @1 to @99; no stock file was looked for or created\n");
    EXPECT_TRUE(fs::is_empty(work_)) << "a file was made in the working directory";
    EXPECT_TRUE(fs::is_empty(image_ + "@100")) << "a file was made in the directory named like a partition";
    ExpectImageUnchanged();
  }
  // With no image before it, "@" is still no part of a name to be made.
  args_ = {scratch_.File("new@dir")};
  const FaultRun missing = Run(GetParam());
  EXPECT_TRUE(missing.Process.Exited(2)) << missing.Process.Describe();
  EXPECT_EQ(missing.Process.Stderr, std::string(GetParam().Name) + ": " + scratch_.File("new@dir") +
                                        ": a partition is @1 to @99; a directory with @ in its name is used only "
                                        "once it exists; no stock file was looked for or created\n");
  EXPECT_FALSE(fs::exists(scratch_.File("new@dir")));
}

// A directory really named with an "@", and no image before it, is read as
// any directory.
TEST_P(ImagePlaceTest, AnExistingDirectoryWithAnAtInItsNameIsRead) {
  const FaultRun fromDirectory = Run(GetParam());
  ASSERT_TRUE(fromDirectory.Process.Exited(0)) << fromDirectory.Process.Describe();
  const std::string expected = ReadFile(printerFile_);
  const std::string named = scratch_.File("stock@home");
  fs::copy(drive_, named);
  args_ = {named};
  const FaultRun run = Run(GetParam());
  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr, "");
  EXPECT_TRUE(ReadFile(printerFile_) == expected) << "the printout differs from the directory's";
}

INSTANTIATE_TEST_SUITE_P(Programs, ImagePlaceTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& p) { return std::string(p.param.Name); });

// --- a file missing, and damage

uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}

// Sets the first FAT's entry of `cluster` in a FAT12 floppy image.
void SetFat12Entry(std::string& b, uint32_t cluster, uint32_t value) {
  const size_t at = Le16(b, 14) * Le16(b, 11) + cluster + cluster / 2;
  uint32_t pair = Le16(b, at);
  pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
  b[at] = static_cast<char>(pair & 0xFF);
  b[at + 1] = static_cast<char>(pair >> 8);
}

struct ImageDamage {
  const char* Name;
  // The floppy's bytes changed; stockdat.dta holds clusters 2, 3, ...
  std::function<void(std::string&)> Damage;
  int Code;            // the fatal report's code; 0: the drive is refused and said so
  const char* File;    // the report's file
  const char* Says;    // for a refused drive: what stderr says of the image
};

class ImageDamageTest : public DiskImageTest, public testing::WithParamInterface<MatrixRun<ImageDamage>> {};

TEST_P(ImageDamageTest, EndsInTheReportOrASaidRefusalAndChangesNothing) {
  const ImageDamage& damage = GetParam().Fault;
  Make(Kind::kFloppy);
  damage.Damage(imageBytes_);
  testing_support::WriteFile(image_, imageBytes_);
  SetOldModificationTime(image_);

  const FaultRun run = RunOnImage(GetParam().Report);

  EXPECT_EQ(run.Process.Signal, 0) << run.Process.Describe();
  if (damage.Code == 0) {
    // The drive does not exist: said, and the run goes on in the working
    // directory as for any missing drive.
    EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    EXPECT_NE(run.Process.Stderr.find("drive C does not exist: STOCK_DRIVE_C=" + image_ + " is no FAT disk image "
                                      "that can be read: " + damage.Says),
              std::string::npos)
        << run.Process.Stderr;
  } else {
    EXPECT_TRUE(EndedInFatalReport(run));
    // RECSTOR.ERR is written where the program started: the image is never
    // written.
    ExpectErrorFile(work_ + "/RECSTOR.ERR", damage.Code, damage.File, 0);
    ExpectErrorBox(run.Screen, damage.Code, InfoLine::kReportWritten);
  }
  ExpectImageUnchanged();
}

const ImageDamage kDamages[] = {
    {"BadBootSector", [](std::string& b) { std::fill(b.begin(), b.begin() + 512, '\0'); }, 0, "",
     "it holds neither a FAT boot sector nor a partition table"},
    {"ChainLoops", [](std::string& b) { SetFat12Entry(b, 3, 2); }, EIO, "stockdat.dta", nullptr},
    {"ChainLeavesTheVolume", [](std::string& b) { SetFat12Entry(b, 3, 0xFEF); }, EIO, "stockdat.dta", nullptr},
    // Two clusters of 512 bytes hold less than the header record.
    {"ChainShorterThanTheFile", [](std::string& b) { SetFat12Entry(b, 3, 0xFFF); }, 100, "stockdat.dta", nullptr},
    {"ImageCutShort", [](std::string& b) { b.resize(100000); }, 100, "codex.idx", nullptr},
    {"IndexMissing", [](std::string& b) {
       // typex.idx's directory entry marked deleted: the file cannot be created in the image.
       const size_t root = Le16(b, 14) * Le16(b, 11) + b[16] * Le16(b, 22) * Le16(b, 11);
       b[root + 3 * 32] = static_cast<char>(0xE5);
     },
     EROFS, "typex.idx", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Damage, ImageDamageTest, testing::ValuesIn(ForEachProgram(std::span(kDamages))),
                         MatrixRunName<ImageDamage>);

}  // namespace
}  // namespace faults
