// The file system in memory answers as the disk does: the same steps, made
// on the machine's file system in a scratch directory and on a
// MemoryFileSystem, give the same errors, the same bytes and the same names.
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::FileSystem;

// One step on a file system with its names under `root`: what it gave, as
// text ("ok", an error's name, the bytes read, the names listed).
struct Step {
  // Shown by SCOPED_TRACE beside a mismatch; it takes no part in the comparison.
  const char* Name;
  std::function<std::string(FileSystem&, const std::string& root)> Run;
};

// Comparing the texts stands for comparing the errno values, since both sides go through the same
// strerror. The path is left out, as it would differ between the two roots.
std::string Said(const base::Status& status) { return status.IsOk() ? "ok" : std::strerror(status.Errno()); }

// Opens the file anew for each write and lets the handle go on return, so later steps reach the
// bytes through the name alone.
std::string Write(FileSystem& files, const std::string& path, uint64_t at, const std::string& bytes) {
  std::unique_ptr<File> file;
  if (base::Status opened = files.OpenForUpdate(path, &file); !opened.IsOk()) return Said(opened);
  return Said(file->WriteAt(at, bytes.data(), bytes.size()));
}

std::string Read(FileSystem& files, const std::string& path) {
  std::unique_ptr<File> file;
  if (base::Status opened = files.OpenForReading(path, &file); !opened.IsOk()) return Said(opened);
  // At most 64 bytes are compared; the longest file here has 11. A difference behind the 64th
  // would go unseen.
  std::string bytes(64, '\0');
  size_t done = 0;
  const base::Status read = file->ReadAt(0, bytes.data(), bytes.size(), &done);
  // Cut by count, not at a zero byte, since the gap left by writing past the end has to be
  // compared too. The quotes tell an empty file from an error's text.
  return read.IsOk() ? "'" + bytes.substr(0, done) + "'" : Said(read);
}

std::string Made(FileSystem& files, const std::string& path, bool replace) {
  std::unique_ptr<File> file;
  return Said(replace ? files.CreateOrReplace(path, 0644, &file) : files.CreateNew(path, 0644, &file));
}

std::string Listed(FileSystem& files, const std::string& path) {
  std::vector<std::string> names;
  if (base::Status listed = files.ListDirectory(path, &names); !listed.IsOk()) return Said(listed);
  // A directory lists its names in no set order, so they are sorted before joining.
  std::sort(names.begin(), names.end());
  std::string all;
  // rfind at position 0 tests only the start of the name. The six characters after .new- are
  // chosen separately on each side, so they are masked to make the lists comparable.
  for (const std::string& name : names) all += name.rfind(".new-", 0) == 0 ? ".new-XXXXXX " : name + " ";
  return all;
}

// The size is told for files only: a directory's size depends on the disk's file system and could
// not be matched in memory.
std::string Kind(FileSystem& files, const std::string& path) {
  platform::FileFacts facts;
  if (base::Status looked = files.Look(path, &facts); !looked.IsOk()) return Said(looked);
  switch (facts.Kind) {
    case platform::FileKind::kMissing:
      return "missing";
    case platform::FileKind::kFile:
      return "file of " + std::to_string(facts.Size);
    case platform::FileKind::kDirectory:
      return "directory";
    default:
      return "other";
  }
}

using Replace = FileSystem::Replace;

