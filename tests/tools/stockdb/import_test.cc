// stockdb import as a user meets it: export and import are inverses in each
// of the three formats, a spreadsheet's CSV comes in, and every kind of bad
// input is named while the directory stays as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tools/fixture/fixture_header_record.h"
#include "tools/fixture/stock_writer.h"
#include "tools/stockdb/exchange/import.h"
#include "tools/stockdb/commands/copy.h"

namespace {

namespace fs = std::filesystem;

using fixture::Qty;
using fixture::Real48;
using fixture::StockItem;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::WriteFile;

using namespace testing_support::programs;
// The data file is a row of records of this length with the header as record 0, so record n begins
// at n * 1246: record 3 at byte 3738.
constexpr size_t kRecordLength = 1246;

// Says holds the part of the message that names the place and the fault. The tests put the fixed
// beginning in front of it themselves.
struct BadInput {
  const char* Name;
  std::string Input;
  const char* Says;
};

class ImportTest : public testing::Test {
 protected:
  // Imports `c.Input` as bad.csv into db: the import must fail, and what it
  // said is returned for the case to look at.
  std::string RefusedImport(const BadInput& c) {
    // The same file name is used for each case, so the expected messages can name bad.csv as a
    // constant.
    WriteFile(scratch_.File("bad.csv"), c.Input);
    const RunResult run = Stockdb({"import", "db", "--from", "bad.csv"});
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    return run.Stderr;
  }

  // The child runs in the scratch directory itself, so "db" on the command line and
  // scratch_.File("db") in a check are the same directory. The input goes to its standard input,
  // for --from -.
  RunResult Stockdb(std::vector<std::string> args, const std::string& input = "") {
    return RunProgram(kStockdb, {.Args = std::move(args), .WorkingDirectory = scratch_.Path(), .Input = input});
  }

  // Every printout of both reports, by each index: what must not change.
  std::vector<std::string> Printouts(const std::string& dir) {
    // Gives four printouts in a fixed order, three from the first report by its keys T, C and D
    // and one from the second. Two results can therefore be compared with ==, and the index files
    // are put to use as well as the data.
    std::vector<std::string> printed;
    for (const auto& [program, keys] : std::vector<std::pair<std::string, std::string>>{
             {kQuendix, "T"}, {kQuendix, "C"}, {kQuendix, "D"}, {kPhysical, "\n"}}) {
      RunOptions options;
      options.Args = {dir};
      options.Input = keys;
      // The printouts of a database and of its re-imported copy are made at different moments, so
      // the clock is fixed where that is possible.
      options.FakeTime = testing_support::FakeTimeAvailable() ? "1987-03-05 10:00:00" : "";
      const testing_support::ReportRun run = testing_support::RunReport(program, options, capture_);
      EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
      printed.push_back(run.Printer);
    }
    return printed;
  }

  // The named columns of every item of `dir` as export writes them, in
  // record order: a line an item, the values joined by commas. The texts
  // the tests give hold no comma or quote, so a split at commas is exact.
  std::string Fields(const std::string& dir, const std::vector<std::string>& names) {
    // EXPECT and not ASSERT, since the function returns a value. If the export failed, the text
    // comes out short and the caller's comparison fails as well.
    const RunResult exported = Stockdb({"export", dir, "--order", "record"});
    EXPECT_TRUE(exported.Exited(0)) << exported.Describe();
    std::istringstream lines(exported.Stdout);
    std::string line;
    std::vector<size_t> positions;
    std::string picked;
    while (std::getline(lines, line)) {
      // The export ends its lines with CR LF and getline takes off the LF alone. Without this the
      // last column's name and values would carry a CR and not match.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Starts with one empty field and adds another at each comma, so "1,,x" gives three fields
      // and a blank cell keeps its place.
      std::vector<std::string> fields(1);
      for (const char c : line) {
        if (c == ',') fields.emplace_back();
        else fields.back() += c;
      }
      // An empty list of positions means the header has not been read yet. The first line fills it
      // and is not itself part of the result.
      if (positions.empty()) {
        for (const std::string& name : names) {
          // A name that is not found gives the position just past the end. The check below reports
          // it, and the rows then show "?" there, so nothing is read out of range.
          positions.push_back(static_cast<size_t>(std::find(fields.begin(), fields.end(), name) - fields.begin()));
          EXPECT_LT(positions.back(), fields.size()) << name;
        }
        continue;
      }
      for (size_t i = 0; i < positions.size(); ++i) {
        picked += (i == 0 ? "" : ",") + (positions[i] < fields.size() ? fields[positions[i]] : "?");
      }
      picked += "\n";
    }
    return picked;
  }

  // Record n of a data file.
  static std::string RecordOf(const std::string& data, int64_t n) {
    // Counts from the header as record 0, as the record numbers in the exports do, so item numbers
    // start at 1.
    return data.substr(static_cast<size_t>(n) * kRecordLength, kRecordLength);
  }

  void SetUp() override { fs::create_directory(capture_); }

