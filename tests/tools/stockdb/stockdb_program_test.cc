// stockdb as a user or a script meets it: the command line, what goes to
// standard output and error, and the exit status.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/disk_images.h"
#include "tests/support/golden_printout.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;

using namespace testing_support::programs;

// Each test has its own database of 120 records in a scratch directory, and Run starts stockdb in
// that directory. So the tests can name the database just db, and the messages they expect hold no
// path that changes from run to run.
class StockdbProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    RunResult made = RunProgram(kStockgen, {.Args = {"-n", "120", db_}});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
  }

  RunResult Run(std::vector<std::string> args) {
    return RunProgram(kStockdb, {.Args = std::move(args), .WorkingDirectory = scratch_.Path()});
  }

  testing_support::ScratchDir scratch_;
  const std::string db_ = scratch_.File("db");
};

TEST_F(StockdbProgramTest, HelpForTheCommandAndEachSubcommandTouchesNothing) {
  // Counts the names at the top of the scratch directory; the default-constructed iterator is the
  // end. The same count after the runs shows that none of them left a file there.
  const auto before = std::distance(std::filesystem::directory_iterator(scratch_.Path()), {});
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"info", "--help"}, {"check", "--help"},
                                             {"rebuild", "--help"}, {"export", "-h"}}) {
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const RunResult run = Run(args);
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    EXPECT_NE(run.Stdout.find("Usage: stockdb"), std::string::npos);
    EXPECT_EQ(run.Stderr, "");
  }
  const RunResult version = Run({"--version"});
  EXPECT_TRUE(version.Exited(0));
  // Searching backwards from position 0 can match only at the start, so this asks for a prefix.
  EXPECT_EQ(version.Stdout.rfind("stockdb ", 0), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.Path()), {}), before);
}

TEST_F(StockdbProgramTest, WrongCommandLinesExitTwoWithTheReason) {
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {{}, "which command?"},
      {{"repair", "db"}, "unknown command repair"},
      {{"check"}, "which database?"},
      {{"check", "db", "other"}, "one directory only"},
      {{"check", "db", "--quick"}, "unknown option --quick"},
      {{"check", "missing-dir"}, "missing-dir does not exist"},
      {{"rebuild", "db", "--index", "price"}, "--index takes code, description, type or all"},
      {{"rebuild", "db", "--records"}, "--records needs a value"},
      {{"export", "db", "--order=price"}, "--order takes code, description, type or record"},
      {{"export", "db", "--format", "xml"}, "--format takes csv, json or sqlite"},
      {{"export", "db", "--format", "sqlite"}, "name it with --output"},
      {{"export", "db", "--output", ""}, "--output needs a file name (- for standard output)"},
      {{"export", "db", "-o", ""}, "--output needs a file name"},
      {{"export", "db", "--output="}, "--output needs a file name"},
      {{"export", "db", "--output", "out.csv", "-o", ""}, "--output needs a file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Says);
    const RunResult run = Run(c.Args);
    EXPECT_TRUE(run.Exited(2)) << run.Describe();
    EXPECT_NE(run.Stderr.find(c.Says), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stdout, "");
    // The reason in one line, then where the help is: the command's own
    // when there is a command.
    const bool known = !c.Args.empty() && c.Args[0] != "repair";
    EXPECT_EQ(run.Stderr.substr(run.Stderr.find('\n') + 1),
              "Try 'stockdb " + (known ? c.Args[0] + " " : std::string()) + "--help'\n")
        << run.Stderr;
  }
}

TEST_F(StockdbProgramTest, CheckOfASoundDatabaseEndsInItsCounts) {
  const RunResult run = Run({"check", "db"});
  EXPECT_TRUE(run.Exited(0)) << run.Describe();
  // Compared whole, so the order of the files and the wording are fixed, and a sound database gets
  // no further line about repairing.
  EXPECT_EQ(run.Stderr,
            "stockdb check: stockdat.dta 0 errors, 0 warnings; codex.idx 0 errors, 0 warnings; "
            "descx.idx 0 errors, 0 warnings; typex.idx 0 errors, 0 warnings\n");
  EXPECT_EQ(run.Stdout, "");

  const RunResult json = Run({"check", "db", "--json"});
  EXPECT_TRUE(json.Exited(0)) << json.Describe();
  // The prefix fixes the order of the first keys, and the database is named as it was typed.
  EXPECT_EQ(json.Stdout.rfind("{\"database\":\"db\",\"errors\":0,\"warnings\":0,", 0), 0u) << json.Stdout;
  EXPECT_NE(json.Stdout.find("\"findings\":[]"), std::string::npos);
}

