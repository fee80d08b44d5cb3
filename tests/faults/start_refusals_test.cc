// Settings and arguments refused at start, with exit code 2 and one line on
// standard error each, before anything is printed or written: a printer or
// screen dump that is one of the database's stock files (however the path
// spells it), a printing command that is only blanks, an argument too many,
// a place above the database (no stock files in it, a database one level
// down). The stock files keep every byte, no RECSTOR.ERR is written, and no
// printer file is made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/support/disk_images.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

std::string Line(const std::string& text) { return text + "\n"; }

// --- a printer or a screen dump that is a stock file

enum class Output { kPrinter, kScreenDump };

// One way of naming a stock file of drive C from the work directory.
struct Spelling {
  const char* Name;
  const char* Path;       // DRIVE stands for drive C's directory
  const char* StockFile;  // the file the line names
};

const Spelling kSpellings[] = {
    {"Relative", "../drivec/stockdat.dta", "stockdat.dta"},
    {"OtherCase", "../drivec/CODEX.IDX", "codex.idx"},
    {"ThroughDotDot", "../drivec/../work/../drivec/typex.idx", "typex.idx"},
    {"Absolute", "DRIVE/descx.idx", "descx.idx"},
    {"AbsoluteInOtherCase", "DRIVE/StockDat.Dta", "stockdat.dta"},
    {"SymbolicLink", "link.out", "stockdat.dta"},     // -> ../drivec/stockdat.dta
    {"HardLink", "hard.out", "typex.idx"},            // another name of drive C's typex.idx
    {"SymbolicLinkToTheDirectory", "db/codex.idx", "codex.idx"},  // db -> ../drivec
};

struct OutputCase {
  const char* Name;
  Output Setting;
  Spelling Path;
};

std::vector<OutputCase> OutputCases() {
  std::vector<OutputCase> cases;
  for (const Spelling& s : kSpellings) {
    cases.push_back({"", Output::kPrinter, s});
    cases.push_back({"", Output::kScreenDump, s});
  }
  return cases;
}

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << (c.Setting == Output::kPrinter ? "Printer" : "ScreenDump") << c.Path.Name;
}

struct OutputRun {
  Program Report;
  OutputCase Case;
};

void PrintTo(const OutputRun& r, std::ostream* os) {
  *os << r.Report.Name << "/";
  PrintTo(r.Case, os);
}

std::vector<OutputRun> OutputRuns() {
  std::vector<OutputRun> runs;
  for (const Program& program : kPrograms) {
    for (const OutputCase& c : OutputCases()) runs.push_back({program, c});
  }
  return runs;
}

std::string OutputRunName(const testing::TestParamInfo<OutputRun>& p) {
  return std::string(p.param.Report.Name) + "_" +
         (p.param.Case.Setting == Output::kPrinter ? "Printer" : "ScreenDump") + p.param.Case.Path.Name;
}

class StockFileOutputTest : public FaultTest, public testing::WithParamInterface<OutputRun> {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    WriteSmallDatabase(drive_, 3);
    fs::create_symlink("../drivec/stockdat.dta", work_ + "/link.out");
    fs::create_hard_link(drive_ + "/typex.idx", work_ + "/hard.out");
    fs::create_directory_symlink("../drivec", work_ + "/db");
  }

  // The work directory's own entries, those SetUp made, and nothing else.
  void ExpectNothingMadeInWork() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"db", "hard.out", "link.out"}));
  }
};

TEST_P(StockFileOutputTest, IsRefusedBeforeAnythingIsWritten) {
  const OutputCase& c = GetParam().Case;
  std::string path = c.Path.Path;
  if (path.rfind("DRIVE", 0) == 0) path.replace(0, 5, drive_);
  const Snapshot before = TakeSnapshot(drive_);

  const FaultRun run = c.Setting == Output::kPrinter ? Run(GetParam().Report, path)
                                                     : Run(GetParam().Report, printerFile_, {{"STOCK_SCREEN_DUMP", path}});

  EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
  const std::string what = std::string(c.Path.StockFile) + " of the database in " + drive_;
  const std::string name = GetParam().Report.Name;
  EXPECT_EQ(run.Process.Stderr,
            c.Setting == Output::kPrinter
                ? Line(name + ": STOCK_LPT1=" + path + " is " + what +
                       ", which printing would overwrite; name another file; nothing was printed or written")
                : Line(name + ": STOCK_SCREEN_DUMP=" + path + " is " + what +
                       ", which the screen dump would replace; name another file; nothing was printed or written"));
  ExpectStockFiles(drive_, before);
  EXPECT_EQ(std::distance(fs::directory_iterator(drive_), fs::directory_iterator()), 4)
      << "a file was made beside the stock files";
  EXPECT_FALSE(fs::exists(ErrorFilePath()));
  ExpectNothingMadeInWork();
  if (c.Setting == Output::kPrinter) {
    // The dump, elsewhere, shows the screen at this end as at every other.
    EXPECT_EQ(run.Screen.size(), 25u);
  } else {
    EXPECT_FALSE(fs::exists(printerFile_)) << "the printer was opened";
  }
}