  // Must stay ahead of capture_, whose initialiser asks it for a path.
  testing_support::ScratchDir scratch_;
  const std::string capture_ = scratch_.File("capture");
};

// A database of the hard cases: code page 437 letters and frame characters,
// quotes, commas and line breaks in texts, negative zeros, the edges of the
// Real48 range, a zero with other bytes set, junk where no field is, and two
// free records on the chain. Its indexes are written by rebuild, so that
// equal keys stand in record order, as import writes them.
std::string MakeHardDatabase(testing_support::ScratchDir& scratch) {
  const std::string dir = scratch.File("hard");
  fs::create_directory(dir);
  const Real48 negativeZero{0, 0, 0, 0, 0, 0x80};
  const Real48 largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const Real48 mostNegative{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const Real48 smallest{0x01, 0, 0, 0, 0, 0};
  const Real48 zeroWithBits{0, 0x12, 0x34, 0x56, 0x78, 0x1A};
  std::vector<StockItem> items = {
      {.Code = "A-1", .Description = "M\x81ller \x8e\x99\x9a \xe1 \xab \xc9\xcd\xbb", .Type = "TOOLS", .Unit = "KG",
       .Begin = Qty(12.5), .OnHand = {Qty(3), Qty(-1.25)}, .Movements = {{1, fixture::MovementCode("Tki")}}},
      {.Code = "B,2", .Description = "a \"quoted\", comma;\ttab\r\nline", .Type = "TOOLS", .Unit = "EA",
       .Begin = negativeZero, .NetRecvd = largest, .NetDist = mostNegative, .RetDist = smallest,
       .RetRecv = zeroWithBits, .OnHand = {negativeZero}},
      {.Code = "FREE-1", .Description = "on the free chain", .Type = "X", .Unit = "EA"},
      {.Code = "C3", .Description = "", .Type = "", .Unit = "",
       .Movements = {{30, fixture::MovementCode("Tko")}, {2, fixture::MovementCode("")}}, .NetAdjust = Qty(-0.5)},
      {.Code = "FREE-2", .Description = "on the free chain too", .Type = "X", .Unit = "EA"},
      {.Code = "A-1", .Description = "same code, later record", .Type = "TOOLS", .Unit = "ROLL",
       .OnHand = {Qty(1), Qty(2), Qty(3), Qty(4), Qty(5), Qty(6), Qty(7), Qty(8), Qty(9), Qty(10)}},
  };
  fixture::WriteStockDataFile(dir, items, fixture::HeaderFields{.FreeHead = 3, .FreeCount = 2});
  // Records 3 and 5 are free: 3 names 5, 5 ends the chain.
  std::string data = ReadFile(dir + "/stockdat.dta");
  for (const auto& [record, next] : {std::pair{3, 5}, std::pair{5, -1}}) {
    std::string free(kRecordLength, '\0');
    for (int b = 0; b < 4; ++b) free[static_cast<size_t>(b)] = static_cast<char>(static_cast<uint32_t>(next) >> (8 * b));
    data.replace(static_cast<size_t>(record) * kRecordLength, kRecordLength, free);
  }
  WriteFile(dir + "/stockdat.dta", data);
  const RunResult rebuilt = RunProgram(kStockdb, {.Args = {"rebuild", dir, "--records", "free-chain"}});
  EXPECT_TRUE(rebuilt.Exited(0)) << rebuilt.Describe() << rebuilt.Stdout;
  return dir;
}

// A trip without Raw goes through the readable columns, and one with Raw carries the record's
// bytes too. Raw decides how closely the test compares the data files.
struct RoundTrip {
  const char* Name;
  std::vector<std::string> ExportOptions;
  std::string Extension;
  bool Raw;
};

const RoundTrip kRoundTrips[] = {
    {"CsvRaw", {"--raw"}, ".csv", true},        {"Csv", {}, ".csv", false},
    {"JsonRaw", {"--format", "json", "--raw"}, ".json", true},
    {"Json", {"--format", "json"}, ".jsonl", false},
    {"SqliteRaw", {"--format", "sqlite", "--raw"}, ".db", true},
    {"Sqlite", {"--format", "sqlite"}, ".sqlite", false},
    // For the spreadsheets of locales whose decimal point is a comma.
    {"SemicolonRaw", {"--separator", ";", "--raw"}, ".csv", true},
    {"Semicolon", {"--separator", ";"}, ".csv", false},
    {"SemicolonDecimalCommaRaw", {"--separator", ";", "--decimal-comma", "--raw"}, ".csv", true},
    {"SemicolonDecimalComma", {"--separator", ";", "--decimal-comma"}, ".csv", false},
    {"TabRaw", {"--separator", "tab", "--raw"}, ".csv", true},
    {"Tab", {"--separator", "tab"}, ".csv", false},
    {"TabDecimalCommaRaw", {"--separator", "tab", "--decimal-comma", "--raw"}, ".csv", true},
    {"TabDecimalComma", {"--separator", "tab", "--decimal-comma"}, ".csv", false},
};

TEST_F(ImportTest, ExportThenImportGivesTheSameDatabaseInEachFormat) {
  const std::string sample = scratch_.File("sample");
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "300", sample}}).Exited(0));
  const std::string hard = MakeHardDatabase(scratch_);
  for (const std::string& source : {sample, hard}) {
    const std::vector<std::string> printed = Printouts(source);
    const std::string data = ReadFile(source + "/stockdat.dta");
    const RunResult exportedBefore = Stockdb({"export", source, "--order", "record"});
    for (const RoundTrip& trip : kRoundTrips) {
      SCOPED_TRACE(source + " " + trip.Name);
      const std::string tag = fs::path(source).filename().string() + "-" + trip.Name;
      const std::string file = scratch_.File("export-" + tag + trip.Extension);
      std::vector<std::string> args = {"export", source, "--output", file};
      args.insert(args.end(), trip.ExportOptions.begin(), trip.ExportOptions.end());
      const RunResult exported = Stockdb(args);
      ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
      // The file is as the spreadsheet of that locale saves it.
      const auto option = std::find(trip.ExportOptions.begin(), trip.ExportOptions.end(), "--separator");
      if (option != trip.ExportOptions.end()) {
        const std::string sep = option[1] == "tab" ? "\t" : option[1];
        const std::string written = ReadFile(file);
        EXPECT_EQ(written.substr(0, 12), "record" + sep + "code" + sep);
        const bool comma = std::count(trip.ExportOptions.begin(), trip.ExportOptions.end(), "--decimal-comma") > 0;
        if (source == hard) EXPECT_NE(written.find(sep + (comma ? "12,5" : "12.5") + sep), std::string::npos);
      }
      const std::string target = scratch_.File("imported-" + tag);

      const RunResult imported = Stockdb({"import", target, "--from", file});

      ASSERT_TRUE(imported.Exited(0)) << imported.Describe();
      EXPECT_NE(imported.Stdout.find("stockdb check: stockdat.dta 0 errors, 0 warnings; codex.idx 0 errors, "
                                     "0 warnings; descx.idx 0 errors, 0 warnings; typex.idx 0 errors, 0 warnings"),
                std::string::npos)
          << imported.Stdout;
      const std::string newData = ReadFile(target + "/stockdat.dta");
      ASSERT_EQ(newData.size(), data.size());
      if (trip.Raw) {
        // Every record the indexes name, byte for byte at its number.
        for (int64_t n = 1; n < static_cast<int64_t>(data.size() / kRecordLength); ++n) {
          if (source == hard && (n == 3 || n == 5)) continue;
          EXPECT_TRUE(RecordOf(newData, n) == RecordOf(data, n)) << "record " << n;
        }
      }
      EXPECT_EQ(newData.substr(0, 8), data.substr(0, 8)) << "FreeHead and FreeCount";
      // SQLite keeps a whole REAL as an integer: a negative zero comes back
      // as 0, and only the raw bytes keep it.
      if (trip.Extension == ".sqlite" && source == hard) continue;
      // Every field the reports know, and what they print.
      EXPECT_EQ(Stockdb({"export", target, "--order", "record"}).Stdout, exportedBefore.Stdout);
      EXPECT_EQ(Printouts(target), printed);
    }
  }
}

// An empty database exports to no rows, and an input of no rows imports to
// an empty database: the data file its header alone, byte for byte as a new
// one is, which check finds clean.
TEST_F(ImportTest, NoRowsImportToAnEmptyDatabase) {
  const std::string empty = scratch_.File("empty");
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "0", empty}}).Exited(0));
  const std::string data = ReadFile(empty + "/stockdat.dta");
  ASSERT_EQ(data.size(), kRecordLength);
  for (const RoundTrip& trip : kRoundTrips) {
    SCOPED_TRACE(trip.Name);
    const std::string file = scratch_.File(std::string("empty-") + trip.Name + trip.Extension);
    std::vector<std::string> args = {"export", empty, "--output", file};
    args.insert(args.end(), trip.ExportOptions.begin(), trip.ExportOptions.end());
    ASSERT_TRUE(Stockdb(args).Exited(0));
    const std::string target = scratch_.File(std::string("imported-empty-") + trip.Name);

    const RunResult imported = Stockdb({"import", target, "--from", file});

    EXPECT_TRUE(imported.Exited(0)) << imported.Describe();
    EXPECT_EQ(imported.Stdout, "stockdb import: 0 items into " + target +
                                   ", 0 free records\nstockdb check: stockdat.dta 0 errors, 0 warnings; codex.idx 0 "
                                   "errors, 0 warnings; descx.idx 0 errors, 0 warnings; typex.idx 0 errors, 0 "
                                   "warnings\n");
    EXPECT_TRUE(ReadFile(target + "/stockdat.dta") == data);
    EXPECT_TRUE(Stockdb({"check", target}).Exited(0));
  }
}

// A look into the directory, or an open of a file there, that fails says
// nothing of the files there: without --force neither import nor copy ever
// replaces them, whichever such call fails, and each says why it stopped.
// Here the data file alone (the programs make the indexes anew), so that
// one call is all that shows it.
TEST_F(ImportTest, AFailedLookNeverLetsAWriterReplaceFilesUnasked) {
  const std::string db = scratch_.File("db");
  const std::string source = scratch_.File("source");
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "3", db}}).Exited(0));
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "2", "--seed", "9", source}}).Exited(0));
  for (const char* index : {"codex.idx", "descx.idx", "typex.idx"}) fs::remove(db + "/" + index);
  const std::string data = ReadFile(db + "/stockdat.dta");
  WriteFile(scratch_.File("in.csv"), "code,description,type,unit\r\nA,b,c,d\r\n");
  const struct {
    const char* Name;
    testing_support::FileCall Fails;
    std::function<stockdb::SaidLines()> Run;
    std::string Says;  // when the call that fails is the one that matters
  } cases[] = {
      {"import", testing_support::FileCall::kLook,
       [&] {
         stockdb::ImportOptions options;
         options.From = scratch_.File("in.csv");
         return stockdb::RunImport(db, options);
       },
       "stockdb import: cannot look for stockdat.dta in " + db + ": Input/output error; nothing was changed\n"},
      {"copy", testing_support::FileCall::kOpen,
       [&] { return stockdb::RunCopy(source, stockdb::OpenDatabase(source), db, {}); },
       "stockdb copy: cannot open " + db + "/stockdat.dta: Input/output error; nothing was changed\n"},
  };
  for (const auto& c : cases) {
    testing_support::FaultyFileSystem faulty;
    faulty.Only(c.Fails);
    bool saidWhy = false;
    for (long n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.Name) + ", call " + std::to_string(n) + " fails");
      faulty.Reset();
      faulty.FailAt(n, EIO);
      stockdb::SaidLines output;
      {
        const testing_support::FaultyFileSystem::Installed installed(faulty);
        output = c.Run();
      }
      const std::string said = output.ErrText();
      EXPECT_EQ(output.ExitCode, 1);
      EXPECT_NE(said.find("; nothing was changed\n"), std::string::npos) << said;
      saidWhy = saidWhy || said == c.Says;
      EXPECT_EQ(ReadFile(db + "/stockdat.dta"), data);
      EXPECT_FALSE(fs::exists(db + "/stockdat.bak"));
      if (faulty.Failed() == 0) break;
    }
    EXPECT_TRUE(saidWhy) << c.Name;
  }
}

