// stockdb: checks, repairs and exports a stock database.
//
//   stockdb info DIR [--json]
//   stockdb check DIR [--json] [--all]
//   stockdb rebuild DIR [--index code|description|type|all] [--records all|free-chain] [--force]
//   stockdb export DIR [--order code|description|type|record] [--format csv|json|sqlite]
//                      [--output FILE] [--raw] [--separator ,|;|tab] [--decimal-comma] [--force]
//   stockdb import DIR --from FILE [--format csv|json|sqlite] [--encoding NAME] [--force]
//   stockdb copy SOURCE DEST [--force]
//
// Exit status: 0 clean or done, 1 findings or a failure, 2 a wrong command line.
// Each command's options and --help: stockdb_options.cc, one table each.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fat/fat_volume.h"
#include "platform/file_system.h"
#include "platform/process_memory.h"
#include "text/code_page.h"
#include "text/record_code_page.h"
#include "tools/common/option_table.h"
#include "tools/common/tool_start.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/commands/copy.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/export.h"
#include "tools/stockdb/exchange/import.h"
#include "tools/stockdb/commands/info.h"
#include "tools/stockdb/stockdb_options.h"
#include "tools/stockdb/commands/rebuild.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/leftovers.h"
#include "tools/stockdb/writing/recovery.h"

namespace {

using stockdb::Arguments;
using stockdb::Database;

// A wrong command line: the reason in one line, then where the help is (the
// command's own help when the command is known, "" when it is not).
int UsageError(const std::string& message, std::string_view command) {
  // A string_view need not end in a NUL, so its length goes along as the precision, which printf
  // wants as an int. With "check" the hint reads 'stockdb check --help', with "" it reads 'stockdb
  // --help'.
  std::fprintf(stderr, "stockdb: %s\nTry 'stockdb %.*s%s--help'\n", message.c_str(), static_cast<int>(command.size()),
               command.data(), command.empty() ? "" : " ");
  // Returning the exit status lets a caller report and leave in one statement.
  return 2;
}

// A directory (or disk image) that does not exist is a wrong command line,
// not a finding.
bool DirectoryExists(const Arguments& a, int* status) {
  // *status is written only when the answer is false; the callers return it only then. A disk
  // image passes as well as a directory, since only kNothing is refused.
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
  // Printed without UsageError, so no hint about --help follows: the line itself names the places
  // to look. The status is still that of a wrong command line.
  std::fprintf(stderr, "stockdb %.*s: %s\n", static_cast<int>(a.Command.size()), a.Command.data(), line.c_str());
  *status = 2;
  return false;
}

// Files that two names in other case both stand for: which is the
// database's cannot be told, so the command reads nothing and says so.
bool RefusedForNameClashes(const Database& db, const char* command) {
  // Clashes and an image problem are both printed before the answer is given, so one run shows
  // everything that stands in the way. The callers turn true into exit status 1, not 2.
  const std::vector<std::string> clashes = stockdb::NameClashes(db);
  for (const std::string& line : clashes) std::fprintf(stderr, "stockdb %s: %s\n", command, line.c_str());
  // A disk image that cannot be read at all has nothing to check or export.
  if (!db.ImageProblem.empty()) std::fprintf(stderr, "stockdb %s: %s\n", command, db.ImageProblem.c_str());
  return !clashes.empty() || !db.ImageProblem.empty();
}

// What an import, rebuild, copy or recovery came to, said: each line on its
// stream, in the order the run met them. Returns its exit status.
int Say(const stockdb::SaidLines& said) {
  for (const stockdb::SaidLine& line : said.Lines) {
    std::fprintf(line.To == stockdb::SaidLine::Stream::kOut ? stdout : stderr, "%s\n", line.Text.c_str());
  }
  return said.ExitCode;
}

// --format's value, for export and import alike; nothing for another name.
std::optional<stockdb::ExportFormat> FormatNamed(const std::string& name) {
  // The comparison is exact, so "CSV" is not accepted. Callers turn nothing into a usage error
  // that lists the three names.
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
  const stockdb::InfoReport report = stockdb::RunInfo(db, Has(a, "--json"));
  for (const stockdb::InfoReport::FileReport& file : report.Files) {
    for (const std::string& line : file.Errors) std::fprintf(stderr, "stockdb info: %s\n", line.c_str());
    std::fputs(file.Text.c_str(), stdout);
  }
  std::fputs(report.Json.c_str(), stdout);
  return report.Unreadable ? 1 : 0;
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
    for (const stockdb::Finding& finding : result.Found.Kept()) {
      std::fprintf(stderr, "%s\n", stockdb::FormatFinding(finding).c_str());
    }
    for (const stockdb::Findings::LeftOut& left : result.Found.Omitted()) {
      std::fprintf(stderr, "%s\n", stockdb::LeftOutLine(left).c_str());
    }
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
  return Say(stockdb::RunRebuild(a.Directory, std::move(db), options));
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
  if (const auto separator = Value(a, "--separator")) {
    if (*separator == "," || *separator == ";") {
      options.Separator = (*separator)[0];
    } else if (*separator == "tab") {
      options.Separator = '\t';
    } else {
      return UsageError("--separator takes , ; or tab, not " + *separator, a.Command);
    }
  }
  options.DecimalComma = Has(a, "--decimal-comma");
  if (const std::string problem = stockdb::OptionsProblem(options); !problem.empty()) {
    return UsageError(problem, a.Command);
  }
  options.Raw = Has(a, "--raw");
  options.Force = Has(a, "--force");
  if (int status = 0; !DirectoryExists(a, &status)) return status;
  const Database db = stockdb::OpenDatabase(a.Directory);
  if (int status = 0; !HoldsADatabase(a, db, &status)) return status;
  if (RefusedForNameClashes(db, "export")) return 1;
#ifdef SIGPIPE
  // The lines are said once the export ends, so a reader that leaves the
  // pipe (stockdb export | head) must not end stockdb unheard: the write
  // that finds it gone fails instead, the lines met before it are said, and
  // SIGPIPE then ends stockdb as that write would have.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const stockdb::ExportResult result = stockdb::RunExport(db, options);
  size_t said = result.Lines.size();
#ifdef SIGPIPE
  if (result.ReaderGone) --said;
#endif
  for (size_t i = 0; i < said; ++i) std::fprintf(stderr, "stockdb export: %s\n", result.Lines[i].c_str());
#ifdef SIGPIPE
  if (result.ReaderGone) {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
  }
#endif
  return result.ExitCode;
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
  if (const auto encoding = Value(a, "--encoding")) {
    if (options.Format.value_or(stockdb::ImportFormat::kCsv) != stockdb::ImportFormat::kCsv) {
      return UsageError("--encoding is for a CSV; JSON Lines and SQLite are UTF-8", a.Command);
    }
    options.Encoding = stockdb::import::EncodingNamed(*encoding);
    if (options.Encoding == nullptr) {
      return UsageError("--encoding takes " + stockdb::import::EncodingNames() + ", not " + *encoding, a.Command);
    }
  }
  options.Force = Has(a, "--force");
  options.TakeChangedCodes = Has(a, "--take-changed-codes");
  // A directory is made when missing; an image's notation is never taken
  // for a directory's name.
  if (const stockdb::DatabasePlace place = stockdb::LocateDatabase(a.Directory);
      place.NamesImage && place.What != stockdb::DatabasePlace::Kind::kImage) {
    return UsageError(place.Problem + stockdb::MakeDirectoryHint(place), a.Command);
  }
  return Say(stockdb::RunImport(a.Directory, options));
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
  return Say(stockdb::RunCopy(a.Directory, std::move(db), a.Destination, options));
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
      if (Say(stockdb::RecoverBeforeReading(*operand, a.Command)) != 0) return false;
      continue;
    }
    const stockdb::DatabasePlace place = stockdb::LocateDatabase(*operand);
    if (place.What != stockdb::DatabasePlace::Kind::kImage || !place.Problem.empty()) continue;
    stockdb::ImagePlace journal({*operand, place.Image, place.VolumeOffset});
    if (Say(stockdb::RecoverBeforeReading(journal, *operand, a.Command)) != 0) return false;
  }
  return true;
}

