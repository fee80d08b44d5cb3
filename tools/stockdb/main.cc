// stockdb: checks, repairs and exports a stock database.
//
//   stockdb info DIR [--json]
//   stockdb check DIR [--json] [--all]
//   stockdb rebuild DIR [--index code|description|type|all] [--records all|free-chain] [--force]
//   stockdb export DIR [--order code|description|type|record] [--format csv|json|sqlite]
//                      [--output FILE] [--raw] [--force]
//   stockdb import DIR --from FILE [--format csv|json|sqlite] [--force]
//   stockdb copy SOURCE DEST [--force]
//
// Exit status: 0 clean or done, 1 findings or a failure, 2 a wrong command line.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fat/fat_volume.h"
#include "platform/file_system.h"
#include "platform/process_memory.h"
#include "tools/common/tool_start.h"
#include "tools/stockdb/repair/check.h"
#include "tools/stockdb/writing/copy.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/export.h"
#include "tools/stockdb/exchange/import.h"
#include "tools/stockdb/database/info.h"
#include "tools/stockdb/repair/rebuild.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/leftovers.h"
#include "tools/stockdb/writing/recovery.h"

namespace {

using stockdb::Database;

constexpr const char* kVersion = "stockdb " STOCK_VERSION "\n";

constexpr const char* kUsage =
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

constexpr const char* kInfoUsage =
    "Usage: stockdb info DIR [--json]\n"
    "For each of the four files: size, record length, records, FreeHead, FreeCount\n"
    "and used records; for each index also key length, root page, depth, pages,\n"
    "entries and how full its pages are.\n"
    "\n"
    "  --json   one JSON object on standard output\n";

constexpr const char* kCheckUsage =
    "Usage: stockdb check DIR [--json] [--all]\n"
    "Reads every header, page and record once and names every fault, one line each\n"
    "on standard error (FILE: WHERE: error|warning: WHAT), then a line of counts per\n"
    "file. Errors make a report stop or print wrongly, or a maintaining program's\n"
    "look-ups miss; warnings are allowed by the format but worth knowing. In a disk\n"
    "image also the FAT, as fsck.fat checks it for the four files: its copies\n"
    "(FAT N: error: WHAT) and each file's chain of clusters.\n"
    "Exit status 0 without errors (warnings or not), 1 with one.\n"
    "\n"
    "  --json   the findings as one JSON object on standard output\n"
    "  --all    every finding; otherwise 20 of a kind per file, then a count\n";

constexpr const char* kRebuildUsage =
    "Usage: stockdb rebuild DIR [--index code|description|type|all]\n"
    "                           [--records all|free-chain] [--force]\n"
    "Writes indexes anew from the data file: keys from the records' fields, equal\n"
    "keys in record order, every page but the root 28 to 56 items full. The data\n"
    "file is only read. The new index is written beside the old one and flushed,\n"
    "the old one kept as CODEX.BAK, DESCX.BAK or TYPEX.BAK (codex.bak, ... beside\n"
    "lower-case names), and then the new one renamed into place; a failure on the\n"
    "way leaves the old index as it was.\n"
    "\n"
    "  --index NAME     the index to rebuild (default all)\n"
    "  --records SET    the records in use: by default those the intact indexes\n"
    "                   name where they agree; 'all' every record of the data file,\n"
    "                   'free-chain' every record not on its free chain\n"
    "  --force          replace an existing backup (CODEX.BAK, ...)\n";

constexpr const char* kImportUsage =
    "Usage: stockdb import DIR --from FILE [--format csv|json|sqlite] [--force]\n"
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
    "is checked.\n"
    "\n"
    "  --from FILE      the input; - reads standard input (CSV or JSON)\n"
    "  --format FORMAT  csv, json (JSON Lines) or sqlite; by default from FILE's\n"
    "                   extension (.csv, .json/.jsonl, .db/.sqlite), else csv\n"
    "  --force          replace the stock files DIR holds, keeping them as\n"
    "                   STOCKDAT.BAK, CODEX.BAK, ... (stockdat.bak, ... beside\n"
    "                   lower-case names)\n";

constexpr const char* kExportUsage =
    "Usage: stockdb export DIR [--order code|description|type|record]\n"
    "                          [--format csv|json|sqlite] [--output FILE] [--raw] [--force]\n"
    "Every stock item with every field the reports know: record number, code,\n"
    "description, type, unit, the six quantities, the on-hand total and its ten\n"
    "parts, and the thirty movement codes. Texts in UTF-8, quantities as the\n"
    "shortest decimal that reads back as the same value.\n"
    "\n"
    "  --order ORDER    walk that index (default code); 'record' takes the records\n"
    "                   the indexes name in record order\n"
    "  --format FORMAT  csv (RFC 4180, a header line; the default), json (JSON\n"
    "                   Lines), or sqlite (a database file; needs --output)\n"
    "  --output FILE    write FILE instead of standard output (-o FILE the same);\n"
    "                   a pipe or character device is written into, never replaced\n"
    "  --raw            add each record's 1246 bytes (base64; a BLOB in SQLite)\n"
    "  --force          replace an existing FILE\n";

constexpr const char* kCopyUsage =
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
    "\n"
    "  --force   replace the stock files DEST holds, keeping them as STOCKDAT.BAK,\n"
    "            CODEX.BAK, ... (stockdat.bak, ... beside lower-case names)\n";

// A wrong command line: the reason in one line, then where the help is (the
// command's own help when the command is known, "" when it is not).
int UsageError(const std::string& message, std::string_view command) {
  std::fprintf(stderr, "stockdb: %s\nTry 'stockdb %.*s%s--help'\n", message.c_str(), static_cast<int>(command.size()),
               command.data(), command.empty() ? "" : " ");
  return 2;
}

// The command's arguments: one operand (DIR) and options, some with a value
// (--opt VALUE or --opt=VALUE).
struct Arguments {
  std::string_view Command;
  std::string Directory;
  std::string Destination;  // copy's second operand
  std::vector<std::pair<std::string, std::string>> Options;
  bool Help = false;
};

// One subcommand: its name, its --help text, the options it takes, and what
// it does with a command line that parsed.
struct Command {
  std::string_view Name;
  const char* Usage;
  std::vector<std::string_view> Valued;
  std::vector<std::string_view> Flags;
  int (*Run)(const Arguments&);
  int Operands = 1;  // DIR; copy takes SOURCE and DEST
};

std::optional<Arguments> Parse(const std::vector<std::string_view>& args, const Command& command, int* status) {
  Arguments parsed;
  parsed.Command = command.Name;
  int operands = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      parsed.Help = true;
      return parsed;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      std::string name(arg), value;
      const size_t equals = name.find('=');
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
      }
      const auto listed = [&](const std::vector<std::string_view>& names) {
        for (std::string_view n : names) {
          if (n == name) return true;
        }
        return false;
      };
      const bool isValued = listed(command.Valued);
      const bool isFlag = listed(command.Flags);
      if (isValued) {
        if (equals == std::string::npos) {
          if (i + 1 == args.size()) {
            *status = UsageError(name + " needs a value", command.Name);
            return std::nullopt;
          }
          value = std::string(args[++i]);
        }
      } else if (!isFlag || equals != std::string::npos) {
        *status = UsageError("unknown option " + std::string(arg), command.Name);
        return std::nullopt;
      }
      // -o is --output's short form: one option, the last one given wins.
      parsed.Options.emplace_back(name == "-o" ? "--output" : name, value);
      continue;
    }
    if (operands == command.Operands) {
      *status = UsageError((command.Operands == 1 ? "one directory only: " : "a source and a destination only: ") +
                               std::string(arg),
                           command.Name);
      return std::nullopt;
    }
    (operands == 0 ? parsed.Directory : parsed.Destination) = std::string(arg);
    ++operands;
  }
  if (operands < command.Operands) {
    *status = UsageError(operands == 0 ? "which database? name its directory" : "copy where? name the destination",
                         command.Name);
    return std::nullopt;
  }
  return parsed;
}

