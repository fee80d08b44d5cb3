// The writers target: stockdb import, rebuild and copy, each as a command
// runs it (turning back an earlier run's journal first), over a file system
// in memory that fails one call, or every call from one on, where the input
// says; then the next command's turning back, with nothing failing.
//
// Input: four bytes, a database, and the rest.
//   byte 0:    bits 0-1 the command: 0 import of CSV, 1 import of JSON
//              Lines, 2 rebuild, 3 copy; bit 2 --force; bits 3-4 rebuild's
//              records (0 and 3 the intact indexes', 1 all, 2 those off the
//              free chain); bits 5-7 the indexes rebuilt (code, description,
//              type; none means all three);
//   bytes 1-2: the call that fails, little-endian (1-based; 0 none);
//   byte 3:    bit 0 every call from that one on fails too (a pulled
//              stick), bits 1-2 the error (EIO, ENOSPC, EACCES, EROFS),
//              bit 3 the directory db does not exist (import and copy make
//              it);
//   then a database as stock_image.h packs one: for import and rebuild the
//   one in db, for copy the one in src;
//   the rest: for import the file it reads, for copy the database already
//   in db (packed the same way).
// Invariants: after the command and the next command's turning back, db
// holds its old stock files, byte for byte, or those the same command
// leaves when nothing fails; where nothing fails, an import or copy that
// succeeds leaves a database check finds clean, a copy leaves db as it was
// or src's files, and a failed import leaves the old files; rebuild never
// changes the data file.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/import.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/commands/rebuild.h"
#include "tools/stockdb/commands/copy.h"
#include "tools/stockdb/writing/recovery.h"

