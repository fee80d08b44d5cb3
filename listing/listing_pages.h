// The printed inventory listing: a first page header with the date and the
// title in double width, one line per item, a page break after every 55th
// item line with a short header, and a closing rule. Item lines end with LF
// alone; only the date line ends with CR LF.
//
//   05/03/87
//   <ESC W 1>   Inventory Stock Code Report
//   <ESC W 0>Page:    1
//        Code            Description            type      Onhand  Unit
//   -------------------------------------------------------------------------------
//    HW-10234  BOLT HEX M8X40 ZINC           HARDWARE         120.00   PCS
#pragma once

#include <cstdint>
#include <string_view>

#include "stock/stock_record.h"
#include "store/counted_string.h"

namespace listing {

// The listing's state, one for the run.
extern store::CountedString<8> ReportDate;  // taken once at start
extern int16_t LinesOnPage;                 // item lines since the last header
extern int16_t ListingPage;                 // page being printed

// Today's date as dd/mm/yy.
store::CountedString<8> DateText();

void PrintListingHeader();
// One item line; after the 55th line of a page, the break and the next header.
void PrintStockLine(const stock::StockRecord& item, double onHand);
void PrintClosingRule();

}  // namespace listing
