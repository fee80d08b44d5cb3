// stockdb writing into disk images, the way back to the DOS machine: import
// and rebuild into a floppy, an MBR partition, a FAT32 volume and a logical
// drive of an extended partition, read back
// by the reports and listed by mtools as DOS would see them; copy out of an
// image and back. An image too full, a .BAK in the way, mistyped places, a
// failure between the steps and a system that runs no mtools each leave the
// database in the image as it was, and say so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/child_process.h"
#include "tests/support/disk_images.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/import.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/commands/rebuild.h"
#include "tools/stockdb/commands/copy.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/journal.h"
#include "tools/stockdb/database/mtools.h"
#include "tools/stockdb/writing/recovery.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using namespace testing_support::programs;

using Kind = testing_support::ImageKind;

// One row ties two notations for the same volume together: Suffix goes after the image's path to
// give the place stockdb takes, Offset goes after it to give what mtools takes with -i. A row
// whose two notations name different volumes would have Mdir list a directory stockdb did not
// write to.
struct ImageKind {
  const char* Name;
  Kind Make;
  const char* Suffix;     // after the image's path: where the database is
  const char* Offset;     // mtools' @@ offset of the volume, "" for none
  const char* Directory;  // the database's directory in the volume
};

// The offsets are in bytes: 1048576 is 1 MiB and 19922944 is 19 MiB. Later tests take kKinds[1] by
// index and spell out @@1048576 and ::/STOCK in their expected messages, so the partitioned row
// must keep its position and its layout.
const ImageKind kKinds[] = {
    {"Floppy", Kind::kFloppy, "", "", ""},
    {"Partitioned", Kind::kPartitioned, "::STOCK", "@@1048576", "STOCK"},
    {"Fat32", Kind::kFat32, "", "", ""},
    {"LogicalDriveE", Kind::kLogicalDrive, "@6::STOCK", "@@19922944", "STOCK"},
};

class ImageWriteTest : public testing::Test {
 protected:
  // Builds a small database, old_, and a larger one, new_, and exports the larger to csv_.
  // Importing csv_ over an image that holds old_ must therefore make it read like new_, and the
  // counts of 40 and 120 items tell the two apart. After a skip or a fatal failure here gtest does
  // not run the test's body.
  void SetUp() override {
    if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
    // work_ exists before the first Stockdb call because that is the directory the child runs in.
    fs::create_directory(work_);
    fs::create_directory(capture_);
    Generate(old_, 40);
    Generate(new_, 120);
    const RunResult exported = Stockdb({"export", new_, "--output", csv_});
    ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
  }

  // Returns nothing because gtest's ASSERT macros leave the function with a plain return and do
  // not compile in one that gives a value. The other helpers return text and so use EXPECT.
  static void Generate(const std::string& dir, int items) {
    const RunResult made = testing_support::RunProgram(kStockgen, {.Args = {"-n", std::to_string(items), dir}});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
  }

  // Writes to the one path image_, so the tests that loop call it at the start of a round, and
  // that round begins with the database given here and not with what the round before left.
  void Make(Kind kind, const std::string& database) { testing_support::MakeImage(kind, image_, database); }

  // The child runs in work_, so a place wrongly taken for a relative directory name would show up
  // there, which MistakenPlacesChangeNothing looks for. Tests pass the PATH that WithTool returns
  // as env.
  RunResult Stockdb(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) const {
    RunOptions options;
    options.Args = std::move(args);
    options.WorkingDirectory = work_;
    options.Env = std::move(env);
    return testing_support::RunProgram(kStockdb, options);
  }

  // What the listing prints from `place`, by type.
  std::string Listing(const std::string& place) const {
    RunOptions options;
    options.Args = {place};
    options.Input = "T";
    options.WorkingDirectory = work_;
    // Listings are compared as whole strings, so the clock is held still where the system can do
    // it. Otherwise a date or time on the printout could make two equal databases differ.
    if (testing_support::FakeTimeAvailable()) options.FakeTime = "1987-03-05 10:00:00";
    const testing_support::ReportRun run = testing_support::RunReport(kQuendix, options, capture_);
    EXPECT_TRUE(run.Process.Exited(0)) << place << ": " << run.Process.Describe();
    return run.Printer;
  }

  std::string Exported(const std::string& place) const {
    // Record order and raw bytes make this a strict comparison: two equal exports hold the same
    // records under the same numbers, whatever order the indexes would give.
    const RunResult run = Stockdb({"export", place, "--order", "record", "--raw"});
    EXPECT_TRUE(run.Exited(0)) << place << ": " << run.Describe();
    return run.Stdout;
  }