bool Has(const Arguments& a, std::string_view name) {
  for (const auto& [n, v] : a.Options) {
    if (n == name) return true;
  }
  return false;
}

std::optional<std::string> Value(const Arguments& a, std::string_view name) {
  std::optional<std::string> value;
  for (const auto& [n, v] : a.Options) {
    if (n == name) value = v;
  }
  return value;
}

// A directory (or disk image) that does not exist is a wrong command line,
// not a finding.
bool DirectoryExists(const Arguments& a, int* status) {
  const stockdb::DatabasePlace place = stockdb::LocateDatabase(a.Directory);
  if (place.What != stockdb::DatabasePlace::Kind::kNothing) return true;
  *status = UsageError(place.Problem, a.Command);
  return false;
}

// A place that holds none of the four files is most likely the directory
// above a database: a wrong command line too, said with where the databases
// below it are, not as four missing files of a damaged one.
bool HoldsADatabase(const Arguments& a, const Database& db, int* status) {
  if (!stockdb::HoldsNoStockFiles(db)) return true;
  const std::string line = stockdb::NoStockFilesHere(a.Directory, stockdb::LocateDatabase(a.Directory));
  std::fprintf(stderr, "stockdb %.*s: %s\n", static_cast<int>(a.Command.size()), a.Command.data(), line.c_str());
  *status = 2;
  return false;
}

