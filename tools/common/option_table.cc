/*
 * Reads a tool's command line into options and operands, and writes its help lines, both from the
 * same table. ReadArguments looks each option up with Spelt, which compares it with the list that
 * Spellings cuts from a row's Names and Hidden. The result holds views into the arguments and
 * pointers to table rows, so both must outlive it.
 */
#include "tools/common/option_table.h"

namespace tools {

namespace {

constexpr std::string_view kNameSeparator = ", ";

}  // namespace

std::string_view Option::Name() const {
  // In "-h, --help" the last separator is at 2, so the name begins at 4.
  const size_t separator = Names.rfind(kNameSeparator);
  return separator == std::string_view::npos ? Names : Names.substr(separator + kNameSeparator.size());
}

std::vector<std::string_view> Spellings(const Option& option) {
  std::vector<std::string_view> spellings;
  std::string_view rest = option.Names;
  for (size_t separator; (separator = rest.find(kNameSeparator)) != std::string_view::npos;) {
    spellings.push_back(rest.substr(0, separator));
    rest.remove_prefix(separator + kNameSeparator.size());
  }
  spellings.push_back(rest);
  if (!option.Hidden.empty()) spellings.push_back(option.Hidden);
  return spellings;
}

const Option* Spelt(const OptionTable& table, std::string_view arg) {
  for (const Option& option : table.Options) {
    for (std::string_view spelling : Spellings(option)) {
      if (spelling == arg) return &option;
    }
  }
  return nullptr;
}

ArgumentsRead ReadArguments(const OptionTable& table, std::span<const std::string_view> args) {
  ArgumentsRead read;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The size test comes first, so arg[0] is never read from an empty argument; that and "-"
    // alone are operands.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      read.Read.push_back({.Spelling = arg});
      continue;
    }
    std::string_view spelling = arg;
    // Split at the first '=' only: "--pdf=a=b" gives the value "a=b".
    const size_t equals = table.ValueAfterEquals ? arg.find('=') : std::string_view::npos;
    if (equals != std::string_view::npos) spelling = arg.substr(0, equals);
    const Option* option = Spelt(table, spelling);
    if (option == nullptr || (option->Argument != Takes::kValue && equals != std::string_view::npos)) {
      read.Problem = "unknown option " + std::string(arg);
      return read;
    }
    if (option->Argument == Takes::kEndOfOptions) {
      optionsEnded = true;
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (option->Argument == Takes::kValue) {
      if (i + 1 == args.size()) {
        read.Problem = std::string(spelling) + " needs a value";
        return read;
      }
      // Taken even when it begins with '-'; moving i on keeps the loop from reading it again as an
      // argument.
      value = args[++i];
    }
    read.Read.push_back({.Named = option, .Spelling = spelling, .Value = value});
  }
  return read;
}

std::string OptionLines(const OptionTable& table) {
  const std::string margin(table.HelpColumn, ' ');
  std::string lines;
  for (const Option& option : table.Options) {
    if (option.Help.empty()) continue;
    std::string label = "  " + std::string(option.Names);
    if (!option.Value.empty()) label += " " + std::string(option.Value);
    lines += label;
    // With column 20, a label of 19 characters gets one space, and one of 20 sends its description
    // to the next line.
    if (label.size() < table.HelpColumn) {
      lines.append(table.HelpColumn - label.size(), ' ');
    } else {
      lines += "\n" + margin;
    }
    std::string_view help = option.Help;
    for (size_t end; (end = help.find('\n')) != std::string_view::npos;) {
      lines += std::string(help.substr(0, end)) + "\n" + margin;
      help.remove_prefix(end + 1);
    }
    lines += std::string(help) + "\n";
  }
  return lines;
}

}  // namespace tools