// The input is read through the file system as every other file step is:
// a read that fails, at whichever chunk, ends the import as an input that
// cannot be opened does, and replaces nothing (no new file is left either).
TEST_F(ImportTest, AFailedReadOfTheInputEndsTheImportAndReplacesNothing) {
  const std::string db = scratch_.File("db");
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "3", db}}).Exited(0));
  const std::string data = ReadFile(db + "/stockdat.dta");
  // Rows enough for several chunks of the reader's.
  std::string csv = "code,description,type,unit\r\n";
  std::string json;
  for (int i = 0; i < 4000; ++i) {
    csv += "C" + std::to_string(i) + ",a description of some length,TOOLS,EA\r\n";
    json += "{\"code\":\"C" + std::to_string(i) + "\",\"description\":\"a description\",\"type\":\"TOOLS\",\"unit\":\"EA\"}\n";
  }
  WriteFile(scratch_.File("in.csv"), csv);
  WriteFile(scratch_.File("in.jsonl"), json);
  for (const char* input : {"in.csv", "in.jsonl"}) {
    stockdb::ImportOptions options;
    options.From = scratch_.File(input);
    options.Format = stockdb::FormatOfName(input);
    options.Force = true;
    // The input's reads come first, a chunk each and the one that finds
    // the end.
    const long reads = static_cast<long>(fs::file_size(options.From) / (1 << 16)) + 2;
    ASSERT_GT(reads, 3);
    testing_support::FaultyFileSystem faulty;
    faulty.Only(testing_support::FileCall::kRead);
    for (long n = 1; n <= reads; ++n) {
      SCOPED_TRACE(std::string(input) + ", read " + std::to_string(n) + " fails");
      faulty.Reset();
      faulty.FailAt(n, EIO);
      stockdb::SaidLines output;
      {
        const testing_support::FaultyFileSystem::Installed installed(faulty);
        output = stockdb::RunImport(db, options);
      }
      EXPECT_EQ(output.ExitCode, 1);
      EXPECT_EQ(output.ErrText(), "stockdb import: " + options.From + " cannot be read: Input/output error\n");
      EXPECT_EQ(output.OutText(), "");
      EXPECT_TRUE(ReadFile(db + "/stockdat.dta") == data) << "the data file was replaced";
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(db)) names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"codex.idx", "descx.idx", "stockdat.dta", "typex.idx"}));
    }
  }
}

// The import checks the new files as it writes them rather than reading
// them back: what it says must be what check finds in them, here records
// whose keyed fields' length bytes are above their capacity (as raw bytes
// may hold them), written as given and then named.
TEST_F(ImportTest, TheCheckAfterTheImportSaysWhatCheckFindsInTheFiles) {
  const std::string source = scratch_.File("source");
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "3000", source}}).Exited(0));
  std::string data = ReadFile(source + "/stockdat.dta");
  // Starts at 1 to leave the header alone.
  for (size_t r = 1; r * kRecordLength < data.size(); ++r) {
    char* record = data.data() + r * kRecordLength;
    // Byte 2 is the length byte of a code of at most 9 characters. The description's length is at
    // byte 12 with room for 30, and 31 is just above that; the type's is at byte 43.
    if (r % 7 == 0) record[2] = static_cast<char>(200);  // code
    if (r % 11 == 0) record[12] = 31;                     // description
    if (r % 13 == 0) record[43] = 9;                      // type
  }
  WriteFile(source + "/stockdat.dta", data);
  // Raw bytes are needed here because the readable columns could not carry a length byte that is
  // out of range.
  ASSERT_TRUE(Stockdb({"export", source, "--raw", "--output", "raw.csv"}).Exited(0));

  const RunResult imported = Stockdb({"import", "db", "--from", "raw.csv"});
  const RunResult checked = Stockdb({"check", "db"});

  EXPECT_TRUE(imported.Exited(1)) << imported.Describe();
  EXPECT_TRUE(checked.Exited(1)) << checked.Describe();
  // Cuts out the one summary line, from its opening words to the end of that line, or gives an
  // empty text if there is none. The import and the check print other things around it that need
  // not agree.
  const auto summary = [](const std::string& text) {
    const size_t at = text.find("stockdb check: stockdat.dta");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  // The check's two streams are joined so that the line is found on whichever it was printed. Two
  // empty texts would also be equal, which the next expectation rules out.
  EXPECT_EQ(summary(imported.Stdout), summary(checked.Stdout + checked.Stderr)) << imported.Describe() << checked.Describe();
  // One error for each damaged field: of 3000 records 428 are multiples of 7, 272 of 11 and 230 of
  // 13, together 930. A record that is a multiple of two of them counts twice.
  EXPECT_NE(summary(imported.Stdout).find("stockdat.dta 930 errors"), std::string::npos) << imported.Describe();
  // Unlike bad input, which writes nothing, this import leaves its files in place, and the check
  // above could read them. The exit status and this message are the warning.
  EXPECT_NE(imported.Stderr.find("the new database has errors"), std::string::npos) << imported.Describe();
}

TEST_F(ImportTest, ASpreadsheetsCsvWithTheFewestColumnsPrintsItsListing) {
  // As a spreadsheet saves it: a byte order mark, CR LF, a quoted line break
  // and quoted commas; the columns in an order of its own.
  const std::string csv =
      "\xEF\xBB\xBF" "unit,type,code,description,on_hand\r\n"
      "EA,TOOLS,H-1,Hammer,12\r\n"
      "BOX,NAILS,N-2,\"Nails, 50 mm\",3.5\r\n"
      "PCS,TOOLS,S-3,\"Saw\r\n(hand)\",-1\r\n";
  WriteFile(scratch_.File("sheet.csv"), csv);
  const RunResult imported = Stockdb({"import", "db", "--from", "sheet.csv"});
  ASSERT_TRUE(imported.Exited(0)) << imported.Describe();
  // No record column is given, so the rows take records 1 to 3 in their order and leave no gap.
  EXPECT_NE(imported.Stdout.find("3 items into db, 0 free records"), std::string::npos) << imported.Stdout;

  // The same items written by the test's own writer print the same.
  const std::string expected = scratch_.File("expected");
  fs::create_directory(expected);
  // In the order of the rows and with on_hand as the first of the ten parts, which is where the
  // import puts a total that comes without parts.
  const std::vector<StockItem> items = {
      {.Code = "H-1", .Description = "Hammer", .Type = "TOOLS", .Unit = "EA", .OnHand = {Qty(12)}},
      {.Code = "N-2", .Description = "Nails, 50 mm", .Type = "NAILS", .Unit = "BOX", .OnHand = {Qty(3.5)}},
      {.Code = "S-3", .Description = "Saw\r\n(hand)", .Type = "TOOLS", .Unit = "PCS", .OnHand = {Qty(-1)}},
  };
  fixture::WriteStockDataFile(expected, items, fixture::HeaderFields{}, fixture::RecordFill{});
  // The writer makes the data file alone, and the reports need the indexes, so rebuild supplies
  // them.
  ASSERT_TRUE(RunProgram(kStockdb, {.Args = {"rebuild", expected, "--records", "all"}}).Exited(0));
  // The data files must match in every byte, so the import has to fill the parts of a record that
  // no column gives in the same way as the test's writer.
  EXPECT_EQ(ReadFile(scratch_.File("db/stockdat.dta")), ReadFile(expected + "/stockdat.dta"));
  EXPECT_EQ(Printouts(scratch_.File("db")), Printouts(expected));
}

// --- CSV as the spreadsheets of other locales save it

// The characters a sheet of a German or a French user holds, in the bytes
// of the encodings their spreadsheets save in: the test's own tables.
struct Letter {
  const char* Utf8;
  char Windows1252;
  char Cp437;
};
constexpr Letter kLetters[] = {
    {"\xC3\xA9", '\xE9', '\x82'},  // é
    {"\xC3\xBC", '\xFC', '\x81'},  // ü
    {"\xC3\x9F", '\xDF', '\xE1'},  // ß
    {"\xC3\xA8", '\xE8', '\x8A'},  // è
    {"\xC3\x84", '\xC4', '\x8E'},  // Ä
    {"\xC3\xAE", '\xEE', '\x8C'},  // î
};

enum class Bytes { kUtf8, kUtf8Bom, kWindows1252, kCp437, kUtf16LeBom, kUtf16BeBom };

