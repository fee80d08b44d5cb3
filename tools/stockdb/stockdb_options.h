// The command line of stockdb:
//
//   stockdb COMMAND DIR [OPTION]...    (copy: SOURCE DEST)
//   stockdb -h | --help | help | --version
//
// Each command's options are one table (tools/common/option_table.h), read
// by ParseCommand and written into the command's --help; a new option is a
// row in its command's table, and what main.cc's command does with it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/common/option_table.h"

namespace stockdb {

// One command: its name, its --help above the options (the usage lines and
// what it does), its options, and its operands.
struct CommandLine {
  std::string_view Name;
  std::string_view About;
  tools::OptionTable Options;
  int Operands = 1;  // DIR; copy takes SOURCE and DEST
};

// Every command, in the order the top --help gives them.
std::span<const CommandLine> Commands();

// What stands before a command instead of one: -h, --help, --version.
// Only the first argument is looked at, and only as a whole.
tools::OptionTable TopOptions();

// The top --help and --version.
std::string_view Usage();
std::string_view VersionText();

// The command's --help: About, a blank line, its options.
std::string CommandUsage(const CommandLine& command);

// A command's arguments as read: its operands, and its options by name
// (-o's value under --output) in the order given, with their values.
struct Arguments {
  std::string_view Command;  // its name
  std::string Directory;
  std::string Destination;  // copy's second operand
  std::vector<std::pair<std::string, std::string>> Options;
  const tools::OptionTable* Table = nullptr;  // the command's
};

struct ParsedCommand {
  Arguments Read;
  bool Help = false;    // -h or --help: nothing else is looked at
  std::string Problem;  // a wrong command line in one line; empty when it is not
};

// `args` are those after the command's name.
ParsedCommand ParseCommand(const CommandLine& command, std::span<const std::string_view> args);

// Whether the option named `name` was given; its last value when it was.
// `name` must be a name in the command's table (a programming error
// aborts, as a misspelt name would never be found).
bool Has(const Arguments& a, std::string_view name);
std::optional<std::string> Value(const Arguments& a, std::string_view name);

}  // namespace stockdb
