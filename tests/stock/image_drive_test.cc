// Drives that are disk images, as the drives select them and the image
// layer serves them, over the real machine (DefaultEnv) and over a machine
// in memory whose files hold the same images' bytes: a file opened in an image reads from that image
// whatever is selected later, a selection that fails leaves the image in
// use as it was and says why, and nothing in an image is made or written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "images/disk_image.h"
#include "platform/env.h"
#include "platform/file_view.h"
#include "images/image_env.h"
#include "dos/system.h"
#include "stock/data_drive.h"
#include "tests/support/disk_images.h"
#include "tests/support/memory_env.h"
#include "tests/support/scratch_dir.h"

namespace stock::testing {
namespace {

using platform::CopyFromView;
using platform::Env;
using platform::FileView;
using platform::ImageEnv;
using platform::ImageProblemText;
using testing_support::ScratchDir;
using testing_support::WorkingDirectoryGuard;
using testing_support::WriteFile;

constexpr const char* kStockFiles[] = {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};

// A machine in memory with directories: the paths in Directories can be
// selected, as a real machine's directories can.
class MemoryMachine : public testing_support::MemoryEnv {
 public:
  std::set<std::string> Directories;
  base::Status SelectDirectory(const char* path) override {
    return Directories.count(path) != 0 ? base::Status::Ok() : MemoryEnv::SelectDirectory(path);
  }
};

enum class Machine { kReal, kMemory };

// Two floppies whose stock files differ in every byte, a third with its
// files in STOCK, and a file that is no image at all.
class ImageDriveTest : public ::testing::TestWithParam<Machine> {
 protected:
  void SetUp() override {
    if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
    MakeFilled(first_, 'F');
    MakeFilled(second_, 'S');
    MakeFilled(nested_, 'N', "STOCK");
    WriteFile(damaged_, std::string(4096, '\xF6'));
    if (GetParam() == Machine::kMemory) {
      for (const std::string& file : {first_, second_, nested_, damaged_}) {
        memory_.Files[file] = testing_support::ReadFileBytes(file);
      }
      memory_.Directories.insert(scratch_.Path());
    }
    layer_ = std::make_unique<ImageEnv>(GetParam() == Machine::kMemory ? &memory_ : platform::DefaultEnv());
    previousEnv_ = platform::SetEnv(layer_.get());
    previousDrives_ = SetImageDrives(layer_.get());
  }

  void TearDown() override {
    if (layer_ == nullptr) return;
    // A directory again, so that the layer lets go of every image.
    EXPECT_EQ(SelectDataPlace(scratch_.Path().c_str()).ToString(), "OK");
    SetImageDrives(previousDrives_);
    platform::SetEnv(previousEnv_);
  }

  void MakeFilled(const std::string& image, char fill, const std::string& directory = "") {
    const std::string database = scratch_.File(std::string("db-") + fill);
    std::filesystem::create_directory(database);
    // Longer than a cluster, so that a read crosses from one to the next.
    for (const char* name : kStockFiles) WriteFile(database + "/" + name, std::string(3000, fill));
    testing_support::MakeFloppyImage(image, database, directory);
  }

  // The 8 bytes at `offset` of an open file, as text.
  static std::string ReadEight(Env* env, int handle, int64_t offset) {
    char bytes[8] = {};
    size_t done = 0;
    if (env->ReadAt(handle, offset, bytes, sizeof bytes, &done) != 0) return "(error)";
    return std::string(bytes, done);
  }

  Env* Machine() { return layer_.get(); }