std::string Encoded(const std::string& utf8, Bytes bytes) {
  if (bytes == Bytes::kUtf8) return utf8;
  if (bytes == Bytes::kUtf8Bom) return "\xEF\xBB\xBF" + utf8;
  std::string out;
  if (bytes == Bytes::kUtf16LeBom) out = "\xFF\xFE";
  if (bytes == Bytes::kUtf16BeBom) out = "\xFE\xFF";
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (bytes == Bytes::kWindows1252 || bytes == Bytes::kCp437) {
      if (lead < 0x80) {
        out += utf8[at++];
        continue;
      }
      const Letter* letter = std::find_if(std::begin(kLetters), std::end(kLetters),
                                          [&](const Letter& l) { return utf8.compare(at, 2, l.Utf8) == 0; });
      EXPECT_NE(letter, std::end(kLetters)) << "a letter the test has no byte for, at " << at;
      if (letter == std::end(kLetters)) return out;
      out += bytes == Bytes::kWindows1252 ? letter->Windows1252 : letter->Cp437;
      at += 2;
      continue;
    }
    // UTF-16 of the two-byte forms the sheets hold, and ASCII.
    const unsigned unit = lead < 0x80 ? lead : ((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[at + 1]) & 0x3F);
    at += lead < 0x80 ? 1 : 2;
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    out += bytes == Bytes::kUtf16LeBom ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

struct SheetForm {
  char Separator;
  bool DecimalComma;
  const char* LineEnd;
  bool QuoteTexts;  // LibreOffice's "quote all text cells"
  int EmptyRows;    // rows of empty cells saved below the items
};

// The items as a sheet holds them, saved in `form`: texts quoted where they
// hold the separator or a quote (or all of them), numbers as the locale
// writes them.
std::string Sheet(const SheetForm& form) {
  const std::vector<std::vector<std::string>> rows = {
      {"code", "description", "type", "unit", "begin", "on_hand"},
      {"H-1", "Hammer f\xC3\xBCr M\xC3\xBCller", "WERKZEUG", "St\xC3\xBC" "ck", "12.5", "3.25"},
      {"N-2", "Clous, 50 mm; t\xC3\xA8te \"plate\"", "OUTILS", "bo\xC3\xAEte", "-0.5", "0"},
      {"S-3", "Stra\xC3\x9F" "e \xC3\x84 caf\xC3\xA9", "T", "m", "1000000.125", "-7"},
  };
  std::string csv;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      std::string cell = rows[r][c];
      const bool number = r > 0 && c >= 4;
      if (number && form.DecimalComma) std::replace(cell.begin(), cell.end(), '.', ',');
      const bool quote = !number && (form.QuoteTexts || cell.find_first_of(std::string("\"") + form.Separator) !=
                                                             std::string::npos);
      if (quote) {
        std::string quoted = "\"";
        for (const char ch : cell) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        cell = quoted + "\"";
      }
      csv += (c == 0 ? "" : std::string(1, form.Separator)) + cell;
    }
    csv += form.LineEnd;
  }
  for (int i = 0; i < form.EmptyRows; ++i) csv += std::string(rows[0].size() - 1, form.Separator) + form.LineEnd;
  return csv;
}

// Each spreadsheet's CSV, as it saves it in a German or a French locale,
// imports to the very database the plain CSV gives, file for file.
TEST_F(ImportTest, EverySpreadsheetsCsvOfEveryLocaleImportsAsThePlainOne) {
  const SheetForm plain = {',', false, "\r\n", false, 0};
  WriteFile(scratch_.File("plain.csv"), Sheet(plain));
  const RunResult reference = Stockdb({"import", "plain", "--from", "plain.csv"});
  ASSERT_TRUE(reference.Exited(0)) << reference.Describe();
  const struct {
    const char* Name;
    SheetForm Form;
    Bytes Saved;
    std::vector<std::string> Options;
  } cases[] = {
      {"ExcelGermanCsv", {';', true, "\r\n", false, 2}, Bytes::kWindows1252, {"--encoding", "windows-1252"}},
      {"ExcelFrenchCsvUtf8", {';', true, "\r\n", false, 0}, Bytes::kUtf8Bom, {}},
      {"ExcelGermanUnicodeText", {'\t', true, "\r\n", false, 1}, Bytes::kUtf16LeBom, {}},
      {"ExcelFrenchMsDos", {';', true, "\r\n", false, 0}, Bytes::kCp437, {"--encoding", "cp437"}},
      {"LibreOfficeGerman", {';', true, "\n", true, 3}, Bytes::kUtf8, {}},
      {"LibreOfficeFrenchTabs", {'\t', true, "\n", false, 0}, Bytes::kUtf8, {"--encoding", "UTF-8"}},
      {"LibreOfficeFrenchWindows1252", {';', true, "\r\n", true, 0}, Bytes::kWindows1252,
       {"--encoding", "windows-1252"}},
      {"Utf16BigEndian", {'\t', false, "\r\n", false, 0}, Bytes::kUtf16BeBom, {}},
      {"SemicolonsWithPoints", {';', false, "\r\n", false, 0}, Bytes::kUtf8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = std::string(c.Name) + ".csv";
    WriteFile(scratch_.File(file), Encoded(Sheet(c.Form), c.Saved));
    std::vector<std::string> args = {"import", c.Name, "--from", file};
    args.insert(args.end(), c.Options.begin(), c.Options.end());

    const RunResult run = Stockdb(args);

    ASSERT_TRUE(run.Exited(0)) << run.Describe();
    const std::string empty = c.Form.EmptyRows == 0 ? std::string()
                              : "; " + std::to_string(c.Form.EmptyRows) + " empty row" +
                                    (c.Form.EmptyRows == 1 ? "" : "s") + " skipped";
    EXPECT_EQ(run.Stdout.substr(0, run.Stdout.find('\n') + 1),
              "stockdb import: 3 items into " + std::string(c.Name) + ", 0 free records" + empty + "\n");
    for (const char* name : {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"}) {
      EXPECT_TRUE(ReadFile(scratch_.File(std::string(c.Name) + "/" + name)) == ReadFile(scratch_.File("plain/") + name))
          << name;
    }
  }
}

// A file that is not UTF-8 is refused once, at its first such byte, with the
// encoding it most likely is in and the option that reads it: not once a
// row, and nothing is written.
TEST_F(ImportTest, AFileOfAnotherEncodingIsRefusedOnceNamingTheOption) {
  const SheetForm german = {';', true, "\r\n", false, 0};
  const std::string windows = Encoded(Sheet(german), Bytes::kWindows1252);
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Options;
    std::string Says;
  } cases[] = {
      {"Windows1252", windows, {},
       "stockdb import: sheet.csv: row 2: bytes that are not UTF-8 (the first, 0xFC, is \xC3\xBC in Windows-1252, as "
       "Excel saves \"CSV\" on Windows): say --encoding windows-1252\n"},
      {"Windows1252SaidToBeUtf8", windows, {"--encoding", "utf-8"},
       "stockdb import: sheet.csv: row 2: bytes that are not UTF-8 (the first, 0xFC, is \xC3\xBC in Windows-1252, as "
       "Excel saves \"CSV\" on Windows): say --encoding windows-1252\n"},
      {"DosCodePage", Encoded(Sheet(german), Bytes::kCp437), {},
       "stockdb import: sheet.csv: row 2: bytes that are not UTF-8 (the first, 0x81, is \xC3\xBC in code page 437, "
       "as Excel saves \"CSV (MS-DOS)\"): say --encoding cp437\n"},
      // A DOS text is said to be in the code page the database's texts are in.
      {"DosCodePageOfTheTexts", Encoded(Sheet(german), Bytes::kCp437), {"--codepage", "850"},
       "stockdb import: sheet.csv: row 2: bytes that are not UTF-8 (the first, 0x81, is \xC3\xBC in code page 850, "
       "as Excel saves \"CSV (MS-DOS)\"): say --encoding cp850\n"},
      // Half a byte order mark is no text either.
      {"HalfABom", "\xEF\xBB" "code,description,type,unit\r\n", {},
       "stockdb import: sheet.csv: row 1: bytes that are not UTF-8 (the first, 0xEF, is \xC3\xAF in Windows-1252, as "
       "Excel saves \"CSV\" on Windows): say --encoding windows-1252\n"},
      {"MarkAgainstTheOption", Encoded(Sheet(german), Bytes::kUtf16LeBom), {"--encoding", "windows-1252"},
       "stockdb import: sheet.csv: row 1: the file begins with a UTF-16 byte order mark, so it is UTF-16, not "
       "windows-1252 as --encoding says: leave --encoding out\n"},
      {"Utf16CutShort", Encoded(Sheet(german), Bytes::kUtf16LeBom) + "x", {},
       "stockdb import: sheet.csv: row 5: the UTF-16 text ends in half a unit\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(scratch_.File("sheet.csv"), c.Bytes);
    std::vector<std::string> args = {"import", "db", "--from", "sheet.csv"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());

    const RunResult run = Stockdb(args);

    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_EQ(run.Stderr, c.Says + "stockdb import: 1 error in sheet.csv; nothing was written\n");
    EXPECT_EQ(run.Stdout, "");
    EXPECT_FALSE(fs::exists(scratch_.File("db")));
  }
}

// Rows whose every cell is empty, as a spreadsheet saves those below the
// last it used, are no items: skipped, and counted in the summary only when
// there are any. An empty line is passed over without a word, as ever.
TEST_F(ImportTest, RowsOfEmptyCellsAreSkippedAndCounted) {
  const std::string head = "code,description,type,unit,begin\r\nH-1,Hammer,TOOLS,EA,1\r\n";
  const struct {
    const char* Name;
    std::string Csv;
    std::string Summary;
  } cases[] = {
      {"None", head, "stockdb import: 1 items into db, 0 free records\n"},
      {"Trailing", head + ",,,,\r\n,,,,\r\n", "stockdb import: 1 items into db, 0 free records; 2 empty rows skipped\n"},
      {"QuotedAndBeforeTheHeader", ",,,,\r\n" + head + "\"\",,\"\",,\r\n\r\n",
       "stockdb import: 1 items into db, 0 free records; 2 empty rows skipped\n"},
      {"EmptyLines", "\r\n" + head + "\r\n\r\n", "stockdb import: 1 items into db, 0 free records\n"},
      {"FewerCells", head + ",,\r\n", "stockdb import: 1 items into db, 0 free records; 1 empty row skipped\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(scratch_.File("db"));
    WriteFile(scratch_.File("sheet.csv"), c.Csv);

    const RunResult run = Stockdb({"import", "db", "--from", "sheet.csv"});

    ASSERT_TRUE(run.Exited(0)) << run.Describe();
    EXPECT_EQ(run.Stdout.substr(0, run.Stdout.find('\n') + 1), c.Summary);
    EXPECT_EQ(Fields("db", {"code", "description", "begin"}), "H-1,Hammer,1\n");
  }
}

// The spreadsheets' options asked for what they cannot do: a wrong command
// line, said before anything is read or written.
TEST_F(ImportTest, TheSpreadsheetOptionsRefuseWhatTheyCannotDo) {
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "3", scratch_.File("db")}}).Exited(0));
  WriteFile(scratch_.File("items.jsonl"), "");
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {"UnknownEncoding", {"import", "new", "--from", "items.csv", "--encoding", "latin1"},
       "stockdb: --encoding takes utf-8, windows-1252, cp437, cp737, cp850, cp852, cp857, cp860, cp861, cp863, cp865 or cp866, not latin1\n"},
      {"EncodingOfJson", {"import", "new", "--from", "items.jsonl", "--encoding", "cp437"},
       "stockdb: --encoding is for a CSV; JSON Lines and SQLite are UTF-8\n"},
      {"UnknownSeparator", {"export", "db", "--separator", "|"}, "stockdb: --separator takes , ; or tab, not |\n"},
      {"DecimalCommaWithCommas", {"export", "db", "--decimal-comma"},
       "stockdb: --decimal-comma needs --separator ';' or tab: a comma between fields cannot be a decimal point "
       "too\n"},
      {"SeparatorOfJson", {"export", "db", "--format", "json", "--separator", ";"},
       "stockdb: --separator is for a CSV, not JSON Lines\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult run = Stockdb(c.Args);
    EXPECT_TRUE(run.Exited(2)) << run.Describe();
    EXPECT_EQ(run.Stderr, std::string(c.Says) + "Try 'stockdb " + c.Args[0] + " --help'\n");
    EXPECT_EQ(run.Stdout, "");
    EXPECT_FALSE(fs::exists(scratch_.File("new")));
  }
}