  // The directory as mtools lists it, in upper case: the names DOS sees
  // (mtools shows a long name, or a short one in the case Windows gave it).
  std::string Mdir(const ImageKind& kind) const {
    RunOptions options;
    // With the brief form mdir prints bare paths, which the tests search for names. An empty
    // Directory leaves "::/", the root of the volume.
    options.Args = {"-b", "-i", image_ + kind.Offset, std::string("::/") + kind.Directory};
    options.Env = {{"MTOOLS_SKIP_CHECK", "1"}};
    const RunResult run = testing_support::RunProgram("/usr/bin/mdir", options);
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    std::string names = run.Stdout;
    // Changes the ASCII letters a to z and no other byte, so the result does not depend on the
    // locale.
    for (char& c : names) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return names;
  }

  // The old database in a new image, no tool in the way and no process
  // recorded yet; its export, to compare with after.
  std::string FreshImage(const ImageKind& kind, const std::string& pids) {
    fs::remove_all(scratch_.File("shims"));
    fs::remove(pids);
    Make(kind.Make, old_);
    return Exported(image_);
  }

  // The new database copied over the old in the image, `tool` being
  // `script`; a copy that does not end is killed well after mtools' limit
  // of 10 seconds and a little.
  RunResult CopyWithTool(const std::string& tool, const std::string& script) {
    RunOptions options;
    options.Args = {"copy", new_, image_, "--force"};
    options.WorkingDirectory = work_;
    options.Env = WithTool(tool, script);
    options.KillAfterSeconds = 45;
    return testing_support::RunProgram(kStockdb, options);
  }

  // A directory first on PATH holding `tool`, a shell script: the fault a
  // test puts between the steps.
  std::vector<std::pair<std::string, std::string>> WithTool(const std::string& tool, const std::string& script) {
    // The script stands under the tool's own name in front of /usr/bin, so stockdb finds it first.
    // A script that passes the call on must name the real tool by its full path, or it would start
    // itself again.
    const std::string dir = scratch_.File("shims");
    fs::create_directories(dir);
    testing_support::WriteFile(dir + "/" + tool, "#!/bin/sh\n" + script);
    fs::permissions(dir + "/" + tool, fs::perms::owner_all);
    return {{"PATH", dir + ":/usr/bin:/bin"}};
  }

  // Members are initialised in the order of their declaration, and the paths below call
  // scratch_.File, so scratch_ must stay first.
  testing_support::ScratchDir scratch_;
  const std::string work_ = scratch_.File("work");
  const std::string capture_ = scratch_.File("capture");
  const std::string old_ = scratch_.File("old");
  const std::string new_ = scratch_.File("new");
  const std::string csv_ = scratch_.File("edited.csv");
  const std::string image_ = scratch_.File("disk.img");
};

TEST_F(ImageWriteTest, ImportAndRebuildWriteIntoEachKindOfImage) {
  // The reference is read once from the plain directory the CSV came from. Whatever the kind of
  // image, the imported database must print and export just like it.
  const std::string listing = Listing(new_);
  const std::string exported = Exported(new_);
  for (const ImageKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    Make(kind.Make, old_);
    const std::string place = image_ + kind.Suffix;

    const RunResult imported = Stockdb({"import", place, "--from", csv_, "--force"});
    ASSERT_TRUE(imported.Exited(0)) << imported.Describe();
    EXPECT_NE(imported.Stdout.find("stockdb import: 120 items into " + place), std::string::npos) << imported.Stdout;
    // A file in the root is written with "::" after the image, one in a directory with "/" after
    // the place: disk.img::CODEX.IDX on the floppy, disk.img::STOCK/CODEX.IDX on the partition.
    const std::string inImage = kind.Suffix[0] == '\0' ? place + "::" : place + "/";
    EXPECT_NE(imported.Stdout.find("the old " + inImage + "STOCKDAT.DTA is kept as " + inImage + "STOCKDAT.BAK"),
              std::string::npos)
        << imported.Stdout;
    // The place has no slash after the image's name, so its last component is, for example,
    // disk.img::STOCK. A directory of that name in work_ would mean stockdb had taken the image
    // notation for a path to create.
    EXPECT_FALSE(fs::exists(work_ + "/" + fs::path(place).filename().string())) << "a directory was made";
    EXPECT_EQ(Listing(place), listing);
    EXPECT_EQ(Exported(place), exported);
    std::string names = Mdir(kind);
    // DOS names have room for a single extension, so .BAK takes the place of .DTA or .IDX in an
    // image. All eight files must be there, the four new ones and the four they replaced.
    for (const char* name : {"STOCKDAT.DTA", "CODEX.IDX", "DESCX.IDX", "TYPEX.IDX", "STOCKDAT.BAK", "CODEX.BAK",
                             "DESCX.BAK", "TYPEX.BAK"}) {
      EXPECT_NE(names.find(name), std::string::npos) << name << " not in\n" << names;
    }
    // The new files go in under .NEW names and are renamed at the end, so a .NEW name left over
    // would mean a step was not finished.
    EXPECT_EQ(names.find(".NEW"), std::string::npos) << names;

    // A rebuild replaces the .BAK files only when told.
    const RunResult refused = Stockdb({"rebuild", place});
    // The import just before left CODEX.BAK behind, and that is what the rebuild without --force
    // stumbles on.
    EXPECT_TRUE(refused.Exited(1)) << refused.Describe();
    EXPECT_NE(refused.Stderr.find(inImage + "CODEX.BAK exists"), std::string::npos) << refused.Stderr;
    // The hint must be a command that can be pasted. For the partition it reads mdel -i
    // disk.img@@1048576 ::/STOCK/CODEX.BAK with the image's full path; for the floppy there is no
    // offset and the file is ::/CODEX.BAK.
    EXPECT_NE(refused.Stderr.find("mdel -i " + image_ + kind.Offset + " ::/" +
                                  kind.Directory + (kind.Directory[0] == '\0' ? "" : "/") + "CODEX.BAK"),
              std::string::npos)
        << "the hint must work for this image: " << refused.Stderr;
    EXPECT_EQ(refused.Stdout, "") << "refused before any work";
    const RunResult rebuilt = Stockdb({"rebuild", place, "--force"});
    ASSERT_TRUE(rebuilt.Exited(0)) << rebuilt.Describe();
    // The count of 120 shows that the rebuild read the imported data file, not the old one of 40
    // records kept as .BAK.
    EXPECT_NE(rebuilt.Stdout.find(inImage + "TYPEX.IDX: rebuilt from 120 records"), std::string::npos)
        << rebuilt.Stdout;
    EXPECT_EQ(Listing(place), listing);
    const RunResult check = Stockdb({"check", place});
    EXPECT_TRUE(check.Exited(0)) << check.Describe();
  }
}

