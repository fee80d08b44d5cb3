/*
 * Holds the command-line text and option tables of the stockdb program and turns one command's
 * arguments into a ParsedCommand. Each row of the command table ties a name to its help text, its
 * option table and its operand count. ParseCommand reads arguments against such a row and leaves
 * the result in an Arguments that points back at the row's table. Value and Has later query that
 * result, and both go through Named, so asking for an option the command doesn't declare aborts
 * the program instead of reading as "not given".
 */
#include "tools/stockdb/stockdb_options.h"

#include <cstdio>
#include <cstdlib>

namespace stockdb {

namespace {

using tools::Takes;

// STOCK_VERSION has to be a string literal: it is joined to its neighbours at compile time, so a
// number or a variable here would not compile.
constexpr std::string_view kVersion = "stockdb " STOCK_VERSION "\n";

// The #ifdef sits between adjacent literals, which the compiler joins after preprocessing. Both
// branches therefore have to end the sentence and the line themselves, or the blank line before
// "Commands:" is lost on one platform. The command list is written by hand, so a new row in
// kCommands needs its line here too.
constexpr std::string_view kUsage =
    "Usage: stockdb COMMAND DIR [OPTION]...\n"
    "Check, repair and export the stock database in DIR (stockdat.dta, codex.idx,\n"
    "descx.idx and typex.idx). DIR may also be a directory in a FAT disk image,\n"
#ifdef _WIN32
    // mtools, which writes into an image, has no Windows build.
    "IMAGE[@N][::DIR]; rebuild, import and copy write into an image through mtools,\n"
    "which Windows lacks: copy the database out into a folder and work on that.\n"
#else
    "IMAGE[@N][::DIR]; rebuild, import and copy write into an image through mtools.\n"
#endif
    "\n"
    "Commands:\n"
    "  info      what the headers say and how the indexes are shaped\n"
    "  check     read everything and name every fault\n"
    "  rebuild   write indexes anew from the data file\n"
    "  export    every stock item as CSV, JSON Lines or a SQLite database\n"
    "  import    a stock database anew from what export writes (or a spreadsheet)\n"
    "  copy      the four files out of a disk image into a directory, or back\n"
    "\n"
    "  stockdb COMMAND --help   the options of one command\n"
    "  stockdb --version        the version\n"
    "\n"
    "Exit status: 0 clean or done, 1 findings or a failure, 2 a wrong command line.\n";

// Like the other About texts this ends in a newline, which CommandUsage counts on for the blank
// line before the options.
constexpr std::string_view kInfoAbout =
    "Usage: stockdb info DIR [--json]\n"
    "For each of the four files: size, record length, records, FreeHead, FreeCount\n"
    "and used records; for each index also key length, root page, depth, pages,\n"
    "entries and how full its pages are.\n";

constexpr std::string_view kCheckAbout =
    "Usage: stockdb check DIR [--json] [--all]\n"
    "Reads every header, page and record once and names every fault, one line each\n"
    "on standard error (FILE: WHERE: error|warning: WHAT), then a line of counts per\n"
    "file. Errors make a report stop or print wrongly, or a maintaining program's\n"
    "look-ups miss; warnings are allowed by the format but worth knowing. In a disk\n"
    "image also the FAT, as fsck.fat checks it for the four files: its copies\n"
    "(FAT N: error: WHAT) and each file's chain of clusters.\n"
    "Exit status 0 without errors (warnings or not), 1 with one.\n";

constexpr std::string_view kRebuildAbout =
    "Usage: stockdb rebuild DIR [--index code|description|type|all]\n"
    "                           [--records all|free-chain] [--force]\n"
    "Writes indexes anew from the data file: keys from the records' fields, equal\n"
    "keys in record order, every page but the root 28 to 56 items full. The data\n"
    "file is only read. The new index is written beside the old one and flushed,\n"
    "the old one kept as CODEX.BAK, DESCX.BAK or TYPEX.BAK (codex.bak, ... beside\n"
    "lower-case names), and then the new one renamed into place; a failure on the\n"
    "way leaves the old index as it was.\n";

// The text treats the on-hand parts at such length because the SQLite export keeps them in rows of
// their own and leaves out those of +0. An item with 5 in part 1 and 7 in part 2 has two
// on_hand_part rows and an on_hand of 12; changing the 5 to 6 alone makes the sum 13, while the
// stored on_hand still says 12.
constexpr std::string_view kImportAbout =
    "Usage: stockdb import DIR --from FILE [--format csv|json|sqlite] [--encoding NAME]\n"
    "                          [--take-changed-codes] [--force]\n"
    "Writes a new stock database into DIR (made when missing, and removed again when\n"
    "the import fails) from what stockdb export writes, or from a CSV or JSON Lines\n"
    "file made by hand. The columns, in any order, are those export writes:\n"
    "  record, code, description, type, unit, begin, net_received, net_distributed,\n"
    "  returned_distributed, returned_received, net_adjustment, on_hand,\n"
    "  on_hand_1 to on_hand_10, movement_1 to movement_30, raw\n"
    "code, description, type and unit are needed; any other name is an error.\n"
    "A missing or blank cell (an empty field, JSON null or \"\", SQLite NULL or '')\n"
    "is 0 for a quantity and empty for a text or movement code; a blank record takes\n"
    "the lowest number no row gives. With a record column each item goes to that\n"
    "record, the numbers left out becoming free records; a raw column gives the\n"
    "record's bytes, which the named columns change only where they differ.\n"
    "The on-hand quantity is the sum of ten parts (on_hand_1 to on_hand_10; JSON's\n"
    "on_hand_parts; SQLite's on_hand_part rows): to change it, change a part, not\n"
    "on_hand. on_hand must be the parts' sum, or blank (the parts give it), or with\n"
    "raw as export wrote it; given without parts it goes to part 1. SQLite part rows\n"
    "added to an item that had none count though its on_hand still says 0.\n"
    "Every error is listed (a CSV's rows as a spreadsheet numbers them, the header\n"
    "row 1; JSON Lines by line; SQLite by stock row and record) and nothing is\n"
    "written; the indexes are written as rebuild writes them, and the new database\n"
    "is checked.\n";

// The synopsis repeats by hand the option names of kExportOptions, so a renamed or added option
// has to be changed in both. In a SQLite export the parts and movement codes named here are in the
// two detail tables, not in columns of stock.
constexpr std::string_view kExportAbout =
    "Usage: stockdb export DIR [--order code|description|type|record]\n"
    "                          [--format csv|json|sqlite] [--output FILE] [--raw]\n"
    "                          [--separator ,|;|tab] [--decimal-comma] [--force]\n"
    "Every stock item with every field the reports know: record number, code,\n"
    "description, type, unit, the six quantities, the on-hand total and its ten\n"
    "parts, and the thirty movement codes. Texts in UTF-8, quantities as the\n"
    "shortest decimal that reads back as the same value.\n";

// The empty literal at the end carries the semicolon, so the Windows line before it can drop out
// whole without breaking the declaration.
constexpr std::string_view kCopyAbout =
    "Usage: stockdb copy SOURCE DEST [--force]\n"
    "Copies the four stock files from SOURCE to DEST: out of a disk image into a\n"
    "directory, or from a directory into a disk image (IMAGE[@N][::DIR], written\n"
    "through mtools), or between two of either. Into an image the names are upper\n"
    "case, as DOS writes them; into a directory they are the source's. Each file is\n"
    "written beside its final name and renamed into place, then read back and\n"
    "compared with its source, and the copy is checked. A directory DEST is made\n"
    "when missing; an image must exist, and so must its directory.\n"
#ifdef _WIN32
    "Windows lacks mtools: a copy into an image is refused, one out of it is made.\n"
#endif
    "";

// Every command takes these, and --help leaves them out.
constexpr tools::Option kHelp = {.Names = "-h, --help"};

// Every command reads the records' texts, and says them in its findings.
constexpr tools::Option kCodePage = {.Names = "--codepage",
                                     .Argument = Takes::kValue,
                                     .Value = "N",
                                     .Help = "the DOS code page the texts are in: 437 (the default,\n"
                                             "or STOCK_CODEPAGE), 737, 850, 852, 857, 860, 861, 863,\n"
                                             "865 or 866"};

// A row without .Argument is a plain flag. A newline inside a Help text starts a continuation line
// of that option's description. kCodePage and kHelp are copied into every command's table, since
// ParseCommand knows only the options of the table it is given.
constexpr tools::Option kInfoOptions[] = {
    {.Names = "--json", .Help = "one JSON object on standard output"},
    kCodePage,
    kHelp,
};

constexpr tools::Option kCheckOptions[] = {
    {.Names = "--json", .Help = "the findings as one JSON object on standard output"},
    {.Names = "--all", .Help = "every finding; otherwise 20 of a kind per file, then a count"},
    kCodePage,
    kHelp,
};

// The accepted values stand only in the help text. ParseCommand stores whatever was given, so
// "--index colour" passes through it as the text "colour", and the code that uses the value has to
// refuse it.
constexpr tools::Option kRebuildOptions[] = {
    {.Names = "--index", .Argument = Takes::kValue, .Value = "NAME", .Help = "the index to rebuild (default all)"},
    {.Names = "--records",
     .Argument = Takes::kValue,
     .Value = "SET",
     .Help = "the records in use: by default those the intact indexes\n"
             "name where they agree; 'all' every record of the data file,\n"
             "'free-chain' every record not on its free chain"},
    {.Names = "--force", .Help = "replace an existing backup (CODEX.BAK, ...)"},
    kCodePage,
    kHelp,
};

// The 1246 in the help for --raw is typed by hand, while the SQLite writer binds
// layout::kRecordLength bytes; a change of the record length has to reach both.
constexpr tools::Option kExportOptions[] = {
    {.Names = "--order",
     .Argument = Takes::kValue,
     .Value = "ORDER",
     .Help = "walk that index (default code); 'record' takes the records\n"
             "the indexes name in record order"},
    {.Names = "--format",
     .Argument = Takes::kValue,
     .Value = "FORMAT",
     .Help = "csv (RFC 4180, a header line; the default), json (JSON\n"
             "Lines), or sqlite (a database file; needs --output)"},
    {.Names = "--output",
     .Argument = Takes::kValue,
     .Value = "FILE",
     .Help = "write FILE instead of standard output (-o FILE the same);\n"
             "a pipe or character device is written into, never replaced",
     .Hidden = "-o"},
    {.Names = "--raw", .Help = "add each record's 1246 bytes (base64; a BLOB in SQLite)"},
    {.Names = "--separator",
     .Argument = Takes::kValue,
     .Value = "SEP",
     .Help = "a CSV's fields between , (the default), ; or tab, as the\n"
             "spreadsheets of most of Europe save them"},
    {.Names = "--decimal-comma", .Help = "quantities as 12,5 (with --separator ';' or tab)"},
    {.Names = "--force", .Help = "replace an existing FILE"},
    kCodePage,
    kHelp,
};

// --encoding and --codepage answer different questions: the first says how the characters of the
// input CSV are coded, the second which DOS code page the stock records' texts are in. An import
// can need both.
constexpr tools::Option kImportOptions[] = {
    {.Names = "--from",
     .Argument = Takes::kValue,
     .Value = "FILE",
     .Help = "the input; - reads standard input (CSV or JSON)"},
    {.Names = "--format",
     .Argument = Takes::kValue,
     .Value = "FORMAT",
     .Help = "csv, json (JSON Lines) or sqlite; by default from FILE's\n"
             "extension (.csv, .json/.jsonl, .db/.sqlite), else csv"},
    {.Names = "--encoding",
     .Argument = Takes::kValue,
     .Value = "NAME",
     .Help = "a CSV's characters: utf-8 (the default; UTF-16 and UTF-8\n"
             "with a byte order mark are known by it), windows-1252\n"
             "(Excel's \"CSV\" on Windows) or a DOS code page, cp437,\n"
             "cp850, ... (\"CSV (MS-DOS)\"; the --codepage ones)"},
    {.Names = "--force",
     .Help = "replace the stock files DIR holds, keeping them as\n"
             "STOCKDAT.BAK, CODEX.BAK, ... (stockdat.bak, ... beside\n"
             "lower-case names)"},
    {.Names = "--take-changed-codes",
     .Help = "take as edits the texts of a raw CSV that differ from\n"
             "their records only as a spreadsheet changes them (00123\n"
             "saved as 123, 1-2 as 2-Jan, blanks stripped); without it\n"
             "the records' are kept, and said"},
    kCodePage,
    kHelp,
};

constexpr tools::Option kCopyOptions[] = {
    {.Names = "--force",
     .Help = "replace the stock files DEST holds, keeping them as STOCKDAT.BAK,\n"
             "CODEX.BAK, ... (stockdat.bak, ... beside lower-case names)"},
    kCodePage,
    kHelp,
};

// The last field is the number of operands. Only copy sets it, to 2 for SOURCE and DEST; the other
// rows leave it at its default. ParseCommand words its messages for one or two operands and has
// just two places to store them, so a command with three would need changes there.
constexpr CommandLine kCommands[] = {
    {"info", kInfoAbout, {.Options = kInfoOptions, .HelpColumn = 11}},
    {"check", kCheckAbout, {.Options = kCheckOptions, .HelpColumn = 11}},
    {"rebuild", kRebuildAbout, {.Options = kRebuildOptions, .HelpColumn = 19}},
    {"export", kExportAbout, {.Options = kExportOptions, .HelpColumn = 19}},
    {"import", kImportAbout, {.Options = kImportOptions, .HelpColumn = 19}},
    {"copy", kCopyAbout, {.Options = kCopyOptions, .HelpColumn = 12}, 2},
};

// These rows carry no Help text; what the user reads about --version is written out in kUsage.
constexpr tools::Option kTopOptions[] = {
    {.Names = "-h, --help"},
    {.Names = "--version"},
};

// The row of `a`'s command named `name`; a name it lacks is this file's
// mistake, not the user's.
const tools::Option& Named(const Arguments& a, std::string_view name) {
  // Compares with the option's Name(), dashes included, so callers pass "--output" and not its
  // other spelling "-o".
  for (const tools::Option& option : a.Table->Options) {
    if (option.Name() == name) return option;
  }
  // A string_view need not end in a NUL, so each text is printed with an explicit length, which
  // printf expects as an int.
  std::fprintf(stderr, "stockdb %.*s: no option %.*s in its table\n", static_cast<int>(a.Command.size()),
               a.Command.data(), static_cast<int>(name.size()), name.data());
  // There is no row to return a reference to, and going on would hide a misspelt option name as an
  // option the user left out.
  std::abort();
}

}  // namespace

// The rows are static, so a CommandLine taken from here can be handed to ParseCommand and the
// table pointer it keeps stays valid for the whole run.
std::span<const CommandLine> Commands() { return kCommands; }

tools::OptionTable TopOptions() { return {.Options = kTopOptions}; }

std::string_view Usage() { return kUsage; }

std::string_view VersionText() { return kVersion; }

// The About text already ends its last line, so the added newline makes an empty line between it
// and the option list.
std::string CommandUsage(const CommandLine& command) {
  return std::string(command.About) + "\n" + tools::OptionLines(command.Options);
}

// Walks the arguments in the order given and stops at the first one that settles the outcome.
// Callers look at Help and Problem before using Read, which may be only partly filled when either
// is set.
ParsedCommand ParseCommand(const CommandLine& command, std::span<const std::string_view> args) {
  ParsedCommand parsed;
  Arguments& a = parsed.Read;
  a.Command = command.Name;
  // Keeps a pointer, not a copy: the CommandLine has to outlive the Arguments, because Value and
  // Has read the table through it.
  a.Table = &command.Options;
  const tools::ArgumentsRead read = tools::ReadArguments(command.Options, args);
  int operands = 0;
  for (const tools::ReadArgument& arg : read.Read) {
    // Returns before read.Problem and the operand count are looked at, so "export --help" works
    // without a directory. A surplus operand standing earlier still wins: "info a b --help"
    // reports b.
    if (arg.Named != nullptr && arg.Named->Name() == "--help") {
      parsed.Help = true;
      return parsed;
    }
    if (arg.Named != nullptr) {
      // Repeats are kept in order, not refused; Value picks among them.
      a.Options.emplace_back(arg.Named->Name(), arg.Value);
      continue;
    }
    // Tested before storing, so a surplus operand can't overwrite an earlier one. For "copy a b
    // c", a becomes Directory and b Destination; at c the count is already 2 and the message names
    // c.
    if (operands == command.Operands) {
      parsed.Problem = (command.Operands == 1 ? "one directory only: " : "a source and a destination only: ") +
                       std::string(arg.Spelling);
      return parsed;
    }
    (operands == 0 ? a.Directory : a.Destination) = std::string(arg.Spelling);
    ++operands;
  }
  // A problem found while reading the options goes first, since a missing operand may be no more
  // than its consequence.
  if (!read.Problem.empty()) {
    parsed.Problem = read.Problem;
  } else if (operands < command.Operands) {
    // With no operand the database itself is missing. With one, only copy can get here, as 1 is
    // less than its 2, so the question is about the destination.
    parsed.Problem = operands == 0 ? "which database? name its directory" : "copy where? name the destination";
  }
  return parsed;
}

// True for a flag as well, whatever value is stored with it: what counts is that an entry exists,
// not that its text is non-empty.
bool Has(const Arguments& a, std::string_view name) { return Value(a, name).has_value(); }

// Empty when the option was not given. An undeclared name never gets that far, because Named
// aborts first.
std::optional<std::string> Value(const Arguments& a, std::string_view name) {
  const std::string_view named = Named(a, name).Name();
  std::optional<std::string> value;
  for (const auto& [n, v] : a.Options) {
    // No break, so the last one given wins: "--order code --order type" yields "type".
    if (n == named) value = v;
  }
  return value;
}

}  // namespace stockdb