TEST_F(ImportTest, EveryKindOfBadInputIsNamedAndNothingIsWritten) {
  const std::string head = "code,description,type,unit";
  const BadInput cases[] = {
      {"UnknownColumn", head + ",descripton\r\nA,b,c,d,e\r\n", "row 1 (the header), column descripton: no such column (did you mean description?)"},
      {"MissingColumn", "code,description,type\r\nA,b,c\r\n", "row 1 (the header), column unit: missing"},
      // A header and no row is an empty database's export only when its
      // names are an export's: a note of one line is no such thing.
      {"HeaderAloneOfAnotherFile", "a note\r\n", "row 1 (the header), column a note: no such column;"},
      {"HeaderAloneMissingAColumn", "code,description,type\r\n", "row 1 (the header), column unit: missing"},
      {"NotInCodePage", head + "\r\nA,5 \xe2\x82\xac,c,d\r\n", "row 2, column description: U+20AC"},
      {"TooLong", head + "\r\nABCDEFGHIJ,b,c,d\r\n", "row 2, column code: 10 characters, more than the 9"},
      {"NotANumber", head + ",begin\r\nA,b,c,d,abc\r\n", "row 2, column begin: \"abc\" is no quantity"},
      {"NaN", head + ",begin\r\nA,b,c,d,nan\r\n", "row 2, column begin: \"nan\" is no quantity"},
      {"OutOfRange", head + ",begin\r\nA,b,c,d,1e40\r\n", "row 2, column begin: \"1e40\" is no quantity"},
      {"OnHandNotTheSum", head + ",on_hand,on_hand_1,on_hand_2\r\nA,b,c,d,5,2,2\r\n",
       "row 2, column on_hand: 5 is not the sum of its parts in on_hand_1 to on_hand_10 (4)"},
      {"MovementTooLong", head + ",movement_1\r\nA,b,c,d,Tkio\r\n", "row 2, column movement_1: 4 characters, more than the 3"},
      {"RecordTwice", "record," + head + "\r\n1,A,b,c,d\r\n1,B,b,c,d\r\n", "row 3, column record: record 1 is given twice"},
      {"RecordZero", "record," + head + "\r\n0,A,b,c,d\r\n", "row 2, column record: \"0\" is no record number"},
      {"QuoteNeverClosed", head + "\r\nA,\"b,c,d\r\n", "row 2: a quoted field is never closed"},
      {"FieldCount", head + "\r\nA,b,c\r\n", "row 2: 3 fields, but the header names 4 columns"},
      {"RawWrongSize", head + ",raw\r\nA,b,c,d,AAAA\r\n", "row 2, column raw: not the base64 of a record's 1246 bytes"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string said = RefusedImport(c);
    EXPECT_NE(said.find(std::string("stockdb import: bad.csv: ") + c.Says), std::string::npos) << said;
    EXPECT_NE(said.find("; nothing was written"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(scratch_.File("db"))) << "the directory the import made was left";
  }
  // JSON Lines has its own faults.
  WriteFile(scratch_.File("bad.jsonl"), "{\"code\":\"A\",\"description\":\"b\",\"type\":\"c\",\"unit\":\"d\"}\n[1,2]\n");
  const RunResult json = Stockdb({"import", "db", "--from", "bad.jsonl"});
  EXPECT_TRUE(json.Exited(1)) << json.Describe();
  EXPECT_NE(json.Stderr.find("bad.jsonl: line 2: it is not a JSON object"), std::string::npos) << json.Stderr;
  EXPECT_FALSE(fs::exists(scratch_.File("db")));
}

// A NUL in the input ends what a line says of the part that holds it (the
// name, the value's words) and no more: the bytes stockdb has always
// written, compared whole.
TEST_F(ImportTest, ANulInTheInputEndsItsPartOfTheLine) {
  const struct {
    const char* Name;
    const char* File;
    std::string Input;
    std::string Says;
  } cases[] = {
      {"ValueInCsv", "bad.csv", std::string("record,code,description,type,unit\r\nx\0y,A,b,c,d\r\n", 48),
       "stockdb import: bad.csv: row 2, column record: \"x\n"
       "stockdb import: 1 error in bad.csv; nothing was written\n"},
      {"ValueInJson", "bad.jsonl",
       "{\"code\":\"A\",\"description\":\"b\",\"type\":\"c\",\"unit\":\"d\",\"begin\":\"1\\u0000x\"}\n",
       "stockdb import: bad.jsonl: line 1, column begin: \"1\n"
       "stockdb import: 1 error in bad.jsonl; nothing was written\n"},
      {"ColumnName", "bad.csv", std::string("code,description,type,unit,co\0lour\r\nA,b,c,d,e\r\n", 47),
       "stockdb import: bad.csv: row 1 (the header), column co: no such column; the columns are record, code, "
       "description, type, unit, begin, net_received, net_distributed, returned_distributed, returned_received, "
       "net_adjustment, on_hand, on_hand_1 to on_hand_10, movement_1 to movement_30 and raw\n"
       "stockdb import: 1 error in bad.csv; nothing was written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(scratch_.File(c.File), c.Input);
    const RunResult run = Stockdb({"import", "db", "--from", c.File});
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_EQ(run.Stderr, c.Says);
    EXPECT_EQ(run.Stdout, "");
  }
}

TEST_F(ImportTest, ManyErrorsOfAKindAreCountedPastTwenty) {
  std::string csv = "code,description,type,unit,begin\r\n";
  // Every row has the same fault, an x where begin needs a number, so the errors are all of one
  // kind and share one limit.
  for (int i = 0; i < 25; ++i) csv += "A" + std::to_string(i) + ",b,c,d,x\r\n";
  // Standard input has no extension to go by, so the format must be given.
  const RunResult run = Stockdb({"import", "db", "--from", "-", "--format", "csv"}, csv);
  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  // Twenty errors are printed in full, one line says that 5 more are like them and one gives the
  // total of 25: 22 lines.
  EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 22) << run.Stderr;
  EXPECT_NE(run.Stderr.find("standard input: 5 more like the above (quantity)"), std::string::npos) << run.Stderr;
  EXPECT_NE(run.Stderr.find("25 errors in -; nothing was written"), std::string::npos) << run.Stderr;
}

TEST_F(ImportTest, ADatabaseThereIsReplacedOnlyWhenToldAndKeptAsBak) {
  const std::string db = scratch_.File("db");
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "20", db}}).Exited(0));
  for (const char* name : {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"}) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    fs::rename(db + "/" + name, db + "/" + upper);
  }
  const std::string before = ReadFile(db + "/STOCKDAT.DTA");
  WriteFile(scratch_.File("one.csv"), "code,description,type,unit\r\nA,b,c,d\r\n");

  const RunResult refused = Stockdb({"import", "db", "--from", "one.csv"});
  EXPECT_TRUE(refused.Exited(1)) << refused.Describe();
  EXPECT_NE(refused.Stderr.find("db already holds STOCKDAT.DTA, CODEX.IDX, DESCX.IDX, TYPEX.IDX: say --force"),
            std::string::npos)
      << refused.Stderr;
  EXPECT_EQ(ReadFile(db + "/STOCKDAT.DTA"), before);

  const RunResult replaced = Stockdb({"import", "db", "--from", "one.csv", "--force"});
  EXPECT_TRUE(replaced.Exited(0)) << replaced.Describe();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(db)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CODEX.BAK", "CODEX.IDX", "DESCX.BAK", "DESCX.IDX", "STOCKDAT.BAK",
                                             "STOCKDAT.DTA", "TYPEX.BAK", "TYPEX.IDX"}));
  EXPECT_EQ(ReadFile(db + "/STOCKDAT.BAK"), before);
  EXPECT_EQ(ReadFile(db + "/STOCKDAT.DTA").size(), 2 * kRecordLength);
}