TEST_F(ImageWriteTest, CopyTakesTheFilesOutOfAnImageAndBack) {
  Make(Kind::kPartitioned, new_);
  const std::string place = image_ + "::STOCK";
  const std::string listing = Listing(place);
  const std::string copy = scratch_.File("copy");

  const RunResult out = Stockdb({"copy", place, copy});
  ASSERT_TRUE(out.Exited(0)) << out.Describe();
  // The copy is looked up by its upper-case name, while the generator wrote the original in lower
  // case. The size is compared with that original, which the image was made from.
  EXPECT_EQ(testing_support::ReadFile(copy + "/STOCKDAT.DTA").size(), fs::file_size(new_ + "/stockdat.dta"))
      << "the names an image has are kept";
  EXPECT_EQ(Listing(copy), listing);
  // Again over it, as onto a DOS stick: the old files keep DOS names too.
  const RunResult again = Stockdb({"copy", place, copy, "--force"});
  ASSERT_TRUE(again.Exited(0)) << again.Describe();
  // The directory now holds upper-case DOS names, so the backup becomes CODEX.BAK by replacing the
  // extension.
  EXPECT_NE(again.Stdout.find("the old " + copy + "/CODEX.IDX is kept as " + copy + "/CODEX.BAK"), std::string::npos)
      << again.Stdout;
  EXPECT_TRUE(fs::exists(copy + "/STOCKDAT.BAK"));

  // Back into another image, over the database it held.
  const std::string floppy = scratch_.File("floppy.img");
  // The floppy starts with the other database, so the listing and export at the end can match new_
  // only if the copy really replaced it.
  testing_support::MakeFloppyImage(floppy, old_);
  const RunResult refused = Stockdb({"copy", copy, floppy});
  EXPECT_TRUE(refused.Exited(1)) << refused.Describe();
  EXPECT_NE(refused.Stderr.find("say --force"), std::string::npos) << refused.Stderr;
  const RunResult back = Stockdb({"copy", copy, floppy, "--force"});
  ASSERT_TRUE(back.Exited(0)) << back.Describe();
  EXPECT_EQ(Listing(floppy), listing);
  // The data has gone from a directory into an image, out to a directory and into a second image.
  // The raw export shows that the records came through these copies unchanged.
  EXPECT_EQ(Exported(floppy), Exported(new_));
}

