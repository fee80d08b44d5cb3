/*
 * Reads a command line from left to right into Options and throws std::invalid_argument, with the
 * reason as its text, at the first word it cannot take. Whether an output was chosen can only be
 * told once all words are read, so that check follows the loop.
 */
#include "tools/lptview/command_line.h"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace lptview {

namespace {

constexpr std::string_view kUsage =
    "usage: lptview (--pdf FILE | --png PREFIX | --text) [--paper fanfold|a4|letter]\n"
    "               [--dpi N] [INPUT]\n"
    "Shows a printer stream for an Epson-compatible dot-matrix printer as it\n"
    "would come out on paper. Reads INPUT, or standard input when it is missing\n"
    "or \"-\".\n"
    "  --pdf FILE     a PDF with one page per sheet, its text selectable\n"
    "  --png PREFIX   one PNG image per sheet: PREFIX-1.png, PREFIX-2.png, ...\n"
    "  --text         the printed characters as UTF-8 text on standard output,\n"
    "                 a line holding just a form feed between two sheets\n"
    "  --paper NAME   fanfold (8.5 x 11 inch continuous, the default), a4 or letter\n"
    "  --dpi N        resolution of the PNG images, 50 to 600 (default 150)\n"
    "Control codes that the preview does not show are skipped; a warning on\n"
    "standard error names each one with how often it came.\n"
    "Exit codes: 0 done, 1 input or output failed, 2 wrong command line.\n";

}  // namespace

std::string_view UsageText() { return kUsage; }

Options ParseCommandLine(std::span<const std::string_view> args) {
  Options options;
  std::optional<OutputMode> mode;
  // Kept apart from options.Input because "-" is an input too: "- file" counts as two and is
  // refused.
  bool have_input = false;
  bool options_ended = false;

  // Refuses a second choice even when it repeats the first, as in "--text --text".
  auto choose = [&mode](OutputMode chosen) {
    if (mode) throw std::invalid_argument("choose one of --pdf, --png and --text");
    mode = chosen;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" is an input, not an option. After "--" every word is one, which lets a file name
    // begin with a dash.
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      if (have_input) throw std::invalid_argument("more than one input: " + std::string(arg));
      options.Input = arg;
      have_input = true;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.Help = true;
      // Returns before the check for an output, so --help works alone. A wrong word before it has
      // already thrown.
      return options;
    }
    if (arg == "--text") {
      choose(OutputMode::Text);
      continue;
    }

    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Splits at the first "=" only, so "--pdf=a=b.pdf" names the file "a=b.pdf".
    if (const auto eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name != "--pdf" && name != "--png" && name != "--paper" && name != "--dpi") {
      throw std::invalid_argument("unknown option " + std::string(arg));
    }
    if (!value) {
      if (i + 1 >= args.size()) throw std::invalid_argument(std::string(name) + " needs a value");
      // The next word is taken as it stands and skipped by the loop, even if it looks like an
      // option: "--pdf --text" writes to a file named "--text".
      value = args[++i];
    }
    // Catches "--pdf=", which has a value, but an empty one.
    if (value->empty()) throw std::invalid_argument(std::string(name) + " needs a value");

    if (name == "--pdf" || name == "--png") {
      choose(name == "--pdf" ? OutputMode::Pdf : OutputMode::Png);
      options.Output = *value;
    } else if (name == "--paper") {
      const auto paper = PaperNamed(*value);
      if (!paper) {
        throw std::invalid_argument("--paper: \"" + std::string(*value) +
                                    "\" is not fanfold, a4 or letter");
      }
      options.Sheet = *paper;
    } else {
      int dpi = 0;
      const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), dpi);
      // from_chars stops at the first character that is no digit, so "150x" parses as 150 with end
      // short of the value's end. The comparison with end refuses it.
      if (error != std::errc() || end != value->data() + value->size() || dpi < 50 || dpi > 600) {
        throw std::invalid_argument("--dpi: \"" + std::string(*value) +
                                    "\" is not a number from 50 to 600");
      }
      options.Dpi = dpi;
    }
  }
  if (!mode) throw std::invalid_argument("no output chosen: give --pdf FILE, --png PREFIX or --text");
  options.Mode = *mode;
  // From here on an empty Input stands for standard input, whether "-" was given or nothing at
  // all.
  if (options.Input == "-") options.Input.clear();
  return options;
}

}  // namespace lptview
