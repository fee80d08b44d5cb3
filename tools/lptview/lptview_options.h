// The command line of lptview:
//
//   lptview (--pdf FILE | --png PREFIX | --text) [--paper fanfold|a4|letter]
//           [--pins 9|24] [--top-margin INCHES] [--dpi N] [INPUT]
//   lptview -h | --help | --version
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tools/lptview/interpreter.h"
#include "tools/lptview/paper.h"

namespace lptview {

enum class OutputMode { kPdf, kPng, kText };

struct Options {
  OutputMode Mode = OutputMode::kText;
  std::string Output;  // the PDF file ("-": standard output), or the PNG prefix
  Paper Sheet = FanfoldPaper();  // its TopMargin from --top-margin
  PrintHead Head = PrintHead::kNinePin;
  int Dpi = 150;       // PNG resolution, 50..600
  std::string Input;   // empty or "-": standard input
  bool Help = false;     // nothing else is looked at when set
  bool Version = false;  // nothing else is looked at when set
};

// `args` leaves out the program name. Throws std::invalid_argument with a
// one-line message for an unknown option, a missing value, no output mode or
// more than one, an unknown paper or head, a resolution out of range, a top
// margin that is not a number or leaves no room on the sheet, or a second
// input.
Options ParseCommandLine(std::span<const std::string_view> args);

// The text --help prints, ending in a newline.
std::string_view UsageText();

}  // namespace lptview