TEST_F(ImageWriteTest, AnImageTooFullIsRefusedAndUnchanged) {
  Make(Kind::kFloppy, old_);
  const std::string big = scratch_.File("big");
  Generate(big, 1100);  // 1.4 MB with its indexes: not beside the old ones on 1.44 MB
  const RunResult exported = Stockdb({"export", big, "--output", scratch_.File("big.csv")});
  ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
  // Taken after the image is made and before stockdb touches it, so the comparison at the end
  // covers every byte, the allocation tables and directory included.
  const std::string before = ReadFile(image_);

  const RunResult run = Stockdb({"import", image_, "--from", scratch_.File("big.csv"), "--force"});

  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_NE(run.Stderr.find(image_ + " is too full: the new files need "), std::string::npos) << run.Stderr;
  EXPECT_NE(run.Stderr.find("nothing was changed"), std::string::npos) << run.Stderr;
  // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print two whole disk images when
  // they differ.
  EXPECT_TRUE(ReadFile(image_) == before) << "the image changed";
}

TEST_F(ImageWriteTest, AFailureBetweenTheStepsLeavesTheOldDatabase) {
  const struct {
    const char* Name;
    const char* Tool;
    std::string Script;
    const char* Says;
  } faults[] = {
      // What goes in is not what was meant: the read-back catches it.
      {"ReadBackDiffers", "mcopy",
       "t=$(mktemp); cp \"$5\" \"$t\"; printf X | dd of=\"$t\" bs=1 seek=700 conv=notrunc 2>/dev/null\n"
       "/usr/bin/mcopy \"$1\" \"$2\" \"$3\" \"$4\" \"$t\" \"$6\"; r=$?; rm -f \"$t\"; exit $r\n",
       "does not read back as it was written; the database in the image is as it was"},
      // The third rename fails: the two before it are turned back.
      {"ThirdRenameFails", "mren",
       "n=$(cat \"$0.count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n >\"$0.count\"\n"
       "[ $n -eq 3 ] && { echo 'mren: disk full' >&2; exit 1; }\nexec /usr/bin/mren \"$@\"\n",
       "mren: disk full (mren -i "},
      {"CopyInFails", "mcopy", "echo 'Disk full' >&2; exit 1\n",
       "mcopy failed: Disk full; the database in the image is as it was"},
  };
  const ImageKind& kind = kKinds[1];
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.Name);
    fs::remove_all(scratch_.File("shims"));
    Make(kind.Make, old_);
    const std::string place = image_ + kind.Suffix;
    const std::string before = Exported(place);

    const RunResult run = Stockdb({"import", place, "--from", csv_, "--force"}, WithTool(fault.Tool, fault.Script));

    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_NE(run.Stderr.find(fault.Says), std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find("; the database in the image is as it was"), std::string::npos) << run.Stderr;
    EXPECT_EQ(Exported(place), before) << "the old database no longer reads as it did";
    const std::string names = Mdir(kind);
    EXPECT_EQ(names.find(".NEW"), std::string::npos) << names;
    EXPECT_EQ(names.find(".BAK"), std::string::npos) << names;
    const RunResult check = Stockdb({"check", place});
    EXPECT_TRUE(check.Exited(0)) << check.Describe();
  }
}

TEST_F(ImageWriteTest, WhenEvenTurningBackFailsTheNextCommandPutsTheOldFilesBack) {
  // From the third rename on the image takes none, as a medium pulled out.
  const ImageKind& kind = kKinds[1];
  Make(kind.Make, old_);
  const std::string place = image_ + kind.Suffix;
  const std::string before = Exported(place);
  const RunResult run =
      Stockdb({"import", place, "--from", csv_, "--force"},
              WithTool("mren", "n=$(cat \"$0.count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n >\"$0.count\"\n"
                               "[ $n -ge 3 ] && { echo 'mren: I/O error' >&2; exit 1; }\nexec /usr/bin/mren \"$@\"\n"));
  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  // The file the failed turning back left, where its old one is, and the
  // command that puts it back by the journal left in the image.
  EXPECT_NE(run.Stderr.find("; " + place + "/STOCKDAT.DTA (the old one kept as " + place +
                            "/STOCKDAT.BAK) could not be turned back (mren failed: mren: I/O error (mren -i "),
            std::string::npos)
      << run.Stderr;
  EXPECT_NE(run.Stderr.find("the next stockdb command on " + place + " (stockdb check " + place +
                            ") turns them back and the old files are whole again\n"),
            std::string::npos)
      << run.Stderr;
  const RunResult check = Stockdb({"check", place});
  EXPECT_TRUE(check.Exited(0)) << check.Describe();
  EXPECT_NE(check.Stderr.find("turned back by its journal"), std::string::npos) << check.Describe();
  EXPECT_EQ(Exported(place), before);
}

// mtools that never ends, as mdel did, at full speed, on an image whose
// FAT 1 had lost its media byte ("Bad media types 00/f8" without
// MTOOLS_SKIP_CHECK): here a tool that spins and has started a child, each
// recording its process number, so that the test can tell the whole group
// ended. It spins a minute at most, so that a stockdb that never stops it
// holds up the machine no longer than that.
std::string SpinningTool(const std::string& pids, const std::string& before = "") {
  return "echo $$ >>" + pids + "; sleep 60 & echo $! >>" + pids + "\n" + before +
         "exec bash -c 'while (( SECONDS < 60 )); do :; done'\n";
}

