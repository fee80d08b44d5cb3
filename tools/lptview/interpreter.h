// Runs a printer stream through a model of an Epson-compatible dot-matrix
// printer and returns what it puts on paper.
//
// Acted on: CR, LF, FF, BS, HT, VT (a line feed), SO and DC4 (double width
// for one line), SI and DC2 (condensed on and off), and ESC with SO, SI,
// !, -, +, 0, 1, 2, 3, 4, 5, @, A, D, E, F, G, H, J, M, P, W and g.
// LF also returns the head to the left margin, as Epson printers do, so a
// bare LF ends a line just as CR LF does. A character that would pass the
// end of the carriage is printed at the start of the next line.
//
// Every other control byte, and every other ESC command with its parameters
// (graphics data included), is stepped over and counted in
// Document::Skipped; none of its bytes is printed.
//
// The head decides the steps of three vertical commands: ESC A n is n/72
// inch on a 9-pin printer but n/60 inch on a 24-pin one, ESC 3 n and ESC J n
// are n/216 inch on 9 pins but n/180 inch on 24. A stream made for one kind
// of printer runs longer or shorter on the other.
#pragma once

#include <string_view>

#include "tools/lptview/page_model.h"
#include "tools/lptview/paper.h"

namespace lptview {

enum class PrintHead { kNinePin, kTwentyFourPin };

Document Interpret(std::string_view stream, const Paper& paper,
                   PrintHead head = PrintHead::kNinePin);

}  // namespace lptview
