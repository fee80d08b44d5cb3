/*
 * Supplies the shared blocks of the programs' help text and decides from argv whether a run is
 * over before it starts. Two blocks are constants; the examples are built on each call from the
 * program's name and key, with AddExample laying out the rows. AnswerOption uses none of these
 * itself: it writes whatever string the caller's help function returns. Its result is an exit
 * code, or nothing when the run goes on, and ending the process is left to the caller. Wording
 * that differs by system is chosen when compiling.
 */
#include "stock/program_options.h"

#include <cstdio>
#include <string>

namespace stock {

// A const at namespace scope is private to its file unless declared extern first, so the header's
// declaration is what lets other files link to this. The #ifdef sits inside one run of joined
// literals: each branch may hold only literals, and the semicolon comes after the last.
const std::string_view kCommonHelp =
    "Options:\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Environment:\n"
#ifdef _WIN32
    "  STOCK_DRIVE_A, STOCK_DRIVE_B, STOCK_DRIVE_C\n"
    "                     the folder each drive letter stands for; selecting the\n"
    "                     letter makes it the working folder (unset: the PC's own\n"
    "                     drive, at its current folder); or a DOS disk image, read\n"
    "                     only: IMAGE[@PARTITION][::DIR]\n"
    "  STOCK_LPT1         the printer: unset or printer: the default printer, the\n"
    "                     pages drawn as the dot-matrix printer printed them;\n"
    "                     printer:NAME another printer, raw:NAME the bytes as they\n"
    "                     are; LPT1, COM2: or \\\\server\\printer that device; a file\n"
    "                     (truncated; never a stock file); |COMMAND the bytes into a\n"
    "                     command run by cmd.exe, set \"STOCK_LPT1=|COMMAND\" in quotes\n"
#else
    "  STOCK_DRIVE_A, STOCK_DRIVE_B, STOCK_DRIVE_C\n"
    "                     the directory each drive letter stands for; selecting the\n"
    "                     letter makes it the working directory (unset: no such drive);\n"
    "                     or a DOS disk image, read only: IMAGE[@PARTITION][::DIR]\n"
    "  STOCK_LPT1         the printer: a file or device (truncated; never a stock file),\n"
    "                     or |COMMAND to pipe the printed bytes to; unset: LPT1.PRN in\n"
    "                     the working directory\n"
#endif
    "  STOCK_SPEAKER      off: no tones and no waits; on: tones and waits everywhere;\n"
    "                     unset: only when standard output is a terminal\n"
    "  STOCK_CODEPAGE     the DOS code page of the texts, as the screen shows them:\n"
    "                     437 (unset), 737, 850, 852, 857, 860, 861, 863, 865 or 866\n"
    "  STOCK_SCREEN_DUMP  a file that receives the 80x25 screen as text at the end\n"
    "  STOCK_COUNTERS     set: records read, printer writes, speaker waits, peak and\n"
    "                     private memory on standard error at the end\n"
    "  STOCK_MAP_FILES    off: read records with a system call each, not from a mapping\n";

// The names are spelled out here, not taken from kStockFileNames, so a change there must be
// repeated here.
const std::string_view kFilesHelp =
    "Files, in the database's directory: stockdat.dta, codex.idx, descx.idx and\n"
    "typex.idx, in any case (STOCKDAT.DTA as DOS wrote it), only read (missing ones\n"
    "are created empty, but none above a directory that holds them); RECSTOR.ERR,\n"
    "written when a store step fails (the error box names the code; see the manual\n"
    "page).\n";

namespace {

// One example a line: the command, and what it does in a column of its
// own, or on the next line when the command is too long for both.
void AddExample(std::string& text, std::string_view command, std::string_view what) {
  constexpr size_t kWhatColumn = 48;
  text += "  ";
  text += command;
  // The command stands alone; a following call with an empty command puts its description in the
  // column below.
  if (what.empty()) {
    text += '\n';
    return;
  }
  // Two blanks of indent, the command and at least one blank must fit before column 48: a command
  // of 45 characters still shares its line, one of 46 does not. The test also keeps the
  // subtraction below from wrapping round.
  if (2 + command.size() + 1 > kWhatColumn) {
    text += '\n';
    text.append(kWhatColumn, ' ');
  } else {
    text.append(kWhatColumn - 2 - command.size(), ' ');
  }
  text += what;
  text += '\n';
}

}  // namespace

std::string ExamplesHelp(std::string_view name, char key) {
  const std::string program(name);
  std::string text;
#ifdef _WIN32
  // cmd.exe: "echo T|" gives the key without a blank, "echo." an empty line.
  const std::string keys = key != 0 ? std::string("echo ") + key + "|" : std::string("echo.|");
  text += "Examples, in cmd.exe (a set holds until its window closes):\n";
  AddExample(text, program + " C:\\STOCK", "on the default printer");
  AddExample(text, "set \"STOCK_LPT1=printer:Office Laser\"", "then on that printer");
  AddExample(text, "set \"STOCK_LPT1=out.prn\"", "then into a file,");
  AddExample(text, keys + " " + program + " %USERPROFILE%\\stock", "keys from a pipe");
  AddExample(text, "set \"STOCK_LPT1=|lptview --pdf out.pdf\"", "then into a command; the quotes");
  AddExample(text, "", "keep | from being a pipe");
  AddExample(text, "set STOCK_LPT1=", "the default printer again");
#else
  // Key T gives "echo T |", key 0 "echo |", which sends an empty line.
  const std::string keys = key != 0 ? std::string("echo ") + key + " |" : std::string("echo |");
  text += "Examples:\n";
  // The setting stands after the pipe so that it applies to the program, not to echo. With a
  // one-letter key, a program name of up to 9 characters keeps the description on the same line.
  AddExample(text, keys + " STOCK_LPT1=out.prn " + program + " ~/stock", "into a file, keys from a pipe");
  AddExample(text, "STOCK_LPT1=printer: " + program + " ~/stock", "on the default printer");
  AddExample(text, "STOCK_LPT1='|lptview --pdf out.pdf' " + program + " c.img::STOCK", "");
  AddExample(text, "", "from a disk image, into a PDF");
#endif
  return text;
}

std::optional<int> AnswerOption(int argc, char** argv, std::string_view name, std::string (*help)()) {
  if (argc < 2) return std::nullopt;
  const std::string_view argument = argv[1];
  // Only the first argument is looked at, and before the count is checked: "--help x" still prints
  // the help.
  if (argument == "--help" || argument == "-h") {
    const std::string text = help();
    std::fwrite(text.data(), 1, text.size(), stdout);
    // fwrite may only have filled the buffer; the flush shows whether the text could be written,
    // and a failure becomes exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argument == "--version") {
    // A string_view need not end in a zero byte, so the length is passed as the precision, which
    // printf takes as an int.
    std::printf("%.*s %s\n", static_cast<int>(name.size()), name.data(), STOCK_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // substr shortens to what is there, so an empty or one-character argument is no error and falls
  // through. A bare "--" is refused, while "-x" passes as a drive or directory.
  if (argument.substr(0, 2) == "--") {
    std::fprintf(stderr, "%.*s: unknown option %s; %.*s --help tells how to call it\n", static_cast<int>(name.size()),
                 name.data(), std::string(argument).c_str(), static_cast<int>(name.size()), name.data());
    return 2;
  }
  // A second argument was meant for something, and would be ignored.
  if (argc > 2) {
    std::fprintf(stderr, "%.*s: extra argument %s: the usage is %.*s DRIVE|DIRECTORY; %.*s --help tells how to call it\n",
                 static_cast<int>(name.size()), name.data(), argv[2], static_cast<int>(name.size()), name.data(),
                 static_cast<int>(name.size()), name.data());
    return 2;
  }
  return std::nullopt;
}

}  // namespace stock
