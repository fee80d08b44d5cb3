#include "physical/report_pages.h"

#include <cstring>

#include "physical/report_totals.h"
#include "platform/env.h"
#include "dos/printer.h"
#include "dos/system.h"
#include "stock/format_qty.h"
#include "text/record_code_page.h"
#include "text/code_page.h"

namespace physical {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The first line: the company's name from column 41, "Page:" at column 81.
// The name is STOCK_COMPANY's where that is set, in at most 39 columns so
// that a blank stays before "Page:"; the line keeps its width either way.
constexpr int kCompanyColumn = 41;
constexpr int kCompanyField = 40;
constexpr std::string_view kCompanyName = "Your Company name here";
constexpr std::string_view kPageLabel = "Page:";
static_assert(kCompanyColumn - 1 + kCompanyField + 1 == 81, "Page: stands at column 81");
static_assert(kCompanyName.size() < static_cast<size_t>(kCompanyField));
constexpr std::string_view kTitle = "                                    Physical Inventory Report";
constexpr std::string_view kDateLabel = "Date:";
constexpr std::string_view kColumnHeader[] = {
    "Code#           Description                Begining    Net Recvd    Net Dist.    Ret.Dist     Ret.Recv ",
    "   Net Onhand   Unit"};
constexpr std::string_view kGroupLabel = "Group:              ";
constexpr int kGroupWidth = 8;
constexpr int kGroupGap = 9;
constexpr std::string_view kGrandTotalLabel = "Grand Totl:                          ";
// Both totals lines reach this column before their first gap.
constexpr size_t kTotalsLabelWidth = 37;
static_assert(kGrandTotalLabel.size() == kTotalsLabelWidth);
static_assert(kGroupLabel.size() + kGroupWidth + kGroupGap == kTotalsLabelWidth);
constexpr std::string_view kAdjustmentTotalLabel = "Total Adjustment Quantity:";
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The rules, 124 columns each (104 hyphens and 20, 106 equals signs and
// 18), written whole: two stand in every page header and group footer.
constexpr size_t kRuleWidth = 124;
constexpr std::string_view kHyphens =
    "--------------------------------------------------------------------------------------------------------------"
    "--------------";
constexpr std::string_view kEquals =
    "=============================================================================================================="
    "==============";
static_assert(kHyphens.size() == kRuleWidth && kEquals.size() == kRuleWidth);

void PrintRule(std::string_view rule) {
  platform::PrinterWrite(rule);
  platform::PrinterWrite(kLineEnd);
}

void PrintHyphenRule() { PrintRule(kHyphens); }

// The six totals after their label, each behind its gap, so that they fall
// in the grid's value columns.
void PrintTotals(const QuantityColumns& t) {
  const struct {
    int Gap;
    double Value;
  } columns[] = {{4, t.Begin}, {3, t.NetRecvd}, {2, t.NetDist}, {3, t.RetDist}, {3, t.RetRecv}, {4, t.OnHand}};
  for (const auto& c : columns) PrintQuantityField(c.Gap, c.Value);
  platform::PrinterWrite(kLineEnd);
}

// Today's date as 7Mar1988, then the line end.
void PrintHeaderDate() {
  const platform::DateTime today = platform::Now();
  platform::PrinterWriteInt(today.Day);
  if (today.Month >= 1 && today.Month <= 12) platform::PrinterWrite(kMonths[today.Month - 1]);
  platform::PrinterWriteInt(today.Year);
  platform::PrinterWrite(kLineEnd);
}

void PrintCompanyName() {
  const char* setting = platform::CurrentEnv()->Setting("STOCK_COMPANY");
  if (setting == nullptr) {
    platform::PrinterWriteLeft(kCompanyName, kCompanyField);
    return;
  }
  // The setting is UTF-8; the printer takes the code page of the texts.
  char name[kCompanyField - 1];
  const text::CodePageText encoded = text::Utf8ToCodePage(text::RecordCodePage(), setting, name, sizeof name);
  platform::PrinterWriteLeft(std::string_view(name, encoded.Length), kCompanyField);
}

}  // namespace

void PrintQuantityField(int gap, double value) {
  platform::PrinterWriteBlanks(gap);
  platform::PrinterWrite(stock::FormatQty(value, kQuantityWidth).View());
}

void PrintPageHeader(int16_t page) {
  platform::PrinterWriteBlanks(kCompanyColumn - 1);
  PrintCompanyName();
  platform::PrinterWrite(kPageLabel);
  platform::PrinterWriteInt(page);
  platform::PrinterWrite(kLineEnd);
  platform::PrinterWrite(kTitle);
  platform::PrinterWrite(kLineEnd);
  platform::PrinterWrite(kDateLabel);
  PrintHeaderDate();
  PrintHyphenRule();
  for (std::string_view piece : kColumnHeader) platform::PrinterWrite(piece);
  platform::PrinterWrite(kLineEnd);
  PrintHyphenRule();
}

void PrintGroupFooter(std::string_view group) {
  PrintHyphenRule();
  platform::PrinterWrite(kGroupLabel);
  platform::PrinterWriteLeft(group, kGroupWidth);
  platform::PrinterWriteBlanks(kGroupGap);
  PrintTotals(GroupTotals);
  PrintHyphenRule();
  ClearGroupTotals();
}

void PrintGrandTotal() {
  platform::PrinterWrite(kGrandTotalLabel);
  PrintTotals(GrandTotals);
  PrintRule(kEquals);
  platform::PrinterWrite(kAdjustmentTotalLabel);
  PrintQuantityField(0, TotalAdjustQty);
  platform::PrinterWrite(kLineEnd);
}

}  // namespace physical
