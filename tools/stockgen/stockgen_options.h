// The command line of stockgen:
//
//   stockgen [-n N] [--seed S] [--full] [--force] DIR
//   stockgen -h | --help | --version
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "tools/common/option_table.h"
#include "tools/stockgen/item_generator.h"

namespace stockgen {

struct Options {
  int64_t ItemCount = 300;  // 0..kMostItems
  uint64_t Seed = kDefaultSeed;
  bool Full = false;  // pack every index instead of growing it
  bool Force = false;    // replace the files of a database already in the directory
  bool Help = false;     // nothing else is looked at when set
  bool Version = false;  // likewise
  std::string Directory;
};

// `args` leaves out the program name. Invalid, its detail a one-line
// message, for an unknown option, a missing or extra operand, or a count or
// seed that is not a number in range; *options is then partly set.
base::Status ParseCommandLine(std::span<const std::string_view> args, Options* options);

// stockgen's options: the one table the command line is read through and
// --help lists (tools/common/option_table.h). A new option is a row here,
// and what ParseCommandLine does with it.
tools::OptionTable CommandLineTable();

// The text -h prints, ending in a newline.
std::string_view UsageText();

}  // namespace stockgen
