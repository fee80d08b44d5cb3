// The reports' reads over a disk that fails. Every call a walk makes to the
// file system is failed in turn: once (a bad sector), and from then on (a
// stick pulled in the middle of a report); over files mapped for reading and
// over files read a record at a time; on a database named in lower case and
// on a copy from DOS named in upper case. Every run lists each item a clean
// run lists, or ends in the fatal report. None ends quietly with fewer
// items, none creates a file, and none changes a byte of the database.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/console.h"
#include "platform/env.h"
#include "dos/io_error.h"
#include "stock/stock_files.h"
#include "store/start_store.h"
#include "store/status.h"
#include "store/traversal.h"
#include "tests/faults/stock_database.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_env.h"

namespace faults {
namespace {

namespace fs = std::filesystem;
using testing_support::FaultyFileSystem;

constexpr int kItems = 40;
constexpr const char* kErrorFile = "RECSTOR.ERR";

std::string UpperCase(std::string name) {
  for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return name;
}

// Every file in `dir` but the fatal report's, and its bytes.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != kErrorFile) files[name] = testing_support::ReadFile(entry.path().string());
  }
  return files;
}

std::vector<std::string> NamesOf(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

// No file made, none gone, and every byte as it was.
void ExpectUnchanged(const std::string& dir, const std::map<std::string, std::string>& before) {
  const std::map<std::string, std::string> now = FilesIn(dir);
  EXPECT_EQ(NamesOf(now), NamesOf(before));
  for (const auto& [name, bytes] : before) {
    const auto found = now.find(name);
    EXPECT_TRUE(found == now.end() || found->second == bytes) << name << " changed";
  }
}

struct Walked {
  std::vector<std::string> Codes;  // in the order of the type index
  std::optional<int> ExitCode;     // none: the walk ended by itself
};

// Opens the stock files of the working directory, walks the type index and
// closes them, as the listing by type does.
Walked WalkByType() {
  Walked walked;
  platform::TakeIoError();
  platform::InitConsole();
  try {
    store::StartStore();
    stock::OpenStockData();
    stock::OpenStockIndexes();
    store::ResetKeyCursor(stock::TypeIndex);
    for (stock::ReadNextByType(); store::StoreOk(); stock::ReadNextByType()) {
      walked.Codes.emplace_back(stock::CurrentStock.Code());
    }
    stock::CloseStockFiles();
  } catch (const testing_support::ProcessEnded& end) {
    walked.ExitCode = end.Code;
  }
  // What the end of the process would close.
  for (store::RecordFile* file : {static_cast<store::RecordFile*>(&stock::StockData),
                                  static_cast<store::RecordFile*>(&stock::CodeIndex),
                                  static_cast<store::RecordFile*>(&stock::DescriptionIndex),
                                  static_cast<store::RecordFile*>(&stock::TypeIndex)}) {
    if (file->IsOpen) platform::CurrentEnv()->Close(file->Handle);
    file->IsOpen = false;
  }
  return walked;
}

struct Disk {
  const char* Name;
  bool UpperCase;   // the names as a DOS copy has them
  bool Mapped;      // read from mappings, else a call a record
  bool Persistent;  // every call from the failed one on fails as well
};

void PrintTo(const Disk& d, std::ostream* os) { *os << d.Name; }

class FailingDiskTest : public ::testing::TestWithParam<Disk> {};

TEST_P(FailingDiskTest, EachFailureEndsInTheFatalReportOrTheWholeList) {
  const Disk& disk = GetParam();
  testing_support::ScratchDir dir;  // the working directory, where the store looks
  WriteSmallDatabase(dir.Path(), kItems);
  if (disk.UpperCase) {
    for (const StockFile& file : kStockFiles) {
      fs::rename(dir.File(file.Name), dir.File(UpperCase(file.Name)));
    }
  }
  std::optional<testing_support::ScopedSetting> reads;
  if (!disk.Mapped) reads.emplace("STOCK_MAP_FILES", "off");
  const std::map<std::string, std::string> before = FilesIn(dir.Path());

  testing_support::FakeEnv env;
  FaultyFileSystem files;
  const FaultyFileSystem::Installed installed(files);

  const Walked clean = WalkByType();
  ASSERT_FALSE(clean.ExitCode.has_value());
  ASSERT_EQ(clean.Codes.size(), size_t{kItems});
  const long calls = files.Calls();
  ASSERT_GT(calls, 0);

  long reported = 0;
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls));
    files.Reset();
    files.FailAt(n, EIO, disk.Persistent);
    const Walked walked = WalkByType();
    files.Reset();
    if (walked.ExitCode.has_value()) {
      EXPECT_EQ(*walked.ExitCode, 1);
      ++reported;
    } else {
      EXPECT_EQ(walked.Codes, clean.Codes);
    }
    ExpectUnchanged(dir.Path(), before);
    fs::remove(dir.File(kErrorFile));
  }
  // Most calls are reads the report cannot do without.
  EXPECT_GT(reported, 0);
  std::printf("%s: %ld calls on a clean run, %ld ended in the fatal report\n", disk.Name, calls, reported);
}

INSTANTIATE_TEST_SUITE_P(Reads, FailingDiskTest,
                         ::testing::Values(Disk{"LowerMappedOnce", false, true, false},
                                           Disk{"LowerMappedFromThenOn", false, true, true},
                                           Disk{"LowerReadOnce", false, false, false},
                                           Disk{"LowerReadFromThenOn", false, false, true},
                                           Disk{"UpperMappedOnce", true, true, false},
                                           Disk{"UpperMappedFromThenOn", true, true, true},
                                           Disk{"UpperReadOnce", true, false, false},
                                           Disk{"UpperReadFromThenOn", true, false, true}),
                         [](const ::testing::TestParamInfo<Disk>& d) { return std::string(d.param.Name); });

// A directory whose listing fails (a bad block in the directory itself)
// while its names can still be looked at one by one.
class UnlistableDirectory : public platform::FileSystemWrapper {
 public:
  UnlistableDirectory() : FileSystemWrapper(platform::DefaultFileSystem()) {}
  base::Status ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return base::Status::System(EIO, "list", path);
  }
};

// The names of a DOS copy are found by listing the directory. A listing that
// fails is no "no such file": taken for one, the store would create an
// empty stockdat.dta beside the STOCKDAT.DTA it could not see, and every
// report after would list nothing.
TEST(FailingDirectoryTest, AListingThatFailsEndsInTheFatalReportAndCreatesNothing) {
  testing_support::ScratchDir dir;
  WriteSmallDatabase(dir.Path(), kItems);
  for (const StockFile& file : kStockFiles) fs::rename(dir.File(file.Name), dir.File(UpperCase(file.Name)));
  const std::map<std::string, std::string> before = FilesIn(dir.Path());

  testing_support::FakeEnv env;
  UnlistableDirectory files;
  platform::FileSystem* previous = platform::SetFileSystem(&files);
  const Walked walked = WalkByType();
  platform::SetFileSystem(previous == platform::DefaultFileSystem() ? nullptr : previous);

  EXPECT_EQ(walked.ExitCode, std::optional<int>(1));
  ExpectUnchanged(dir.Path(), before);
}

}  // namespace
}  // namespace faults
