// The code page the stock records' texts are in, for the whole run: chosen
// once at start (STOCK_CODEPAGE, a tool's --codepage; 437 until then).
// Every text of a record turned into UTF-8 or back goes through it: the
// screen draws its cells in it, a key typed becomes its byte in it, a
// setting printed (the company name) is written in it, and the tools export,
// import and quote the texts in it.
#pragma once

#include <string>
#include <string_view>

#include "text/code_page.h"

namespace text {

CodePage RecordCodePage();
void UseRecordCodePage(CodePage page);

// A refusal of a code page, after what named it ("STOCK_CODEPAGE=1252",
// "--codepage 1252"): "... is no code page the texts can be read in; the
// code pages are 437, 737, ...".
std::string NoSuchCodePage(std::string_view named);

}  // namespace text
