// The database as it comes from a DOS machine: names in upper or mixed case,
// a read-only copy, and the maintaining program changing headers while a
// report runs. Each run is compared with a run of the same program on the
// same database in lower case and writable: the printout is the same to the
// byte, and the stock files are never written, their times included.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/support/disk_images.h"
#include "tests/support/restricted_run.h"
#include "tests/support/test_env.h"
#include "tools/fixture/fixture_header_record.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

// The names in the drive's directory, sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The line a report ends with when another program wrote `file` while it ran.
std::string ChangedLine(const std::string& file) {
  return file + " changed while the report ran; its figures may mix old and new: print it again when the other "
                "program is done\n";
}

class DosDatabaseTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    clockStart_ = kClockStart;
  }

  // The printout of `program` on the database as it stands, lower case and
  // writable: what every other run must print.
  std::string ReferencePrintout(const Program& program) {
    const FaultRun run = Run(program);
    EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    return ReadFile(printerFile_);
  }

  // Sets every file of the drive to an old time, to show afterwards that
  // nothing wrote to one; the bytes are kept in `before`.
  std::vector<std::pair<std::string, std::string>> Freeze() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : NamesIn(drive_)) {
      SetOldModificationTime(drive_ + "/" + name);
      files.emplace_back(name, ReadFile(drive_ + "/" + name));
    }
    return files;
  }

  // The drive holds the files of `before`, no other, each byte and time as
  // it was.
  void ExpectUntouched(const std::vector<std::pair<std::string, std::string>>& before) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before) {
      names.push_back(name);
      EXPECT_TRUE(ReadFile(drive_ + "/" + name) == bytes) << name << " changed";
      EXPECT_TRUE(HasOldModificationTime(drive_ + "/" + name)) << name << " was written";
    }
    EXPECT_EQ(NamesIn(drive_), names);
  }
};

// --- names in any case

struct NamingCase {
  const char* Name;
  const char* Names[4];  // stockdat.dta, codex.idx, descx.idx, typex.idx as the disk has them
};

constexpr NamingCase kNamings[] = {
    {"UpperCase", {"STOCKDAT.DTA", "CODEX.IDX", "DESCX.IDX", "TYPEX.IDX"}},
    {"MixedCase", {"StockDat.Dta", "Codex.IDX", "DESCX.idx", "typeX.idx"}},
};

class NamesInAnyCaseTest : public DosDatabaseTest, public testing::WithParamInterface<MatrixRun<NamingCase>> {};

TEST_P(NamesInAnyCaseTest, PrintsAsTheLowerCaseCopyAndCreatesNothing) {
  const Program& program = GetParam().Report;
  GenerateDatabase(drive_, 150);
  const std::string expected = ReferencePrintout(program);
  for (size_t i = 0; i < std::size(kStockFiles); ++i) {
    fs::rename(drive_ + "/" + kStockFiles[i].Name, drive_ + "/" + GetParam().Fault.Names[i]);
  }
  const auto before = Freeze();

  const FaultRun run = Run(program);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(ReadFile(printerFile_) == expected) << "the printout differs from the lower-case database's";
  ExpectUntouched(before);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesInAnyCaseTest, testing::ValuesIn(ForEachProgram(std::span(kNamings))),
                         MatrixRunName<NamingCase>);

TEST_F(DosDatabaseTest, TheExactNameWinsOverOneInOtherCase) {
  // A lower-case database beside an upper-case copy of its data file whose
  // records say otherwise: the exact name is the one read.
  GenerateDatabase(drive_, 40);
  const std::string expected = ReferencePrintout(kQuendix);
  const std::vector<uint8_t> empty = fixture::MakeHeaderRecord(StockRecordLength, {});
  testing_support::WriteFile(drive_ + "/STOCKDAT.DTA", std::string(empty.begin(), empty.end()));
  const auto before = Freeze();

  const FaultRun run = Run(kQuendix);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(ReadFile(printerFile_) == expected);
  ExpectUntouched(before);
}

