// The machine's file system as every caller relies on it, the same on each
// system it is built for: files made, written and read back; names never
// replaced unless asked; backups; directories; mappings that see the file's
// later writes; child programs where the system runs them.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>

#include "tests/support/child_process.h"
#endif

namespace platform::testing {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string made;
    ASSERT_TRUE(files_->MakeTemporaryDirectory((fs::temp_directory_path() / "stock-fs-").string(), &made).IsOk());
    dir_ = made;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

  // A new file `name` holding `bytes`.
  void Make(const std::string& name, const std::string& bytes) {
    std::unique_ptr<File> file;
    ASSERT_TRUE(files_->CreateNew(Path(name), 0644, &file).IsOk());
    ASSERT_TRUE(file->WriteAt(0, bytes.data(), bytes.size()).IsOk());
    ASSERT_TRUE(file->Close().IsOk());
  }

  // What `name` holds; "(none)" when it cannot be opened.
  std::string Read(const std::string& name) {
    std::unique_ptr<File> file;
    if (!files_->OpenForReading(Path(name), &file).IsOk()) return "(none)";
    std::string bytes(4096, '\0');
    size_t done = 0;
    EXPECT_TRUE(file->ReadAt(0, bytes.data(), bytes.size(), &done).IsOk());
    bytes.resize(done);
    return bytes;
  }

  FileSystem* files_ = DefaultFileSystem();
  std::string dir_;
};

TEST_F(FileSystemTest, WritesAtOffsetsAndReadsThemBack) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(files_->CreateNew(Path("STOCKDAT.DTA"), 0644, &file).IsOk());
  ASSERT_TRUE(file->WriteAt(0, "header", 6).IsOk());
  ASSERT_TRUE(file->WriteAt(10, "record", 6).IsOk());
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).IsOk());
  EXPECT_EQ(size, 16u);
  char bytes[8] = {};
  size_t done = 0;
  ASSERT_TRUE(file->ReadAt(10, bytes, sizeof bytes, &done).IsOk());
  EXPECT_EQ(std::string(bytes, done), "record");  // short at the end
  ASSERT_TRUE(file->ReadAt(16, bytes, sizeof bytes, &done).IsOk());
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(file->SetSize(6).IsOk());
  ASSERT_TRUE(file->Sync().IsOk());
  ASSERT_TRUE(file->Close().IsOk());
  EXPECT_EQ(Read("STOCKDAT.DTA"), "header");

  // Never made twice; opened again for reading and writing.
  std::unique_ptr<File> again;
  EXPECT_EQ(files_->CreateNew(Path("STOCKDAT.DTA"), 0644, &again).Errno(), EEXIST);
  ASSERT_TRUE(files_->OpenForUpdate(Path("STOCKDAT.DTA"), &again).IsOk());
  ASSERT_TRUE(again->WriteAt(0, "H", 1).IsOk());
  ASSERT_TRUE(again->Close().IsOk());
  EXPECT_EQ(Read("STOCKDAT.DTA"), "Header");
}

TEST_F(FileSystemTest, OpeningWhatIsNoFileSaysWhy) {
  std::unique_ptr<File> file;
  EXPECT_EQ(files_->OpenForReading(Path("missing"), &file).Errno(), ENOENT);
  EXPECT_EQ(files_->OpenForUpdate(Path("missing"), &file).Errno(), ENOENT);
  EXPECT_EQ(files_->OpenForReading(dir_, &file).Errno(), EISDIR);

  FileFacts facts;
  ASSERT_TRUE(files_->Look(Path("missing"), &facts).IsOk());
  EXPECT_EQ(facts.Kind, FileKind::kMissing);
  ASSERT_TRUE(files_->Look(dir_, &facts).IsOk());
  EXPECT_EQ(facts.Kind, FileKind::kDirectory);
  Make("codex.idx", "12345");
  ASSERT_TRUE(files_->Look(Path("codex.idx"), &facts).IsOk());
  EXPECT_EQ(facts.Kind, FileKind::kFile);
  EXPECT_EQ(facts.Size, 5u);
}