// Files that two names in other case both stand for: which is the
// database's cannot be told, so the command reads nothing and says so.
bool RefusedForNameClashes(const Database& db, const char* command) {
  const std::vector<std::string> clashes = stockdb::NameClashes(db);
  for (const std::string& line : clashes) std::fprintf(stderr, "stockdb %s: %s\n", command, line.c_str());
  // A disk image that cannot be read at all has nothing to check or export.
  if (!db.ImageProblem.empty()) std::fprintf(stderr, "stockdb %s: %s\n", command, db.ImageProblem.c_str());
  return !clashes.empty() || !db.ImageProblem.empty();
}

// --format's value, for export and import alike; nothing for another name.
std::optional<stockdb::ExportFormat> FormatNamed(const std::string& name) {
  if (name == "csv") return stockdb::ExportFormat::kCsv;
  if (name == "json") return stockdb::ExportFormat::kJson;
  if (name == "sqlite") return stockdb::ExportFormat::kSqlite;
  return std::nullopt;
}

int Info(const Arguments& a) {
  if (int status = 0; !DirectoryExists(a, &status)) return status;
  const Database db = stockdb::OpenDatabase(a.Directory);
  if (int status = 0; !HoldsADatabase(a, db, &status)) return status;
  if (RefusedForNameClashes(db, "info")) return 1;
  return stockdb::RunInfo(db, Has(a, "--json"), stdout, stderr);
}

int Check(const Arguments& a) {
  if (int status = 0; !DirectoryExists(a, &status)) return status;
  const Database db = stockdb::OpenDatabase(a.Directory);
  if (int status = 0; !HoldsADatabase(a, db, &status)) return status;
  if (RefusedForNameClashes(db, "check")) return 1;
  const stockdb::CheckResult result = stockdb::CheckDatabase(db, Has(a, "--all") ? 0 : stockdb::kFindingsPerKind);
  if (Has(a, "--json")) {
    std::fputs(stockdb::FindingsJson(result.Found, a.Directory).c_str(), stdout);
  } else {
    stockdb::PrintFindings(result.Found, stderr);
    std::fprintf(stderr, "stockdb check: %s\n", stockdb::SummaryLine(result.Found).c_str());
    if (const std::string advice = stockdb::RepairAdvice(result, a.Directory); !advice.empty()) {
      std::fprintf(stderr, "stockdb check: %s\n", advice.c_str());
    }
  }
  // Not the database's damage, and so no finding: a note that changes no
  // count and no exit status, on standard error beside the findings.
  const stockdb::DatabasePlace place = stockdb::LocateDatabase(a.Directory);
  for (const stockdb::Leftover& leftover : place.What == stockdb::DatabasePlace::Kind::kImage
                                               ? stockdb::FindImageLeftovers(a.Directory, place)
                                               : stockdb::FindLeftovers(a.Directory)) {
    std::fprintf(stderr, "stockdb check: %s\n", stockdb::LeftoverNote(leftover).c_str());
  }
  return result.Found.TotalErrors() == 0 ? 0 : 1;
}