  ScratchDir scratch_{ScratchDir::kAside};
  WorkingDirectoryGuard guard_;
  const std::string first_ = scratch_.File("first.img");
  const std::string second_ = scratch_.File("second.img");
  const std::string nested_ = scratch_.File("nested.img");
  const std::string damaged_ = scratch_.File("damaged.img");
  MemoryMachine memory_;
  std::unique_ptr<ImageEnv> layer_;  // over memory_ or the real machine, the current Env
  Env* previousEnv_ = nullptr;
  ImageEnv* previousDrives_ = nullptr;
};

TEST_P(ImageDriveTest, AFileReadsFromItsOwnImageAfterTheDriveChanges) {
  Env* env = Machine();
  ASSERT_EQ(SelectDataPlace(first_.c_str()).ToString(), "OK");
  int handle = -1;
  ASSERT_EQ(env->OpenExisting("stockdat.dta", &handle), 0);
  // Another image, then a plain directory: the open file still reads the
  // first image's bytes, across a cluster boundary too.
  const std::string afterwards[] = {second_, scratch_.Path()};
  for (const std::string& place : afterwards) {
    SCOPED_TRACE(place);
    ASSERT_EQ(SelectDataPlace(place.c_str()).ToString(), "OK");
    EXPECT_EQ(ReadEight(env, handle, 0), "FFFFFFFF");
    EXPECT_EQ(ReadEight(env, handle, 508), "FFFFFFFF");
    int64_t size = 0;
    EXPECT_EQ(env->FileSize(handle, &size), 0);
    EXPECT_EQ(size, 3000);
  }
  EXPECT_EQ(env->Close(handle), 0);
}

TEST_P(ImageDriveTest, AFailedSelectionLeavesTheImageInUseAndSaysWhy) {
  Env* env = Machine();
  ASSERT_EQ(SelectDataPlace(first_.c_str()).ToString(), "OK");
  const struct {
    std::string Place;
    std::string Says;
  } failing[] = {
      {damaged_, damaged_ + " is no FAT disk image that can be read: it holds neither a FAT boot sector nor a "
                            "partition table"},
      {first_ + "::NOWHERE", first_ + ": there is no directory NOWHERE"},
      {first_ + "@3", first_ + "@3 is no FAT disk image that can be read: its partition 3 is empty"},
      {scratch_.File("missing.img::STOCK"), scratch_.File("missing.img") + " does not exist"},
      // Neither a directory nor an image, and not written as an image's:
      // nothing to say about images.
      {scratch_.File("missing"), ""},
  };
  for (const auto& [place, says] : failing) {
    SCOPED_TRACE(place);
    const base::Status selected = SelectDataPlace(place.c_str());
    EXPECT_FALSE(selected.IsOk());
    EXPECT_EQ(ImageProblemText(selected), says);
    EXPECT_EQ(platform::DataLocation(), first_);
    int handle = -1;
    ASSERT_EQ(env->OpenExisting("codex.idx", &handle), 0);
    EXPECT_EQ(ReadEight(env, handle, 0), "FFFFFFFF");
    EXPECT_EQ(env->Close(handle), 0);
  }
}

TEST_P(ImageDriveTest, TheImageIsWhereTheFilesAreLookedForAndNothingIsMadeInIt) {
  Env* env = Machine();
  ASSERT_EQ(SelectDataPlace(nested_.c_str()).ToString(), "OK");
  EXPECT_EQ(platform::DataLocation(), nested_);
  EXPECT_EQ(LocationsBelowHolding("stockdat.dta"), std::vector<std::string>{nested_ + "::STOCK"});
  int handle = -1;
  EXPECT_EQ(env->OpenExisting("stockdat.dta", &handle), ENOENT) << "the root holds none";
  EXPECT_EQ(env->CreateNew("stockdat.dta", &handle), EROFS);

  ASSERT_EQ(SelectDataPlace((nested_ + "::stock").c_str()).ToString(), "OK");
  EXPECT_EQ(platform::DataLocation(), nested_ + "::stock");
  EXPECT_EQ(env->CreateNew("STOCKDAT.DTA", &handle), EEXIST);
  ASSERT_EQ(env->OpenExisting("Typex.Idx", &handle), 0);
  size_t done = 0;
  EXPECT_EQ(env->WriteAt(handle, 0, "x", 1, &done), EBADF);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(ReadEight(env, handle, 2996), "NNNN") << "short at the end";
  EXPECT_EQ(env->Close(handle), 0);
}

// A file that lies in one run of clusters is viewed in the image's own
// mapping, where the machine maps the image: the bytes its reads give. One
// in pieces has no view, nor has any file of an image held in memory.
TEST_P(ImageDriveTest, AFileInOneRunIsViewedInTheImagesMapping) {
  const std::string database = scratch_.File("db-view");
  std::filesystem::create_directory(database);
  std::string data(3000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 % 251);
  for (const char* name : kStockFiles) WriteFile(database + "/" + name, std::string(3000, 'i'));
  WriteFile(database + "/stockdat.dta", data);
  const std::string whole = scratch_.File("whole.img");
  const std::string pieces = scratch_.File("pieces.img");
  testing_support::MakeFloppyImage(whole, database);
  testing_support::MakeFragmentedImage(pieces, database);
  if (GetParam() == Machine::kMemory) {
    for (const std::string& image : {whole, pieces}) memory_.Files[image] = testing_support::ReadFileBytes(image);
  }
  Env* env = Machine();
  for (const std::string& image : {whole, pieces}) {
    SCOPED_TRACE(image);
    ASSERT_EQ(SelectDataPlace(image.c_str()).ToString(), "OK");
    int handle = -1;
    ASSERT_EQ(env->OpenExisting("stockdat.dta", &handle), 0);
    std::string read(data.size(), '\0');
    size_t done = 0;
    ASSERT_EQ(env->ReadAt(handle, 0, read.data(), read.size(), &done), 0);
    EXPECT_EQ(read, data);
    const FileView view = env->MappedView(handle);
    if (GetParam() == Machine::kMemory || image == pieces) {
      EXPECT_EQ(view.Bytes, nullptr);
    } else {
      ASSERT_NE(view.Bytes, nullptr);
      EXPECT_EQ(view.Size, data.size());
      std::string copied(data.size(), '\0');
      ASSERT_TRUE(CopyFromView(view, 0, copied.data(), copied.size()));
      EXPECT_EQ(copied, data);
      EXPECT_FALSE(CopyFromView(view, 2999, copied.data(), 2)) << "no byte past the file's end";
    }
    EXPECT_EQ(env->Close(handle), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, ImageDriveTest, ::testing::Values(Machine::kReal, Machine::kMemory),
                         [](const ::testing::TestParamInfo<Machine>& machine) {
                           return machine.param == Machine::kReal ? std::string("Real") : std::string("Memory");
                         });

}  // namespace
}  // namespace stock::testing