TEST_F(StockdbProgramTest, CheckNamesEachFaultOnALineAndExitsOne) {
  // The type index's first page claims 57 items.
  std::string bytes = testing_support::ReadFile(db_ + "/typex.idx");
  // 57 is the smallest count over the 56 a page holds. Only this byte changes, so the other files
  // stay sound and the advice below can name a single index.
  bytes[957] = 57;
  testing_support::WriteFile(db_ + "/typex.idx", bytes);
  const RunResult run = Run({"check", "db"});
  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_NE(run.Stderr.find("typex.idx: page 1: error: 57 items, more than the 56 a page holds"), std::string::npos)
      << run.Stderr;
  // The counts, then the command that repairs the one damaged index.
  EXPECT_NE(run.Stderr.find("\nstockdb check: stockdat.dta 0 errors, 0 warnings; codex.idx 0 errors"),
            std::string::npos)
      << run.Stderr;
  // The search starts at the character before the final newline, so it finds the newline that ends
  // the line before. In "a\nb\n", of size 4, it starts at 2, finds 1, and the text from 2 on is
  // "b\n".
  const std::string last = run.Stderr.substr(run.Stderr.rfind('\n', run.Stderr.size() - 2) + 1);
  EXPECT_EQ(last, "stockdb check: to write the indexes with errors anew from the data file: stockdb rebuild db "
                  "--index type\n");

  // --json changes the form of the findings and not the exit status.
  const RunResult json = Run({"check", "db", "--json"});
  EXPECT_TRUE(json.Exited(1));
  EXPECT_NE(json.Stdout.find("{\"file\":\"typex.idx\",\"severity\":\"error\",\"kind\":\"item-count\",\"page\":1,"),
            std::string::npos)
      << json.Stdout;
}

// The FAT16 volume of testing_support::MakePartitionedImage, read with
// plain arithmetic, and its entries set in both copies, so that a chain's
// damage is the chain's alone.
class Fat16Image {
 public:
  explicit Fat16Image(const std::string& path) : path_(path) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(testing_support::kPartitionOffset);
    file.read(reinterpret_cast<char*>(boot_), sizeof boot_);
  }
  uint32_t ClusterBytes() const { return Word(11) * boot_[13]; }
  void SetEntry(uint32_t cluster, uint16_t value) const {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    const long long fat = testing_support::kPartitionOffset + static_cast<long long>(Word(14)) * Word(11);
    for (int copy = 0; copy < boot_[16]; ++copy) {
      file.seekp(fat + static_cast<long long>(copy) * Word(22) * Word(11) + cluster * 2);
      file.put(static_cast<char>(value & 0xFF));
      file.put(static_cast<char>(value >> 8));
    }
  }

 private:
  uint32_t Word(int at) const { return boot_[at] | (boot_[at + 1] << 8); }
  std::string path_;
  unsigned char boot_[32] = {};
};

