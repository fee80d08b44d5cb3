#include "tools/stockgen/stockgen_options.h"

#include <charconv>
#include <optional>
#include <type_traits>

#include "tools/stockgen/depth_limit.h"

namespace stockgen {
namespace {

template <typename Number>
base::Status ParseNumber(std::string_view option, std::string_view text, Number most, Number* number) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool negative = std::is_signed_v<Number> && value < Number{0};
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || negative ||
      value > most) {
    return base::Status::Invalid(std::string(option) + ": \"" + std::string(text) +
                                 "\" is not a number from 0 to " + std::to_string(most));
  }
  *number = value;
  return base::Status::Ok();
}

}  // namespace

base::Status ParseCommandLine(std::span<const std::string_view> args, Options* parsed) {
  Options& options = *parsed;
  options = Options();
  bool haveDirectory = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The value after `arg`, or nothing when it is the last word.
    const auto valueOf = [&]() -> std::optional<std::string_view> {
      if (i + 1 == args.size()) return std::nullopt;
      return args[++i];
    };
    if (arg == "-h" || arg == "--help") {
      options.Help = true;
      return base::Status::Ok();
    } else if (arg == "--version") {
      options.Version = true;
      return base::Status::Ok();
    } else if (arg == "--force") {
      options.Force = true;
    } else if (arg == "-n" || arg == "--seed") {
      const std::optional<std::string_view> value = valueOf();
      if (!value) return base::Status::Invalid(std::string(arg) + " needs a value");
      base::Status number = arg == "-n" ? ParseNumber<int64_t>(arg, *value, kMostItems, &options.ItemCount)
                                        : ParseNumber<uint64_t>(arg, *value, UINT64_MAX, &options.Seed);
      if (!number.IsOk()) return number;
    } else if (arg == "--full") {
      options.Full = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return base::Status::Invalid("unknown option " + std::string(arg));
    } else if (haveDirectory) {
      return base::Status::Invalid("one directory only, not also " + std::string(arg));
    } else {
      options.Directory = std::string(arg);
      haveDirectory = true;
    }
  }
  if (!haveDirectory) return base::Status::Invalid("no directory given");
  return base::Status::Ok();
}

std::string_view UsageText() {
  return "usage: stockgen [-n N] [--seed S] [--full] [--force] DIR\n"
         "Writes a sample stock database into DIR (created if needed): stockdat.dta\n"
         "and the indexes codex.idx, descx.idx and typex.idx.\n"
         "  -n N       number of stock items, 0 to 185192 (default 300)\n"
         "  --seed S   the same seed gives the same files (default 1988)\n"
         "  --full     pack every index page full, as a fresh rebuild leaves them;\n"
         "             without it the indexes are grown one item at a time, which\n"
         "             fits fewer items in the three levels the reports follow\n"
         "  --force    replace a database that is already in DIR\n"
         "  -h, --help this text\n"
         "  --version  the version\n";
}

}  // namespace stockgen
