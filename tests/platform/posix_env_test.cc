// Record-file operations of the real machine, as the store relies on them.
#include "platform/env.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

class PosixFileTest : public ::testing::Test {
 protected:
  Env* env_ = DefaultEnv();
  ScratchDir dir_;
};

TEST_F(PosixFileTest, OpeningAndCreatingReportErrnoValues) {
  const std::string existing = dir_.File("existing");
  WriteFile(existing, "kept");
  struct Case {
    const char* Name;
    int (Env::*Open)(const char*, int*);
    std::string Path;
    int Error;
  };
  const Case cases[] = {
      {"open a missing file", &Env::OpenExisting, dir_.File("missing"), ENOENT},
      {"open a directory", &Env::OpenExisting, dir_.Path(), EISDIR},
      {"create one that exists", &Env::CreateNew, existing, EEXIST},
      {"create in a missing directory", &Env::CreateNew, dir_.File("no/file"), ENOENT},
      {"replace a directory", &Env::CreateOrReplace, dir_.Path(), EISDIR},
      {"open an existing file", &Env::OpenExisting, existing, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int handle = -1;
    EXPECT_EQ((env_->*c.Open)(c.Path.c_str(), &handle), c.Error);
    if (c.Error == 0) {
      EXPECT_EQ(env_->Close(handle), 0);
    }
  }
  EXPECT_EQ(ReadFile(existing), "kept");
}

TEST_F(PosixFileTest, RecordsAtOffsetsAndAShortReadAtTheEnd) {
  const std::string path = dir_.File("records");
  int handle = -1;
  ASSERT_EQ(env_->CreateNew(path.c_str(), &handle), 0);
  size_t done = 0;
  EXPECT_EQ(env_->WriteAt(handle, 10, "second", 6, &done), 0);
  EXPECT_EQ(done, 6u);
  EXPECT_EQ(env_->WriteAt(handle, 0, "first", 5, &done), 0);
  int64_t size = 0;
  EXPECT_EQ(env_->FileSize(handle, &size), 0);
  EXPECT_EQ(size, 16);

  char buf[32] = {};
  EXPECT_EQ(env_->ReadAt(handle, 10, buf, sizeof buf, &done), 0);
  EXPECT_EQ(std::string(buf, done), "second");
  EXPECT_EQ(env_->ReadAt(handle, 16, buf, sizeof buf, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(env_->ReadAt(handle, 0, buf, 7, &done), 0);
  EXPECT_EQ(std::string(buf, done), std::string("first\0\0", 7));
  EXPECT_EQ(env_->Close(handle), 0);

  ASSERT_EQ(env_->CreateOrReplace(path.c_str(), &handle), 0);
  EXPECT_EQ(env_->FileSize(handle, &size), 0);
  EXPECT_EQ(size, 0);
  // Opened for writing only.
  EXPECT_EQ(env_->ReadAt(handle, 0, buf, 1, &done), EBADF);
  EXPECT_EQ(env_->Close(handle), 0);
}

// Names as DOS resolves them: the directory holds `On disk`, the store asks
// for `Asked`; the open reads the file named `Opened`, or fails.
TEST_F(PosixFileTest, NamesAreFoundWithoutCaseAndAClashIsNotGuessed) {
  struct Case {
    const char* Name;
    std::vector<std::string> OnDisk;
    const char* Asked;
    int Error;
    const char* Opened;  // the file whose contents the open reads
  };
  const Case cases[] = {
      {"exact", {"stockdat.dta"}, "stockdat.dta", 0, "stockdat.dta"},
      {"upper case", {"STOCKDAT.DTA"}, "stockdat.dta", 0, "STOCKDAT.DTA"},
      {"mixed case", {"StockDat.Dta"}, "stockdat.dta", 0, "StockDat.Dta"},
      {"the exact name wins", {"STOCKDAT.DTA", "stockdat.dta", "Stockdat.dta"}, "stockdat.dta", 0, "stockdat.dta"},
      {"two in other case", {"STOCKDAT.DTA", "Stockdat.dta"}, "stockdat.dta", ENOTUNIQ, nullptr},
      {"only letters fold", {"stockdat_dta", "stockdat.dtA "}, "stockdat.dta", ENOENT, nullptr},
      {"bytes past ASCII must be equal", {"\xc4.idx"}, "\xe4.idx", ENOENT, nullptr},
      {"none", {"codex.idx"}, "stockdat.dta", ENOENT, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDir dir(ScratchDir::kAside);
    for (const std::string& name : c.OnDisk) WriteFile(dir.File(name), name);
    int handle = -1;
    const std::string asked = dir.File(c.Asked);
    ASSERT_EQ(env_->OpenExisting(asked.c_str(), &handle), c.Error);
    if (c.Error == 0) {
      char buf[64] = {};
      size_t done = 0;
      EXPECT_EQ(env_->ReadAt(handle, 0, buf, sizeof buf, &done), 0);
      EXPECT_EQ(std::string(buf, done), c.Opened);
      EXPECT_EQ(env_->Close(handle), 0);
    }
    // A file of the name in any case is there: none is made beside it.
    const int created = env_->CreateNew(asked.c_str(), &handle);
    EXPECT_EQ(created, c.Error == ENOENT ? 0 : EEXIST);
    if (created == 0) {
      EXPECT_EQ(env_->Close(handle), 0);
    }
  }
}

TEST_F(PosixFileTest, HandlesDoNotLeakIntoCommands) {
  int handle = -1;
  const std::string path = std::filesystem::canonical(dir_.Path()).string() + "/f";
  ASSERT_EQ(env_->CreateNew(path.c_str(), &handle), 0);
  // The shell is a new process: no descriptor of the record file is open in
  // it (the handle is no descriptor number, so each one is looked at).
  const std::string command =
      "for f in /proc/self/fd/*; do [ \"$(readlink \"$f\")\" = '" + path + "' ] && exit 0; done; exit 1";
  EXPECT_NE(system(command.c_str()), 0);
  // ... where the test itself holds one.
  EXPECT_EQ(system(("exec 9<'" + path + "'; " + command).c_str()), 0);
  EXPECT_EQ(env_->Close(handle), 0);
}

}  // namespace
}  // namespace platform::testing
