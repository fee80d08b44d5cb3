// Drive letters on the real machine: STOCK_DRIVE_A/B/C name directories;
// unset, a drive is nothing on a machine without drives of its own, and the
// machine's own drive of that letter on one with them.
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "stock/data_drive.h"
#include "tests/support/scratch_dir.h"

namespace stock::testing {
namespace {

using testing_support::ScopedSetting;
using testing_support::ScratchDir;
using testing_support::WorkingDirectoryGuard;
using testing_support::WriteFile;

namespace fs = std::filesystem;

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
    fs::current_path(elsewhere.Path());
    ScopedSetting setting(c.Variable, c.Value.empty() ? nullptr : c.Value.c_str());
    EXPECT_EQ(SelectDrive(c.Letter).IsOk(), c.Selected);
    EXPECT_EQ(fs::current_path(), fs::path(c.Selected ? drive.Path() : elsewhere.Path()));
  }
}

// Where the machine has drives of its own (Windows), an unset drive is the
// machine's drive of that letter; a set one is still the setting's place.
TEST(DriveTest, AnUnsetDriveIsTheMachinesOwnWhereItHasDrives) {
  ScratchDir own(ScratchDir::kAside);
  ScratchDir set(ScratchDir::kAside);
  struct MachineWithDrives : platform::EnvWrapper {
    explicit MachineWithDrives(std::string own) : EnvWrapper(platform::DefaultEnv()), Own(std::move(own)) {}
    std::string OwnDrive(char letter) override { return letter == 'A' ? Own : ""; }
    std::string Own;
  } machine(own.Path());
  platform::Env* previous = platform::SetEnv(&machine);
  {
    WorkingDirectoryGuard guard;
    ScopedSetting unset("STOCK_DRIVE_A", nullptr);
    ASSERT_EQ(SelectDrive('A').ToString(), "OK");
    EXPECT_EQ(fs::current_path(), fs::path(own.Path()));
    ScopedSetting named("STOCK_DRIVE_A", set.Path().c_str());
    ASSERT_EQ(SelectDrive('A').ToString(), "OK");
    EXPECT_EQ(fs::current_path(), fs::path(set.Path()));
  }
  {
    // No drive of its own of that letter: unset is nothing, as on Linux.
    WorkingDirectoryGuard guard;
    ScopedSetting unset("STOCK_DRIVE_B", nullptr);
    EXPECT_EQ(SelectDrive('B').KindOf(), base::Status::Kind::kInvalid);
  }
  platform::SetEnv(previous);
}

}  // namespace
}  // namespace stock::testing
