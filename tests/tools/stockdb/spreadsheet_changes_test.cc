// A --raw export opened in a spreadsheet and saved again: what the
// spreadsheet does to a code or a text (leading zeros dropped, a date made
// of it, an exponent read as a number, blanks stripped) is no edit, and the
// import keeps the record's bytes and says so once; a real edit beside them
// goes through, and --take-changed-codes takes them all as edits.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tools/fixture/stock_writer.h"
#include "tools/stockdb/exchange/spreadsheet_changes.h"

namespace {

namespace fs = std::filesystem;

using stockdb::HowASpreadsheetChanged;
using stockdb::SpreadsheetChange;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::WriteFile;
using namespace testing_support::programs;

// --- the rules

struct Rendering {
  const char* InRecord;
  const char* InFile;
  SpreadsheetChange Change;
};

// As LibreOffice and Excel in English, German and French save what they
// read, and the edits that look like it and are not.
const Rendering kRenderings[] = {
    {"00123", "123", SpreadsheetChange::kLeadingZeros},
    {"0", "0", SpreadsheetChange::kNone},
    {"000", "0", SpreadsheetChange::kLeadingZeros},
    {"-007", "-7", SpreadsheetChange::kLeadingZeros},
    {"0012.50", "12.5", SpreadsheetChange::kLeadingZeros},
    {"00123", "124", SpreadsheetChange::kNone},
    {"00123", "0123", SpreadsheetChange::kNone},
    {"00123", "123A", SpreadsheetChange::kNone},
    {"12E3", "12000", SpreadsheetChange::kExponent},
    {"12e3", "1.2E+04", SpreadsheetChange::kExponent},
    {"12E3", "1,2E+04", SpreadsheetChange::kExponent},
    {"12E3", "12001", SpreadsheetChange::kNone},
    {"12E", "12", SpreadsheetChange::kNone},
    {"1E999", "1E+999", SpreadsheetChange::kNone},
    {"123456789012", "1.23457E+11", SpreadsheetChange::kLongNumber},
    {"123456789012345678", "123456789012346000", SpreadsheetChange::kLongNumber},
    {"123456789012", "1.23458E+11", SpreadsheetChange::kNone},
    {"123456789012", "123456789000", SpreadsheetChange::kNone},
    {"1.50", "1.5", SpreadsheetChange::kNumber},
    {"+5", "5", SpreadsheetChange::kNumber},
    {"1.26", "1.3", SpreadsheetChange::kNone},
    {"9.", "9", SpreadsheetChange::kNumber},
    // No spreadsheet writes these.
    {"9", "9,", SpreadsheetChange::kNone},
    {"3", "03", SpreadsheetChange::kNone},
    {"5", "+5", SpreadsheetChange::kNone},
    {"0.50", ".5", SpreadsheetChange::kNone},
    {"1.5", "1.50", SpreadsheetChange::kNone},
    {"12E3", "1.20E+04", SpreadsheetChange::kExponent},
    {"HAMMER  ", "HAMMER", SpreadsheetChange::kBlanks},
    {"  TOOLS", "TOOLS", SpreadsheetChange::kBlanks},
    {"   ", "", SpreadsheetChange::kBlanks},
    {" 00123 ", "123", SpreadsheetChange::kLeadingZeros},
    {"HAMMER", "HAMMER ", SpreadsheetChange::kNone},
    {"A B", "AB", SpreadsheetChange::kNone},
    {"00123", "", SpreadsheetChange::kNone},
    // Month first (US): Excel's d-mmm and m/d/yyyy, LibreOffice's mm/dd/yy.
    {"1-2", "2-Jan", SpreadsheetChange::kDate},
    {"1/2", "2-Jan", SpreadsheetChange::kDate},
    {"1/2", "01/02/27", SpreadsheetChange::kDate},
    {"1-2-27", "1/2/2027", SpreadsheetChange::kDate},
    {"1/2/2027", "1/2/2027", SpreadsheetChange::kNone},
    {"01/02/2027", "1/2/2027", SpreadsheetChange::kDate},
    {"2027-1-2", "1/2/2027", SpreadsheetChange::kDate},
    {"JAN-5", "5-Jan", SpreadsheetChange::kDate},
    {"1-50", "Jan-50", SpreadsheetChange::kDate},
    {"12-2027", "Dec-27", SpreadsheetChange::kDate},
    {"1-2", "Jan 2, 2027", SpreadsheetChange::kDate},
    // Day first (British, German, French).
    {"1-2", "01-Feb", SpreadsheetChange::kDate},
    {"1-2", "01. Feb", SpreadsheetChange::kDate},
    {"3.4", "03.04.2027", SpreadsheetChange::kDate},
    {"3.4.", "03.04.", SpreadsheetChange::kDate},
    {"3.4.27", "03.04.2027", SpreadsheetChange::kDate},
    {"3-4", "03. Apr", SpreadsheetChange::kDate},
    {"1-3", "01. M\xC3\xA4r", SpreadsheetChange::kDate},
    {"1-3", "01. Mrz", SpreadsheetChange::kDate},
    {"1-2", "01-f\xC3\xA9vr.", SpreadsheetChange::kDate},
    {"9-10", "09-oct.", SpreadsheetChange::kDate},
    {"1-8", "01-ao\xC3\xBBt", SpreadsheetChange::kDate},
    {"7/8/2027", "07/08/2027", SpreadsheetChange::kDate},
    {"2027-01-02", "02.01.2027", SpreadsheetChange::kDate},
    {"2027-01-02", "2027-01-02", SpreadsheetChange::kNone},
    // Edits, and readings no spreadsheet makes.
    {"1-2", "3-Jan", SpreadsheetChange::kNone},
    {"1-2", "2-1", SpreadsheetChange::kNone},
    {"1-2", "1-2-3", SpreadsheetChange::kNone},
    {"1/2/2027", "02/01/2027", SpreadsheetChange::kNone},
    {"1/2/2027", "1/2/2028", SpreadsheetChange::kNone},
    {"1.2", "2-Jan", SpreadsheetChange::kNone},  // a decimal point, in the US
    {"1-2", "Feb-1", SpreadsheetChange::kNone},
    {"2-30", "30-Feb", SpreadsheetChange::kNone},
    {"1-2", "2-Jui", SpreadsheetChange::kNone},  // juin or juillet
    {"1-2", "2-Jab", SpreadsheetChange::kNone},
    {"MAY", "May", SpreadsheetChange::kNone},
    {"A-1", "A-2", SpreadsheetChange::kNone},
    {"A1", "1-Jan", SpreadsheetChange::kNone},
    {"1234567890-1", "1-Jan", SpreadsheetChange::kNone},  // no date has a part of ten digits
};

TEST(SpreadsheetChangesTest, OnlyWhatASpreadsheetWritesIsTakenForItsChange) {
  for (const Rendering& r : kRenderings) {
    EXPECT_EQ(HowASpreadsheetChanged(r.InRecord, r.InFile), r.Change)
        << "\"" << r.InRecord << "\" in the record, \"" << r.InFile << "\" in the file";
  }
}

// --- through stockdb

constexpr const char* kKeptNote = "; the record's %s is kept (--take-changed-codes takes them)";

struct Saved {
  const char* Name;
  const char* Column;
  std::string InRecord;  // as the item holds it
  std::string InFile;    // as the spreadsheet saved it
  const char* Says;
};

const Saved kSaved[] = {
    {"LeadingZeros", "code", "00123", "123", "a spreadsheet drops leading zeros"},
    {"DateInTheUs", "code", "1-2", "2-Jan", "a spreadsheet makes a date of it"},
    {"DateInGerman", "code", "3.4", "03.04.2027", "a spreadsheet makes a date of it"},
    {"DateInFrench", "code", "9-10", "09-oct.", "a spreadsheet makes a date of it"},
    {"DateWithItsYear", "code", "2027-1-2", "1/2/2027", "a spreadsheet makes a date of it"},
    {"Exponent", "code", "12E3", "12000", "a spreadsheet reads digits, E and digits as a number in exponent form"},
    {"ExponentShown", "code", "45E2", "4.5E+03",
     "a spreadsheet reads digits, E and digits as a number in exponent form"},
    {"LongNumber", "description", "123456789012345678", "1.23457E+17",
     "a spreadsheet keeps 15 digits of a number and writes a long one in exponent form"},
    {"TrailingBlanks", "description", "HAMMER   ", "HAMMER", "a spreadsheet strips the blanks at either end"},
    {"LeadingBlanks", "type", "  TOOLS", "TOOLS", "a spreadsheet strips the blanks at either end"},
    {"Number", "unit", "1.50", "1.5", "a spreadsheet writes a number its own way"},
    {"MovementZeros", "movement_1", "010", "10", "a spreadsheet drops leading zeros"},
    // Longer than a movement code's three characters: kept all the same.
    {"MovementDate", "movement_2", "1-2", "02-Jan", "a spreadsheet makes a date of it"},
};

// The CSV's columns of one row, split at its commas: the tests' texts hold
// none, and export quotes none of them.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells(1);
  for (const char c : line) {
    if (c == ',') cells.emplace_back();
    else cells.back() += c;
  }
  return cells;
}