// The extension of File tells the import the format, so each case needs a name that fits its
// input.
struct BlankCase {
  const char* Name;
  const char* File;
  std::string Input;
};

TEST_F(ImportTest, BlankCellsAreZeroEmptyOrTheLowestRecordNoRowGives) {
  // The same four items in each format, blanks as spreadsheets and JSON
  // writers leave them: a blank record among numbered rows, blank
  // quantities, texts, movement codes and on_hand (the parts then give it).
  const BlankCase cases[] = {
      {"Csv", "blank.csv",
       "record,code,description,type,unit,begin,on_hand,on_hand_1,on_hand_2,movement_1\r\n"
       "2,A,,T,U,,,,,\r\n"
       ",B,b,T,U,1.5,3,3,,Tki\r\n"
       "5,C,c,T,U,\"\",,2,\"\",\"\"\r\n"
       "\"\",D,\"\",T,U,,,,2,\r\n"},
      {"Json", "blank.jsonl",
       "{\"record\":2,\"code\":\"A\",\"description\":\"\",\"type\":\"T\",\"unit\":\"U\",\"begin\":null,"
       "\"on_hand\":null,\"on_hand_parts\":[null,\"\"],\"movement_codes\":[null]}\n"
       "{\"record\":null,\"code\":\"B\",\"description\":\"b\",\"type\":\"T\",\"unit\":\"U\",\"begin\":1.5,"
       "\"on_hand\":3,\"on_hand_parts\":[3],\"movement_codes\":[\"Tki\"]}\n"
       "{\"record\":5,\"code\":\"C\",\"description\":\"c\",\"type\":\"T\",\"unit\":\"U\",\"begin\":\"\","
       "\"on_hand\":\"\",\"on_hand_parts\":[2,null],\"movement_codes\":[\"\"]}\n"
       "{\"record\":\"\",\"code\":\"D\",\"description\":null,\"type\":\"T\",\"unit\":\"U\","
       "\"on_hand_parts\":[null,2]}\n"},
  };
  for (const BlankCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(scratch_.File(c.File), c.Input);
    const std::string dir = scratch_.File(std::string("db-") + c.Name);

    const RunResult imported = Stockdb({"import", dir, "--from", c.File});

    ASSERT_TRUE(imported.Exited(0)) << imported.Describe();
    // 5 is given, 4 is not: it stays free.
    EXPECT_NE(imported.Stdout.find("4 items into " + dir + ", 1 free records"), std::string::npos) << imported.Stdout;
    // Rows A and C claim records 2 and 5, so the blank ones get the lowest left over: B becomes 1
    // and D becomes 3. D has no on_hand but 2 in its second part, so its total comes out as 2.
    // Both formats must give these same four lines.
    EXPECT_EQ(Fields(dir, {"record", "code", "description", "begin", "on_hand", "on_hand_1", "on_hand_2",
                           "movement_1"}),
              "1,B,b,1.5,3,3,0,Tki\n"
              "2,A,,0,0,0,0,\n"
              "3,D,,0,2,0,2,\n"
              "5,C,c,0,2,2,0,\n");
  }
}

TEST_F(ImportTest, BlankRecordNumbersAmongThousandsOfRowsFillTheGapsInInputOrder) {
  // Every third row numbered, from the end of the input backwards; the rest
  // blank. More rows than an import holds back in memory.
  constexpr int kRows = 3000;
  std::string csv = "record,code,description,type,unit\r\n";
  // Indexed by record number, so slot 0, the header's place, stays unused.
  std::vector<std::string> expected(kRows + 1);
  int next = 1;
  for (int row = 0; row < kRows; ++row) {
    const std::string code = "C" + std::to_string(row);
    if (row % 3 == 0) {
      // Row 0 gets record 3000, row 3 gets 2997 and the last numbered row, 2997, gets 3. The 1000
      // numbered rows thus take the multiples of 3, and in falling order, so the import cannot
      // settle the blank rows before it has seen the whole input.
      const int record = 3 * (kRows / 3 - row / 3);
      csv += std::to_string(record) + "," + code + ",d,t,u\r\n";
      expected[static_cast<size_t>(record)] = code;
    } else {
      csv += "," + code + ",d,t,u\r\n";
      while (next % 3 == 0) ++next;
      // Predicts the number for a blank row: the next one that is not a multiple of 3. Rows 1 and
      // 2 get records 1 and 2, and row 4 gets record 4, as 3 belongs to row 0.
      expected[static_cast<size_t>(next++)] = code;
    }
  }
  WriteFile(scratch_.File("many.csv"), csv);

  const RunResult imported = Stockdb({"import", "db", "--from", "many.csv"});

  ASSERT_TRUE(imported.Exited(0)) << imported.Describe();
  // The 2000 blank rows fit exactly into the 2000 numbers left over, so no record is free.
  EXPECT_NE(imported.Stdout.find("3000 items into db, 0 free records"), std::string::npos) << imported.Stdout;
  std::string want;
  for (int record = 1; record <= kRows; ++record) {
    want += std::to_string(record) + "," + expected[static_cast<size_t>(record)] + "\n";
  }
  EXPECT_EQ(Fields(scratch_.File("db"), {"record", "code"}), want);
}

// A case is either accepted, and Gives lists what the item then holds, or refused, and Says holds
// two numbers as "15|12": the on_hand in the cell and the sum of the parts.
struct OnHandCase {
  const char* Name;
  std::string Columns;
  std::string Values;
  bool Raw;
  const char* Gives;  // on_hand, on_hand_1, on_hand_2 of the item; nullptr: refused
  const char* Says;
};