INSTANTIATE_TEST_SUITE_P(Spellings, StockFileOutputTest, testing::ValuesIn(OutputRuns()), OutputRunName);

// Names that only look like the database's: another directory, another name.
class OutputBesideTheDatabaseTest : public FaultTest, public testing::WithParamInterface<Program> {};

TEST_P(OutputBesideTheDatabaseTest, IsWrittenAsBefore) {
  WriteSmallDatabase(drive_, 3);
  fs::create_directory(scratch_.File("other"));
  const Snapshot before = TakeSnapshot(drive_);
  for (const char* path : {"../other/stockdat.dta", "../drivec/stockdat.prn", "../drivec/codex.idx.txt"}) {
    SCOPED_TRACE(path);
    const FaultRun run = Run(GetParam(), path);
    EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    EXPECT_GT(fs::file_size(fs::path(work_) / path), 0u);
    ExpectStockFiles(drive_, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, OutputBesideTheDatabaseTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& p) { return std::string(p.param.Name); });

// The printer opens once the drive is selected, yet a relative printer file
// and a printing command keep to the directory the program started in.
TEST_P(OutputBesideTheDatabaseTest, APrinterNamedRelativelyStaysInTheStartingDirectory) {
  WriteSmallDatabase(drive_, 3);
  for (const char* printer : {"listing.prn", "|cat > piped.prn"}) {
    SCOPED_TRACE(printer);
    const FaultRun run = Run(GetParam(), printer);
    EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  }
  EXPECT_GT(fs::file_size(work_ + "/listing.prn"), 0u);
  EXPECT_EQ(ReadFile(work_ + "/piped.prn"), ReadFile(work_ + "/listing.prn"));
  EXPECT_FALSE(fs::exists(drive_ + "/listing.prn"));
  EXPECT_FALSE(fs::exists(drive_ + "/piped.prn"));
}

// A database in a disk image: only the image itself can be hit by a path.
class ImageOutputTest : public FaultTest, public testing::WithParamInterface<Program> {};

TEST_P(ImageOutputTest, TheImageFileIsRefused) {
  if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
  const std::string database = scratch_.File("database");
  fs::create_directory(database);
  WriteSmallDatabase(database, 3);
  const std::string image = scratch_.File("c.img");
  testing_support::MakeFloppyImage(image, database, "STOCK");
  const std::string bytes = ReadFile(image);
  args_ = {"../c.img::STOCK"};
  const std::string name = GetParam().Name;
  const std::string says = " is the disk image the database ../c.img::STOCK is read from, which ";

  FaultRun run = Run(GetParam(), "../c.img");
  EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr,
            Line(name + ": STOCK_LPT1=../c.img" + says +
                 "printing would overwrite; name another file; nothing was printed or written"));
  EXPECT_EQ(ReadFile(image), bytes);

  run = Run(GetParam(), printerFile_, {{"STOCK_SCREEN_DUMP", image}});
  EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr,
            Line(name + ": STOCK_SCREEN_DUMP=" + image + says +
                 "the screen dump would replace; name another file; nothing was printed or written"));
  EXPECT_EQ(ReadFile(image), bytes);
  EXPECT_FALSE(fs::exists(printerFile_));
  EXPECT_TRUE(fs::is_empty(work_));
}

INSTANTIATE_TEST_SUITE_P(Programs, ImageOutputTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& p) { return std::string(p.param.Name); });

// --- a printing command that is no command

struct BlankCommand {
  const char* Name;
  const char* Printer;
};

const BlankCommand kBlankCommands[] = {{"Bar", "|"}, {"BarAndBlank", "| "}, {"BarAndTab", "|\t "}};

class BlankCommandTest : public FaultTest, public testing::WithParamInterface<MatrixRun<BlankCommand>> {};

TEST_P(BlankCommandTest, IsAWrongSetting) {
  WriteSmallDatabase(drive_, 3);
  const Snapshot before = TakeSnapshot(drive_);
  const std::string printer = GetParam().Fault.Printer;

  const FaultRun run = Run(GetParam().Report, printer);

  EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr,
            Line(std::string(GetParam().Report.Name) + ": STOCK_LPT1=" + printer +
                 " names no printing command; put the printing command after the |, or name a file; nothing was "
                 "printed or written"));
  ExpectStockFiles(drive_, before);
  EXPECT_FALSE(fs::exists(ErrorFilePath()));
  EXPECT_TRUE(fs::is_empty(work_));
  EXPECT_EQ(run.Screen.size(), 25u);
}