TEST_F(FileSystemTest, AnOpenFileIsLookedAtAsItIsNowWhoeverWroteIt) {
  // A reader keeps the file open; another handle, as another program
  // would, writes it: the reader's look sees the new size, and the same
  // facts as a look at the name.
  Make("stockdat.dta", "12345");
  std::unique_ptr<File> reader;
  ASSERT_TRUE(files_->OpenForReading(Path("stockdat.dta"), &reader).IsOk());
  FileFacts before;
  ASSERT_TRUE(reader->Look(&before).IsOk());
  EXPECT_EQ(before.Kind, FileKind::kFile);
  EXPECT_EQ(before.Size, 5u);
  EXPECT_GT(before.Modified, int64_t{946684800} * 1000000000) << "a time since 2000, in nanoseconds";
  FileFacts byName;
  ASSERT_TRUE(files_->Look(Path("stockdat.dta"), &byName).IsOk());
  EXPECT_EQ(byName.Modified, before.Modified);
  EXPECT_EQ(byName.Inode, before.Inode);

  std::unique_ptr<File> writer;
  ASSERT_TRUE(files_->OpenForUpdate(Path("stockdat.dta"), &writer).IsOk());
  ASSERT_TRUE(writer->WriteAt(5, "678", 3).IsOk());
  ASSERT_TRUE(writer->Close().IsOk());
  FileFacts after;
  ASSERT_TRUE(reader->Look(&after).IsOk());
  EXPECT_EQ(after.Size, 8u);
  EXPECT_GE(after.Modified, before.Modified);
  ASSERT_TRUE(files_->Look(Path("stockdat.dta"), &byName).IsOk());
  EXPECT_EQ(byName.Modified, after.Modified);
}

TEST_F(FileSystemTest, AFileNamedLikeADeviceIsAFile) {
  // LPT1.PRN is the programs' printer file; Windows takes the bare name
  // for the port LPT1 in every directory. By its path and by its bare name
  // in the current directory, it is made, read, looked at and removed.
  Make("LPT1.PRN", "printed");
  EXPECT_EQ(Read("LPT1.PRN"), "printed");
  std::string before;
  ASSERT_TRUE(files_->WorkingDirectory(&before).IsOk());
  ASSERT_TRUE(files_->ChangeDirectory(dir_).IsOk());
  FileFacts facts;
  EXPECT_TRUE(files_->Look("LPT1.PRN", &facts).IsOk());
  EXPECT_EQ(facts.Kind, FileKind::kFile);
  EXPECT_EQ(facts.Size, 7u);
  std::unique_ptr<File> file;
  EXPECT_TRUE(files_->OpenForReading("LPT1.PRN", &file).IsOk());
  file.reset();
  EXPECT_TRUE(files_->Remove("LPT1.PRN").IsOk());
  ASSERT_TRUE(files_->ChangeDirectory(before).IsOk());
  EXPECT_EQ(Read("LPT1.PRN"), "(none)");
}

TEST_F(FileSystemTest, ARenameReplacesOnlyWhenAsked) {
  Make("new", "new bytes");
  Make("old", "old bytes");
  EXPECT_EQ(files_->Rename(Path("new"), Path("old"), FileSystem::Replace::kNo).Errno(), EEXIST);
  EXPECT_EQ(Read("old"), "old bytes");
  EXPECT_EQ(Read("new"), "new bytes");

  ASSERT_TRUE(files_->KeepBackup(Path("old"), Path("old.bak")).IsOk());
  EXPECT_FALSE(files_->KeepBackup(Path("old"), Path("old.bak")).IsOk());  // a backup is never replaced
  ASSERT_TRUE(files_->Rename(Path("new"), Path("old"), FileSystem::Replace::kYes).IsOk());
  EXPECT_EQ(Read("old"), "new bytes");
  EXPECT_EQ(Read("old.bak"), "old bytes");
  EXPECT_EQ(Read("new"), "(none)");

  ASSERT_TRUE(files_->Rename(Path("old.bak"), Path("moved"), FileSystem::Replace::kNo).IsOk());
  EXPECT_EQ(Read("moved"), "old bytes");
  ASSERT_TRUE(files_->Remove(Path("moved")).IsOk());
  EXPECT_EQ(files_->Remove(Path("moved")).Errno(), ENOENT);
}