// --- read-only copies

enum class ReadOnly {
  kPermissions,  // files r--r--r--, the directory r-xr-xr-x, run as a user they bind
  kMount,        // the drive's directory mounted read-only
};

constexpr NamedValue<ReadOnly> kReadOnlyCases[] = {{"Permissions", ReadOnly::kPermissions},
                                                    {"ReadOnlyMount", ReadOnly::kMount}};

class ReadOnlyDatabaseTest : public DosDatabaseTest,
                             public testing::WithParamInterface<MatrixRun<NamedValue<ReadOnly>>> {
 protected:
  void TearDown() override {
    // The scratch directory must be removable by whoever runs the tests.
    fs::permissions(drive_, fs::perms::owner_all, fs::perm_options::add);
  }
};

TEST_P(ReadOnlyDatabaseTest, PrintsAsTheWritableCopy) {
  const Program& program = GetParam().Report;
  GenerateDatabase(drive_, 150);
  std::string why;
  if (GetParam().Fault.Value == ReadOnly::kPermissions) {
    if (!RunUnprivileged(&why)) GTEST_SKIP() << why;
    // A pinned clock's shared state would be made by setpriv, still root,
    // and be closed to nobody: both runs read the real clock.
    clockStart_.clear();
  } else {
    const auto mount = testing_support::WithReadOnlyMount(drive_, &why);
    if (!mount) GTEST_SKIP() << why;
    runAs_ = *mount;
  }
  const std::string expected = ReferencePrintout(program);
  const auto before = Freeze();
  if (GetParam().Fault.Value == ReadOnly::kPermissions) {
    for (const auto& [name, bytes] : before) {
      fs::permissions(drive_ + "/" + name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::permissions(drive_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  }

  const FaultRun run = Run(program);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(ReadFile(printerFile_) == expected) << "the printout differs from the writable database's";
  ExpectUntouched(before);
}

INSTANTIATE_TEST_SUITE_P(Copies, ReadOnlyDatabaseTest, testing::ValuesIn(ForEachProgram(std::span(kReadOnlyCases))),
                         MatrixRunName<NamedValue<ReadOnly>>);

// --- the maintaining program alongside

class MaintainedMeanwhileTest : public DosDatabaseTest, public testing::WithParamInterface<Program> {};

TEST_P(MaintainedMeanwhileTest, HeadersChangedWhileTheReportRunsSurviveItsEnd) {
  // The printer takes one byte and then nothing until the data file's free
  // chain and the code index's root have been changed on disk, as a
  // maintaining program would change them; the report, held by the full
  // printer pipe, closes its files only afterwards.
  GenerateDatabase(drive_, 3000);
  const std::string data = drive_ + "/" + kData.Name;
  const std::string codes = drive_ + "/" + kCodes.Name;
  std::string newData = ReadFile(data);
  std::string newCodes = ReadFile(codes);
  const std::vector<uint8_t> dataHeader = fixture::MakeHeaderRecord(StockRecordLength, {.FreeHead = 7, .FreeCount = 1});
  std::copy(dataHeader.begin(), dataHeader.begin() + 14, newData.begin());
  std::vector<uint8_t> codesHeader(newCodes.begin(), newCodes.begin() + 14);
  codesHeader[8] = static_cast<uint8_t>(codesHeader[8] + 1);  // RootPage + 1: a root split
  std::copy(codesHeader.begin(), codesHeader.end(), newCodes.begin());
  testing_support::WriteFile(scratch_.File("data.head"), newData.substr(0, 14));
  testing_support::WriteFile(scratch_.File("codes.head"), newCodes.substr(0, 14));
  const std::string printed = scratch_.File("printed");
  const std::string printer = "|dd bs=1 count=1 of=/dev/null 2>/dev/null; dd if=" + scratch_.File("data.head") +
                              " of=" + data + " conv=notrunc 2>/dev/null; dd if=" + scratch_.File("codes.head") +
                              " of=" + codes + " conv=notrunc 2>/dev/null; cat >" + printed;
  const Snapshot before = TakeSnapshot(drive_);

  const FaultRun run = Run(GetParam(), printer);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  // More than the printer buffer and a pipe hold together: the report
  // waited for the printer after the headers had changed.
  ASSERT_GT(fs::file_size(printed), 3u * 65536u);
  EXPECT_TRUE(ReadFile(data) == newData) << "the data file's new free chain was undone";
  EXPECT_TRUE(ReadFile(codes) == newCodes) << "the code index's new root was undone";
  EXPECT_TRUE(ReadFile(drive_ + "/" + kDescriptions.Name) == before[2]);
  EXPECT_TRUE(ReadFile(drive_ + "/" + kTypes.Name) == before[3]);
  // The report read records before and after the change: it says so once,
  // after the printout, naming the first file of the four that changed.
  EXPECT_EQ(run.Process.Stderr, std::string(GetParam().Name) + ": " + ChangedLine(kData.Name));
}

INSTANTIATE_TEST_SUITE_P(Programs, MaintainedMeanwhileTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& p) { return std::string(p.param.Name); });

// Which changes a report tells, and which file it names: another program's
// write, of the same size (a record rewritten) or not, or only its time,
// made once the report has read all it prints and before it closes the
// files (the printing command makes it, and the report waits for that
// command's end before it closes them).
struct ChangeCase {
  const char* Name;
  bool Image;           // the database in a disk image, which then is what changes
  const char* Changes;  // shell commands run in the drive's directory; %s: the image
  const char* Named;    // the file the line names; "" for no line
};

constexpr ChangeCase kChangeCases[] = {
    {"NothingChanged", false, "", ""},
    {"DataRecordRewritten", false, "dd if=stockdat.dta of=stockdat.dta bs=1246 skip=2 seek=2 count=1 conv=notrunc",
     "stockdat.dta"},
    {"TypeIndexTouched", false, "touch -d '2030-01-01 00:00' typex.idx", "typex.idx"},
    {"DescriptionIndexGrown", false, "printf x >>descx.idx", "descx.idx"},
    {"CodeAndTypeIndexes", false, "touch -d '2030-01-01 00:00' typex.idx codex.idx", "codex.idx"},
    {"ImageNothingChanged", true, "", ""},
    {"ImageWritten", true, "dd if=%s of=%s bs=512 skip=40 seek=40 count=1 conv=notrunc", "stockdat.dta"},
};

class ChangedMeanwhileTest : public DosDatabaseTest, public testing::WithParamInterface<MatrixRun<ChangeCase>> {};

TEST_P(ChangedMeanwhileTest, AChangeByAnotherProgramIsSaidAfterTheReport) {
  const Program& program = GetParam().Report;
  const ChangeCase& c = GetParam().Fault;
  WriteSmallDatabase(drive_, 20);
  std::vector<std::pair<std::string, std::string>> env;
  std::string changes = c.Changes;
  if (c.Image) {
    if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
    const std::string image = scratch_.File("disk.img");
    testing_support::MakeFloppyImage(image, drive_);
    for (size_t at; (at = changes.find("%s")) != std::string::npos;) changes.replace(at, 2, image);
    env.emplace_back("STOCK_DRIVE_C", image);
  }
  const std::string expected = ReferencePrintout(program);
  const std::string printed = scratch_.File("printed");
  const std::string printer =
      "|cat >" + printed + (changes.empty() ? "" : "; cd " + drive_ + " && { " + changes + "; } 2>/dev/null");

  const FaultRun run = Run(program, printer, env);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(ReadFile(printed) == expected) << "the printout differs from a run without the change";
  EXPECT_EQ(run.Process.Stderr, *c.Named == '\0' ? "" : std::string(program.Name) + ": " + ChangedLine(c.Named));
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedMeanwhileTest, testing::ValuesIn(ForEachProgram(std::span(kChangeCases))),
                         MatrixRunName<ChangeCase>);

}  // namespace
}  // namespace faults
