// What a spreadsheet does to the texts of a CSV it opens and saves again. A
// cell that reads as a number or a date becomes one, and is saved as the
// spreadsheet writes numbers and dates, not as it was: 00123 comes back as
// 123, 1-2 as 2-Jan, 12E3 as 12000; a cell's blanks at either end may go
// too. A --raw export brought back that way would rewrite codes nobody
// edited, and move the items in the code index; import asks here whether a
// text differs from what the record holds only so, and keeps the record's.
//
// The renderings are those of LibreOffice and Excel in English (US and
// British), German and French: a number as the shortest decimal, or in
// exponent form past its first digits, with a decimal point or comma; a
// date read month first or day first, written with or without its year,
// as digits (1/2/2027, 01.02.2027, 01/02/2027, 2027-01-02) or with the
// month's name in any of those languages (2-Jan, 01. Feb, 01-févr). Nothing
// else is taken for a spreadsheet's doing: any other difference is an edit.
#pragma once

#include <cstdint>
#include <string_view>

namespace stockdb {

enum class SpreadsheetChange : uint8_t {
  kNone,          // the same text, or an edit
  kBlanks,        // blanks at the start or the end taken away
  kLeadingZeros,  // 00123 as 123
  kExponent,      // 12E3, a number in exponent form, as 12000 or 1.2E+04
  kLongNumber,    // a number of many digits in exponent form, rounded: 1.23457E+17
  kNumber,        // the same number written otherwise: 1.50 as 1.5, +5 as 5
  kDate,          // a code read as a date: 1-2 as 2-Jan
};

// How `inFile` came of `inRecord` (both UTF-8), when only a spreadsheet's
// reading and saving made it; kNone when they are the same, or when
// `inFile` is an edit.
SpreadsheetChange HowASpreadsheetChanged(std::string_view inRecord, std::string_view inFile);

// What the spreadsheet did, for a message: "a spreadsheet drops leading
// zeros".
std::string_view WhatASpreadsheetDoes(SpreadsheetChange change);

}  // namespace stockdb
