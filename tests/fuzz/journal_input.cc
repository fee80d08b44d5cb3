// The journal target. Input: three bytes, then a journal's text.
//   byte 0: which of the first eight names the journal gives are files in
//           its directory (bit i for the i-th distinct name);
//   byte 1: the call of the file system that fails (1-based; 0 none);
//   byte 2: bit 0 every call from that one on fails too (a pulled stick),
//           bit 1 the journal is named in lower case, bits 2-3 the error
//           (EIO, ENOSPC, EACCES, EROFS).
// The text is parsed, and turned back by in a directory of a file system in
// memory as the first step of every stockdb command does, with the failure;
// then again as the next command would, with none. Invariants: a journal
// parsed whole writes back to the same text; after the second turning back
// no journal is left, unless it was never stockdb's (then nothing changed
// at all); and where every name in it differs from every other, each target
// is there or not as after a turning back that never failed (a temporary or
// a backup that could not be removed may be left over: it does no harm),
// where the files are as some run of stockdb can leave them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "text/name_case.h"
#include "tools/stockdb/writing/journal.h"
#include "tools/stockdb/writing/recovery.h"

namespace fuzzing {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::MemoryFileSystem;

constexpr int kErrors[] = {EIO, ENOSPC, EACCES, EROFS};

// Turns back in `files` as a stockdb command does; true when it may read.
bool TurnBack(MemoryFileSystem& memory, long failAt, int error, bool persistent) {
  FaultyFileSystem files(&memory);
  files.FailAt(failAt, error, persistent);
  const FaultyFileSystem::Installed installed(files);
  // With STOCK_FUZZ_SAY set, what the command says goes to standard error,
  // with the files left after.
  const stockdb::SaidLines said = stockdb::RecoverBeforeReading("db", "check");
  SayWhenAsked(said);
  return said.ExitCode == 0;
}

bool JournalLeft(MemoryFileSystem& memory) {
  for (const std::string& name : memory.Names()) {
    if (text::SameNameWithoutCase(name, "db/stockdb.jnl")) return true;
  }
  return false;
}

}  // namespace

void RunJournal(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const uint8_t present = data[0];
  const long failAt = data[1];
  const bool persistent = (data[2] & 1) != 0;
  const std::string journalName = (data[2] & 2) != 0 ? "stockdb.jnl" : "STOCKDB.JNL";
  const int error = kErrors[(data[2] >> 2) & 3];
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

  bool complete = false;
  std::vector<stockdb::JournalEntry> entries;
  const bool ours = stockdb::ParseJournal(text, journalName, &complete, &entries).IsOk();
  if (ours && complete) Expect(stockdb::JournalText(entries) == text, "a journal read whole writes back the same");

  // The names it gives, each once, in the order given.
  std::vector<std::string> names;
  bool distinct = true;
  for (const stockdb::JournalEntry& e : entries) {
    for (const std::string* name : {&e.Temporary, &e.Target, &e.Backup}) {
      bool seen = text::SameNameWithoutCase(*name, "stockdb.jnl");
      for (const std::string& n : names) seen = seen || text::SameNameWithoutCase(n, *name);
      if (seen) {
        distinct = false;
      } else {
        names.push_back(*name);
      }
    }
  }
  MemoryFileSystem start;
  start.MakeDirectory("db").IgnoreError();  // a new memory file system: it cannot fail
  start.Put("db/" + journalName, MemoryFileSystem::Bytes(text.begin(), text.end()));
  for (size_t i = 0; i < names.size() && i < 8; ++i) {
    const std::string path = "db/" + names[i];
    if ((present >> i & 1) != 0 && start.Get(path) == nullptr) {
      start.Put(path, MemoryFileSystem::Bytes(names[i].begin(), names[i].end()));
    }
  }

  MemoryFileSystem clean = start;
  TurnBack(clean, 0, 0, false);
  MemoryFileSystem failed = start;
  TurnBack(failed, failAt, error, persistent);
  const bool mayRead = TurnBack(failed, 0, 0, false);

  if (!ours) {
    Expect(!mayRead, "a journal not stockdb's stops the command");
    Expect(failed.Names() == start.Names(), "a journal not stockdb's changes nothing");
    return;
  }
  Expect(mayRead, "the second turning back lets the command read");
  Expect(!JournalLeft(failed), "the second turning back removes the journal");
  Expect(!JournalLeft(clean), "a turning back that never fails removes the journal");
  if (!distinct) return;
  // A target that had no old file is never there beside its temporary: the
  // temporary is renamed to it. Where something else made it meanwhile, the
  // second turning back takes it for the new file and removes it.
  for (const stockdb::JournalEntry& e : entries) {
    if (!e.HadOld && start.Get("db/" + e.Temporary) != nullptr && start.Get("db/" + e.Target) != nullptr) return;
  }
  if (std::getenv("STOCK_FUZZ_SAY") != nullptr) {
    for (const std::string& name : clean.Names()) std::fprintf(stderr, "clean: %s\n", name.c_str());
    for (const std::string& name : failed.Names()) std::fprintf(stderr, "failed: %s\n", name.c_str());
  }
  for (const stockdb::JournalEntry& e : entries) {
    const std::string target = "db/" + e.Target;
    Expect((failed.Get(target) == nullptr) == (clean.Get(target) == nullptr),
           "a failed turning back, made again, leaves the targets one that never failed leaves");
  }
}

}  // namespace fuzzing
