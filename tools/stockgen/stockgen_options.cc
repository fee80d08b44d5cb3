/*
 * Turns the command line into Options by way of one table of rows, which also supplies the option
 * lines of the usage text. ParseCommandLine handles the arguments in the order they were read and
 * stops at the first bad value. What the reader itself could not accept is reported after that
 * loop, so a --help among the arguments already read wins over it.
 */
#include "tools/stockgen/stockgen_options.h"

#include <charconv>
#include <string>
#include <type_traits>

#include "tools/stockgen/depth_limit.h"

namespace stockgen {
namespace {

// Accepts `text` only when the whole of it is a number from 0 to `most`, inclusive; *number is
// left alone on failure.
template <typename Number>
base::Status ParseNumber(std::string_view option, std::string_view text, Number most, Number* number) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool negative = std::is_signed_v<Number> && value < Number{0};
  // from_chars stops at the first character it cannot use, so "12x" parses as 12 and is caught by
  // the end check. Too many digits for the type give an error code, and a minus sign is an error
  // for an unsigned type but needs the negative test for a signed one.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || negative ||
      value > most) {
    return base::Status::Invalid(std::string(option) + ": \"" + std::string(text) +
                                 "\" is not a number from 0 to " + std::to_string(most));
  }
  *number = value;
  return base::Status::Ok();
}

// ParseCommandLine tells the rows apart by literal name, so a row without a branch there is
// accepted and does nothing. The limit and defaults in the help are plain text, to be changed
// along with kMostItems and the initial values in Options.
constexpr tools::Option kRows[] = {
    {.Names = "-n",
     .Argument = tools::Takes::kValue,
     .Value = "N",
     .Help = "number of stock items, 0 to 185192 (default 300)"},
    {.Names = "--seed",
     .Argument = tools::Takes::kValue,
     .Value = "S",
     .Help = "the same seed gives the same files (default 1988)"},
    {.Names = "--full",
     .Help = "pack every index page full, as a fresh rebuild leaves them;\n"
             "without it the indexes are grown one item at a time, which\n"
             "fits fewer items in the three levels the reports follow"},
    {.Names = "--force", .Help = "replace a database that is already in DIR"},
    {.Names = "-h, --help", .Help = "this text"},
    {.Names = "--version", .Help = "the version"},
};

constexpr std::string_view kUsageTop =
    "usage: stockgen [-n N] [--seed S] [--full] [--force] DIR\n"
    "Writes a sample stock database into DIR (created if needed): stockdat.dta\n"
    "and the indexes codex.idx, descx.idx and typex.idx.\n";

}  // namespace

tools::OptionTable CommandLineTable() { return {.Options = kRows, .HelpColumn = 13, .ValueAfterEquals = false}; }

base::Status ParseCommandLine(std::span<const std::string_view> args, Options* parsed) {
  Options& options = *parsed;
  // Starts from the defaults, whatever the caller's object held.
  options = Options();
  bool haveDirectory = false;
  const tools::ArgumentsRead read = tools::ReadArguments(CommandLineTable(), args);
  for (const tools::ReadArgument& arg : read.Read) {
    if (arg.Named == nullptr) {
      if (haveDirectory) return base::Status::Invalid("one directory only, not also " + std::string(arg.Spelling));
      options.Directory = std::string(arg.Spelling);
      haveDirectory = true;
      continue;
    }
    const std::string_view name = arg.Named->Name();
    // Returns at once, so --help needs no directory. An argument before it still counts: "-n x
    // --help" fails on the x.
    if (name == "--help") {
      options.Help = true;
      return base::Status::Ok();
    } else if (name == "--version") {
      options.Version = true;
      return base::Status::Ok();
    } else if (name == "--force") {
      options.Force = true;
    } else if (name == "-n") {
      // A repeated -n or --seed overwrites the earlier value, so the last one holds.
      if (base::Status number = ParseNumber<int64_t>(name, arg.Value, kMostItems, &options.ItemCount);
          !number.IsOk()) {
        return number;
      }
    } else if (name == "--seed") {
      // The bound is the type's own maximum, so only a seed that overflows 64 bits is too large.
      if (base::Status number = ParseNumber<uint64_t>(name, arg.Value, UINT64_MAX, &options.Seed);
          !number.IsOk()) {
        return number;
      }
    } else if (name == "--full") {
      options.Full = true;
    }
  }
  if (!read.Problem.empty()) return base::Status::Invalid(read.Problem);
  if (!haveDirectory) return base::Status::Invalid("no directory given");
  return base::Status::Ok();
}

std::string_view UsageText() {
  // Static because the returned view points into it; the text is put together once, on the first
  // call.
  static const std::string usage = std::string(kUsageTop) + tools::OptionLines(CommandLineTable());
  return usage;
}

}  // namespace stockgen
