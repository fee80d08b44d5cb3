// The command line of lptview:
//
//   lptview (--pdf FILE | --png PREFIX | --text) [--paper fanfold|a4|letter]
//           [--pins 9|24] [--top-margin INCHES] [--dpi N] [--codepage N]
//           [INPUT]
//   lptview --print [--raw] [--codepage N] [PRINTER] INPUT
//   lptview -h | --help | --version
//
// Without cairo (the Windows build) the same, but --png is refused.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "printout/interpreter.h"
#include "printout/paper.h"
#include "text/code_page.h"
#include "tools/common/option_table.h"

namespace lptview {

// kPrint: a job for a printer the system knows (platform/print_job.h).
enum class OutputMode { kPdf, kPng, kText, kPrint };

// What a build of lptview draws with.
enum class Renderers {
  kCairo,         // the PDF and the PNG images drawn by cairo in DejaVu Sans Mono
  kWithoutCairo,  // the PDF written by plain_pdf.h in Courier, and no images
};

// A build without cairo (the Windows build: cairo has no Windows build
// here; tools/lptview/CMakeLists.txt says which) writes its PDF itself and
// refuses --png.
#ifdef LPTVIEW_WITHOUT_CAIRO
inline constexpr Renderers kBuiltRenderers = Renderers::kWithoutCairo;
#else
inline constexpr Renderers kBuiltRenderers = Renderers::kCairo;
#endif

struct Options {
  OutputMode Mode = OutputMode::kText;
  std::string Output;  // the PDF file ("-": standard output), or the PNG prefix
  printout::Paper Sheet = printout::FanfoldPaper();  // its TopMargin from --top-margin
  printout::PrintHead Head = printout::PrintHead::kNinePin;
  int Dpi = 150;       // PNG resolution, 50..600
  std::string Input;   // empty or "-": standard input
  // --print: the printer's name ("" the system's default printer), and
  // whether the bytes go as they are (--raw) rather than drawn.
  std::string Printer;
  bool Raw = false;
  // --codepage: the letters the printable bytes draw; nothing when not
  // given (STOCK_CODEPAGE then, else 437).
  std::optional<text::CodePage> CodePage;
  bool Help = false;     // nothing else is looked at when set
  bool Version = false;  // nothing else is looked at when set
};

// `args` leaves out the program name. Invalid, its detail a one-line
// message (*options then partly set), for an unknown option, a missing
// value, no output mode or more than one, an unknown paper or head, a
// resolution out of range, a top margin that is not a number or leaves no
// room on the sheet, or a second input; and, without cairo, for --png. With --print: a printer's name
// before the input, --raw, and nothing of the page's options (the job is
// drawn as the programs' printer draws it: fanfold paper, nine pins).
base::Status ParseCommandLine(Renderers renderers, std::span<const std::string_view> args, Options* options);

// The command line of this build.
base::Status ParseCommandLine(std::span<const std::string_view> args, Options* options);

// lptview's options: the one table the command line is read through and
// --help lists (tools/common/option_table.h). A new option is a row here,
// and what ParseCommandLine does with it.
tools::OptionTable CommandLineTable(Renderers renderers);

// The text --help prints, ending in a newline.
std::string_view UsageText(Renderers renderers);

// The --help of this build.
std::string_view UsageText();

}  // namespace lptview