// The processes a SpinningTool recorded that still run.
std::vector<std::string> StillRunning(const std::string& pids) {
  std::vector<std::string> running;
  std::istringstream lines(ReadFile(pids));
  for (std::string pid; std::getline(lines, pid);) {
    if (testing_support::child_process::StillRunsAfterAWhile(static_cast<pid_t>(std::stol(pid)))) {
      running.push_back(pid);
    }
  }
  return running;
}

TEST_F(ImageWriteTest, AToolThatHangsIsStoppedAtItsLimitWithItsGroupAndSaidSo) {
  const struct {
    const char* Tool;
    std::string Command;  // as the message gives it, after "-i IMAGE "
    bool JournalIn;       // the renames had begun: the next command turns them back
  } hangs[] = {
      {"mcopy", "-D o ", false},  // the first copy in, of STOCKDAT.NEW
      {"mren", "::/STOCKDAT.DTA ::/STOCKDAT.BAK", true},
      {"mdel", "::/STOCKDB.JNL", true},  // the last step: the journal's removal
  };
  const ImageKind& kind = kKinds[2];  // FAT32
  const std::string pids = scratch_.File("pids");
  const uint64_t dataBytes = fs::file_size(new_ + "/stockdat.dta");
  for (const auto& hang : hangs) {
    SCOPED_TRACE(hang.Tool);
    const std::string before = FreshImage(kind, pids);
    const RunResult run = CopyWithTool(hang.Tool, SpinningTool(pids));

    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    const std::string seconds = std::string(hang.Tool) == "mcopy"
                                    ? std::to_string((stockdb::mtools::TimeLimit(dataBytes).count() + 999) / 1000)
                                    : "10";
    const std::string opening = "stockdb copy: mtools did not finish: " + std::string(hang.Tool) + " -i " + image_ +
                                " " + hang.Command;
    EXPECT_EQ(run.Stderr.rfind(opening, 0), 0u) << run.Stderr;
    std::string ending = std::string(hang.Tool == std::string("mcopy") ? " ::/STOCKDAT.NEW" : "") +
                         " ran past its limit of " + seconds +
                         " seconds and was stopped; the image may be damaged: fsck.fat -n " + image_ +
                         " checks it (and changes nothing)";
    if (hang.JournalIn) {
      ending += "; if it still reads, the next stockdb command on " + image_ + " (stockdb check " + image_ +
                ") puts the old files back by the journal " + image_ + "::STOCKDB.JNL";
    }
    ending += "\n";
    EXPECT_TRUE(run.Stderr.size() >= ending.size() &&
                run.Stderr.compare(run.Stderr.size() - ending.size(), ending.size(), ending) == 0)
        << run.Stderr;
    EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1) << run.Stderr;
    EXPECT_EQ(StillRunning(pids), std::vector<std::string>{}) << "mtools processes left running";

    // The real mtools again: the journal, where it was written, turns the
    // database back, and it reads as before.
    const RunResult check = Stockdb({"check", image_});
    EXPECT_EQ(check.Stderr.find("turned back by its journal") != std::string::npos, hang.JournalIn) << check.Stderr;
    EXPECT_TRUE(check.Exited(0)) << check.Describe();
    EXPECT_EQ(Exported(image_), before);
  }
}

// mtools trusts the FAT it writes: on a damaged one it may not finish, and
// its write copies the first FAT over the good others. A write is refused
// before any tool runs, the image's bytes as they were.
TEST_F(ImageWriteTest, AnImageWhoseFatIsDamagedIsNotWrittenInto) {
  const ImageKind& kind = kKinds[2];
  Make(kind.Make, old_);
  testing_support::DamageFatMediaByte(image_);
  const std::vector<uint8_t> before = testing_support::ReadFileBytes(image_);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"copy", new_, image_, "--force"}, {"rebuild", image_}, {"import", image_, "--from", csv_, "--force"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult run = Stockdb(args);
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_EQ(run.Stderr, "stockdb " + args[0] + ": the FAT of " + image_ + " is damaged (stockdb check " +
                              image_ + " names how), and mtools writing into it could spread the damage or not "
                              "finish: mend it first (fsck.fat -n " + image_ +
                              " names the faults, and without -n mends them, on a copy of the image first); "
                              "nothing was changed\n");
    EXPECT_EQ(testing_support::ReadFileBytes(image_), before);
  }
}

