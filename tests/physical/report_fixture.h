// Stock databases for the physical inventory report's tests, and the report
// they must print, built here from the page layout: the grid, the fixed
// texts, the zero marks, and the line counting that decides page breaks and
// group footers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/fixture/fixture_real48.h"
#include "tools/fixture/fixture_record_file.h"

namespace physical_testing {

using fixture::Real48;

inline Real48 Qty(double value) { return fixture::EncodeReal48(value); }

// One stock item as the report reads it. Quantities left unset are zero
// (six zero bytes).
struct StockItem {
  std::string Code;
  std::string Description;
  std::string Type;
  std::string Unit;
  Real48 Begin{};
  Real48 NetRecvd{};
  Real48 NetDist{};
  Real48 RetDist{};
  Real48 RetRecv{};
  std::vector<Real48> OnHand;  // parts 1, 2, ...; the rest are zero
  // Movement code elements (1..30) as their four stored bytes: the length
  // byte and three characters. Elements not given are four zero bytes.
  std::map<int, std::string> Movements;
  Real48 NetAdjust{};
};

// The four bytes of a movement code element holding `code` (at most 3
// characters), padded with `pad`.
std::string MovementCode(const std::string& code, char pad = ' ');

// The 1246-byte record of `item`. Bytes the report never reads hold junk,
// and text fields carry junk after their text.
fixture::Record StockRecordOf(const StockItem& item);

struct DatabaseOptions {
  // Records on the free chain, as the data file's header counts them.
  int32_t FreeCount = 0;
  // false: leave typex.idx empty although the data file holds the items.
  bool IndexByType = true;
};

// Writes the four stock files into `dir`. `itemsInTypeOrder` are the items
// in the order the type index lists them; they are stored in the data file in
// the reverse order (the first one is the last record), so only a walk of the
// index prints them in this order.
void WriteStockDatabase(const std::string& dir, const std::vector<StockItem>& itemsInTypeOrder,
                        const DatabaseOptions& options = {});

// A quantity as the report prints it: two decimals, right-aligned in 10
// columns. Good for the values these tests use (well inside 11 digits).
std::string QtyText(double value);

std::string LeftAligned(const std::string& text, size_t width);
std::string RightAligned(const std::string& text, size_t width);

// A line of `texts` placed at their 1-based columns, blanks in between.
std::string Placed(const std::vector<std::pair<int, std::string>>& texts);

// The date as the page header prints it: 7Mar1988.
std::string HeaderDate(int year, int month, int day);

// The six page header lines of page `page`.
std::string PageHeader(int page, const std::string& date);

// The progress values the screen shows for the last item printed.
struct Progress {
  int LineCount = 0;
  int Page = 0;
  std::string Type;
  int Printed = 0;
};

// The printer stream of a run, built item by item as the report loop goes.
class ExpectedReport {
 public:
  // `recordsInUse`: whether the data file's header counts records in use,
  // which alone decides whether a body and a grand total are printed.
  ExpectedReport(std::string date, int linesPerPage, bool recordsInUse = true);

  // The next item of the type index walk.
  void Add(const StockItem& item);

  // Everything printed up to and including the last item's lines.
  const std::string& Unfinished() const { return bytes_; }
  // The whole stream: the last group footer and the grand total (when there
  // are records in use), then three empty lines.
  std::string Finished() const;

  const Progress& LastProgress() const { return progress_; }

 private:
  struct Totals {
    double Values[6] = {};
  };
  static std::string TotalsLine(const std::string& label, const Totals& totals);
  void GroupFooter(const std::string& group);

  std::string date_;
  int linesPerPage_;
  bool recordsInUse_;
  std::string bytes_;
  bool started_ = false;
  std::string group_;
  int lineCount_ = 1;
  int page_ = 1;
  Totals groupTotals_;
  Totals grandTotals_;
  double adjustTotal_ = 0;
  Progress progress_;
};

std::string ExpectedReportFor(const std::string& date, int linesPerPage, const std::vector<StockItem>& items,
                              bool recordsInUse = true);

// Items numbered 1, 2, ... across groups of the given sizes, one type per
// group (types in key order). Their quantities vary, some are zero, and
// every seventh item has a "Tko" movement, so pages also carry adjustment
// lines that the line count leaves out.
std::vector<StockItem> NumberedItems(const std::vector<int>& groupSizes);

// Fixed texts of the report.
extern const std::string kHyphenRule;  // 124 hyphens
extern const std::string kEqualsRule;  // 124 equals signs
extern const std::string kColumnHeader;
extern const std::string kLineEnd;  // CR LF

}  // namespace physical_testing