namespace fuzzing {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::MemoryFileSystem;

constexpr const char* kNames[] = {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};
constexpr int kErrors[] = {EIO, ENOSPC, EACCES, EROFS};

enum class Command { kImportCsv, kImportJson, kRebuild, kCopy };

// The four stock files of db, by their lower-case names: absent ones left
// out.
using StockFiles = std::map<std::string, MemoryFileSystem::Bytes>;

std::string Lower(std::string s) {
  for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

StockFiles FilesOf(MemoryFileSystem& memory, const std::string& directory) {
  StockFiles files;
  std::vector<std::string> names;
  memory.ListDirectory(directory, &names).IgnoreError();  // none listed: no files
  for (const std::string& name : names) {
    for (const char* stock : kNames) {
      if (Lower(name) == stock) files[stock] = *memory.Get(directory + "/" + name);
    }
  }
  return files;
}

// Puts a packed database into `directory`; returns where the input goes on.
size_t PutDatabase(MemoryFileSystem& memory, const std::string& directory, const uint8_t* data, size_t size) {
  memory.MakeDirectory(directory).IgnoreError();  // a new memory file system: it cannot fail
  size_t at = 0;
  for (const char* name : kNames) {
    if (size - at < 3) break;
    size_t n = data[at] | size_t{data[at + 1]} << 8 | size_t{data[at + 2]} << 16;
    at += 3;
    n = std::min(n, size - at);
    memory.Put(directory + "/" + name, MemoryFileSystem::Bytes(data + at, data + at + n));
    at += n;
  }
  return at;
}

struct Setting {
  Command What = Command::kImportCsv;
  bool Force = false;
  stockdb::RebuildOptions Rebuild;
  long FailAt = 0;
  bool Persistent = false;
  int Error = EIO;
  std::string Input;  // the memfd import reads, as a path
};

struct Run {
  int Status = 0;
  StockFiles After;
  bool Clean = false;  // check found no errors in db afterwards
};

// The commands' words go nowhere, or with STOCK_FUZZ_SAY set (to see why an
// input breaks an invariant) to standard error (SayWhenAsked).
int Said(const stockdb::SaidLines& said) {
  SayWhenAsked(said);
  return said.ExitCode;
}

bool RecoverIfThere(const std::string& directory) {
  platform::FileFacts facts;
  platform::Files()->Look(directory, &facts).IgnoreError();  // a failed look: no directory to recover
  return facts.Kind != platform::FileKind::kDirectory || Said(stockdb::RecoverBeforeReading(directory, "fuzz")) == 0;
}

Run RunCommand(MemoryFileSystem& memory, const Setting& s, bool failing) {
  Run run;
  FaultyFileSystem files(&memory);
  const FaultyFileSystem::Installed installed(files);
  if (failing) files.FailAt(s.FailAt, s.Error, s.Persistent);
  run.Status = -1;
  if (RecoverIfThere("db") && (s.What != Command::kCopy || RecoverIfThere("src"))) {
    switch (s.What) {
      case Command::kImportCsv:
      case Command::kImportJson: {
        stockdb::ImportOptions options;
        options.From = s.Input;
        options.Format = s.What == Command::kImportCsv ? stockdb::ImportFormat::kCsv : stockdb::ImportFormat::kJson;
        options.Force = s.Force;
        run.Status = Said(stockdb::RunImport("db", options));
        break;
      }
      case Command::kRebuild: {
        stockdb::RebuildOptions options = s.Rebuild;
        options.Force = s.Force;
        run.Status = Said(stockdb::RunRebuild("db", options));
        break;
      }
      case Command::kCopy:
        run.Status = Said(stockdb::RunCopy("src", stockdb::OpenDatabase("src"), "db", {s.Force}));
        break;
    }
  }
  files.Reset();
  Expect(RecoverIfThere("db"), "the next command may read db");
  run.After = FilesOf(memory, "db");
  if (!run.After.empty()) run.Clean = stockdb::CheckDatabase(stockdb::OpenDatabase("db"), 1).Found.TotalErrors() == 0;
  return run;
}

int ImportFile() {
  static const int fd = memfd_create("import-input", MFD_CLOEXEC);
  return fd;
}

}  // namespace

void RunWriters(const uint8_t* data, size_t size) {
  if (size < 4) return;
  Setting s;
  s.What = static_cast<Command>(data[0] & 3);
  s.Force = (data[0] & 4) != 0;
  constexpr stockdb::RecordSource kSources[] = {stockdb::RecordSource::kIntactIndexes, stockdb::RecordSource::kAll,
                                                stockdb::RecordSource::kFreeChain,
                                                stockdb::RecordSource::kIntactIndexes};
  s.Rebuild.Records = kSources[(data[0] >> 3) & 3];
  const int indexes = (data[0] >> 5) == 0 ? 7 : data[0] >> 5;
  for (size_t i = 0; i < stockdb::kIndexCount; ++i) s.Rebuild.Indexes.Items[i] = (indexes >> i & 1) != 0;
  s.FailAt = data[1] | long{data[2]} << 8;
  s.Persistent = (data[3] & 1) != 0;
  s.Error = kErrors[(data[3] >> 1) & 3];
  const bool noDirectory = (data[3] & 8) != 0 && s.What != Command::kRebuild;
  data += 4;
  size -= 4;

  MemoryFileSystem start;
  size_t rest = 0;
  if (s.What == Command::kCopy) {
    rest = PutDatabase(start, "src", data, size);
    if (!noDirectory) PutDatabase(start, "db", data + rest, size - rest);
  } else if (noDirectory) {
    MemoryFileSystem ignored;
    rest = PutDatabase(ignored, "db", data, size);
  } else {
    rest = PutDatabase(start, "db", data, size);
  }
  if (s.What == Command::kImportCsv || s.What == Command::kImportJson) {
    const int fd = ImportFile();
    Expect(fd >= 0 && ::ftruncate(fd, 0) == 0, "the import's input is made");
    for (size_t at = rest; at < size;) {
      const ssize_t put = ::pwrite(fd, data + at, size - at, static_cast<off_t>(at - rest));
      Expect(put > 0, "the import's input is written");
      at += static_cast<size_t>(put);
    }
    s.Input = "/proc/self/fd/" + std::to_string(fd);
  }
  const StockFiles old = FilesOf(start, "db");
  const StockFiles source = FilesOf(start, "src");

  MemoryFileSystem cleanDisk(start);
  const Run clean = RunCommand(cleanDisk, s, false);
  switch (s.What) {
    case Command::kImportCsv:
    case Command::kImportJson:
      Expect(clean.Status != 0 ? clean.After == old : clean.Clean, "an import leaves the old files or a clean database");
      break;
    case Command::kCopy:
      Expect(clean.After == old || clean.After == source, "a copy leaves the old files or the source's");
      Expect(clean.Status != 0 || (clean.Clean && clean.After == source), "a copy that succeeds is the source's, clean");
      break;
    case Command::kRebuild:
      break;
  }
  if (s.What == Command::kRebuild) {
    const auto dataFile = [](const StockFiles& f) { return f.count(kNames[0]) != 0 ? &f.at(kNames[0]) : nullptr; };
    Expect(dataFile(clean.After) == nullptr ? dataFile(old) == nullptr
                                            : dataFile(old) != nullptr && *dataFile(old) == *dataFile(clean.After),
           "rebuild leaves the data file as it was");
  }
  if (s.FailAt == 0) return;
  MemoryFileSystem failingDisk(start);
  const Run failed = RunCommand(failingDisk, s, true);
  Expect(failed.After == old || failed.After == clean.After, "a failed command leaves the old files or the new ones");
}

}  // namespace fuzzing