// The steps run in this order on one tree, each on what the earlier ones left, so moving or adding
// one changes what later ones meet. The first two writes put 6 bytes at 0 and 3 at 8, so the file
// ends at 11 with a gap at 6 and 7. The write of H after KeepBackup, read through the other name,
// shows whether both names share one file.
const Step kSteps[] = {
    {"make db", [](FileSystem& f, const std::string& r) { return Said(f.MakeDirectory(r + "/db")); }},
    {"make db again", [](FileSystem& f, const std::string& r) { return Said(f.MakeDirectory(r + "/db")); }},
    {"make in a missing directory", [](FileSystem& f, const std::string& r) { return Said(f.MakeDirectory(r + "/no/db")); }},
    {"new file", [](FileSystem& f, const std::string& r) { return Made(f, r + "/db/STOCKDAT.DTA", false); }},
    {"new file again", [](FileSystem& f, const std::string& r) { return Made(f, r + "/db/STOCKDAT.DTA", false); }},
    {"new file where there is no directory",
     [](FileSystem& f, const std::string& r) { return Made(f, r + "/no/STOCKDAT.DTA", false); }},
    {"write at 0", [](FileSystem& f, const std::string& r) { return Write(f, r + "/db/STOCKDAT.DTA", 0, "header"); }},
    {"write past the end", [](FileSystem& f, const std::string& r) { return Write(f, r + "/db/STOCKDAT.DTA", 8, "rec"); }},
    {"read", [](FileSystem& f, const std::string& r) { return Read(f, r + "/db/STOCKDAT.DTA"); }},
    {"look at it", [](FileSystem& f, const std::string& r) { return Kind(f, r + "/db/STOCKDAT.DTA"); }},
    {"look at db", [](FileSystem& f, const std::string& r) { return Kind(f, r + "/db/"); }},
    {"look at nothing", [](FileSystem& f, const std::string& r) { return Kind(f, r + "/db/none"); }},
    {"read a directory", [](FileSystem& f, const std::string& r) { return Read(f, r + "/db"); }},
    {"read nothing", [](FileSystem& f, const std::string& r) { return Read(f, r + "/db/none"); }},
    {"a second file", [](FileSystem& f, const std::string& r) { return Made(f, r + "/db/new", true); }},
    {"its bytes", [](FileSystem& f, const std::string& r) { return Write(f, r + "/db/new", 0, "new"); }},
    {"rename over without replacing",
     [](FileSystem& f, const std::string& r) { return Said(f.Rename(r + "/db/new", r + "/db/STOCKDAT.DTA", Replace::kNo)); }},
    {"keep a backup",
     [](FileSystem& f, const std::string& r) { return Said(f.KeepBackup(r + "/db/STOCKDAT.DTA", r + "/db/STOCKDAT.BAK")); }},
    {"keep it again",
     [](FileSystem& f, const std::string& r) { return Said(f.KeepBackup(r + "/db/STOCKDAT.DTA", r + "/db/STOCKDAT.BAK")); }},
    {"write through one name", [](FileSystem& f, const std::string& r) { return Write(f, r + "/db/STOCKDAT.DTA", 0, "H"); }},
    {"read through the other", [](FileSystem& f, const std::string& r) { return Read(f, r + "/db/STOCKDAT.BAK"); }},
    {"rename over",
     [](FileSystem& f, const std::string& r) { return Said(f.Rename(r + "/db/new", r + "/db/STOCKDAT.DTA", Replace::kYes)); }},
    {"the new bytes", [](FileSystem& f, const std::string& r) { return Read(f, r + "/db/STOCKDAT.DTA"); }},
    {"the old ones kept", [](FileSystem& f, const std::string& r) { return Read(f, r + "/db/STOCKDAT.BAK"); }},
    {"rename what is gone",
     [](FileSystem& f, const std::string& r) { return Said(f.Rename(r + "/db/new", r + "/db/x", Replace::kYes)); }},
    {"rename into no directory",
     [](FileSystem& f, const std::string& r) { return Said(f.Rename(r + "/db/STOCKDAT.BAK", r + "/no/x", Replace::kYes)); }},
    {"replace cuts", [](FileSystem& f, const std::string& r) { return Made(f, r + "/db/STOCKDAT.BAK", true); }},
    {"to nothing", [](FileSystem& f, const std::string& r) { return Read(f, r + "/db/STOCKDAT.BAK"); }},
    {"a temporary",
     [](FileSystem& f, const std::string& r) {
       std::unique_ptr<File> file;
       std::string path;
       const base::Status made = f.CreateTemporary(r + "/db/.new-", &file, &path);
       // The path itself cannot be compared, so only its length is told: under the root scratch
       // the prefix has 16 characters, and a path of 22 counts as six more. The file stays for the
       // listing of db.
       return Said(made) + (path.size() == (r + "/db/.new-").size() + 6 ? " of six more" : " of another length");
     }},
    {"below db", [](FileSystem& f, const std::string& r) { return Said(f.MakeDirectory(r + "/db/below")); }},
    {"list db", [](FileSystem& f, const std::string& r) { return Listed(f, r + "/db"); }},
    {"list a file", [](FileSystem& f, const std::string& r) { return Listed(f, r + "/db/STOCKDAT.DTA"); }},
    {"list nothing", [](FileSystem& f, const std::string& r) { return Listed(f, r + "/none"); }},
    {"remove a directory as a file", [](FileSystem& f, const std::string& r) { return Said(f.Remove(r + "/db/below")); }},
    {"remove db", [](FileSystem& f, const std::string& r) { return Said(f.RemoveDirectory(r + "/db")); }},
    {"remove below", [](FileSystem& f, const std::string& r) { return Said(f.RemoveDirectory(r + "/db/below")); }},
    {"remove a file", [](FileSystem& f, const std::string& r) { return Said(f.Remove(r + "/db/STOCKDAT.BAK")); }},
    {"remove it again", [](FileSystem& f, const std::string& r) { return Said(f.Remove(r + "/db/STOCKDAT.BAK")); }},
    {"may read", [](FileSystem& f, const std::string& r) { return Said(f.MayAccess(r + "/db/STOCKDAT.DTA", false)); }},
    {"may read nothing", [](FileSystem& f, const std::string& r) { return Said(f.MayAccess(r + "/db/none", false)); }},
    {"flush db", [](FileSystem& f, const std::string& r) { return Said(f.SyncDirectory(r + "/db")); }},
};

