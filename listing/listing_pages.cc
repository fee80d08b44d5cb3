/*
 * Prints the stock listing page by page: a header, one line per item, then a closing rule. The
 * date, the line count and the page number are shared variables that outlast a listing.
 * PrintListingHeader prints them as they stand and resets none, so they must be set before it is
 * called.
 */
#include "listing/listing_pages.h"

#include <cstdio>

#include "dos/printer.h"
#include "dos/system.h"
#include "stock/format_qty.h"

namespace listing {

store::CountedString<8> ReportDate;
// Stock lines printed since the last page break, 0 to 54 between calls; heading lines are not
// counted.
int16_t LinesOnPage = 0;
int16_t ListingPage = 1;

namespace {

constexpr int kLinesPerPage = 55;
constexpr std::string_view kTitle = "   Inventory Stock Code Report";
constexpr std::string_view kPageLabel = "Page:";
// Written one after another: "Code" in columns 6-9, "Description" 22-32,
// "type" 45-48, "Onhand" 55-60, "Unit" 63-66.
constexpr std::string_view kColumnHeader[] = {"     Code", "            Description          ", "  type  ",
                                              "    Onhand", "  Unit"};
constexpr std::string_view kRule = "-------------------------------------------------------------------------------";
constexpr std::string_view kDoubleWidthOn = "\x1bW\x01";
// The length is given because the last byte is a NUL, at which a plain literal would be cut to two
// characters.
constexpr std::string_view kDoubleWidthOff = std::string_view("\x1bW\x00", 3);

constexpr int kOnHandWidth = 13;
// A stock line at its longest: four counted texts of up to 255 characters
// (what a length byte can say), their fill, the quantity and the blanks.
constexpr size_t kStockLineMax = 4 * 255 + 9 + 2 + 30 + 8 + 1 + kOnHandWidth + stock::kQtyTextMax + 1 + 5 + 1;
static_assert(kStockLineMax <= platform::kPrinterLineMax);

void PrintPageLabel() {
  platform::PrinterWrite(kPageLabel);
  platform::PrinterWriteInt(ListingPage, 5);
  platform::PrinterWrite('\n');
}

void PrintColumnsAndRule() {
  for (std::string_view piece : kColumnHeader) platform::PrinterWrite(piece);
  platform::PrinterWrite('\n');
  platform::PrinterWrite(kRule);
  platform::PrinterWrite('\n');
}

}  // namespace

// Day first, each part cut to two digits so that the text fills the eight characters exactly: 5
// March 2024 gives "05/03/24".
store::CountedString<8> DateText() {
  const platform::DateTime now = platform::Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", now.Day % 100, now.Month % 100, now.Year % 100);
  store::CountedString<8> date;
  date.Assign(text);
  return date;
}

void PrintListingHeader() {
  platform::PrinterWriteRight(ReportDate.View(), 8);
  platform::PrinterWrite("\r\n");
  platform::PrinterWrite(kDoubleWidthOn);
  platform::PrinterWrite(kTitle);
  platform::PrinterWrite('\n');
  platform::PrinterWrite(kDoubleWidthOff);
  PrintPageLabel();
  PrintColumnsAndRule();
}

void PrintStockLine(const stock::StockRecord& item, double onHand) {
  {
    // The inner block ends this object's life before a form feed or a heading can be written.
    platform::PrinterLine line(kStockLineMax);
    line.WriteRight(item.Code(), 9);
    line.WriteBlanks(2);
    line.WriteLeft(item.Description(), 30);
    line.WriteRight(item.Type(), 8);
    line.Write(' ');
    // The quantity is formatted straight into the line's own buffer, and Advance takes in the
    // length written. The room asked for is the share kStockLineMax sets aside for it.
    line.Advance(stock::FormatQtyTo(onHand, kOnHandWidth, line.Room(kOnHandWidth + stock::kQtyTextMax)));
    line.Write(' ');
    line.WriteRight(item.Unit(), 5);
    line.Write('\n');
  }

  // The 55th line starts the next page at once, without waiting for another item, so a listing of
  // exactly 55 items ends with a heading and the closing rule on page 2. Later pages repeat the
  // label and columns, not the date and title.
  if (++LinesOnPage == kLinesPerPage) {
    platform::PrinterWrite('\f');
    ++ListingPage;
    PrintPageLabel();
    PrintColumnsAndRule();
    LinesOnPage = 0;
  }
}

void PrintClosingRule() {
  platform::PrinterWrite(kRule);
  platform::PrinterWrite('\n');
}

}  // namespace listing
