// Reads of the real machine served from a read-only mapping: the same bytes
// as pread, and a file that shrinks under the mapping reads short (the
// store's code 100) instead of ending the process by SIGBUS.
#include "platform/file_mapping.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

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
  const int faultsBefore = MappingFaults();
  const std::string all = Records(kRecords);
  ASSERT_EQ(Read(kRecords - 1), all.substr((kRecords - 1) * kRecord, kRecord));

  // Another program cuts the file to two records and a bit.
  ASSERT_EQ(::truncate(path_.c_str(), 2 * kRecord + 100), 0);

  EXPECT_EQ(Read(kRecords - 1), "");
  EXPECT_EQ(Read(20), "");
  EXPECT_EQ(Read(1), all.substr(kRecord, kRecord));
  EXPECT_EQ(Read(2), all.substr(2 * kRecord, 100));
  // A record can span two vanished pages: a fault for each.
  if (GetParam()) EXPECT_GE(MappingFaults() - faultsBefore, 1);
  else EXPECT_EQ(MappingFaults(), faultsBefore);

  // Grown again, the file is read as it now is.
  ASSERT_EQ(::truncate(path_.c_str(), int64_t{kRecords} * kRecord), 0);
  EXPECT_EQ(Read(kRecords - 1), std::string(kRecord, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Reads, FileMappingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& mapped) { return mapped.param ? "Mapped" : "Pread"; });

TEST(FileMapping, OnlyWhatCanBeMappedIsMapped) {
  EXPECT_FALSE(MapFile(-1, 4096));
  EXPECT_FALSE(MapFile(kMaxMappedHandle, 4096));
  char byte = 0;
  EXPECT_FALSE(CopyFromMapping(0, 0, &byte, 1));  // standard input: never mapped

  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_FALSE(MapFile(pipeEnds[0], 4096));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace platform::testing