int Rebuild(const Arguments& a) {
  stockdb::RebuildOptions options;
  if (const auto index = Value(a, "--index"); index && *index != "all") {
    const std::optional<stockdb::IndexId> named = stockdb::IndexByName(*index);
    if (!named) return UsageError("--index takes code, description, type or all, not " + *index, a.Command);
    for (stockdb::IndexId i : stockdb::kAllIndexes) options.Indexes[i] = i == *named;
  }
  if (const auto records = Value(a, "--records")) {
    if (*records == "all") {
      options.Records = stockdb::RecordSource::kAll;
    } else if (*records == "free-chain") {
      options.Records = stockdb::RecordSource::kFreeChain;
    } else {
      return UsageError("--records takes all or free-chain, not " + *records, a.Command);
    }
  }
  options.Force = Has(a, "--force");
  if (int status = 0; !DirectoryExists(a, &status)) return status;
  Database db = stockdb::OpenDatabase(a.Directory);
  if (int status = 0; !HoldsADatabase(a, db, &status)) return status;
  return stockdb::RunRebuild(a.Directory, std::move(db), options, stdout, stderr);
}

int Export(const Arguments& a) {
  stockdb::ExportOptions options;
  if (const auto order = Value(a, "--order"); order && *order != "code") {
    if (*order == "record") {
      options.Order = std::nullopt;
    } else if (const std::optional<stockdb::IndexId> named = stockdb::IndexByName(*order)) {
      options.Order = named;
    } else {
      return UsageError("--order takes code, description, type or record, not " + *order, a.Command);
    }
  }
  if (const auto format = Value(a, "--format")) {
    const auto named = FormatNamed(*format);
    if (!named) return UsageError("--format takes csv, json or sqlite, not " + *format, a.Command);
    options.Format = *named;
  }
  if (const auto output = Value(a, "--output")) {
    // Empty would be standard output unasked: a script's unset variable.
    if (output->empty()) return UsageError("--output needs a file name (- for standard output)", a.Command);
    options.Output = *output;
  }
  if (options.Output == "-") options.Output.clear();
  if (const std::string problem = stockdb::OptionsProblem(options); !problem.empty()) {
    return UsageError(problem, a.Command);
  }
  options.Raw = Has(a, "--raw");
  options.Force = Has(a, "--force");
  if (int status = 0; !DirectoryExists(a, &status)) return status;
  const Database db = stockdb::OpenDatabase(a.Directory);
  if (int status = 0; !HoldsADatabase(a, db, &status)) return status;
  if (RefusedForNameClashes(db, "export")) return 1;
  return stockdb::RunExport(db, options, stderr);
}

int Import(const Arguments& a) {
  stockdb::ImportOptions options;
  const auto from = Value(a, "--from");
  if (!from || from->empty()) return UsageError("which input? name it with --from FILE", a.Command);
  options.From = *from;
  if (const auto format = Value(a, "--format")) {
    options.Format = FormatNamed(*format);
    if (!options.Format) return UsageError("--format takes csv, json or sqlite, not " + *format, a.Command);
  } else {
    options.Format = stockdb::FormatOfName(options.From);
  }
  if (options.From == "-" && options.Format == stockdb::ImportFormat::kSqlite) {
    return UsageError("a SQLite database is a file, not standard input", a.Command);
  }
  options.Force = Has(a, "--force");
  // A directory is made when missing; an image's notation is never taken
  // for a directory's name.
  if (const stockdb::DatabasePlace place = stockdb::LocateDatabase(a.Directory);
      place.NamesImage && place.What != stockdb::DatabasePlace::Kind::kImage) {
    return UsageError(place.Problem + stockdb::MakeDirectoryHint(place), a.Command);
  }
  return stockdb::RunImport(a.Directory, options, stdout, stderr);
}