TEST_F(ImportTest, AnOnHandIsTakenOnlyWhereItAgreesWithTheParts) {
  // An item whose on-hand quantity, 12, lies in two parts: its raw bytes.
  WriteFile(scratch_.File("source.csv"), "code,description,type,unit,on_hand_1,on_hand_2\r\nA,a,T,U,10,2\r\n");
  ASSERT_TRUE(Stockdb({"import", "source", "--from", "source.csv"}).Exited(0));
  const RunResult exported = Stockdb({"export", "source", "--raw"});
  ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
  // Skips the header line, leaving the single item's line with its CR LF.
  const std::string row = exported.Stdout.substr(exported.Stdout.find("\r\n") + 2);
  // The raw bytes are the last column, and base64 has no comma, so they begin after the last one.
  // The 3 taken off the length stands for that comma and the CR LF at the end.
  const std::string raw = row.substr(row.rfind(',') + 1, row.size() - row.rfind(',') - 3);

  const std::string refused =
      " is not the sum of its parts in on_hand_1 to on_hand_10 (%s): the on-hand quantity is the sum of ten "
      "parts; change a part, not on_hand, and leave on_hand blank or make it their sum";
  // The raw record holds 10 and 2, so its total is 12. RawPartEdited gives parts of 11 and 2
  // beside an on_hand of 12: that 12 still agrees with the raw bytes, so it is taken as left over
  // and the sum of 13 is stored. In RawBothEdited 15 fits neither 12 nor 13 and is refused.
  const OnHandCase cases[] = {
      {"TheSum", "on_hand,on_hand_1,on_hand_2", "12,10,2", false, "12,10,2", nullptr},
      {"BlankOnHand", "on_hand,on_hand_1,on_hand_2", ",10,2", false, "12,10,2", nullptr},
      {"PartsOnly", "on_hand_1,on_hand_2", "10,2", false, "12,10,2", nullptr},
      {"OnHandOnly", "on_hand", "12", false, "12,12,0", nullptr},
      {"OnHandEdited", "on_hand,on_hand_1,on_hand_2", "15,10,2", false, nullptr, "15|12"},
      // Without the bytes export wrote, a stale on_hand cannot be told from an edited one.
      {"PartEdited", "on_hand,on_hand_1,on_hand_2", "12,11,2", false, nullptr, "12|13"},
      {"RawPartEdited", "on_hand,on_hand_1,on_hand_2", "12,11,2", true, "13,11,2", nullptr},
      {"RawOnHandEdited", "on_hand,on_hand_1,on_hand_2", "15,10,2", true, nullptr, "15|12"},
      {"RawBothEdited", "on_hand,on_hand_1,on_hand_2", "15,11,2", true, nullptr, "15|13"},
      {"RawOnHandAsItWas", "on_hand", "12", true, "12,10,2", nullptr},
      {"RawBlankOnHand", "on_hand", "", true, "12,10,2", nullptr},
      // Which of the two parts changed is not for import to guess.
      {"RawOnHandEditedWithoutParts", "on_hand", "15", true, nullptr, "15|12"},
  };
  for (const OnHandCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The raw cell is added last, in the header and in the row alike, so that each value stands
    // under its own column.
    WriteFile(scratch_.File("edited.csv"), "code,description,type,unit," + c.Columns + (c.Raw ? ",raw" : "") +
                                               "\r\nA,a,T,U," + c.Values + (c.Raw ? "," + raw : "") + "\r\n");
    const std::string dir = scratch_.File(std::string("db-") + c.Name);

    const RunResult imported = Stockdb({"import", dir, "--from", "edited.csv"});

    if (c.Gives != nullptr) {
      ASSERT_TRUE(imported.Exited(0)) << imported.Describe();
      // The expected text has a single line, so the import must also have made exactly one item.
      EXPECT_EQ(Fields(dir, {"on_hand", "on_hand_1", "on_hand_2"}), std::string(c.Gives) + "\n");
      continue;
    }
    EXPECT_TRUE(imported.Exited(1)) << imported.Describe();
    const std::string says(c.Says);
    std::string message =
        "stockdb import: edited.csv: row 2, column on_hand: " + says.substr(0, says.find('|')) + refused;
    // Puts the second number into the place kept by %s. For "15|12" the message begins with 15 and
    // has (12) as the sum.
    message.replace(message.find("%s"), 2, says.substr(says.find('|') + 1));
    // The line end is part of the search, so nothing may follow the advice on that line.
    EXPECT_NE(imported.Stderr.find(message + "\n"), std::string::npos) << imported.Stderr;
    EXPECT_FALSE(fs::exists(dir));
  }
  // JSON names the parts as its export does.
  WriteFile(scratch_.File("edited.jsonl"),
            "{\"code\":\"A\",\"description\":\"a\",\"type\":\"T\",\"unit\":\"U\",\"on_hand\":15,"
            "\"on_hand_parts\":[10,2]}\n");
  const RunResult json = Stockdb({"import", "json", "--from", "edited.jsonl"});
  EXPECT_TRUE(json.Exited(1)) << json.Describe();
  EXPECT_NE(
      json.Stderr.find("edited.jsonl: line 1, column on_hand: 15 is not the sum of its parts in on_hand_parts (12)"),
      std::string::npos)
      << json.Stderr;
}

// Raw picks which of the two exports the statement in Sql is applied to. Gives and Says exclude
// each other: the one that does not apply is null.
struct SqliteEdit {
  const char* Name;
  bool Raw;
  const char* Sql;
  const char* Gives;  // record, code, begin, on_hand, on_hand_1, on_hand_4 of each item; nullptr: refused
  const char* Says;
};

