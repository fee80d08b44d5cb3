// stockdb import as a user meets it: export and import are inverses in each
// of the three formats, a spreadsheet's CSV comes in, and every kind of bad
// input is named while the directory stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tools/fixture/fixture_header_record.h"
#include "tools/fixture/stock_writer.h"
#include "tools/stockdb/import.h"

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
constexpr size_t kRecordLength = 1246;

class ImportTest : public testing::Test {
 protected:
  RunResult Stockdb(std::vector<std::string> args, const std::string& input = "") {
    return RunProgram(kStockdb, {.Args = std::move(args), .WorkingDirectory = scratch_.Path(), .Input = input});
  }

  // Every printout of both reports, by each index: what must not change.
  std::vector<std::string> Printouts(const std::string& dir) {
    std::vector<std::string> printed;
    for (const auto& [program, keys] : std::vector<std::pair<std::string, std::string>>{
             {kQuendix, "T"}, {kQuendix, "C"}, {kQuendix, "D"}, {kPhysical, "\n"}}) {
      RunOptions options;
      options.Args = {dir};
      options.Input = keys;
      options.FakeTime = testing_support::FakeTimeAvailable() ? "1987-03-05 10:00:00" : "";
      const testing_support::ReportRun run = testing_support::RunReport(program, options, capture_);
      EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
      printed.push_back(run.Printer);
    }
    return printed;
  }

  // Record n of a data file.
  static std::string RecordOf(const std::string& data, int64_t n) {
    return data.substr(static_cast<size_t>(n) * kRecordLength, kRecordLength);
  }

  void SetUp() override { fs::create_directory(capture_); }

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
      {.Code = "B,2", .Description = "a \"quoted\", comma\r\nline", .Type = "TOOLS", .Unit = "EA",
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
  EXPECT_NE(imported.Stdout.find("3 items into db, 0 free records"), std::string::npos) << imported.Stdout;

  // The same items written by the test's own writer print the same.
  const std::string expected = scratch_.File("expected");
  fs::create_directory(expected);
  const std::vector<StockItem> items = {
      {.Code = "H-1", .Description = "Hammer", .Type = "TOOLS", .Unit = "EA", .OnHand = {Qty(12)}},
      {.Code = "N-2", .Description = "Nails, 50 mm", .Type = "NAILS", .Unit = "BOX", .OnHand = {Qty(3.5)}},
      {.Code = "S-3", .Description = "Saw\r\n(hand)", .Type = "TOOLS", .Unit = "PCS", .OnHand = {Qty(-1)}},
  };
  fixture::WriteStockDataFile(expected, items, fixture::HeaderFields{}, fixture::RecordFill{});
  ASSERT_TRUE(RunProgram(kStockdb, {.Args = {"rebuild", expected, "--records", "all"}}).Exited(0));
  EXPECT_EQ(ReadFile(scratch_.File("db/stockdat.dta")), ReadFile(expected + "/stockdat.dta"));
  EXPECT_EQ(Printouts(scratch_.File("db")), Printouts(expected));
}

struct BadInput {
  const char* Name;
  std::string Input;
  const char* Says;
};

TEST_F(ImportTest, EveryKindOfBadInputIsNamedAndNothingIsWritten) {
  const std::string head = "code,description,type,unit";
  const BadInput cases[] = {
      {"UnknownColumn", head + ",descripton\r\nA,b,c,d,e\r\n", "row 2, column descripton: no such column"},
      {"MissingColumn", "code,description,type\r\nA,b,c\r\n", "row 2, column unit: missing"},
      {"NotInCodePage", head + "\r\nA,5 \xe2\x82\xac,c,d\r\n", "row 2, column description: U+20AC"},
      {"TooLong", head + "\r\nABCDEFGHIJ,b,c,d\r\n", "row 2, column code: 10 characters, more than the 9"},
      {"NotANumber", head + ",begin\r\nA,b,c,d,abc\r\n", "row 2, column begin: \"abc\" is no quantity"},
      {"NaN", head + ",begin\r\nA,b,c,d,nan\r\n", "row 2, column begin: \"nan\" is no quantity"},
      {"OutOfRange", head + ",begin\r\nA,b,c,d,1e40\r\n", "row 2, column begin: \"1e40\" is no quantity"},
      {"OnHandNotTheSum", head + ",on_hand,on_hand_1,on_hand_2\r\nA,b,c,d,5,2,2\r\n",
       "row 2, column on_hand: 5 is not the sum of its parts, 4"},
      {"MovementTooLong", head + ",movement_1\r\nA,b,c,d,Tkio\r\n", "row 2, column movement_1: 4 characters, more than the 3"},
      {"RecordTwice", "record," + head + "\r\n1,A,b,c,d\r\n1,B,b,c,d\r\n", "row 3, column record: record 1 is given twice"},
      {"RecordZero", "record," + head + "\r\n0,A,b,c,d\r\n", "row 2, column record: \"0\" is no record number"},
      {"QuoteNeverClosed", head + "\r\nA,\"b,c,d\r\n", "row 2: a quoted field is never closed"},
      {"FieldCount", head + "\r\nA,b,c\r\n", "row 2: 3 fields, but the header names 4 columns"},
      {"RawWrongSize", head + ",raw\r\nA,b,c,d,AAAA\r\n", "row 2, column raw: not the base64 of a record's 1246 bytes"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(scratch_.File("bad.csv"), c.Input);
    const RunResult run = Stockdb({"import", "db", "--from", "bad.csv"});
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_NE(run.Stderr.find(std::string("stockdb import: bad.csv: ") + c.Says), std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find("; nothing was written"), std::string::npos) << run.Stderr;
    EXPECT_TRUE(fs::is_empty(scratch_.File("db"))) << "a file was left in the directory";
  }
  // JSON Lines has its own faults.
  WriteFile(scratch_.File("bad.jsonl"), "{\"code\":\"A\",\"description\":\"b\",\"type\":\"c\",\"unit\":\"d\"}\n[1,2]\n");
  const RunResult json = Stockdb({"import", "db", "--from", "bad.jsonl"});
  EXPECT_TRUE(json.Exited(1)) << json.Describe();
  EXPECT_NE(json.Stderr.find("bad.jsonl: line 2: it is not a JSON object"), std::string::npos) << json.Stderr;
  EXPECT_TRUE(fs::is_empty(scratch_.File("db")));
}

TEST_F(ImportTest, ManyErrorsOfAKindAreCountedPastTwenty) {
  std::string csv = "code,description,type,unit,begin\r\n";
  for (int i = 0; i < 25; ++i) csv += "A" + std::to_string(i) + ",b,c,d,x\r\n";
  const RunResult run = Stockdb({"import", "db", "--from", "-", "--format", "csv"}, csv);
  EXPECT_TRUE(run.Exited(1)) << run.Describe();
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
  EXPECT_EQ(names, (std::vector<std::string>{"CODEX.IDX", "CODEX.IDX.bak", "DESCX.IDX", "DESCX.IDX.bak",
                                             "STOCKDAT.DTA", "STOCKDAT.DTA.bak", "TYPEX.IDX", "TYPEX.IDX.bak"}));
  EXPECT_EQ(ReadFile(db + "/STOCKDAT.DTA.bak"), before);
  EXPECT_EQ(ReadFile(db + "/STOCKDAT.DTA").size(), 2 * kRecordLength);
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
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fwrite(c.Bytes.data(), 1, c.Bytes.size(), in), c.Bytes.size());
    std::rewind(in);
    EXPECT_GT(stockdb::CheckImportInput(in, c.Format, sink), 0);
    std::fclose(in);
  }
  std::fclose(sink);
}

}  // namespace