// Ended by a signal while mtools runs, stockdb ends mtools' whole group
// first, then itself by that signal, as it would have.
TEST_F(ImageWriteTest, AToolRunningWhenStockdbIsEndedByASignalEndsWithIt) {
  const ImageKind& kind = kKinds[2];
  const std::string pids = scratch_.File("pids");
  for (const auto& [name, signal] : {std::pair{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}}) {
    SCOPED_TRACE(name);
    const std::string before = FreshImage(kind, pids);
    const RunResult run = CopyWithTool("mdel", SpinningTool(pids, std::string("kill -") + name + " $PPID\n"));

    EXPECT_EQ(run.Signal, signal) << run.Describe();
    EXPECT_EQ(StillRunning(pids), std::vector<std::string>{}) << "mtools processes left running";
    EXPECT_NE(Stockdb({"check", image_}).Stderr.find("turned back by its journal"), std::string::npos);
    EXPECT_EQ(Exported(image_), before);
  }
}

TEST_F(ImageWriteTest, MistakenPlacesChangeNothing) {
  Make(Kind::kPartitioned, old_);
  const std::string before = ReadFile(image_);
  const struct {
    std::vector<std::string> Args;
    // The one case with status 1 is the import that lacks --force; the other seven name a place
    // that does not exist or holds no database and end with 2.
    int Exit;
    std::string Says;
  } mistakes[] = {
      // The image notation is never a directory's name to make.
      {{"import", "missing.img::STOCK", "--from", csv_, "--force"}, 2, "stockdb: missing.img does not exist\n"},
      {{"import", image_ + "::NOPE", "--from", csv_, "--force"}, 2, "stockdb: " + image_ + ": there is no directory NOPE"},
      {{"rebuild", image_ + "@2::STOCK"}, 2, "its partition 2 is empty"},
      {{"import", image_ + "::STOCK", "--from", csv_}, 1, "already holds stockdat.dta, codex.idx, descx.idx, typex.idx: say --force"},
      {{"copy", old_, image_ + "::OTHER"}, 2,
       "stockdb: " + image_ + ": there is no directory OTHER (mmd -i " + image_ + "@@1048576 ::/OTHER makes it)\n"},
      // The image's root, not its directory: where the database is, said.
      {{"check", image_}, 2, "stockdb check: " + image_ + " holds no stock files in its root; " + image_ + "::STOCK does\n"},
      {{"export", image_}, 2, "stockdb export: " + image_ + " holds no stock files in its root; " + image_ + "::STOCK does\n"},
      {{"info", image_}, 2, "stockdb info: " + image_ + " holds no stock files in its root; " + image_ + "::STOCK does\n"},
  };
  for (const auto& m : mistakes) {
    // Reads the first two arguments, so a new case needs at least a command and a place.
    SCOPED_TRACE(m.Args[0] + " " + m.Args[1]);
    const RunResult run = Stockdb(m.Args);
    EXPECT_TRUE(run.Exited(m.Exit)) << run.Describe();
    EXPECT_NE(run.Stderr.find(m.Says), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stderr.find("put back stockdat.dta"), std::string::npos) << "advice for damage, not for a path";
    // The child runs in work_, so the relative missing.img::STOCK would have been created here.
    EXPECT_TRUE(fs::is_empty(work_)) << "a file or directory was made";
    EXPECT_TRUE(ReadFile(image_) == before) << "the image changed";
  }
}

// An "@" after the image that is no partition number is a wrong command
// line for every command, and never the name of a directory to make.
TEST_F(ImageWriteTest, AWrongPartitionMarkIsAWrongCommandLineForEveryCommand) {
  Make(Kind::kPartitioned, old_);
  const std::string before = ReadFile(image_);
  const std::string marks[] = {"@100", "@0", "@-1", "@", "@01", "@x", "@123456789012345678901"};
  for (const std::string& mark : marks) {
    const std::string place = image_ + mark;
    const std::vector<std::vector<std::string>> commands = {
        {"import", place, "--from", csv_},  {"import", place + "::STOCK", "--from", csv_, "--force"},
        {"copy", old_, place},              {"copy", old_, place, "--force"},
        {"copy", place, scratch_.File("out")}, {"rebuild", place},
        {"check", place},                   {"export", place},
        {"info", place},
    };
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(args[0] + " " + args[1] + (args.size() > 2 ? " " + args[2] : ""));
      const RunResult run = Stockdb(args);
      EXPECT_TRUE(run.Exited(2)) << run.Describe();
      EXPECT_EQ(run.Stderr, "stockdb: " + place + ": a partition is @1 to @99\nTry 'stockdb " + args[0] + " --help'\n");
      EXPECT_FALSE(fs::exists(place)) << "a directory named like a partition was made";
      EXPECT_FALSE(fs::exists(scratch_.File("out")));
    }
  }
  // A directory an earlier run made under such a name is no place either.
  fs::create_directory(image_ + "@100");
  const RunResult run = Stockdb({"import", image_ + "@100", "--from", csv_});
  EXPECT_TRUE(run.Exited(2)) << run.Describe();
  EXPECT_TRUE(fs::is_empty(image_ + "@100"));
  // Nothing before the "@": a name to be made is refused, with why.
  const RunResult missing = Stockdb({"import", scratch_.File("new@dir"), "--from", csv_});
  EXPECT_TRUE(missing.Exited(2)) << missing.Describe();
  EXPECT_EQ(missing.Stderr, "stockdb: " + scratch_.File("new@dir") +
                                ": a partition is @1 to @99; a directory with @ in its name is used only once it "
                                "exists\nTry 'stockdb import --help'\n");
  EXPECT_FALSE(fs::exists(scratch_.File("new@dir")));
  EXPECT_TRUE(fs::is_empty(work_)) << "a file or directory was made";
  EXPECT_TRUE(ReadFile(image_) == before) << "the image changed";
}

