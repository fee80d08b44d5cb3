// Files in the way: a stock file that exists but cannot be opened, and a
// report file that cannot be created. Only an absent stock file is made
// anew; one that is there and refuses the open ends the run in the fatal
// report with the open's error number, and is left exactly as it was. So
// does a name that two files match in other case (code 1011): which one is
// meant is not guessed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/support/test_env.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

enum class Block {
  kDirectory,     // a directory of the file's name, with something in it
  kNoPermission,  // the file with no read or write permission
  kNameClash,     // no file of the exact name, but two that differ from it only in case
};

// The two names of a clash: all upper case, and the first letter only.
std::string UpperCaseName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}
std::string CapitalisedName(std::string name) {
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

struct BlockedCase {
  std::string Name;  // the file's name, its dot an underscore, and the block
  StockFile File;
  Block How;
};

class BlockedStockFileTest : public FaultTest, public testing::WithParamInterface<MatrixRun<BlockedCase>> {};

TEST_P(BlockedStockFileTest, EndsInTheFatalReportAndLeavesTheFileAlone) {
  const Program& program = GetParam().Report;
  const StockFile& blocked = GetParam().Fault.File;
  const Block how = GetParam().Fault.How;
  WriteSmallDatabase(drive_, 3);
  if (how == Block::kNoPermission) {
    // Permissions do not bind the superuser: the program runs as nobody.
    if (std::string why; !RunUnprivileged(&why)) GTEST_SKIP() << why;
  }
  const std::string path = drive_ + "/" + blocked.Name;
  const std::string bytes = testing_support::ReadFile(path);
  int code = 0;
  if (how == Block::kDirectory) {
    fs::remove(path);
    fs::create_directory(path);
    testing_support::WriteFile(path + "/kept", "contents");
    code = EISDIR;
  } else if (how == Block::kNameClash) {
    fs::rename(path, drive_ + "/" + UpperCaseName(blocked.Name));
    testing_support::WriteFile(drive_ + "/" + CapitalisedName(blocked.Name), bytes);
    code = testing_support::kNameClashCode;
  } else {
    code = EACCES;
  }
  const Snapshot before = TakeSnapshot(drive_);
  if (how == Block::kNoPermission) {
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  }

  const FaultRun run = Run(program);

  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), how == Block::kNameClash ? -1 : 0);
  if (how == Block::kNameClash) {
    // Neither file was chosen, and no third one made.
    EXPECT_FALSE(testing_support::FileExists(path));
    EXPECT_EQ(testing_support::ReadFile(drive_ + "/" + UpperCaseName(blocked.Name)), bytes);
    EXPECT_EQ(testing_support::ReadFile(drive_ + "/" + CapitalisedName(blocked.Name)), bytes);
    ExpectStockFiles(drive_, before, blocked.Name);
  } else if (how == Block::kDirectory) {
    EXPECT_TRUE(S_ISDIR(after.st_mode));
    EXPECT_EQ(testing_support::ReadFile(path + "/kept"), "contents");
    ExpectStockFiles(drive_, before, blocked.Name);
  } else {
    EXPECT_EQ(after.st_mode & 07777, 0u);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ExpectStockFiles(drive_, before);
  }
  EXPECT_TRUE(EndedInFatalReport(run));
  ExpectErrorFile(ErrorFilePath(), code, blocked.Name, 0);
  ExpectErrorBox(run.Screen, code, InfoLine::kReportWritten);
  // The files are opened before the first question: nothing was printed.
  EXPECT_EQ(testing_support::ReadFile(printerFile_), "");
}

std::vector<BlockedCase> AllBlockedCases() {
  std::vector<BlockedCase> cases;
  for (const auto& [how, suffix] : {std::pair{Block::kDirectory, "_Directory"},
                                    std::pair{Block::kNoPermission, "_NoPermission"},
                                    std::pair{Block::kNameClash, "_NameClash"}}) {
    for (const StockFile& file : kStockFiles) {
      std::string name = file.Name;
      name[name.find('.')] = '_';
      cases.push_back({name + suffix, file, how});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, BlockedStockFileTest,
                         testing::ValuesIn(ForEachProgram(std::span<const BlockedCase>(AllBlockedCases()))),
                         MatrixRunName<BlockedCase>);

// --- the report file

enum class Fault {
  kDataRecordMissing,  // the type index names a record past the end of the data
  kPrinterFull,        // the printer is /dev/full
};

constexpr NamedValue<Fault> kErrorFileFaults[] = {{"DataRecordMissing", Fault::kDataRecordMissing},
                                                   {"PrinterFull", Fault::kPrinterFull}};

class ErrorFileBlockedTest : public FaultTest, public testing::WithParamInterface<MatrixRun<NamedValue<Fault>>> {};

TEST_P(ErrorFileBlockedTest, BoxSaysTheReportCouldNotBeCreated) {
  const Program& program = GetParam().Report;
  const Fault fault = GetParam().Fault.Value;
  WriteDataFile(drive_, NumberedRecords(2));
  WriteIndexes(drive_, fault == Fault::kDataRecordMissing ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 2});
  // The report file is written in the drive's directory, the current one
  // once the drive is selected.
  fs::create_directory(ErrorFilePath());
  const Snapshot before = TakeSnapshot(drive_);

  const FaultRun run = fault == Fault::kDataRecordMissing ? Run(program) : Run(program, "/dev/full");

  EXPECT_TRUE(EndedInFatalReport(run));
  const int code = fault == Fault::kDataRecordMissing ? 100 : ENOSPC;
  ExpectErrorBox(run.Screen, code, InfoLine::kReportNotCreated);
  EXPECT_TRUE(fs::is_directory(ErrorFilePath()));
  EXPECT_TRUE(fs::is_empty(ErrorFilePath()));
  EXPECT_FALSE(testing_support::FileExists(work_ + "/RECSTOR.ERR"));
  ExpectStockFiles(drive_, before);
}

// A report file that can be created but not written (it stands on a full
// device): the box says it could not be made, as for one that cannot be
// created, and does not send the user to an empty file.
TEST_P(ErrorFileBlockedTest, BoxSaysSoWhenTheReportCannotBeWritten) {
  const Program& program = GetParam().Report;
  const Fault fault = GetParam().Fault.Value;
  WriteDataFile(drive_, NumberedRecords(2));
  WriteIndexes(drive_, fault == Fault::kDataRecordMissing ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 2});
  fs::create_symlink("/dev/full", ErrorFilePath());
  const Snapshot before = TakeSnapshot(drive_);

  const FaultRun run = fault == Fault::kDataRecordMissing ? Run(program) : Run(program, "/dev/full");

  EXPECT_TRUE(EndedInFatalReport(run));
  ExpectErrorBox(run.Screen, fault == Fault::kDataRecordMissing ? 100 : ENOSPC, InfoLine::kReportNotCreated);
  EXPECT_NE(run.Process.Stderr.find("The report could not be written in " + drive_ + "/RECSTOR.ERR"),
            std::string::npos)
      << run.Process.Stderr;
  ExpectStockFiles(drive_, before);
}

INSTANTIATE_TEST_SUITE_P(Faults, ErrorFileBlockedTest, testing::ValuesIn(ForEachProgram(std::span(kErrorFileFaults))),
                         MatrixRunName<NamedValue<Fault>>);

}  // namespace
}  // namespace faults