TEST_F(FileSystemTest, DirectoriesListTheirNamesAndAreEntered) {
  Make("STOCKDAT.DTA", "");
  Make("typex.idx", "");
  ASSERT_TRUE(files_->MakeDirectory(Path("BELOW")).IsOk());
  EXPECT_EQ(files_->MakeDirectory(Path("BELOW")).Errno(), EEXIST);
  std::unique_ptr<File> temporary;
  std::string temporaryPath;
  ASSERT_TRUE(files_->CreateTemporary(Path(".typex.idx.new-"), &temporary, &temporaryPath).IsOk());
  ASSERT_TRUE(temporary->Close().IsOk());

  std::vector<std::string> names;
  ASSERT_TRUE(files_->ListDirectory(dir_, &names).IsOk());
  const std::set<std::string> listed(names.begin(), names.end());
  EXPECT_EQ(listed, (std::set<std::string>{"BELOW", "STOCKDAT.DTA", "typex.idx",
                                           fs::path(temporaryPath).filename().string()}));
  EXPECT_EQ(fs::path(temporaryPath).filename().string().rfind(".typex.idx.new-", 0), 0u);
  EXPECT_EQ(files_->ListDirectory(Path("typex.idx"), &names).Errno(), ENOTDIR);
  EXPECT_EQ(files_->RemoveDirectory(dir_).Errno(), ENOTEMPTY);
  ASSERT_TRUE(files_->SyncDirectory(dir_).IsOk());

  std::string before;
  ASSERT_TRUE(files_->WorkingDirectory(&before).IsOk());
  ASSERT_TRUE(files_->ChangeDirectory(Path("BELOW")).IsOk());
  std::string inside;
  ASSERT_TRUE(files_->WorkingDirectory(&inside).IsOk());
  EXPECT_TRUE(fs::equivalent(inside, Path("BELOW")));
  ASSERT_TRUE(files_->ChangeDirectory(before).IsOk());
  EXPECT_EQ(files_->ChangeDirectory(Path("typex.idx")).IsOk(), false);
}

TEST_F(FileSystemTest, AMappingSeesTheFileAndItsLaterWrites) {
  const std::string records(10000, 'r');
  Make("STOCKDAT.DTA", records);
  std::unique_ptr<File> file;
  ASSERT_TRUE(files_->OpenForUpdate(Path("STOCKDAT.DTA"), &file).IsOk());
  std::unique_ptr<Mapping> mapping;
  ASSERT_TRUE(file->Map(&mapping).IsOk());
  ASSERT_EQ(mapping->Bytes().size(), records.size());

  const FileView view = mapping->GuardedView();
  char bytes[4] = {};
  ASSERT_TRUE(CopyFromView(view, 9996, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "rrrr");
  EXPECT_FALSE(CopyFromView(view, 9997, bytes, 4));  // past the end: the caller reads

  ASSERT_TRUE(file->WriteAt(5000, "WXYZ", 4).IsOk());
  ASSERT_TRUE(CopyFromView(view, 5000, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "WXYZ");
  mapping.reset();
  ASSERT_TRUE(file->Close().IsOk());

  // An empty file maps to no bytes.
  Make("empty", "");
  ASSERT_TRUE(files_->OpenForReading(Path("empty"), &file).IsOk());
  ASSERT_TRUE(file->Map(&mapping).IsOk());
  EXPECT_TRUE(mapping->Bytes().empty());
}

// A system either starts the program it is asked for, or says beforehand
// that it starts none, and then fails as for a program not installed.
TEST_F(FileSystemTest, AChildProgramRunsWhereTheSystemRunsAny) {
  ProgramEnd end;
  const base::Status started = files_->RunProgram("true", {}, {}, std::chrono::seconds(60), &end);
  if (files_->RunsPrograms()) {
    ASSERT_TRUE(started.IsOk()) << started.ToString();
    EXPECT_TRUE(end.Exited);
    EXPECT_EQ(end.ExitCode, 0);
  } else {
    EXPECT_EQ(started.Errno(), ENOENT);
  }
}

#ifndef _WIN32
// A program still running at its limit is killed, and what it started with
// it: the whole process group, not the program alone.
TEST_F(FileSystemTest, AChildProgramPastItsLimitIsKilledWithItsGroup) {
  ProgramEnd end;
  const base::Status started = files_->RunProgram(
      "sh", {"-c", "sleep 600 & echo $! >&2; while :; do :; done"}, {}, std::chrono::milliseconds(500), &end);
  ASSERT_TRUE(started.IsOk()) << started.ToString();
  EXPECT_TRUE(end.TimedOut);
  EXPECT_FALSE(end.Exited);
  EXPECT_EQ(end.Signal, SIGKILL);
  const long sleeper = std::stol(end.ErrorOutput);
  EXPECT_FALSE(testing_support::child_process::StillRunsAfterAWhile(static_cast<pid_t>(sleeper)))
      << "the program's own child " << sleeper << " outlived it";

  // One that ends in time is no timeout, however long its limit.
  ASSERT_TRUE(files_->RunProgram("sh", {"-c", "exit 3"}, {}, std::chrono::hours(1), &end).IsOk());
  EXPECT_FALSE(end.TimedOut);
  EXPECT_TRUE(end.Exited);
  EXPECT_EQ(end.ExitCode, 3);
}
#endif

}  // namespace
}  // namespace platform::testing
