// lptview --print: a saved printout as one job for a printer the system
// knows, drawn page by page as the programs' printer draws it
// (STOCK_LPT1=printer:NAME), or with --raw the bytes as they are
// (raw:NAME).
#pragma once

#include <string>
#include <string_view>

#include "text/code_page.h"

namespace lptview {

// Sends `stream` to `printer` ("" the default one) in a job named after
// `input` (the file's name; "" standard input). "" when the job went to the
// spooler, otherwise the line that says why not: "cannot print
// listing.prn to printer:Office (no such printer; printers: Office Laser,
// PDF)".
std::string SendToPrinter(std::string_view stream, const std::string& printer, bool raw, text::CodePage codePage,
                          const std::string& input);

}  // namespace lptview
