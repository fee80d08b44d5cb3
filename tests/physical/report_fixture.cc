/*
 * Turns StockItem values into two things that must agree: the binary stock files that a report
 * program reads, and the bytes its printout should then hold. StockRecordOf lays an item out at
 * fixed offsets, and WriteStockDatabase stores the records with three indexes. ExpectedReport
 * takes the same items through Add in type order, carrying line count, page, group and totals from
 * one to the next, and Finished appends the closing footers. Text wider than its column is not cut
 * but shifts the rest of the line.
 */
#include "tests/physical/report_fixture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/fixture/index_tree.h"

namespace physical_testing {

namespace {

constexpr uint16_t kStockRecordLength = 1246;

// Where the report reads an item's fields.
constexpr size_t kCodeAt = 2, kDescriptionAt = 12, kTypeAt = 43, kUnitAt = 52;
constexpr size_t kMovementsAt = 690, kMovementsEnd = 810;
constexpr size_t kOnHandAt = 978;
constexpr size_t kRetRecvAt = 1062, kNetRecvdAt = 1080, kNetDistAt = 1092, kRetDistAt = 1110,
                 kNetAdjustAt = 1122, kBeginAt = 1134;

void PutQty(fixture::Record& r, size_t at, const Real48& q) { std::copy(q.begin(), q.end(), r.begin() + at); }

// Tests the stored bytes, not the decoded number: a zero first byte means zero unless the top bit
// of the last byte is set, in which case the quantity is printed as a number.
bool IsZeroQty(const Real48& q) { return q[0] == 0 && (q[5] & 0x80) == 0; }

// The six quantity blocks of an item line, in column order: the zero mark,
// and the blanks in front of a value.
struct Block {
  const char* ZeroMark;
  const char* Gap;
};
// Both strings of a block must fill the same columns. Gap is followed by the 10 columns of
// QtyText, so the first block has 1 + 10 = 11, the length of its mark.
const Block kBlocks[6] = {
    {"       --  ", " "},        // Begining    41-51
    {"        --   ", "   "},   // Net Recvd   52-64
    {"     --     ", "  "},      // Net Dist.   65-76
    {"       --    ", "   "},   // Ret.Dist    77-89
    {"      --     ", "   "},   // Ret.Recv    90-102
    {"         --   ", "    "},  // Net Onhand  103-116
};

// The blanks in front of each total of a footer or the grand total line.
const char* const kTotalGaps[6] = {"    ", "   ", "  ", "   ", "   ", "    "};

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// These strings are built at program start, so static initialisers in other source files must not
// read them: the order between files is not fixed.
const std::string kLineEnd = "\r\n";
const std::string kHyphenRule(124, '-');
const std::string kEqualsRule(124, '=');
const std::string kColumnHeader = Placed({{1, "Code#"},
                                          {17, "Description"},
                                          {44, "Begining"},
                                          {56, "Net Recvd"},
                                          {69, "Net Dist."},
                                          {82, "Ret.Dist"},
                                          {95, "Ret.Recv"},
                                          {107, "Net Onhand"},
                                          {120, "Unit"}});

std::string MovementCode(const std::string& code, char pad) {
  if (code.size() > 3) throw std::invalid_argument("movement code longer than 3");
  std::string bytes(1, static_cast<char>(code.size()));
  bytes += code;
  bytes.resize(4, pad);
  return bytes;
}

fixture::Record StockRecordOf(const StockItem& item) {
  fixture::Record r(kStockRecordLength, 0xA5);
  // Each field takes a length byte and its longest text, so widening one moves those behind it: 2
  // + 1 + 9 = 12, 12 + 1 + 30 = 43.
  fixture::PutCountedString(r, kCodeAt, 9, item.Code, 'x');
  fixture::PutCountedString(r, kDescriptionAt, 30, item.Description, 'x');
  fixture::PutCountedString(r, kTypeAt, 8, item.Type, 'x');
  fixture::PutCountedString(r, kUnitAt, 12, item.Unit, 'x');
  std::fill(r.begin() + kMovementsAt, r.begin() + kMovementsEnd, 0);
  for (const auto& [element, bytes] : item.Movements) {
    if (element < 1 || element > 30 || bytes.size() != 4) throw std::invalid_argument("bad movement element");
    // Elements count from 1, hence 686: element 1 starts at 690 and element 30 at 806, ending just
    // before kMovementsEnd.
    std::copy(bytes.begin(), bytes.end(), r.begin() + 686 + 4 * element);
  }
  // All ten parts are written, or unset ones would keep the junk fill. Parts past the tenth are
  // not stored, yet ExpectedReport sums whatever it is given, so OnHand must hold ten at most.
  for (size_t i = 0; i < 10; ++i) PutQty(r, kOnHandAt + 6 * i, i < item.OnHand.size() ? item.OnHand[i] : Real48{});
  PutQty(r, kRetRecvAt, item.RetRecv);
  PutQty(r, kNetRecvdAt, item.NetRecvd);
  PutQty(r, kNetDistAt, item.NetDist);
  PutQty(r, kRetDistAt, item.RetDist);
  PutQty(r, kNetAdjustAt, item.NetAdjust);
  PutQty(r, kBeginAt, item.Begin);
  return r;
}

void WriteStockDatabase(const std::string& dir, const std::vector<StockItem>& items,
                        const DatabaseOptions& options) {
  const int32_t n = static_cast<int32_t>(items.size());
  std::vector<fixture::Record> records(items.size());
  std::vector<fixture::Entry> codes, descriptions, types;
  for (int32_t i = 0; i < n; ++i) {
    // With three items the first becomes record 3 and the last record 1; the index entries carry
    // the same numbers.
    const int32_t record = n - i;
    records[record - 1] = StockRecordOf(items[i]);
    codes.push_back({items[i].Code, record});
    descriptions.push_back({items[i].Description, record});
    types.push_back({items[i].Type, record});
  }
  // A header as the maintaining program may leave it: bytes after the 14
  // header bytes that a close clears.
  const fixture::HeaderFields header{.FreeHead = options.FreeCount > 0 ? 1 : -1,
                                     .FreeCount = options.FreeCount,
                                     .TailFill = 0x5A};
  fixture::WriteRecordFile(dir + "/stockdat.dta", kStockRecordLength, records, header);
  const fixture::TreeOptions tree{.Header = {.TailFill = 0x5A}};
  fixture::WriteIndexTree(dir + "/codex.idx", 9, codes, tree);
  fixture::WriteIndexTree(dir + "/descx.idx", 30, descriptions, tree);
  fixture::WriteIndexTree(dir + "/typex.idx", 8, options.IndexByType ? types : std::vector<fixture::Entry>{},
                          tree);
}

std::string LeftAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Placed(const std::vector<std::pair<int, std::string>>& texts) {
  std::string line;
  for (const auto& [column, text] : texts) {
    // Columns must rise, and texts may touch but not overlap: after five characters, column 6 is
    // accepted and 5 throws.
    if (line.size() >= static_cast<size_t>(column)) throw std::invalid_argument("texts overlap: " + text);
    line.resize(column - 1, ' ');
    line += text;
  }
  return line;
}

std::string QtyText(double value) {
  // Works in whole cents with the sign set aside, since the whole part of -0.25 is 0 and would
  // lose its minus. The sign comes from the value, so -0.001 prints as "-0.00".
  const long long cents = std::llround(std::fabs(value) * 100.0);
  std::string decimals = std::to_string(cents % 100);
  if (decimals.size() < 2) decimals.insert(0, "0");
  const std::string text = (std::signbit(value) ? "-" : "") + std::to_string(cents / 100) + "." + decimals;
  return RightAligned(text, 10);
}

std::string HeaderDate(int year, int month, int day) {
  return std::to_string(day) + kMonths[month - 1] + std::to_string(year);
}

std::string PageHeader(int page, const std::string& date) {
  return Placed({{41, "Your Company name here"}, {81, "Page:" + std::to_string(page)}}) + kLineEnd +
         Placed({{37, "Physical Inventory Report"}}) + kLineEnd + "Date:" + date + kLineEnd + kHyphenRule +
         kLineEnd + kColumnHeader + kLineEnd + kHyphenRule + kLineEnd;
}

ExpectedReport::ExpectedReport(std::string date, int linesPerPage, bool recordsInUse)
    : date_(std::move(date)), linesPerPage_(linesPerPage), recordsInUse_(recordsInUse) {
  // Reads date_ because the parameter has been moved from.
  bytes_ = "\x1b\x0f" + PageHeader(1, date_);
  // The literal is split before A because a hex escape takes in every hex digit that follows, and
  // A is one.
  if (recordsInUse_) bytes_ += "\x1b\x0f\x1b" "A\x08";
}

void ExpectedReport::Add(const StockItem& item) {
  if (!recordsInUse_) throw std::logic_error("no records in use: nothing is printed");
  if (!started_) {
    started_ = true;
    group_ = item.Type;
  } else if (item.Type != group_) {
    // The footer's three lines count towards the page, but the limit is checked only after this
    // item is printed. With 10 lines a page and a count of 9, the footer makes 12, the item 13,
    // and then the page breaks.
    lineCount_ += 3;
    // Must run before this item's quantities are added, as it prints and then clears the group
    // totals.
    GroupFooter(group_);
    group_ = item.Type;
  }

  // Totals, and the on-hand quantity as the sum of the parts.
  const Real48 shown[5] = {item.Begin, item.NetRecvd, item.NetDist, item.RetDist, item.RetRecv};
  double onHand = 0;
  for (const Real48& part : item.OnHand) {
    onHand += fixture::DecodeReal48(part);
    groupTotals_.Values[5] += fixture::DecodeReal48(part);
    grandTotals_.Values[5] += fixture::DecodeReal48(part);
  }
  for (int i = 0; i < 5; ++i) {
    groupTotals_.Values[i] += fixture::DecodeReal48(shown[i]);
    grandTotals_.Values[i] += fixture::DecodeReal48(shown[i]);
  }

  // The item line.
  std::string line = LeftAligned(item.Code, 9) + " " + LeftAligned(item.Description, 30);
  for (int i = 0; i < 5; ++i) {
    line += IsZeroQty(shown[i]) ? kBlocks[i].ZeroMark
                                : kBlocks[i].Gap + QtyText(fixture::DecodeReal48(shown[i]));
  }
  // Zero is judged on the sum here, so parts of 5 and -5 show the zero mark.
  line += onHand == 0 ? kBlocks[5].ZeroMark : kBlocks[5].Gap + QtyText(onHand);
  bytes_ += line + "   " + item.Unit + "\r" + kLineEnd;

  // The adjustment line.
  bool adjusted = false;
  for (const auto& [element, code] : item.Movements) {
    adjusted = adjusted || code == MovementCode("Tki") || code == MovementCode("Tko");
  }
  // Without a Tki or Tko movement, NetAdjust is neither printed nor added to the total.
  if (adjusted) {
    const double adjust = fixture::DecodeReal48(item.NetAdjust);
    bytes_ += item.Code + "     Net Adjustment qty:" + QtyText(adjust) + " " + item.Unit + kLineEnd;
    adjustTotal_ += adjust;
  }

  progress_ = {lineCount_, page_, item.Type, progress_.Printed + 1};
  ++lineCount_;
  // Needs >= because a footer can carry the count past the limit. The count starts at 1 but
  // restarts at 0: with 10 lines a page and a single group, page 1 holds 9 items and later pages
  // 10.
  if (lineCount_ >= linesPerPage_) {
    lineCount_ = 0;
    ++page_;
    bytes_ += "\f" + PageHeader(page_, date_);
  }
}

std::string ExpectedReport::TotalsLine(const std::string& label, const Totals& totals) {
  std::string line = label;
  // Zero totals print as 0.00, without a mark. A label of 37 columns, a gap of 4 and 10 digits end
  // in column 51, as on an item line.
  for (int i = 0; i < 6; ++i) line += kTotalGaps[i] + QtyText(totals.Values[i]);
  return line + kLineEnd;
}

void ExpectedReport::GroupFooter(const std::string& group) {
  bytes_ += kHyphenRule + kLineEnd;
  bytes_ += TotalsLine(LeftAligned("Group:", 20) + LeftAligned(group, 8) + std::string(9, ' '), groupTotals_);
  bytes_ += kHyphenRule + kLineEnd;
  groupTotals_ = {};
}

std::string ExpectedReport::Finished() const {
  // Closes a copy, so the report can be read midway and still take more items.
  ExpectedReport end = *this;
  if (recordsInUse_) {
    end.GroupFooter(group_);
    end.bytes_ += TotalsLine(LeftAligned("Grand Totl:", 37), grandTotals_);
    end.bytes_ += kEqualsRule + kLineEnd;
    end.bytes_ += "Total Adjustment Quantity:" + QtyText(adjustTotal_) + kLineEnd;
  }
  return end.bytes_ + kLineEnd + kLineEnd + kLineEnd;
}

std::string ExpectedReportFor(const std::string& date, int linesPerPage, const std::vector<StockItem>& items,
                              bool recordsInUse) {
  ExpectedReport report(date, linesPerPage, recordsInUse);
  // Add throws when no records are in use, so items must then be empty.
  for (const StockItem& item : items) report.Add(item);
  return report.Finished();
}

std::vector<StockItem> NumberedItems(const std::vector<int>& groupSizes) {
  static const char* const kTypes[] = {"BOLTS", "CABLE", "FASTENER", "NUTS", "PAINT", "TOOLS", "WASHERS"};
  std::vector<StockItem> items;
  int n = 0;
  // Numbers run on across groups, and an empty group uses up its type: sizes {2, 0, 1} give S1 and
  // S2 as BOLTS and S3 as FASTENER. An eighth group is BOLTS again.
  for (size_t g = 0; g < groupSizes.size(); ++g) {
    for (int i = 0; i < groupSizes[g]; ++i) {
      ++n;
      const std::string number = std::to_string(n);
      StockItem item{.Code = "S" + number,
                     .Description = "Stock item number " + number,
                     .Type = kTypes[g % 7],
                     .Unit = n % 2 ? "EA" : "BOX"};
      item.Begin = n % 5 ? Qty(n) : Real48{};
      item.NetRecvd = Qty(n * 0.25);
      item.NetDist = n % 3 ? Qty(-n * 1.5) : Real48{};
      item.RetDist = n % 4 ? Real48{} : Qty(2);
      item.RetRecv = Qty(0.75);
      item.OnHand = {Qty(n), Real48{}, Qty(0.5)};
      if (n % 7 == 0) {
        // The element stays within 1 to 30: item 7 uses element 8, item 210 element 1.
        item.Movements[n % 30 + 1] = MovementCode("Tko");
        item.NetAdjust = Qty(n * 0.5);
      }
      items.push_back(item);
    }
  }
  return items;
}

}  // namespace physical_testing
