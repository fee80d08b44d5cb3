// Drive letters on the real machine: STOCK_DRIVE_A/B/C name directories.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/system.h"
#include "tests/platform/scratch_dir.h"

namespace platform::testing {
namespace {

namespace fs = std::filesystem;

TEST(DriveTest, SelectingADriveChangesToItsDirectory) {
  ScratchDir drive;
  ScratchDir elsewhere;
  WriteFile(elsewhere.File("plain-file"), "");
  struct Case {
    const char* name;
    char letter;
    const char* variable;
    std::string value;  // empty: unset
    bool selected;
  };
  const Case cases[] = {
      {"upper case", 'B', "STOCK_DRIVE_B", drive.path(), true},
      {"lower case", 'c', "STOCK_DRIVE_C", drive.path(), true},
      {"unset", 'A', "STOCK_DRIVE_A", "", false},
      {"a file", 'A', "STOCK_DRIVE_A", elsewhere.File("plain-file"), false},
      {"missing", 'A', "STOCK_DRIVE_A", elsewhere.File("missing"), false},
      {"no such letter", 'D', "STOCK_DRIVE_D", drive.path(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingDirectoryGuard guard;
    fs::current_path(elsewhere.path());
    ScopedSetting setting(c.variable, c.value.empty() ? nullptr : c.value.c_str());
    EXPECT_EQ(DefaultEnv()->SelectDrive(c.letter), c.selected);
    EXPECT_EQ(fs::current_path(), fs::path(c.selected ? drive.path() : elsewhere.path()));
  }
}

TEST(DriveTest, SystemSelectDriveGoesThroughTheCurrentEnv) {
  ScratchDir drive;
  WorkingDirectoryGuard guard;
  ScopedSetting setting("STOCK_DRIVE_A", drive.path().c_str());
  SelectDrive('A');
  EXPECT_EQ(fs::current_path(), fs::path(drive.path()));
}

}  // namespace
}  // namespace platform::testing
