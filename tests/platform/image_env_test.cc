// Drives that are disk images, as the Env serves them: a file opened in an
// image reads from that image whatever is selected later, and a selection
// that fails leaves the image in use as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "tests/support/disk_images.h"
#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

using testing_support::ScratchDir;
using testing_support::WorkingDirectoryGuard;
using testing_support::WriteFile;

constexpr const char* kStockFiles[] = {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};

// Two floppies whose stock files differ in every byte, and a file that is
// no image at all.
class ImageDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
    MakeFilled(first_, 'F');
    MakeFilled(second_, 'S');
    WriteFile(damaged_, std::string(4096, '\xF6'));
  }

  void MakeFilled(const std::string& image, char fill) {
    const std::string database = scratch_.File(std::string("db-") + fill);
    std::filesystem::create_directory(database);
    // Longer than a cluster, so that a read crosses from one to the next.
    for (const char* name : kStockFiles) WriteFile(database + "/" + name, std::string(3000, fill));
    testing_support::MakeFloppyImage(image, database);
  }

  // The 8 bytes at `offset` of an open file, as text.
  static std::string ReadEight(Env* env, int handle, int64_t offset) {
    char bytes[8] = {};
    size_t done = 0;
    if (env->ReadAt(handle, offset, bytes, sizeof bytes, &done) != 0) return "(error)";
    return std::string(bytes, done);
  }

  Env* Machine() { return DefaultEnv(); }

  ScratchDir scratch_{ScratchDir::kAside};
  WorkingDirectoryGuard guard_;
  const std::string first_ = scratch_.File("first.img");
  const std::string second_ = scratch_.File("second.img");
  const std::string damaged_ = scratch_.File("damaged.img");
};

TEST_F(ImageDriveTest, AFileReadsFromItsOwnImageAfterTheDriveChanges) {
  Env* env = Machine();
  ASSERT_TRUE(env->SelectDirectory(first_.c_str()));
  int handle = -1;
  ASSERT_EQ(env->OpenExisting("stockdat.dta", &handle), 0);
  // Another image, then a plain directory: the open file still reads the
  // first image's bytes, across a cluster boundary too.
  const std::string afterwards[] = {second_, scratch_.Path()};
  for (const std::string& place : afterwards) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(env->SelectDirectory(place.c_str()));
    EXPECT_EQ(ReadEight(env, handle, 0), "FFFFFFFF");
    EXPECT_EQ(ReadEight(env, handle, 508), "FFFFFFFF");
    int64_t size = 0;
    EXPECT_EQ(env->FileSize(handle, &size), 0);
    EXPECT_EQ(size, 3000);
  }
  EXPECT_EQ(env->Close(handle), 0);
}

TEST_F(ImageDriveTest, AFailedSelectionLeavesTheImageInUse) {
  Env* env = Machine();
  ASSERT_TRUE(env->SelectDirectory(first_.c_str()));
  const std::string failing[] = {
      damaged_,                           // no FAT volume
      first_ + "::NOWHERE",               // no such directory
      first_ + "@3",                      // no partition table
      scratch_.File("missing.img::STOCK"),  // no image
  };
  for (const std::string& place : failing) {
    SCOPED_TRACE(place);
    EXPECT_FALSE(env->SelectDirectory(place.c_str()));
    EXPECT_EQ(env->DataLocation(), first_);
    int handle = -1;
    ASSERT_EQ(env->OpenExisting("codex.idx", &handle), 0);
    EXPECT_EQ(ReadEight(env, handle, 0), "FFFFFFFF");
    EXPECT_EQ(env->Close(handle), 0);
  }
}

}  // namespace
}  // namespace platform::testing
