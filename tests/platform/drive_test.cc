// Drive letters on the real machine: STOCK_DRIVE_A/B/C name directories.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/system.h"
#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

using testing_support::ScopedSetting;
using testing_support::ScratchDir;
using testing_support::WorkingDirectoryGuard;
using testing_support::WriteFile;

namespace fs = std::filesystem;

// Each case starts in `elsewhere`, so the final directory shows both outcomes: moved to `drive` on
// success, left where it was on refusal.
TEST(DriveTest, SelectingADriveChangesToItsDirectory) {
  ScratchDir drive(ScratchDir::kAside);
  ScratchDir elsewhere(ScratchDir::kAside);
  WriteFile(elsewhere.File("plain-file"), "");
  struct Case {
    const char* Name;
    char Letter;
    const char* Variable;
    std::string Value;  // empty: unset
    bool Selected;
  };
  // The 'D' case names a directory that exists, so only the letter itself can account for the
  // refusal.
  const Case cases[] = {
      {"upper case", 'B', "STOCK_DRIVE_B", drive.Path(), true},
      {"lower case", 'c', "STOCK_DRIVE_C", drive.Path(), true},
      {"unset", 'A', "STOCK_DRIVE_A", "", false},
      {"a file", 'A', "STOCK_DRIVE_A", elsewhere.File("plain-file"), false},
      {"missing", 'A', "STOCK_DRIVE_A", elsewhere.File("missing"), false},
      {"no such letter", 'D', "STOCK_DRIVE_D", drive.Path(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WorkingDirectoryGuard guard;
    // Run again for each case; otherwise "lower case" could pass just because "upper case" had
    // already moved to `drive`.
    fs::current_path(elsewhere.Path());
    ScopedSetting setting(c.Variable, c.Value.empty() ? nullptr : c.Value.c_str());
    EXPECT_EQ(DefaultEnv()->SelectDrive(c.Letter).IsOk(), c.Selected);
    // Path equality compares spelling, not the directory reached, so Path() must match what
    // current_path() reports, symbolic links included.
    EXPECT_EQ(fs::current_path(), fs::path(c.Selected ? drive.Path() : elsewhere.Path()));
  }
}

// Installs no Env of its own, so it relies on the current one reading the real settings.
TEST(DriveTest, SystemSelectDriveGoesThroughTheCurrentEnv) {
  ScratchDir drive(ScratchDir::kAside);
  WorkingDirectoryGuard guard;
  ScopedSetting setting("STOCK_DRIVE_A", drive.Path().c_str());
  ASSERT_TRUE(SelectDrive('A').IsOk());
  EXPECT_EQ(fs::current_path(), fs::path(drive.Path()));
}

}  // namespace
}  // namespace platform::testing
