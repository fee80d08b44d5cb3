// Paths as the machine spells them: which arguments start with a drive, where
// the last name of a path starts, and how a name is put in a directory. On
// Windows "E:" is drive E's current directory, as cmd.exe takes it, so a
// drive alone is joined to a name without a separator; on Linux it is a name
// like any other. Built into the Linux and the Windows tests alike.
#include "platform/path.h"

#include <string>

#include <gtest/gtest.h>

namespace platform::testing {
namespace {

struct PathCase {
  const char* Path;
  bool Drive;       // StartsWithDrive
  size_t Start;     // NameStart
  bool Absolute;    // IsAbsolutePath
  const char* Joined;  // JoinPath(Path, "CODEX.IDX")
};

#ifdef _WIN32
const PathCase kCases[] = {
    {"E:", true, 2, false, "E:CODEX.IDX"},
    {"e:", true, 2, false, "e:CODEX.IDX"},
    {"E:STOCK", true, 2, false, "E:STOCK\\CODEX.IDX"},
    {"E:\\", true, 3, true, "E:\\CODEX.IDX"},
    {"E:\\STOCK", true, 3, true, "E:\\STOCK\\CODEX.IDX"},
    {"E:\\STOCK\\", true, 9, true, "E:\\STOCK\\CODEX.IDX"},
    {"z:/tmp/db", true, 7, true, "z:/tmp/db\\CODEX.IDX"},
    {"E:\\c.img::STOCK", true, 3, true, "E:\\c.img::STOCK\\CODEX.IDX"},
    {"c.img::STOCK", false, 0, false, "c.img::STOCK\\CODEX.IDX"},
    {"\\\\server\\share\\STOCK", false, 15, true, "\\\\server\\share\\STOCK\\CODEX.IDX"},
    {"..\\STOCK", false, 3, false, "..\\STOCK\\CODEX.IDX"},
    // The letters alone are DOS's drives, words no drive.
    {"B", false, 0, false, "B\\CODEX.IDX"},
    {"cc", false, 0, false, "cc\\CODEX.IDX"},
    {"EE:", false, 0, false, "EE:\\CODEX.IDX"},
    {"1:", false, 0, false, "1:\\CODEX.IDX"},
    {":", false, 0, false, ":\\CODEX.IDX"},
    {"", false, 0, false, "CODEX.IDX"},
};
#else
const PathCase kCases[] = {
    {"E:", false, 0, false, "E:/CODEX.IDX"},
    {"B:", false, 0, false, "B:/CODEX.IDX"},
    {"E:STOCK", false, 0, false, "E:STOCK/CODEX.IDX"},
    {"E:\\STOCK", false, 0, false, "E:\\STOCK/CODEX.IDX"},
    {"/mnt/dos", false, 5, true, "/mnt/dos/CODEX.IDX"},
    {"/mnt/dos/", false, 9, true, "/mnt/dos/CODEX.IDX"},
    {"/", false, 1, true, "/CODEX.IDX"},
    {"../stock", false, 3, false, "../stock/CODEX.IDX"},
    {"c.img::STOCK", false, 0, false, "c.img::STOCK/CODEX.IDX"},
    {"", false, 0, false, "CODEX.IDX"},
};
#endif

TEST(PathTest, DrivesNameStartsAndJoins) {
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(StartsWithDrive(c.Path), c.Drive);
    EXPECT_EQ(NameStart(c.Path), c.Start);
    EXPECT_EQ(IsAbsolutePath(c.Path), c.Absolute);
    EXPECT_EQ(JoinPath(c.Path, "CODEX.IDX"), c.Joined);
  }
}

}  // namespace
}  // namespace platform::testing