// The disk is the reference: no expected answers are written down, so they follow the system the
// test runs on. A mismatch does not stop the loop, and as steps build on each other, later
// mismatches may only follow from the first.
TEST(MemoryFileSystemTest, EveryStepGivesWhatTheDiskGives) {
  std::string scratch;
  FileSystem& disk = *platform::DefaultFileSystem();
  // Fatal on failure: with `scratch` left empty, the steps would work on /db at the root of the
  // machine's disk.
  ASSERT_TRUE(disk.MakeTemporaryDirectory((fs::temp_directory_path() / "stock-memory-fs-").string(), &scratch).IsOk());
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.MakeDirectory("scratch").IsOk());
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.Name);
    // The language does not fix which of the two calls runs first; it makes no difference, as
    // neither tree sees the other.
    EXPECT_EQ(step.Run(memory, "scratch"), step.Run(disk, scratch));
  }
  fs::remove_all(scratch);
}

// Copying has to keep two things at once. A copy that shared its bytes with the original would
// fail the read of `first`; one that copied the bytes separately for each name would fail the read
// of CODEX.BAK, which was not written directly.
TEST(MemoryFileSystemTest, ACopyIsASecondDisk) {
  MemoryFileSystem first;
  ASSERT_TRUE(first.MakeDirectory("db").IsOk());
  first.Put("db/CODEX.IDX", {1, 2, 3});
  ASSERT_TRUE(first.KeepBackup("db/CODEX.IDX", "db/CODEX.BAK").IsOk());
  MemoryFileSystem second(first);
  EXPECT_EQ(Write(second, "db/CODEX.IDX", 0, "x"), "ok");
  EXPECT_EQ(Read(second, "db/CODEX.BAK"), "'x\x02\x03'");  // still one file under two names
  EXPECT_EQ(Read(first, "db/CODEX.IDX"), "'\x01\x02\x03'");
  // Directories are named as well as files, and the vectors are compared in order, so BAK has to
  // come before IDX.
  EXPECT_EQ(first.Names(), (std::vector<std::string>{"db", "db/CODEX.BAK", "db/CODEX.IDX"}));
}

}  // namespace
}  // namespace testing_support