// In a disk image, check compares the FAT's copies and follows each stock
// file's whole chain, as fsck.fat does, and says each fault found as a
// finding, counted: our reader reads a file by as many clusters as its
// size needs, so none of these keeps it from reading the database, and a
// check that looked no further said "0 errors". Each fault beyond where
// the file's size ends, in both copies of the FAT.
TEST_F(StockdbProgramTest, CheckOfADatabaseInAnImageFindsTheFatsFaultsAsFsckDoes) {
  if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
  const std::string image = scratch_.File("disk.img");
  const std::string place = image + "::STOCK";
  const uint64_t dataBytes = std::filesystem::file_size(db_ + "/stockdat.dta");
  struct Case {
    const char* Name;
    std::function<void(const Fat16Image&, uint32_t last)> Damage;  // `last`: stockdat.dta's last cluster
    std::vector<std::string> Lines;                                 // the findings, in their order
  };
  const Case cases[] = {
      {"MediaByte", nullptr,
       {"FAT 1: error: begins with 00, not the boot sector's media byte F8 (mtools says \"Bad media types 00/f8\")",
        "FAT 2: error: differs from FAT 1 in 1 entry, the first that of cluster 0: 0xFFF8 here, 0xFF00 in FAT 1"}},
      {"RunsPast",
       [](const Fat16Image& f, uint32_t last) {
         f.SetEntry(last, static_cast<uint16_t>(last + 3000));
         f.SetEntry(last + 3000, 0xFFFF);
       },
       {"stockdat.dta: error: its chain of clusters runs past its size: COUNT+1 clusters of CLUSTER bytes, where its "
        "SIZE bytes need COUNT"}},
      {"LoopsBack", [](const Fat16Image& f, uint32_t last) { f.SetEntry(last, 3); },
       {"stockdat.dta: error: its chain of clusters loops: cluster LAST names cluster 3, met before in the chain"}},
      {"HoldsAFreeCluster", [](const Fat16Image& f, uint32_t last) { f.SetEntry(last, static_cast<uint16_t>(last + 3000)); },
       {"stockdat.dta: error: its chain of clusters holds cluster LAST+3000, which the FAT marks free"}},
      {"HoldsABadCluster",
       [](const Fat16Image& f, uint32_t last) {
         f.SetEntry(last, static_cast<uint16_t>(last + 3000));
         f.SetEntry(last + 3000, 0xFFF7);
       },
       {"stockdat.dta: error: its chain of clusters holds cluster LAST+3000, which the FAT marks bad"}},
      {"HoldsAReservedValue",
       [](const Fat16Image& f, uint32_t last) {
         f.SetEntry(last, static_cast<uint16_t>(last + 3000));
         f.SetEntry(last + 3000, 0xFFF2);
       },
       {"stockdat.dta: error: its chain of clusters holds cluster LAST+3000, whose entry is the reserved value 0xFFF2"}},
      {"LeavesTheVolume", [](const Fat16Image& f, uint32_t last) { f.SetEntry(last, 0xFFE0); },
       {"stockdat.dta: error: its chain of clusters leaves the volume: cluster LAST names cluster 65504, which the "
        "volume does not have"}},
      {"SharesAnotherFilesClusters", [](const Fat16Image& f, uint32_t last) { f.SetEntry(last, static_cast<uint16_t>(last + 1)); },
       {"stockdat.dta: error: its chain of clusters runs past its size: CODEX+COUNT clusters of CLUSTER bytes, where "
        "its SIZE bytes need COUNT",
        "codex.idx: error: shares CODEX clusters with stockdat.dta, the first cluster LAST+1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::MakePartitionedImage(image, db_, "STOCK");
    const Fat16Image fat(image);
    const uint32_t count = static_cast<uint32_t>((dataBytes + fat.ClusterBytes() - 1) / fat.ClusterBytes());
    const uint32_t last = 2 + count;  // the STOCK directory is cluster 2
    const uint32_t codex = static_cast<uint32_t>(
        (std::filesystem::file_size(db_ + "/codex.idx") + fat.ClusterBytes() - 1) / fat.ClusterBytes());
    if (c.Damage) {
      c.Damage(fat, last);
    } else {
      testing_support::DamageFatMediaByte(image, testing_support::kPartitionOffset);
    }
    const RunResult run = Run({"check", place});
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    std::string expected;
    for (std::string line : c.Lines) {
      const auto put = [&](const std::string& name, uint64_t value) {
        for (size_t at; (at = line.find(name)) != std::string::npos;) line.replace(at, name.size(), std::to_string(value));
      };
      put("CODEX+COUNT", codex + count);
      put("COUNT+1", count + 1);
      put("LAST+3000", last + 3000);
      put("LAST+1", last + 1);
      put("COUNT", count);
      put("LAST", last);
      put("CODEX", codex);
      put("CLUSTER", fat.ClusterBytes());
      put("SIZE", dataBytes);
      expected += line + "\n";
    }
    // The findings, then the counts and the advice.
    EXPECT_EQ(run.Stderr.substr(0, run.Stderr.find("stockdb check: ")), expected) << run.Stderr;
    // The FAT's own counts only where its copies have findings.
    EXPECT_EQ(run.Stderr.find("; FAT 2 errors, 0 warnings\n") != std::string::npos, !c.Damage) << run.Stderr;
    EXPECT_EQ(run.Stderr.find("; FAT ") != std::string::npos, !c.Damage) << run.Stderr;
    EXPECT_NE(run.Stderr.find("stockdb check: the FAT of the disk image has errors, which no stockdb command mends: "
                              "fsck.fat -n DEVICE (DEVICE: what losetup -f --show -o 1048576 " +
                              image + " gives) names them, and without -n mends them (on a copy of the image "
                              "first); write nothing into the image before, then run stockdb check " + place +
                              " again\n"),
              std::string::npos)
        << run.Stderr;
  }
}

TEST_F(StockdbProgramTest, InfoShowsHeadersAndTreeShape) {
  const RunResult run = Run({"info", "db"});
  EXPECT_TRUE(run.Exited(0)) << run.Describe();
  // The newline at the end belongs to what is looked for: without it, 120 would also match 1200.
  for (const char* line : {"db/stockdat.dta\n", "  used records    120\n", "db/descx.idx\n", "  key length      30\n",
                           "  entries         120\n", "  depth           2\n"}) {
    EXPECT_NE(run.Stdout.find(line), std::string::npos) << line << run.Stdout;
  }
  const RunResult json = Run({"info", "db", "--json"});
  EXPECT_TRUE(json.Exited(0));
  EXPECT_NE(json.Stdout.find("\"typex.idx\":{\"path\":\"db/typex.idx\",\"size\":"), std::string::npos) << json.Stdout;
  EXPECT_NE(json.Stdout.find("\"entries\":120"), std::string::npos);

  // Removed only after the runs that need a whole database. A missing file inside an existing
  // directory is a fault of the database, so the status is 1, where a missing directory gives 2.
  std::filesystem::remove(db_ + "/codex.idx");
  const RunResult missing = Run({"info", "db"});
  EXPECT_TRUE(missing.Exited(1));
  EXPECT_NE(missing.Stderr.find("codex.idx: error: cannot be opened: No such file or directory"), std::string::npos)
      << missing.Stderr;
}

// Bytes written over a copy of the sound database, at their offsets.
struct Damage {
  const char* File;
  size_t Offset;
  std::string Bytes;
};

// What info, check and export say of damaged databases: every command's
// exit status, standard error, and standard output (an export's as its
// length), kept whole in golden/damaged_databases.txt. Three databases:
// one whose indexes and a record are overwritten, so that entries name
// records out of range, twice, and more than a kind's limit of findings;
// one whose data file and type index are cut short; one without its
// description index.
TEST_F(StockdbProgramTest, DamagedDatabasesAreSaidWhole) {
  const auto copy = [&](const std::string& name) {
    std::filesystem::copy(db_, scratch_.File(name));
    return name;
  };
  const std::string bad = copy("bad");
  const auto overwrite = [&](const std::string& name, const Damage& d) {
    std::fstream file(scratch_.File(name + "/" + d.File), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(d.Offset));
    file.write(d.Bytes.data(), static_cast<std::streamsize>(d.Bytes.size()));
  };
  for (const Damage& d : {Damage{"codex.idx", 1013 * 2, std::string(1, '\x39')},
                          Damage{"codex.idx", 1013 + 10, std::string(40, '\xff')},
                          Damage{"descx.idx", 2189 + 3, std::string("\x00\x00\x70\x00", 4) + std::string(28, '\x10')},
                          Damage{"stockdat.dta", 1246 * 3 + 1, std::string(1, '\xc8')}}) {
    overwrite(bad, d);
  }
  // In the type index (items of 17 bytes), entries that name records past
  // the end and entries that name record 1 again, and keys longer than
  // their index's, each more than a kind's limit of them.
  for (int item = 1; item <= 25; ++item) {
    const size_t at = 5 + static_cast<size_t>(item - 1) * 17;
    overwrite(bad, {"typex.idx", 957 + at, std::string("\x88\x13\x00\x00", 4)});
    overwrite(bad, {"typex.idx", 957 * 2 + at, std::string("\x01\x00\x00\x00", 4)});
    overwrite(bad, {"typex.idx", 957 * 3 + at + 8, std::string(1, '\x09')});
  }
  const std::string cut = copy("cut");
  std::filesystem::resize_file(scratch_.File(cut + "/stockdat.dta"), 100);
  std::filesystem::resize_file(scratch_.File(cut + "/typex.idx"), 10);
  const std::string lacking = copy("lacking");
  std::filesystem::remove(scratch_.File(lacking + "/descx.idx"));

  const std::vector<std::vector<std::string>> runs = {
      {"info", bad},
      {"info", bad, "--json"},
      {"check", bad},
      {"check", bad, "--all"},
      {"check", bad, "--json"},
      {"export", bad},
      {"export", bad, "--order", "record"},
      {"export", bad, "--order", "type"},
      {"export", bad, "--order", "description", "--format", "json", "--raw"},
      {"export", bad, "--format", "sqlite", "-o", "bad.db"},
      {"export", bad, "-o", "bad.csv"},
      {"export", bad, "-o", "bad.csv"},
      {"export", bad, "--format", "json", "-o", "no-such-directory/bad.json"},
      {"info", cut},
      {"check", cut},
      {"export", cut, "--order", "record"},
      {"info", lacking},
      {"check", lacking},
      {"export", lacking, "--order", "record"},
      {"export", lacking, "--order", "description"},
      {"export", lacking, "--format", "sqlite", "-o", "lacking.db"},
  };
  std::string said;
  for (const std::vector<std::string>& args : runs) {
    const RunResult run = Run(args);
    said += "$ stockdb";
    for (const std::string& arg : args) said += " " + arg;
    said += "\n--- exit " + std::to_string(run.ExitCode) + "\n--- stdout";
    if (args[0] == "export") {
      said += ": " + std::to_string(run.Stdout.size()) + " bytes\n";
    } else {
      said += "\n" + run.Stdout;
    }
    said += "--- stderr\n" + run.Stderr;
  }
  EXPECT_TRUE(testing_support::MatchesGolden(said, STOCK_GOLDEN_DIR "/damaged_databases.txt"));
}

// stockdb export | head: a reader that leaves the pipe ends stockdb by
// SIGPIPE, as ever, and what the export met before the write that found
// the reader gone is said before it ends.
TEST_F(StockdbProgramTest, AnExportWhosePipeIsClosedSaysWhatItMetAndEndsBySigpipe) {
  // Far more rows than a pipe holds, so that a write finds the reader gone.
  const std::string big = scratch_.File("big");
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "3000", big}}).Exited(0));
  // The first leaf of the type index, the first page its walk reaches,
  // names records past the end before any row is written.
  {
    std::fstream file(big + "/typex.idx", std::ios::in | std::ios::out | std::ios::binary);
    for (int item = 1; item <= 25; ++item) {
      file.seekp(957 + 5 + (item - 1) * 17);
      file.write("\x88\x13\x00\x00", 4);
    }
  }
  const RunResult whole = Run({"export", "big", "--order", "type"});
  ASSERT_TRUE(whole.Exited(1)) << whole.Describe();
  size_t twenty = 0;
  for (int line = 0; line < 20; ++line) twenty = whole.Stderr.find('\n', twenty) + 1;
  ASSERT_EQ(whole.Stderr.substr(twenty).rfind("stockdb export: 5 more entries like the above", 0), 0u) << whole.Stderr;

  const RunResult piped =
      RunProgram("/bin/bash", {.Args = {"-c", "\"$0\" export big --order type | head -c 0; exit \"${PIPESTATUS[0]}\"",
                                        kStockdb},
                               .WorkingDirectory = scratch_.Path()});
  EXPECT_TRUE(piped.Exited(128 + SIGPIPE)) << piped.Describe();
  EXPECT_EQ(piped.Stderr, whole.Stderr.substr(0, twenty));
}

}  // namespace