std::string Joined(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i == 0 ? "" : ",") + cells[i];
  return line;
}

// A CSV as export writes it, a row a vector of cells; the header first.
class Sheet {
 public:
  explicit Sheet(const std::string& csv) {
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      rows_.push_back(Cells(line));
    }
  }

  // Row `row` as a spreadsheet numbers it (the header is row 1); a cell
  // the sheet lacks is a failure, and an empty cell of no row.
  std::string& Cell(size_t row, const std::string& column) {
    size_t at = 0;
    while (!rows_.empty() && at < rows_[0].size() && rows_[0][at] != column) ++at;
    if (row >= 2 && row <= rows_.size() && at < rows_[row - 1].size()) return rows_[row - 1][at];
    ADD_FAILURE() << "no row " << row << ", column " << column;
    return none_ = "";
  }

  std::string Csv() const {
    std::string csv;
    for (const std::vector<std::string>& row : rows_) csv += Joined(row) + "\r\n";
    return csv;
  }

 private:
  std::vector<std::vector<std::string>> rows_;
  std::string none_;
};

class SpreadsheetImportTest : public testing::Test {
 protected:
  void SetUp() override {
    // An item for each case (record n + 1, row n + 2), its case's field as
    // the record holds it, and one more to edit for real.
    std::vector<fixture::StockItem> items;
    for (size_t n = 0; n < std::size(kSaved); ++n) {
      const Saved& saved = kSaved[n];
      fixture::StockItem item{.Code = "C" + std::to_string(n), .Description = "ITEM " + std::to_string(n),
                              .Type = "T", .Unit = "PCS"};
      const std::string column = saved.Column;
      if (column == "code") item.Code = saved.InRecord;
      if (column == "description") item.Description = saved.InRecord;
      if (column == "type") item.Type = saved.InRecord;
      if (column == "unit") item.Unit = saved.InRecord;
      if (column.starts_with("movement_")) {
        item.Movements[std::stoi(column.substr(9))] = fixture::MovementCode(saved.InRecord);
      }
      items.push_back(item);
    }
    items.push_back({.Code = "A-1", .Description = "NAILS", .Type = "T", .Unit = "BOX"});
    fs::create_directory(scratch_.File("db"));
    fixture::WriteStockDataFile(scratch_.File("db"), items, fixture::HeaderFields{});
    const RunResult rebuilt = Stockdb({"rebuild", "db", "--records", "all"});
    ASSERT_TRUE(rebuilt.Exited(0)) << rebuilt.Describe();
    const RunResult exported = Stockdb({"export", "db", "--order", "record", "--raw", "--output", "export.csv"});
    ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
    const RunResult untouched = Stockdb({"import", "untouched", "--from", "export.csv"});
    ASSERT_TRUE(untouched.Exited(0)) << untouched.Describe();
    ASSERT_EQ(untouched.Stderr, "");
    untouchedSaid_ = untouched.Stdout;
  }

