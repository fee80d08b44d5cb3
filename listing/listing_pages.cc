#include "listing/listing_pages.h"

#include <charconv>
#include <cstdio>

#include "platform/printer.h"
#include "platform/system.h"
#include "stock/format_qty.h"

namespace listing {

store::CountedString<8> ReportDate;
int16_t LinesOnPage = 0;
int16_t ListingPage = 1;

namespace {

constexpr std::string_view kTitle = "   Inventory Stock Code Report";
constexpr std::string_view kPageLabel = "Page:";
// Written one after another: "Code" in columns 6-9, "Description" 22-32,
// "type" 45-48, "Onhand" 55-60, "Unit" 63-66.
constexpr std::string_view kColumnHeader[] = {"     Code", "            Description          ", "  type  ",
                                              "    Onhand", "  Unit"};
constexpr std::string_view kRule = "-------------------------------------------------------------------------------";
constexpr std::string_view kDoubleWidthOn = "\x1bW\x01";
constexpr std::string_view kDoubleWidthOff = std::string_view("\x1bW\x00", 3);

void Pad(int blanks) {
  for (; blanks > 0; --blanks) platform::PrinterWrite(' ');
}

void PrintRight(std::string_view text, int width) {
  Pad(width - static_cast<int>(text.size()));
  platform::PrinterWrite(text);
}

void PrintLeft(std::string_view text, int width) {
  platform::PrinterWrite(text);
  Pad(width - static_cast<int>(text.size()));
}

void PrintPageLabel() {
  char digits[8];
  auto end = std::to_chars(digits, digits + sizeof digits, ListingPage).ptr;
  platform::PrinterWrite(kPageLabel);
  PrintRight(std::string_view(digits, static_cast<size_t>(end - digits)), 5);
  platform::PrinterWrite('\n');
}

void PrintColumnsAndRule() {
  for (std::string_view piece : kColumnHeader) platform::PrinterWrite(piece);
  platform::PrinterWrite('\n');
  platform::PrinterWrite(kRule);
  platform::PrinterWrite('\n');
}

}  // namespace

store::CountedString<8> DateText() {
  const platform::DateTime now = platform::Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", now.day % 100, now.month % 100, now.year % 100);
  store::CountedString<8> date;
  date.Assign(text);
  return date;
}

void PrintListingHeader() {
  PrintRight(ReportDate.View(), 8);
  platform::PrinterWrite("\r\n");
  platform::PrinterWrite(kDoubleWidthOn);
  platform::PrinterWrite(kTitle);
  platform::PrinterWrite('\n');
  platform::PrinterWrite(kDoubleWidthOff);
  PrintPageLabel();
  PrintColumnsAndRule();
}

void PrintStockLine(const stock::StockRecord& item, double onHand) {
  PrintRight(item.Code(), 9);
  platform::PrinterWrite("  ");
  PrintLeft(item.Description(), 30);
  PrintRight(item.Type(), 8);
  platform::PrinterWrite(' ');
  platform::PrinterWrite(stock::FormatQty(onHand, 13).View());
  platform::PrinterWrite(' ');
  PrintRight(item.Unit(), 5);
  platform::PrinterWrite('\n');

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