// What each command of stockdb_options.cc does with a command line that
// parsed.
const struct {
  std::string_view Command;
  int (*Run)(const Arguments&);
} kRuns[] = {
    {"info", Info}, {"check", Check}, {"rebuild", Rebuild}, {"export", Export}, {"import", Import}, {"copy", Copy},
};

// --codepage, else STOCK_CODEPAGE, else 437: the code page every text of
// the records is read and written in. What is wrong with it, or "".
std::string ChooseCodePage(const Arguments& a) {
  std::string named;
  std::string number;
  if (const std::optional<std::string> given = Value(a, "--codepage")) {
    named = "--codepage " + *given;
    number = *given;
  } else if (const std::string setting = platform::ToolSetting("STOCK_CODEPAGE"); !setting.empty()) {
    named = "STOCK_CODEPAGE=" + setting;
    number = setting;
  } else {
    return {};
  }
  const std::optional<text::CodePage> page = text::CodePageNumbered(number);
  if (!page) return text::NoSuchCodePage(named);
  text::UseRecordCodePage(*page);
  return {};
}

int Dispatch(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError("which command?", "");
  const std::string_view name = args[0];
  if (const tools::Option* top = tools::Spelt(stockdb::TopOptions(), name); top != nullptr || name == "help") {
    return tools::Answer(top != nullptr && top->Name() == "--version" ? stockdb::VersionText() : stockdb::Usage());
  }
  for (const stockdb::CommandLine& command : stockdb::Commands()) {
    if (command.Name != name) continue;
    const stockdb::ParsedCommand parsed = stockdb::ParseCommand(command, std::span(args).subspan(1));
    if (!parsed.Problem.empty()) return UsageError(parsed.Problem, command.Name);
    if (parsed.Help) return tools::Answer(stockdb::CommandUsage(command));
    if (const std::string problem = ChooseCodePage(parsed.Read); !problem.empty()) {
      return UsageError(problem, command.Name);
    }
    if (!RecoveredBeforeReading(parsed.Read)) return 1;
    for (const auto& run : kRuns) {
      if (run.Command == name) return run.Run(parsed.Read);
    }
    // A command whose run was forgotten above: the first test of it ends here.
    std::fprintf(stderr, "stockdb: %s has no run in main.cc\n", std::string(name).c_str());
    std::abort();
  }
  return UsageError("unknown command " + std::string(name), "");
}

// STOCK_COUNTERS=1, as for the report programs: the peak resident memory, and
// the part of it that is the process's own.
void PrintCounters() {
  const platform::ProcessMemory memory = platform::ReadProcessMemory();
  // Goes to standard error so that exported data or JSON on standard output stays unmixed.
  std::fprintf(stderr, "counters: peak memory %ld KiB; private memory %ld KiB\n", memory.PeakKiB, memory.PrivateKiB);
}

}  // namespace

int main(int argc, char** argv) {
  // Its lines and JSON read the same on every system, as its exports do.
  platform::KeepStandardStreamsAsBytes();
  const int status = Dispatch(std::vector<std::string_view>(argv + 1, argv + argc));
  if (!platform::ToolSetting("STOCK_COUNTERS").empty()) PrintCounters();
  return status;
}
