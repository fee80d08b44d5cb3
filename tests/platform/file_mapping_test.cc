// Reads of the real machine served from a read-only mapping, by ReadAt or
// out of the Env's view: the same bytes as the file's own reads, and a file
// that shrinks under the mapping reads short (the store's code 100) instead
// of ending the process (SIGBUS; on Windows the read fault of a share cut
// short, or of Wine's Unix side). Built for both systems; under Wine too.
#include "platform/file_mapping.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/outside_cut.h"
#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

using testing_support::CutFromOutside;
using testing_support::NoOutsideCut;
using testing_support::ScopedSetting;
using testing_support::ScratchDir;
using testing_support::WriteFile;

constexpr size_t kRecord = 1246;
constexpr int kRecords = 40;  // ten or more pages, so a shrink leaves whole pages behind

std::string Records(int count) {
  std::string bytes;
  for (int r = 0; r < count; ++r) bytes.append(kRecord, static_cast<char>('A' + r % 26));
  return bytes;
}

class FileMappingTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) mappingOff_.emplace("STOCK_MAP_FILES", "off");
    path_ = dir_.File("stockdat.dta");
    WriteFile(path_, Records(kRecords));
    ASSERT_EQ(env_->OpenExisting(path_.c_str(), &handle_), 0);
  }
  void TearDown() override { env_->Close(handle_); }

  // Record r as ReadAt hands it over; "" when none of it arrived.
  std::string Read(int r) {
    std::string buf(kRecord, '\0');
    size_t done = 0;
    EXPECT_EQ(env_->ReadAt(handle_, int64_t{r} * kRecord, buf.data(), kRecord, &done), 0);
    buf.resize(done);
    return buf;
  }

  Env* env_ = DefaultEnv();
  ScratchDir dir_{ScratchDir::kAside};
  std::optional<ScopedSetting> mappingOff_;
  std::string path_;
  int handle_ = -1;
};

TEST_P(FileMappingTest, ReadsWhatTheFileHolds) {
  const std::string all = Records(kRecords);
  for (int r : {0, 1, 17, kRecords - 1}) EXPECT_EQ(Read(r), all.substr(r * kRecord, kRecord)) << r;
  EXPECT_EQ(Read(kRecords), "");

  // A record written after the file was opened: the same through the
  // mapping (shared with the page cache) and past its end (pread).
  const std::string record(kRecord, 'z');
  size_t done = 0;
  for (int r : {3, kRecords}) {
    ASSERT_EQ(env_->WriteAt(handle_, int64_t{r} * kRecord, record.data(), kRecord, &done), 0);
    EXPECT_EQ(Read(r), record) << r;
  }
}

TEST_P(FileMappingTest, AFileThatShrinksReadsShortAndNeverFaults) {
  if (const std::string why = NoOutsideCut(); !why.empty()) GTEST_SKIP() << why;
  const int faultsBefore = MappingFaults();
  const std::string all = Records(kRecords);
  ASSERT_EQ(Read(kRecords - 1), all.substr((kRecords - 1) * kRecord, kRecord));

  // Another program cuts the file to two records and a bit.
  ASSERT_TRUE(CutFromOutside(path_, 2 * kRecord + 100));

  EXPECT_EQ(Read(kRecords - 1), "");
  EXPECT_EQ(Read(20), "");
  EXPECT_EQ(Read(1), all.substr(kRecord, kRecord));
  EXPECT_EQ(Read(2), all.substr(2 * kRecord, 100));
  // A record can span two vanished pages: a fault for each.
  if (GetParam()) EXPECT_GE(MappingFaults() - faultsBefore, 1);
  else EXPECT_EQ(MappingFaults(), faultsBefore);

  // Grown again, the file is read as it now is.
  ASSERT_TRUE(CutFromOutside(path_, int64_t{kRecords} * kRecord));
  EXPECT_EQ(Read(kRecords - 1), std::string(kRecord, '\0'));
}

