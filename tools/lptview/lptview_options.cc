/*
 * Turns lptview's arguments into an Options and builds the --help text, both from the same rows,
 * so what is accepted and what is listed stay in step. The rows exist once per renderer, and
 * CommandLineTable picks the set. ParseCommandLine has tools::ReadArguments split the arguments by
 * that table, then goes through them in order, with small parsers turning values into numbers or
 * enums. Whatever depends on the whole line, such as the meaning of the plain words, waits until
 * that loop is over, so options may come in any order.
 */
#include "tools/lptview/lptview_options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/record_code_page.h"

namespace lptview {

namespace {

// --help: the usage above the options, and what comes after them.
constexpr std::string_view kUsageTop =
    "usage: lptview (--pdf FILE | --png PREFIX | --text) [--paper fanfold|a4|letter]\n"
    "               [--pins 9|24] [--top-margin INCHES] [--dpi N] [--codepage N]\n"
    "               [INPUT]\n"
    "       lptview --print [--raw] [--codepage N] [PRINTER] INPUT\n"
    "       lptview --help | --version\n"
    "Shows a printer stream for an Epson-compatible dot-matrix printer as it\n"
    "would come out on paper, or prints it on a printer the system knows.\n"
    "Reads INPUT, or standard input when it is missing or \"-\".\n";

constexpr std::string_view kUsageEnd =
    "Control codes that the preview does not show are skipped; a warning on\n"
    "standard error names each one with how often it came.\n"
    "Exit codes: 0 done, 1 input or output failed, 2 wrong command line.\n";

// The options; of the outputs, what --help says differs without cairo.
constexpr std::array<tools::Option, 13> Rows(Renderers renderers) {
  // Only help texts depend on this. --png keeps its row without cairo, so that ParseCommandLine
  // knows the option and can refuse it with a message that says what to use instead.
  const bool cairo = renderers == Renderers::kCairo;
  using tools::Takes;
  // The size 13 is also written in the return type and in both constants below. A fourteenth row
  // does not compile until all are raised; a row taken out without lowering them leaves an empty
  // one at the end.
  return {{
      {.Names = "--pdf",
       .Argument = Takes::kValue,
       .Value = "FILE",
       .Help = cairo ? "a PDF with one page per sheet, its text selectable;\n"
                       "--pdf - writes it to standard output (|lptview --pdf - | lp)"
                     : "a PDF with one page per sheet, its text selectable, in the\n"
                       "Courier every PDF reader has; a character that Courier's\n"
                       "Windows Latin 1 lacks (frame characters, most Greek\n"
                       "letters) shows as \"?\";\n"
                       "--pdf - writes it to standard output"},
      {.Names = "--png",
       .Argument = Takes::kValue,
       .Value = "PREFIX",
       .Help = cairo ? "one PNG image per sheet: PREFIX-1.png, PREFIX-2.png, ..."
                     : "not on Windows: this build draws no images; the Linux\n"
                       "build makes one PNG image per sheet"},
      {.Names = "--text",
       .Help = "the printed characters as UTF-8 text on standard output,\n"
               "a line holding just a form feed between two sheets"},
      {.Names = "--print",
       .Value = "[PRINTER]",
       .Help = "one job for PRINTER (the system's default printer without\n"
               "it), every sheet drawn as it would come out on paper, as\n"
               "the programs print with STOCK_LPT1=printer:PRINTER"},
      {.Names = "--raw",
       .Help = "with --print: the bytes as they are, for a printer that\n"
               "takes the Epson codes itself (STOCK_LPT1=raw:PRINTER)"},
      {.Names = "--paper",
       .Argument = Takes::kValue,
       .Value = "NAME",
       .Help = "fanfold (8.5 x 11 inch continuous, the default), a4 or letter"},
      {.Names = "--pins",
       .Argument = Takes::kValue,
       .Value = "N",
       .Help = "the printer's head: 9 (the default) or 24; on 24 pins\n"
               "ESC A n is n/60 inch instead of n/72, ESC 3 n and ESC J n\n"
               "n/180 inch instead of n/216"},
      {.Names = "--top-margin",
       .Argument = Takes::kValue,
       .Value = "INCHES",
       .Help = "how far below the top edge of every sheet its first line\n"
               "is printed, e.g. 0.5 (default 0); the lines fill the rest"},
      {.Names = "--dpi",
       .Argument = Takes::kValue,
       .Value = "N",
       .Help = "resolution of the PNG images, 50 to 600 (default 150)"},
      {.Names = "--codepage",
       .Argument = Takes::kValue,
       .Value = "N",
       .Help = "the DOS code page the printer had, which decides the\n"
               "letters drawn: 437 (the default, or STOCK_CODEPAGE), 737,\n"
               "850, 852, 857, 860, 861, 863, 865 or 866"},
      {.Names = "--version", .Help = "the version of lptview"},
      {.Names = "-h, --help"},
      {.Names = "--", .Argument = Takes::kEndOfOptions},
  }};
}

constexpr std::array<tools::Option, 13> kCairoRows = Rows(Renderers::kCairo);
constexpr std::array<tools::Option, 13> kPlainRows = Rows(Renderers::kWithoutCairo);

// from_chars skips no blanks and stops at the first character that is no digit, so the test of
// `end` refuses "150x", while a number too large for an int comes back as an error. The limits
// themselves are allowed: 600 passes, 601 does not. *parsed changes only on success.
base::Status ParseDpi(std::string_view value, int* parsed) {
  int dpi = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
  if (error != std::errc() || end != value.data() + value.size() || dpi < 50 || dpi > 600) {
    return base::Status::Invalid("--dpi: \"" + std::string(value) + "\" is not a number from 50 to 600");
  }
  *parsed = dpi;
  return base::Status::Ok();
}

// Compares the spelling, not a number, so "09" is refused. *head keeps its value on failure.
base::Status ParsePins(std::string_view value, printout::PrintHead* head) {
  if (value == "9") {
    *head = printout::PrintHead::kNinePin;
  } else if (value == "24") {
    *head = printout::PrintHead::kTwentyFourPin;
  } else {
    return base::Status::Invalid("--pins: \"" + std::string(value) + "\" is not 9 or 24");
  }
  return base::Status::Ok();
}

// Inches as a plain decimal ("0.5", ".25", "1"), in units, rounded.
base::Status ParseInches(std::string_view value, int* units) {
  double inches = -1;
  const char* first = value.data();
  const char* last = value.data() + value.size();
  // An empty value is not plain, and neither is one with a sign, a letter or a blank. This keeps
  // out what from_chars would otherwise take, such as "-0.5", "inf" and "nan".
  bool plain = first != last;
  for (const char* c = first; c != last; ++c) {
    if ((*c < '0' || *c > '9') && *c != '.') plain = false;
  }
  if (plain) {
    // Catches what the character test lets through: "1.2.3" stops at the second point, so `end`
    // falls short of `last`, and "." alone has no digits and gives an error.
    const auto [end, error] = std::from_chars(first, last, inches, std::chars_format::fixed);
    plain = error == std::errc() && end == last && std::isfinite(inches);
  }
  // No sheet is 1000 inch long; the bound keeps the units within an int.
  if (!plain || inches >= 1000) {
    return base::Status::Invalid("--top-margin: \"" + std::string(value) +
                                 "\" is not a number of inches such as 0.5");
  }
  *units = static_cast<int>(std::lround(inches * printout::kUnitsPerInch));
  return base::Status::Ok();
}

}  // namespace

tools::OptionTable CommandLineTable(Renderers renderers) {
  return {.Options = renderers == Renderers::kCairo ? kCairoRows : kPlainRows, .HelpColumn = 17};
}

// Both texts are built on the first call and live until the program ends, so the returned view
// stays valid for the caller.
std::string_view UsageText(Renderers renderers) {
  static const std::string withCairo =
      std::string(kUsageTop) + tools::OptionLines(CommandLineTable(Renderers::kCairo)) + std::string(kUsageEnd);
  static const std::string withoutCairo =
      std::string(kUsageTop) + tools::OptionLines(CommandLineTable(Renderers::kWithoutCairo)) + std::string(kUsageEnd);
  return renderers == Renderers::kCairo ? withCairo : withoutCairo;
}

std::string_view UsageText() { return UsageText(kBuiltRenderers); }

base::Status ParseCommandLine(std::span<const std::string_view> args, Options* options) {
  return ParseCommandLine(kBuiltRenderers, args, options);
}

// The first problem met in the loop is the one returned, and --help or --version ends the parse on
// the spot: "--dpi 5 --help" reports the resolution, "--help --dpi 5" asks for help.
base::Status ParseCommandLine(Renderers renderers, std::span<const std::string_view> args, Options* parsed) {
  using base::Status;
  Options& options = *parsed;
  options = Options();
  // Kept apart from options.Mode, whose default kText could not be told from a --text that was
  // given.
  std::optional<OutputMode> mode;
  // Applied once the paper is known, whichever of the two came first: as
  // given, and in units.
  std::optional<std::pair<std::string_view, int>> topMargin;
  // The words that are no option: the input, and with --print a printer's
  // name before it.
  std::vector<std::string_view> words;
  // The options that shape the page, which --print takes from the programs.
  std::optional<std::string_view> pageOption;

  // Refuses a second output even when it is the same one, as in "--text --text".
  auto choose = [&mode](OutputMode chosen) {
    if (mode) return Status::Invalid("choose one of --pdf, --png, --text and --print");
    mode = chosen;
    return Status::Ok();
  };

  const tools::ArgumentsRead read = tools::ReadArguments(CommandLineTable(renderers), args);
  for (const tools::ReadArgument& arg : read.Read) {
    // A word is only collected here, since a --print further on changes what it means and how many
    // are allowed.
    if (arg.Named == nullptr) {
      words.push_back(arg.Spelling);
      continue;
    }
    const std::string_view name = arg.Named->Name();
    if (name == "--print") {
      if (Status chosen = choose(OutputMode::kPrint); !chosen.IsOk()) return chosen;
      continue;
    }
    if (name == "--raw") {
      options.Raw = true;
      continue;
    }
    if (name == "--help") {
      options.Help = true;
      return Status::Ok();
    }
    if (name == "--version") {
      options.Version = true;
      return Status::Ok();
    }
    if (name == "--text") {
      if (Status chosen = choose(OutputMode::kText); !chosen.IsOk()) return chosen;
      continue;
    }

    const std::string_view value = arg.Value;
    // The options that take no value have left this round of the loop above, so an empty value
    // here is one like --pdf "".
    if (value.empty()) return Status::Invalid(std::string(arg.Spelling) + " needs a value");

    // Handled before pageOption is noted, because --codepage is allowed together with --print.
    if (name == "--codepage") {
      const std::optional<text::CodePage> page = text::CodePageNumbered(value);
      if (!page) return Status::Invalid(text::NoSuchCodePage("--codepage " + std::string(value)));
      options.CodePage = *page;
      continue;
    }
    // Remembers the first of --paper, --pins, --top-margin and --dpi for the message below. It
    // cannot be refused yet, as --print may still follow.
    if (name != "--pdf" && name != "--png" && !pageOption) pageOption = name;
    if (name == "--png" && renderers == Renderers::kWithoutCairo) {
      return Status::Invalid(
          "--png: lptview on Windows draws no images; write a PDF (--pdf FILE) or text (--text), "
          "or make the images with lptview on Linux");
    }
    if (name == "--pdf" || name == "--png") {
      // Only the PDF can go to standard output; "-" as a prefix would make
      // files named --1.png and so on.
      if (name == "--png" && value == "-") {
        return Status::Invalid("--png: the images go to files; give a prefix, not \"-\"");
      }
      if (Status chosen = choose(name == "--pdf" ? OutputMode::kPdf : OutputMode::kPng); !chosen.IsOk()) {
        return chosen;
      }
      options.Output = value;
    } else if (name == "--paper") {
      const auto paper = printout::PaperNamed(value);
      if (!paper) {
        return Status::Invalid("--paper: \"" + std::string(value) + "\" is not fanfold, a4 or letter");
      }
      // Replaces the whole sheet, its TopMargin included, which is why a margin given earlier must
      // not be stored in it yet.
      options.Sheet = *paper;
    } else if (name == "--pins") {
      if (Status pins = ParsePins(value, &options.Head); !pins.IsOk()) return pins;
    } else if (name == "--top-margin") {
      int units = 0;
      if (Status inches = ParseInches(value, &units); !inches.IsOk()) return inches;
      // A repeated --top-margin replaces the earlier one. The text is kept beside the units so
      // that the message can quote what was typed.
      topMargin.emplace(value, units);
    } else if (name == "--dpi") {
      if (Status dpi = ParseDpi(value, &options.Dpi); !dpi.IsOk()) return dpi;
    }
  }
  // Looked at only now, so a --help, --version or bad value among the arguments that were read
  // comes first.
  if (!read.Problem.empty()) return Status::Invalid(read.Problem);
  if (!mode) return Status::Invalid("no output chosen: give --pdf FILE, --png PREFIX, --text or --print");
  options.Mode = *mode;
  if (options.Raw && options.Mode != OutputMode::kPrint) {
    return Status::Invalid("--raw goes with --print: lptview --print --raw [PRINTER] INPUT");
  }
  // Also the index of the first word too many: with "--text a b" it is 1, and the message names
  // "b".
  const size_t mostWords = options.Mode == OutputMode::kPrint ? 2 : 1;
  if (words.size() > mostWords) return Status::Invalid("more than one input: " + std::string(words[mostWords]));
  if (options.Mode == OutputMode::kPrint) {
    if (pageOption) {
      return Status::Invalid(std::string(*pageOption) +
                             " does not go with --print: the job is drawn as the programs print it "
                             "(fanfold paper, 9 pins)");
    }
    // A single word is the input, not the printer: "--print report" reads the file report and
    // leaves Printer empty, the default printer.
    if (words.size() == 2) {
      options.Printer = words[0];
      // An empty name would otherwise pass for the default printer, and the job would go somewhere
      // the user did not ask for.
      if (options.Printer.empty()) return Status::Invalid("--print: the printer's name is empty");
    }
  }
  // The input is the last word with or without a printer before it. "-" becomes empty below, so
  // standard input has one form in Options.
  if (!words.empty()) options.Input = words.back();
  if (options.Input == "-") options.Input.clear();
  if (topMargin) {
    options.Sheet.TopMargin = topMargin->second;
    // A margin equal to the height is refused too: 11 inches on the 11 inch fanfold sheet leaves
    // nothing to print on.
    if (options.Sheet.TopMargin >= options.Sheet.Height) {
      return Status::Invalid("--top-margin: \"" + std::string(topMargin->first) + "\" leaves no room on the " +
                             std::string(options.Sheet.Name) + " sheet");
    }
  }
  return Status::Ok();
}

}  // namespace lptview