  RunResult Stockdb(std::vector<std::string> args) {
    return RunProgram(kStockdb, {.Args = std::move(args), .WorkingDirectory = scratch_.Path()});
  }

  // The export as a spreadsheet saved it, with `edit` done to it.
  void SaveAs(const std::string& name, const std::function<void(Sheet&)>& edit) {
    Sheet sheet(ReadFile(scratch_.File("export.csv")));
    edit(sheet);
    WriteFile(scratch_.File(name), sheet.Csv());
  }

  static size_t RowOf(const Saved& saved) { return static_cast<size_t>(&saved - kSaved) + 2; }
  static constexpr size_t kEditedRow = std::size(kSaved) + 2;

  static std::string Note(const std::string& file, const Saved& saved) {
    char kept[128];
    std::snprintf(kept, sizeof kept, kKeptNote, saved.Column);
    return "stockdb import: " + file + ": row " + std::to_string(RowOf(saved)) + ", column " + saved.Column + ": \"" +
           saved.InFile + "\" in the file, \"" + saved.InRecord + "\" in the record: " + saved.Says + kept + "\n";
  }

  // Whether `dir` holds the untouched import's four files, byte for byte.
  void ExpectUntouchedFiles(const std::string& dir) {
    for (const char* name : {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"}) {
      EXPECT_TRUE(ReadFile(scratch_.File(dir + "/" + name)) == ReadFile(scratch_.File(std::string("untouched/") + name)))
          << dir << "/" << name << " differs";
    }
  }

  testing_support::ScratchDir scratch_;
  std::string untouchedSaid_;
};

TEST_F(SpreadsheetImportTest, WhatASpreadsheetChangesIsKeptAsTheRecordHoldsItAndSaidOnce) {
  for (const Saved& saved : kSaved) {
    SCOPED_TRACE(saved.Name);
    const std::string file = std::string(saved.Name) + ".csv";
    SaveAs(file, [&](Sheet& sheet) {
      std::string& cell = sheet.Cell(RowOf(saved), saved.Column);
      ASSERT_EQ(cell, saved.InRecord);
      cell = saved.InFile;
    });
    const std::string dir = std::string("sheet-") + saved.Name;

    const RunResult imported = Stockdb({"import", dir, "--from", file});

    EXPECT_TRUE(imported.Exited(0)) << imported.Describe();
    EXPECT_EQ(imported.Stderr, Note(file, saved));
    EXPECT_EQ(imported.Stdout, std::string(untouchedSaid_).replace(untouchedSaid_.find("untouched"), 9, dir));
    ExpectUntouchedFiles(dir);
  }
}

TEST_F(SpreadsheetImportTest, AnEditBesideThemGoesThroughAndThoseNotShownAreCounted) {
  SaveAs("edited.csv", [&](Sheet& sheet) {
    for (const Saved& saved : kSaved) sheet.Cell(RowOf(saved), saved.Column) = saved.InFile;
    // In a row of its own, and in one whose code a spreadsheet changed.
    sheet.Cell(kEditedRow, "code") = "A-2";
    sheet.Cell(RowOf(kSaved[0]), "description") = "ELBOW 28MM";
  });

  const RunResult imported = Stockdb({"import", "edited", "--from", "edited.csv"});

  EXPECT_TRUE(imported.Exited(0)) << imported.Describe();
  std::string notes;
  for (size_t i = 0; i < 5; ++i) notes += Note("edited.csv", kSaved[i]);
  notes += "stockdb import: edited.csv: " + std::to_string(std::size(kSaved) - 5) +
           " more like the above (texts a spreadsheet changed, the records' kept)\n";
  EXPECT_EQ(imported.Stderr, notes);
  const RunResult exported = Stockdb({"export", "edited", "--order", "record"});
  Sheet sheet(exported.Stdout);
  EXPECT_EQ(sheet.Cell(kEditedRow, "code"), "A-2");
  EXPECT_EQ(sheet.Cell(RowOf(kSaved[0]), "description"), "ELBOW 28MM");
  for (const Saved& saved : kSaved) {
    EXPECT_EQ(sheet.Cell(RowOf(saved), saved.Column), saved.InRecord) << saved.Name;
  }
}

TEST_F(SpreadsheetImportTest, TakeChangedCodesTakesThemAsEdits) {
  // What a spreadsheet saved is the text, as any edit: more than a field
  // holds is an error.
  const auto tooLong = [](const Saved& saved) {
    const std::string column = saved.Column;
    return saved.InFile.size() > (column == "code" ? 9 : column.starts_with("movement_") ? 3 : 30);
  };
  SaveAs("taken.csv", [&](Sheet& sheet) {
    for (const Saved& saved : kSaved) sheet.Cell(RowOf(saved), saved.Column) = saved.InFile;
  });
  SaveAs("fitting.csv", [&](Sheet& sheet) {
    for (const Saved& saved : kSaved) {
      if (!tooLong(saved)) sheet.Cell(RowOf(saved), saved.Column) = saved.InFile;
    }
  });

  const RunResult refused = Stockdb({"import", "refused", "--from", "taken.csv", "--take-changed-codes"});
  const RunResult taken = Stockdb({"import", "taken", "--from", "fitting.csv", "--take-changed-codes"});

  EXPECT_TRUE(refused.Exited(1)) << refused.Describe();
  std::string errors;
  int count = 0;
  for (const Saved& saved : kSaved) {
    if (!tooLong(saved)) continue;
    errors += "stockdb import: taken.csv: row " + std::to_string(RowOf(saved)) + ", column " + saved.Column + ": " +
              std::to_string(saved.InFile.size()) + " characters, more than the " +
              (std::string(saved.Column) == "code" ? "9" : "3") + " the field holds\n";
    ++count;
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(refused.Stderr, errors + "stockdb import: 2 errors in taken.csv; nothing was written\n");
  EXPECT_TRUE(taken.Exited(0)) << taken.Describe();
  EXPECT_EQ(taken.Stderr, "");
  const RunResult exported = Stockdb({"export", "taken", "--order", "record"});
  ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
  Sheet sheet(exported.Stdout);
  for (const Saved& saved : kSaved) {
    EXPECT_EQ(sheet.Cell(RowOf(saved), saved.Column), tooLong(saved) ? saved.InRecord : saved.InFile) << saved.Name;
  }
}

}  // namespace