// A directory really named with an "@" is a directory like any other, once
// it exists; so is an image file named so.
TEST_F(ImageWriteTest, AnExistingNameWithAnAtIsUsedAsItIs) {
  const std::string named = scratch_.File("stock@home");
  fs::create_directory(named);
  const RunResult imported = Stockdb({"import", named, "--from", csv_});
  EXPECT_TRUE(imported.Exited(0)) << imported.Describe();
  const RunResult check = Stockdb({"check", named});
  EXPECT_TRUE(check.Exited(0)) << check.Describe();
  const std::string image = scratch_.File("me@home.img");
  testing_support::MakeImage(Kind::kFloppy, image, old_);
  const RunResult info = Stockdb({"info", image});
  EXPECT_TRUE(info.Exited(0)) << info.Describe();
  const RunResult copied = Stockdb({"copy", named, image, "--force"});
  EXPECT_TRUE(copied.Exited(0)) << copied.Describe();
  EXPECT_EQ(Exported(image), Exported(named));
}

// A write into an image killed on the way leaves its 8.3 temporary there:
// check names it, as no finding, and the next write with --force takes it
// out.
TEST_F(ImageWriteTest, CheckNamesATemporaryAKilledWriteLeftInTheImage) {
  const ImageKind& kind = kKinds[1];
  Make(kind.Make, old_);
  const std::string place = image_ + kind.Suffix;
  const RunResult before = Stockdb({"check", place});
  ASSERT_TRUE(before.Exited(0)) << before.Describe();
  testing_support::WriteFile(scratch_.File("half"), std::string(3000, 'x'));
  RunOptions options;
  options.Args = {"-i", image_ + kind.Offset, scratch_.File("half"), std::string("::/") + kind.Directory + "/CODEX.NEW"};
  options.Env = {{"MTOOLS_SKIP_CHECK", "1"}};
  const RunResult copied = testing_support::RunProgram("/usr/bin/mcopy", options);
  ASSERT_TRUE(copied.Exited(0)) << copied.Describe();

  const RunResult check = Stockdb({"check", place});
  EXPECT_TRUE(check.Exited(0)) << check.Describe();
  EXPECT_EQ(check.Stderr, before.Stderr + "stockdb check: leftover " + place +
                              "/CODEX.NEW from an interrupted stockdb run (3 KB); the next import, rebuild or copy "
                              "here with --force removes it\n");
  // The private directory on this machine that a killed write left (its
  // process over: one that has exited) goes with the next write's.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string temporary = scratch_.File("tmp");
  const std::string left = temporary + "/stockdb-" + std::to_string(ended) + "-a8Zq1x";
  const std::string running = temporary + "/stockdb-" + std::to_string(::getpid()) + "-a8Zq1x";
  fs::create_directories(left);
  fs::create_directories(running);
  testing_support::WriteFile(left + "/stockdat.dta", "left");
  const RunResult rebuilt = Stockdb({"rebuild", place, "--force"}, {{"TMPDIR", temporary}});
  EXPECT_TRUE(rebuilt.Exited(0)) << rebuilt.Describe();
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(running)) << "a running process's directory is no leftover";
  const RunResult after = Stockdb({"check", place});
  EXPECT_EQ(after.Stderr.find("leftover"), std::string::npos) << after.Stderr;
}

// A system that starts no child programs (Windows), as its file system
// says: any other call goes to the real one, and a program started fails
// the test.
class NoProgramsHere : public platform::FileSystemWrapper {
 public:
  NoProgramsHere() : FileSystemWrapper(platform::Files()) { platform::SetFileSystem(this); }
  ~NoProgramsHere() override { platform::SetFileSystem(Target()); }
  bool RunsPrograms() override { return false; }
  base::Status RunProgram(const std::string& program, const std::vector<std::string>&,
                          const std::vector<std::string>&, std::chrono::milliseconds,
                          platform::ProgramEnd*) override {
    ADD_FAILURE() << program << " started";
    return base::Status::System(ENOENT, "start", program);
  }
};