TEST_F(ImportTest, SqliteEditsAreTakenAsTheTablesShowThem) {
  // Item A (record 1) holds 12 in two parts; item B (record 3) has no part rows.
  WriteFile(scratch_.File("source.csv"),
            "record,code,description,type,unit,begin,on_hand_1,on_hand_2\r\n1,A,a,T,U,1,10,2\r\n3,B,b,T,U,1,,\r\n");
  ASSERT_TRUE(Stockdb({"import", "source", "--from", "source.csv"}).Exited(0));
  for (const bool raw : {false, true}) {
    std::vector<std::string> args = {"export", "source", "--format", "sqlite", "--output",
                                     raw ? "source-raw.db" : "source.db"};
    if (raw) args.push_back("--raw");
    ASSERT_TRUE(Stockdb(args).Exited(0));
  }
  const SqliteEdit cases[] = {
      {"PartRowsForAnItemWithNone", false, "INSERT INTO on_hand_part VALUES (3, 1, 3), (3, 4, 2)",
       "1,A,1,12,10,0\n3,B,1,5,3,2\n", nullptr},
      {"PartRowsForAnItemWithNoneRaw", true, "INSERT INTO on_hand_part VALUES (3, 1, 3), (3, 4, 2)",
       "1,A,1,12,10,0\n3,B,1,5,3,2\n", nullptr},
      {"APartRowAddedBesideOthersRaw", true, "INSERT INTO on_hand_part VALUES (1, 4, 5)",
       "1,A,1,17,10,5\n3,B,1,0,0,0\n", nullptr},
      {"BlankCells", false, "UPDATE stock SET \"begin\" = '', net_received = NULL, description = NULL WHERE record = 1",
       "1,A,0,12,10,0\n3,B,1,0,0,0\n", nullptr},
      {"OnHandEdited", false, "UPDATE stock SET on_hand = 7 WHERE record = 3", nullptr,
       "stock row 2 (record 3), column on_hand: 7 is not the sum of its parts in on_hand_part (0)"},
      {"OnHandEditedRaw", true, "UPDATE stock SET on_hand = 7 WHERE record = 1", nullptr,
       "stock row 1 (record 1), column on_hand: 7 is not the sum of its parts in on_hand_part (12)"},
      {"PartRowOfNoItem", false, "INSERT INTO on_hand_part VALUES (2, 1, 3)", nullptr,
       "on_hand_part row (record 2, position 1): the stock table has no item with record 2"},
      {"PartRowPastTheTenth", false, "INSERT INTO on_hand_part VALUES (3, 11, 3)", nullptr,
       "on_hand_part row (record 3, position 11): position 11 is not 1 to 10"},
      {"MisspeltColumn", false, "ALTER TABLE stock RENAME COLUMN description TO descripton", nullptr,
       "the stock table, column descripton: no such column (did you mean description?)"},
      // A table without rows is an empty database's export only when its
      // columns are an export's.
      {"NoRows", false, "DELETE FROM on_hand_part; DELETE FROM movement_code; DELETE FROM stock", "", nullptr},
      {"NoRowsMisspeltColumn", false,
       "DELETE FROM on_hand_part; DELETE FROM movement_code; DELETE FROM stock; "
       "ALTER TABLE stock RENAME COLUMN description TO descripton",
       nullptr, "the stock table, column descripton: no such column (did you mean description?)"},
      {"NoRowsMissingColumn", false,
       "DELETE FROM on_hand_part; DELETE FROM movement_code; DELETE FROM stock; ALTER TABLE stock DROP COLUMN unit",
       nullptr, "the stock table, column unit: missing"},
  };
  for (const SqliteEdit& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = scratch_.File(std::string(c.Name) + ".db");
    fs::copy_file(scratch_.File(c.Raw ? "source-raw.db" : "source.db"), file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, c.Sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    const std::string dir = scratch_.File(std::string("db-") + c.Name);

    const RunResult imported = Stockdb({"import", dir, "--from", file});

    if (c.Gives != nullptr) {
      ASSERT_TRUE(imported.Exited(0)) << imported.Describe();
      EXPECT_EQ(Fields(dir, {"record", "code", "begin", "on_hand", "on_hand_1", "on_hand_4"}), c.Gives);
      continue;
    }
    EXPECT_TRUE(imported.Exited(1)) << imported.Describe();
    EXPECT_NE(imported.Stderr.find(std::string(c.Says)), std::string::npos) << imported.Stderr;
    EXPECT_FALSE(fs::exists(dir));
  }
}

// Says is compared with the beginning of the first line of the output, after the program's and the
// file's names.
struct ColumnCase {
  const char* Name;
  const char* File;
  std::string Input;
  const char* Says;
};

TEST_F(ImportTest, AWrongColumnIsOneErrorThatNamesTheKnownColumns) {
  const std::string head = "code,description,type,unit";
  // The full list with the line end behind it, so the message must name the whole of it and stop
  // there.
  const std::string known =
      "; the columns are record, code, description, type, unit, begin, net_received, net_distributed, "
      "returned_distributed, returned_received, net_adjustment, on_hand, on_hand_1 to on_hand_10, movement_1 to "
      "movement_30 and raw\n";
  const std::string json = "{\"code\":\"A\",\"descripton\":\"b\",\"type\":\"c\",\"unit\":\"d\"}\n";
  const ColumnCase cases[] = {
      {"Misspelt", "bad.csv", "code,descripton,type,unit\r\nA,b,c,d\r\nB,b,c,d\r\nC,b,c,d\r\n",
       "row 1 (the header), column descripton: no such column (did you mean description?)"},
      {"CaseOfALetter", "bad.csv", head + ",Begin\r\nA,b,c,d,1\r\nB,b,c,d,2\r\n",
       "row 1 (the header), column Begin: no such column (did you mean begin?)"},
      {"NothingNear", "bad.csv", head + ",colour\r\nA,b,c,d,red\r\nB,b,c,d,blue\r\n",
       "row 1 (the header), column colour: no such column; the columns are"},
      {"MissingOne", "bad.csv", "code,description,type\r\nA,b,c\r\nB,b,c\r\n",
       "row 1 (the header), column unit: missing: code, description, type and unit are needed\n"},
      {"JsonMisspelt", "bad.jsonl",
       "{\"code\":\"A\",\"description\":\"b\",\"type\":\"c\",\"unit\":\"d\"}\n" + json + json,
       "line 2, column descripton: no such column (did you mean description?)"},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(scratch_.File(c.File), c.Input);

    const RunResult run = Stockdb({"import", "db", "--from", c.File});

    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    const std::string first = run.Stderr.substr(0, run.Stderr.find('\n') + 1);
    // Position 0 means the line begins with this text, so the error about the column must come
    // before anything else.
    EXPECT_EQ(first.find(std::string("stockdb import: ") + c.File + ": " + c.Says), 0u) << run.Stderr;
    // A missing column gets its own message, which names the four needed ones, so the list is
    // asked for where a name was not recognised.
    if (run.Stderr.find("no such column") != std::string::npos) {
      EXPECT_NE(run.Stderr.find(known), std::string::npos) << run.Stderr;
    }
    EXPECT_NE(run.Stderr.find(std::string("stockdb import: 1 error in ") + c.File + "; nothing was written\n"),
              std::string::npos)
        << run.Stderr;
  }
}

TEST_F(ImportTest, ARowIsNamedAsASpreadsheetOrAnEditorShowsIt) {
  const std::string head = "code,description,type,unit,begin\r\n";
  const BadInput cases[] = {
      {"ThirdRow", head + "A,b,c,d,1\r\nB,b,c,d,x\r\n", "bad.csv: row 3, column begin:"},
      // A spreadsheet shows a cell's line break within its row: the rows
      // after it are one fewer than the lines.
      {"AfterALineBreakInACell", head + "A,\"two\r\nlines\",c,d,1\r\nB,b,c,d,x\r\n",
       "bad.csv: row 3 (line 4), column begin:"},
      {"AfterAnEmptyLine", head + "\r\nB,b,c,d,x\r\n", "bad.csv: row 3, column begin:"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string said = RefusedImport(c);
    EXPECT_NE(said.find(std::string("stockdb import: ") + c.Says), std::string::npos) << said;
  }
  // JSON Lines has no header: the first item is line 1.
  WriteFile(scratch_.File("bad.jsonl"),
            "{\"code\":\"A\",\"description\":\"b\",\"type\":\"c\",\"unit\":\"d\"}\n"
            "{\"code\":\"B\",\"description\":\"b\",\"type\":\"c\",\"unit\":\"d\",\"begin\":\"x\"}\n");
  const RunResult json = Stockdb({"import", "db", "--from", "bad.jsonl"});
  EXPECT_NE(json.Stderr.find("stockdb import: bad.jsonl: line 2, column begin:"), std::string::npos) << json.Stderr;
}

TEST_F(ImportTest, AFailedImportTakesAwayTheDirectoryItMadeAndNoOther) {
  WriteFile(scratch_.File("bad.csv"), "code,description,type,unit,begin\r\nA,b,c,d,x\r\n");
  // Exists before any import and is empty, so the test can tell a directory the import made from
  // one it found.
  fs::create_directory(scratch_.File("there"));
  const struct {
    const char* Name;
    const char* Directory;
    const char* From;
    // Whether the target directory must still be there afterwards, which is so where it was there
    // before.
    bool Stays;
  } cases[] = {
      {"NewBadInput", "new", "bad.csv", false},
      {"NewUnreadableInput", "new", "absent.csv", false},
      {"NewUnderNew", "new/deeper", "bad.csv", false},
      {"ThereBadInput", "there", "bad.csv", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult run = Stockdb({"import", c.Directory, "--from", c.From});
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_EQ(fs::exists(scratch_.File(c.Directory)), c.Stays);
    // For new/deeper the import has to make two directories, so taking away the inner one is not
    // enough: its parent must go as well.
    EXPECT_FALSE(fs::exists(scratch_.File("new")));
  }
  // Staying is not enough: the failed import must not have left files in the directory it was
  // given.
  EXPECT_TRUE(fs::is_empty(scratch_.File("there")));
}

}  // namespace

namespace {

// What the fuzz target does with any input: the readers come to an end with
// errors counted, whatever the bytes.
TEST(ImportInputTest, HostileInputsEndInErrorsNeverACrash) {
  const struct {
    const char* Name;
    std::string Bytes;
    stockdb::ImportFormat Format;
  } cases[] = {
      {"LoneQuote", "\"", stockdb::ImportFormat::kCsv},
      {"QuoteAfterHeader", "code,description,type,unit\n\"x", stockdb::ImportFormat::kCsv},
      {"HugeFieldNoLineEnd", "code,description,type,unit\nA," + std::string(1 << 20, 'x'), stockdb::ImportFormat::kCsv},
      {"OnlyABom", "\xEF\xBB\xBF", stockdb::ImportFormat::kCsv},
      {"HalfABom", "\xEF\xBB", stockdb::ImportFormat::kCsv},
      {"NulBytes", std::string("code\0,d\n\0\0\0", 12), stockdb::ImportFormat::kCsv},
      {"OpenBrace", "{", stockdb::ImportFormat::kJson},
      {"NameWithoutValue", "{\"code\":", stockdb::ImportFormat::kJson},
      {"LoneSurrogate", "{\"code\":\"\\ud800\"}", stockdb::ImportFormat::kJson},
      {"NestedArray", "{\"on_hand_parts\":[[1]]}", stockdb::ImportFormat::kJson},
      {"UnknownArray", "{\"codes\":[1,2]}", stockdb::ImportFormat::kJson},
      {"Garbage", "\x80\xFF}{][\":,\n\n\x01", stockdb::ImportFormat::kJson},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::MemoryFileSystem files;
    files.Put("input", testing_support::MemoryFileSystem::Bytes(c.Bytes.begin(), c.Bytes.end()));
    std::unique_ptr<platform::File> in;
    ASSERT_TRUE(files.OpenForReading("input", &in).IsOk());
    const stockdb::InputCheck check = stockdb::CheckImportInput(in.get(), c.Format);
    EXPECT_GT(check.Errors, 0);
    // Each error said as the import says it, on standard error only.
    EXPECT_EQ(check.Said.ErrText().rfind("stockdb import: input: ", 0), 0u) << check.Said.ErrText();
    EXPECT_EQ(check.Said.OutText(), "");
  }
}

}  // namespace

namespace {

// A replaced file keeps its permissions (and, for the superuser's run, its
// owner): a database shared by a group stays shared after an import, and
// after a copy over it, which the one new-file writer gives the same care.
TEST_F(ImportTest, TheReplacedFilesKeepTheirModeAndOwner) {
  const std::string source = scratch_.File("source");
  ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "30", source}}).Exited(0));
  WriteFile(scratch_.File("one.csv"), "code,description,type,unit\r\nA,b,c,d\r\n");
  const struct {
    const char* Name;
    std::vector<std::string> Args;
  } cases[] = {
      {"import", {"import", "db", "--from", "one.csv", "--force"}},
      {"copy", {"copy", "source", "db", "--force"}},
  };
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string db = scratch_.File("db");
    fs::remove_all(db);
    ASSERT_TRUE(RunProgram(kStockgen, {.Args = {"-n", "20", db}}).Exited(0));
    for (const char* name : {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"}) {
      fs::permissions(db + "/" + name, shared);
    }
    const RunResult replaced = Stockdb(c.Args);
    ASSERT_TRUE(replaced.Exited(0)) << replaced.Describe();
    for (const char* name : {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(fs::status(db + "/" + name).permissions(), shared);
      const std::string stem(name, std::strchr(name, '.'));
      EXPECT_EQ(fs::status(db + "/" + stem + ".bak").permissions(), shared);
    }
  }
}

}  // namespace