INSTANTIATE_TEST_SUITE_P(Printers, BlankCommandTest, testing::ValuesIn(ForEachProgram(std::span(kBlankCommands))),
                         MatrixRunName<BlankCommand>);

// --- an argument too many

struct ExtraArguments {
  const char* Name;
  std::vector<std::string> Args;
  const char* Extra;
};

const ExtraArguments kExtraArguments[] = {
    {"SecondDrive", {"C", "B"}, "B"},
    {"SecondDirectory", {"../drivec", "../drivec"}, "../drivec"},
    {"OptionAfterTheDrive", {"C", "--help"}, "--help"},
    {"Several", {"C", "x", "y"}, "x"},
};

class ExtraArgumentTest : public FaultTest, public testing::WithParamInterface<MatrixRun<ExtraArguments>> {};

TEST_P(ExtraArgumentTest, IsSaidWithTheUsage) {
  WriteSmallDatabase(drive_, 3);
  const Snapshot before = TakeSnapshot(drive_);
  args_ = GetParam().Fault.Args;
  const std::string name = GetParam().Report.Name;

  const FaultRun run = Run(GetParam().Report);

  EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr, Line(name + ": extra argument " + GetParam().Fault.Extra + ": the usage is " + name +
                                     " DRIVE|DIRECTORY; " + name + " --help tells how to call it"));
  EXPECT_EQ(run.Process.Stdout, "");
  ExpectStockFiles(drive_, before);
  EXPECT_FALSE(fs::exists(ErrorFilePath()));
  EXPECT_FALSE(fs::exists(printerFile_)) << "the printer was opened";
  EXPECT_TRUE(run.Screen.empty()) << "answered as an unknown option is, before the screen";
  EXPECT_TRUE(fs::is_empty(work_));
}

INSTANTIATE_TEST_SUITE_P(Arguments, ExtraArgumentTest, testing::ValuesIn(ForEachProgram(std::span(kExtraArguments))),
                         MatrixRunName<ExtraArguments>);

// --- a place above the database: none of the four stock files in it, a
// database in a directory one level down

enum class Layout {
  kImageRoot,         // a partitioned image, the database in STOCK
  kFloppyRoot,        // a floppy image, the database in STOCK
  kDirectoryAbove,    // PLACE/STOCK
  kTwoBelow,          // PLACE/OLD and PLACE/STOCK
  kNothingBelow,      // PLACE empty but for an empty directory
  kDataFileOnly,      // PLACE holds stockdat.dta alone, PLACE/STOCK a database
  kWorkingDirectory,  // the work directory, a database in its STOCK
};

enum class Naming {
  kArgument,  // the place on the command line
  kDriveC,    // "C", STOCK_DRIVE_C naming the place
  kWord,      // "d", which leaves the working directory current
};

struct PlaceCase {
  const char* Name;
  Layout Made;
  Naming Named;
  int ExitCode;
  const char* Says;  // PLACE the place as the line names it, WORK the work directory
};

const PlaceCase kPlaces[] = {
    {"ImageRoot", Layout::kImageRoot, Naming::kArgument, 2, "PLACE holds no stock files in its root; PLACE::STOCK does"},
    {"ImageRootByDriveC", Layout::kImageRoot, Naming::kDriveC, 2,
     "PLACE holds no stock files in its root; PLACE::STOCK does"},
    {"FloppyRootByDriveC", Layout::kFloppyRoot, Naming::kDriveC, 2,
     "PLACE holds no stock files in its root; PLACE::STOCK does"},
    {"DirectoryAbove", Layout::kDirectoryAbove, Naming::kArgument, 2, "PLACE holds no stock files; PLACE/STOCK does"},
    {"DirectoryAboveByDriveC", Layout::kDirectoryAbove, Naming::kDriveC, 2,
     "PLACE holds no stock files; PLACE/STOCK does"},
    {"TwoDirectoriesBelow", Layout::kTwoBelow, Naming::kArgument, 2,
     "PLACE holds no stock files; PLACE/OLD and PLACE/STOCK do"},
    {"WorkingDirectoryAbove", Layout::kWorkingDirectory, Naming::kWord, 2,
     "d is no drive (A, B or C) and no directory; the stock files are looked for in WORK\n"
     "NAME: WORK holds no stock files; WORK/STOCK does"},
    // A place with nothing below is a first run: the files are made, as
    // ever; one with a stock file of its own is a database missing some.
    {"NothingBelow", Layout::kNothingBelow, Naming::kArgument, 0,
     "created empty stockdat.dta, codex.idx, descx.idx and typex.idx in PLACE (they were missing)"},
    {"NothingBelowByDriveC", Layout::kNothingBelow, Naming::kDriveC, 0,
     "created empty stockdat.dta, codex.idx, descx.idx and typex.idx in PLACE (they were missing)"},
    {"DataFileOnly", Layout::kDataFileOnly, Naming::kArgument, 0,
     "created empty codex.idx, descx.idx and typex.idx in PLACE (they were missing)"},
};

