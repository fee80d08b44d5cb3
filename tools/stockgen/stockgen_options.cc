#include "tools/stockgen/stockgen_options.h"

#include <charconv>
#include <string>
#include <stdexcept>
#include <type_traits>

#include "tools/stockgen/depth_limit.h"

namespace stockgen {
namespace {

template <typename Number>
Number ParseNumber(std::string_view option, std::string_view text, Number most) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool negative = std::is_signed_v<Number> && value < Number{0};
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || negative ||
      value > most) {
    throw std::invalid_argument(std::string(option) + ": \"" + std::string(text) +
                                "\" is not a number from 0 to " + std::to_string(most));
  }
  return value;
}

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

Options ParseCommandLine(std::span<const std::string_view> args) {
  Options options;
  bool haveDirectory = false;
  const tools::ArgumentsRead read = tools::ReadArguments(CommandLineTable(), args);
  for (const tools::ReadArgument& arg : read.Read) {
    if (arg.Named == nullptr) {
      if (haveDirectory) throw std::invalid_argument("one directory only, not also " + std::string(arg.Spelling));
      options.Directory = std::string(arg.Spelling);
      haveDirectory = true;
      continue;
    }
    const std::string_view name = arg.Named->Name();
    if (name == "--help") {
      options.Help = true;
      return options;
    } else if (name == "--version") {
      options.Version = true;
      return options;
    } else if (name == "--force") {
      options.Force = true;
    } else if (name == "-n") {
      options.ItemCount = ParseNumber<int64_t>(name, arg.Value, kMostItems);
    } else if (name == "--seed") {
      options.Seed = ParseNumber<uint64_t>(name, arg.Value, UINT64_MAX);
    } else if (name == "--full") {
      options.Full = true;
    }
  }
  if (!read.Problem.empty()) throw std::invalid_argument(read.Problem);
  if (!haveDirectory) throw std::invalid_argument("no directory given");
  return options;
}

std::string_view UsageText() {
  static const std::string usage = std::string(kUsageTop) + tools::OptionLines(CommandLineTable());
  return usage;
}

}  // namespace stockgen