// The store copies records straight out of the Env's view. When one of
// those copies meets the shrink, the zero pages the guard put in are no
// record: the file's own reads take over, for that record and for one
// whose pages were already replaced.
TEST_P(FileMappingTest, AShrinkMetThroughTheViewIsReadAsTheFileNowIs) {
  if (const std::string why = NoOutsideCut(); !why.empty()) GTEST_SKIP() << why;
  const FileView view = env_->MappedView(handle_);
  if (!GetParam()) {
    EXPECT_EQ(view.Bytes, nullptr);
    return;
  }
  ASSERT_NE(view.Bytes, nullptr);
  ASSERT_EQ(view.Size, uint64_t{kRecords} * kRecord);
  const std::string all = Records(kRecords);
  std::string record(kRecord, '\0');
  ASSERT_TRUE(CopyFromView(view, 30 * kRecord, record.data(), kRecord));
  EXPECT_EQ(record, all.substr(30 * kRecord, kRecord));

  const int faultsBefore = MappingFaults();
  ASSERT_TRUE(CutFromOutside(path_, 2 * kRecord + 100));
  EXPECT_FALSE(CopyFromView(view, 30 * kRecord, record.data(), kRecord));
  EXPECT_EQ(Read(30), "");
  EXPECT_FALSE(CopyFromView(view, 30 * kRecord, record.data(), kRecord)) << "no copy from a lost view";
  EXPECT_FALSE(CopyFromView(view, kRecord, record.data(), kRecord));
  EXPECT_EQ(Read(1), all.substr(kRecord, kRecord));
  EXPECT_EQ(env_->MappedView(handle_).Bytes, view.Bytes) << "kept mapped until the close";
  EXPECT_GE(MappingFaults() - faultsBefore, 1);

  ASSERT_TRUE(CutFromOutside(path_, int64_t{kRecords} * kRecord));
  EXPECT_EQ(Read(30), std::string(kRecord, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Reads, FileMappingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& mapped) { return mapped.param ? "Mapped" : "Pread"; });

TEST(FileMapping, OnlyWhatIsGuardedIsCopied) {
  EXPECT_EQ(GuardMapping(nullptr, 4096).Bytes, nullptr);
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t out[8] = {};
  volatile std::sig_atomic_t lost = 0;
  const FileView view{bytes, sizeof bytes, &lost};
  EXPECT_TRUE(CopyFromView(view, 4, out, 4));
  EXPECT_EQ(out[0], 5);
  EXPECT_FALSE(CopyFromView(view, 6, out, 4));  // past the end
  EXPECT_FALSE(CopyFromView(view, ~uint64_t{0}, out, 1));
  EXPECT_FALSE(CopyFromView(FileView{}, 0, out, 0));
  lost = 1;
  EXPECT_FALSE(CopyFromView(view, 0, out, 4));

  // A pipe has no bytes to map.
  int pipeEnds[2];
#ifdef _WIN32
  ASSERT_EQ(::_pipe(pipeEnds, 4096, _O_BINARY), 0);
#else
  ASSERT_EQ(::pipe(pipeEnds), 0);
#endif
  std::unique_ptr<File> stream = Files()->StandardStream(pipeEnds[0]);
  std::unique_ptr<Mapping> mapping;
  EXPECT_EQ(stream->Map(&mapping).Errno(), ENODEV);
  stream.reset();
#ifdef _WIN32
  ::_close(pipeEnds[0]);
  ::_close(pipeEnds[1]);
#else
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
#endif
}

// A file the user may only read is opened for reading, and mapped all the
// same: the reports only read. On Windows, a file with the read-only mark.
TEST(FileMapping, AReadOnlyFileIsMapped) {
  ScratchDir dir{ScratchDir::kAside};
  const std::string path = dir.File("stockdat.dta");
  const std::string all = Records(kRecords);
  WriteFile(path, all);
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Env* env = DefaultEnv();
  int handle = -1;
  ASSERT_EQ(env->OpenExisting(path.c_str(), &handle), 0);
  const FileView view = env->MappedView(handle);
  ASSERT_NE(view.Bytes, nullptr);
  EXPECT_EQ(view.Size, all.size());
  std::string record(kRecord, '\0');
  ASSERT_TRUE(CopyFromView(view, 7 * kRecord, record.data(), kRecord));
  EXPECT_EQ(record, all.substr(7 * kRecord, kRecord));
  EXPECT_EQ(env->Close(handle), 0);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

// A file the system will not map (on Windows: CreateFileMapping refused) is
// read with its own reads, record for record the same.
TEST(FileMapping, AFileThatCannotBeMappedIsRead) {
  ScratchDir dir{ScratchDir::kAside};
  const std::string path = dir.File("stockdat.dta");
  const std::string all = Records(kRecords);
  WriteFile(path, all);
  testing_support::FaultyFileSystem files;
  files.Only(testing_support::FileCall::kRead);
  files.FailAt(1, ENODEV);  // the mapping, the first read of the open
  const testing_support::FaultyFileSystem::Installed installed(files);
  Env* env = DefaultEnv();
  int handle = -1;
  ASSERT_EQ(env->OpenExisting(path.c_str(), &handle), 0);
  EXPECT_EQ(files.Failed(), 1);
  EXPECT_EQ(env->MappedView(handle).Bytes, nullptr);
  for (int r : {0, 17, kRecords - 1}) {
    std::string record(kRecord, '\0');
    size_t done = 0;
    ASSERT_EQ(env->ReadAt(handle, int64_t{r} * kRecord, record.data(), kRecord, &done), 0);
    EXPECT_EQ(done, kRecord);
    EXPECT_EQ(record, all.substr(r * kRecord, kRecord)) << r;
  }
  EXPECT_EQ(env->Close(handle), 0);
}

// More files open than there are guarded places: those past them are read
// with the files' own reads, and every one reads what it holds.
TEST(FileMapping, FilesPastTheGuardedPlacesReadAlike) {
  ScratchDir dir{ScratchDir::kAside};
  Env* env = DefaultEnv();
  std::vector<int> handles;
  for (int f = 0; f < kMaxGuardedMappings + 6; ++f) {
    const std::string path = dir.File("file" + std::to_string(f));
    WriteFile(path, std::string(5000, static_cast<char>('a' + f % 26)));
    int handle = -1;
    ASSERT_EQ(env->OpenExisting(path.c_str(), &handle), 0) << f;
    handles.push_back(handle);
  }
  for (size_t f = 0; f < handles.size(); ++f) {
    char byte = 0;
    size_t done = 0;
    ASSERT_EQ(env->ReadAt(handles[f], 4999, &byte, 1, &done), 0);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(byte, static_cast<char>('a' + f % 26)) << f;
  }
  for (int handle : handles) EXPECT_EQ(env->Close(handle), 0);
}

}  // namespace
}  // namespace platform::testing