class PlaceAboveTest : public FaultTest, public testing::WithParamInterface<MatrixRun<PlaceCase>> {
 protected:
  // Every file and directory of the scratch directory but the screen dump,
  // each file by its size and a hash of its bytes (an image is megabytes).
  std::map<std::string, std::string> TakeTree() {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path())) {
      const std::string path = entry.path().string();
      if (path == screenFile_) continue;
      if (!entry.is_regular_file()) {
        tree[path] = "(directory)";
        continue;
      }
      const std::string bytes = ReadFile(path);
      tree[path] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return tree;
  }

  // Makes the layout; the place as the line names it.
  std::string Make(Layout layout) {
    const std::string source = scratch_.File("source");
    const std::string image = scratch_.File("c.img");
    const std::string place = scratch_.File("place");
    switch (layout) {
      case Layout::kImageRoot:
      case Layout::kFloppyRoot:
        fs::create_directory(source);
        WriteSmallDatabase(source, 3);
        if (layout == Layout::kImageRoot) {
          testing_support::MakePartitionedImage(image, source, "STOCK");
        } else {
          testing_support::MakeFloppyImage(image, source, "STOCK");
        }
        fs::remove_all(source);
        return image;
      case Layout::kTwoBelow:
        fs::create_directories(place + "/OLD");
        WriteSmallDatabase(place + "/OLD", 2);
        [[fallthrough]];
      case Layout::kDirectoryAbove:
        fs::create_directories(place + "/STOCK");
        WriteSmallDatabase(place + "/STOCK", 3);
        return place;
      case Layout::kNothingBelow:
        fs::create_directories(place + "/OLD");
        return place;
      case Layout::kDataFileOnly:
        fs::create_directories(place + "/STOCK");
        WriteSmallDatabase(place + "/STOCK", 3);
        fs::copy_file(place + "/STOCK/stockdat.dta", place + "/stockdat.dta");
        return place;
      case Layout::kWorkingDirectory:
        fs::create_directories(work_ + "/STOCK");
        WriteSmallDatabase(work_ + "/STOCK", 3);
        return work_;
    }
    return place;
  }
};

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += by.size()) text.replace(at, mark.size(), by);
  return text;
}

TEST_P(PlaceAboveTest, IsRefusedBeforeAnyStockFileUnlessNothingIsBelow) {
  const PlaceCase& c = GetParam().Fault;
  const bool image = c.Made == Layout::kImageRoot || c.Made == Layout::kFloppyRoot;
  if (std::string why; image && !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
  fs::remove(drive_);  // drive C is the place, or nothing
  const std::string place = Make(c.Made);
  std::vector<std::pair<std::string, std::string>> env;
  switch (c.Named) {
    case Naming::kArgument:
      args_ = {place};
      break;
    case Naming::kDriveC:
      args_ = {"C"};
      env.emplace_back("STOCK_DRIVE_C", place);
      break;
    case Naming::kWord:
      args_ = {"d"};
      break;
  }
  const std::string name = GetParam().Report.Name;
  const auto before = TakeTree();

  const FaultRun run = Run(GetParam().Report, printerFile_, env);

  EXPECT_TRUE(run.Process.Exited(c.ExitCode)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr,
            Line(name + ": " + Replaced(Replaced(Replaced(c.Says, "PLACE", place), "WORK", work_), "NAME", name)));
  EXPECT_EQ(run.Process.Stdout, "");
  ASSERT_EQ(run.Screen.size(), 25u) << "no screen dump";
  for (const std::string& path : {work_, place, scratch_.Path()}) {
    EXPECT_FALSE(fs::exists(path + "/RECSTOR.ERR")) << path;
  }
  if (c.ExitCode == 0) {
    EXPECT_TRUE(fs::exists(place + "/stockdat.dta"));
    EXPECT_TRUE(fs::exists(place + "/typex.idx"));
    return;
  }
  // Nothing created, nothing changed, nothing printed, the screen blank.
  EXPECT_EQ(TakeTree(), before);
  EXPECT_FALSE(fs::exists(printerFile_)) << "the printer was opened";
  for (const std::string& row : run.Screen) EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
}

INSTANTIATE_TEST_SUITE_P(Places, PlaceAboveTest, testing::ValuesIn(ForEachProgram(std::span(kPlaces))),
                         MatrixRunName<PlaceCase>);

}  // namespace
}  // namespace faults