int Copy(const Arguments& a) {
  if (int status = 0; !DirectoryExists(a, &status)) return status;
  Database db = stockdb::OpenDatabase(a.Directory);
  if (int status = 0; !HoldsADatabase(a, db, &status)) return status;
  if (RefusedForNameClashes(db, "copy")) return 1;
  if (const stockdb::DatabasePlace place = stockdb::LocateDatabase(a.Destination);
      place.NamesImage && place.What != stockdb::DatabasePlace::Kind::kImage) {
    return UsageError(place.Problem + stockdb::MakeDirectoryHint(place), a.Command);
  }
  stockdb::CopyOptions options;
  options.Force = Has(a, "--force");
  return stockdb::RunCopy(a.Directory, std::move(db), a.Destination, options, stdout, stderr);
}

// A run interrupted while it put new files in place (a crash, a pulled
// stick, a disk that refused even the turning back) left its journal: what
// it did is turned back before any command reads, so that none reports on,
// or writes over, a database part old, part new (recovery.h), in a
// directory or in a disk image (place.h).
bool RecoveredBeforeReading(const Arguments& a) {
  for (const std::string* operand : {&a.Directory, &a.Destination}) {
    platform::FileFacts facts;
    if (operand->empty() && operand == &a.Destination) continue;
    // A wrong partition mark is refused by the command, before anything
    // is turned back in a directory that only looks like the place.
    if (fat::SplitImagePath(*operand).WrongMark &&
        stockdb::LocateDatabase(*operand).What == stockdb::DatabasePlace::Kind::kNothing) {
      continue;
    }
    // A look that fails reads as no directory: the command says why.
    platform::Files()->Look(operand->empty() ? "." : *operand, &facts).IgnoreError();
    if (facts.Kind == platform::FileKind::kDirectory) {
      if (!stockdb::RecoverBeforeReading(*operand, a.Command, stderr)) return false;
      continue;
    }
    const stockdb::DatabasePlace place = stockdb::LocateDatabase(*operand);
    if (place.What != stockdb::DatabasePlace::Kind::kImage || !place.Problem.empty()) continue;
    stockdb::ImagePlace journal({*operand, place.Image, place.VolumeOffset});
    if (!stockdb::RecoverBeforeReading(journal, *operand, a.Command, stderr)) return false;
  }
  return true;
}

const Command kCommands[] = {
    {"info", kInfoUsage, {}, {"--json"}, Info},
    {"check", kCheckUsage, {}, {"--json", "--all"}, Check},
    {"rebuild", kRebuildUsage, {"--index", "--records"}, {"--force"}, Rebuild},
    {"export", kExportUsage, {"--order", "--format", "--output", "-o"}, {"--raw", "--force"}, Export},
    {"import", kImportUsage, {"--from", "--format"}, {"--force"}, Import},
    {"copy", kCopyUsage, {}, {"--force"}, Copy, 2},
};

int Dispatch(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError("which command?", "");
  const std::string_view name = args[0];
  if (name == "-h" || name == "--help" || name == "help") return tools::Answer(kUsage);
  if (name == "--version") return tools::Answer(kVersion);
  for (const Command& command : kCommands) {
    if (command.Name != name) continue;
    int status = 0;
    const auto a = Parse(std::vector<std::string_view>(args.begin() + 1, args.end()), command, &status);
    if (!a) return status;
    if (a->Help) return tools::Answer(command.Usage);
    if (!RecoveredBeforeReading(*a)) return 1;
    return command.Run(*a);
  }
  return UsageError("unknown command " + std::string(name), "");
}

// STOCK_COUNTERS=1, as for the report programs: the peak resident memory, and
// the part of it that is the process's own.
void PrintCounters() {
  const platform::ProcessMemory memory = platform::ReadProcessMemory();
  std::fprintf(stderr, "counters: peak memory %ld KiB; private memory %ld KiB\n", memory.PeakKiB, memory.PrivateKiB);
}

}  // namespace

int main(int argc, char** argv) {
  // Its lines and JSON read the same on every system, as its exports do.
  platform::KeepStandardStreamsAsBytes();
  const int status = Dispatch(std::vector<std::string_view>(argv + 1, argv + argc));
  const char* counters = std::getenv("STOCK_COUNTERS");
  if (counters != nullptr && *counters != '\0') PrintCounters();
  return status;
}
