// One table of options per tool: a row for each option, saying how it is
// spelt, what follows it on the command line and what --help says of it.
// The tool's command line is read through its table (ReadArguments), its
// --help writes the table's lines (OptionLines), and the manual pages'
// check lists the table's spellings (tests/tools/option_list.cc), so that a
// new option is one row in its tool's table, and the code that acts on it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// What follows an option on the command line.
enum class Takes {
  kNothing,       // a flag: --raw
  kValue,         // --pdf FILE: the next argument, whatever it is; or --pdf=FILE where the table allows it
  kEndOfOptions,  // "--": every argument after it is an operand
};

struct Option {
  // Its spellings as --help writes them, ", " between: "--pdf", "-h, --help".
  std::string_view Names;
  Takes Argument = Takes::kNothing;
  // What --help writes after the names: the value ("FILE"), or an operand
  // that goes with a flag ("[PRINTER]").
  std::string_view Value = {};
  // What --help says of it, '\n' between its lines. Empty: the option is
  // taken, but --help leaves it out.
  std::string_view Help = {};
  // One more spelling, which --help leaves out: "-o" beside "--output".
  std::string_view Hidden = {};

  // The last of Names ("--help" of "-h, --help"): the name the tool's code
  // asks for, whichever spelling was given.
  std::string_view Name() const;
};

struct OptionTable {
  std::span<const Option> Options;
  // The column at which --help's descriptions begin; an option too long to
  // leave a space before it has its description begin on the next line.
  size_t HelpColumn = 0;
  // Whether --name=value gives a value, as --name value always does. Where
  // it does not, "--seed=5" is an unknown option.
  bool ValueAfterEquals = true;
};

// Every spelling of `option`: those of Names, then Hidden.
std::vector<std::string_view> Spellings(const Option& option);

// The row of `table` one of whose spellings `arg` is exactly, or nullptr.
const Option* Spelt(const OptionTable& table, std::string_view arg);

// One argument as read: an option with its value, or an operand.
struct ReadArgument {
  const Option* Named = nullptr;  // nullptr: an operand
  std::string_view Spelling = {};  // the option as given ("-o"), or the operand
  std::string_view Value = {};     // an option's value ("" for a flag)
};

struct ArgumentsRead {
  // The arguments in the order given, up to the first that the table does
  // not take.
  std::vector<ReadArgument> Read;
  // Why that one is not taken: "unknown option ARG" (an option not in the
  // table, or a flag given a value with '='), "SPELLING needs a value" (the
  // last argument an option that takes one). Empty when every one is.
  std::string Problem;
};

// Reads `args` (the program name left out) through `table`. An argument
// beginning with '-', other than "-" alone, is an option, until "--" where
// the table has it; every other argument is an operand. Nothing is read
// past a problem: a tool acts on Read in order (so that --help, or an
// earlier argument's own fault, is answered first), then says Problem.
ArgumentsRead ReadArguments(const OptionTable& table, std::span<const std::string_view> args);

// --help's lines for the table's options, in the table's order: two
// spaces, the names and Value, then the description from HelpColumn on,
// each of its lines ending in a newline.
std::string OptionLines(const OptionTable& table);

}  // namespace tools