TEST_F(ImageWriteTest, WhereNoMtoolsRunsEachWriterRefusesBeforeAnyWorkAndTheImageStillReads) {
  const ImageKind& kind = kKinds[1];
  Make(kind.Make, old_);
  const std::string place = image_ + kind.Suffix;
  const std::string before = ReadFile(image_);
  const std::string then = " (stockdb copy DIR " + place + ")\n";
  NoProgramsHere system;
  {
    const stockdb::SaidLines said = stockdb::RunRebuild(place, {});
    EXPECT_EQ(said.ExitCode, 1);
    EXPECT_EQ(said.ErrText(), "stockdb rebuild: cannot write into the disk image " + image_ +
                               ": stockdb writes into an image through mtools, which does not run on this system; "
                               "nothing was changed. Copy the database out (stockdb copy " + place +
                               " DIR) and rebuild it there, then put it into the image where mtools runs, on Linux" +
                               then);
  }
  {
    stockdb::ImportOptions options;
    options.From = csv_;
    options.Force = true;
    const stockdb::SaidLines said = stockdb::RunImport(place, options);
    EXPECT_EQ(said.ExitCode, 1);
    EXPECT_NE(said.ErrText().find("stockdb import: cannot write into the disk image " + image_ + ": "), std::string::npos)
        << said.ErrText();
    EXPECT_NE(said.ErrText().find("Import into a directory instead (stockdb import DIR --from FILE), then put it into "
                               "the image where mtools runs, on Linux" + then),
              std::string::npos)
        << said.ErrText();
  }
  {
    const stockdb::SaidLines said = stockdb::RunCopy(new_, stockdb::OpenDatabase(new_), place, {.Force = true});
    EXPECT_EQ(said.ExitCode, 1);
    EXPECT_NE(said.ErrText().find("Copy into a directory instead, then put it into the image"), std::string::npos)
        << said.ErrText();
  }
  EXPECT_TRUE(ReadFile(image_) == before) << "the image changed";

  // Reading needs no mtools: checked, and copied out.
  EXPECT_EQ(stockdb::CheckDatabase(stockdb::OpenDatabase(place), 0).Found.TotalErrors(), 0);
  const std::string out = scratch_.File("out");
  const stockdb::SaidLines said = stockdb::RunCopy(place, stockdb::OpenDatabase(place), out, {});
  EXPECT_EQ(said.ExitCode, 0) << said.ErrText();
  EXPECT_EQ(ReadFile(out + "/STOCKDAT.DTA"), ReadFile(old_ + "/stockdat.dta"));
}

TEST_F(ImageWriteTest, WhereNoMtoolsRunsAJournalInTheImageKeepsItFromBeingRead) {
  const ImageKind& kind = kKinds[1];
  Make(kind.Make, old_);
  // What an interrupted import left: its journal, and the old data file
  // kept as STOCKDAT.BAK, the new one in its place.
  const stockdb::JournalEntry entries[] = {{"STOCKDAT.NEW", "STOCKDAT.DTA", "STOCKDAT.BAK", true}};
  const std::string journal = scratch_.File("STOCKDB.JNL");
  testing_support::WriteFile(journal, stockdb::JournalText(entries));
  RunOptions options;
  options.Env = {{"MTOOLS_SKIP_CHECK", "1"}};
  options.Args = {"-i", image_ + kind.Offset, journal, "::/STOCK/STOCKDB.JNL"};
  ASSERT_TRUE(testing_support::RunProgram("/usr/bin/mcopy", options).Exited(0));
  options.Args = {"-i", image_ + kind.Offset, old_ + "/stockdat.dta", "::/STOCK/STOCKDAT.BAK"};
  ASSERT_TRUE(testing_support::RunProgram("/usr/bin/mcopy", options).Exited(0));
  const std::string before = ReadFile(image_);
  const std::string place = image_ + kind.Suffix;
  const stockdb::DatabasePlace located = stockdb::LocateDatabase(place);

  NoProgramsHere system;
  stockdb::ImagePlace journalPlace({place, located.Image, located.VolumeOffset});
  const stockdb::SaidLines said = stockdb::RecoverBeforeReading(journalPlace, place, "check");
  EXPECT_EQ(said.ExitCode, 1);
  EXPECT_NE(said.ErrText().find("cannot be turned back now"), std::string::npos) << said.ErrText();
  EXPECT_NE(said.ErrText().find(": mtools does not run on this system (it does on Linux)"),
            std::string::npos)
      << said.ErrText();
  EXPECT_TRUE(ReadFile(image_) == before) << "the image changed";
}

}  // namespace
