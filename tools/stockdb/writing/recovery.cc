#include "tools/stockdb/writing/recovery.h"

#include <cerrno>
#include <vector>

#include "platform/file_system.h"
#include "tools/stockdb/writing/journal.h"

namespace stockdb {
namespace {

using base::Status;

// Whether `path` names anything; a look that fails is a failure: the facts
// cannot be told.
Status Exists(const std::string& path, bool* exists) {
  platform::FileFacts facts;
  Status looked = platform::Files()->Look(path, &facts, false);
  *exists = looked.ok() && facts.Kind != platform::FileKind::kMissing;
  return looked;
}

// Turns one replacement back. A failure of a step the old database depends
// on is returned; leftovers that could not be removed (a temporary, a
// backup of an untouched target) do no harm and are passed over.
Status TurnBackOne(const std::string& directory, const JournalEntry& entry) {
  platform::FileSystem& files = *platform::Files();
  const std::string temporary = InDirectory(directory, entry.Temporary);
  const std::string target = InDirectory(directory, entry.Target);
  const std::string backup = InDirectory(directory, entry.Backup);
  bool temporaryThere = false;
  if (Status looked = Exists(temporary, &temporaryThere); !looked.ok()) return looked;
  if (temporaryThere) {
    // Never renamed: the target is as it was.
    if (entry.HadOld) files.Remove(backup);
    files.Remove(temporary);
    return Status::Ok();
  }
  if (entry.HadOld) {
    bool backupThere = false;
    if (Status looked = Exists(backup, &backupThere); !looked.ok()) return looked;
    if (!backupThere) return Status::Ok();  // never kept, or already turned back
    return files.Rename(backup, target, platform::FileSystem::Replace::kYes);
  }
  bool targetThere = false;
  if (Status looked = Exists(target, &targetThere); !looked.ok()) return looked;
  return targetThere ? files.Remove(target) : Status::Ok();
}

std::string Shown(const std::string& directory) { return directory.empty() ? "." : directory; }

}  // namespace

Recovery TurnBackInterrupted(const std::string& directory) {
  Recovery recovery;
  platform::FileSystem& files = *platform::Files();
  if (Status found = FindJournal(directory, &recovery.Journal); !found.ok()) {
    // A directory that cannot be listed cannot be read either: the command
    // says so in its own words.
    return recovery;
  }
  if (recovery.Journal.empty()) return recovery;
  bool complete = false;
  std::vector<JournalEntry> entries;
  if (Status read = ReadJournal(recovery.Journal, &complete, &entries); !read.ok()) {
    recovery.What = Recovery::Outcome::kCannot;
    recovery.Failure = std::move(read);
    return recovery;
  }
  if (!complete) {
    recovery.What = Recovery::Outcome::kTorn;
    files.Remove(recovery.Journal);
    return recovery;
  }
  for (size_t i = entries.size(); i-- > 0;) {
    if (Status back = TurnBackOne(directory, entries[i]); !back.ok()) {
      recovery.What = Recovery::Outcome::kCannot;
      recovery.Failure = std::move(back);
      return recovery;
    }
  }
  recovery.What = Recovery::Outcome::kTurnedBack;
  // The journal goes only once what it turned back is durable: a crash
  // before then finds it again, and turns back again.
  recovery.Failure = files.SyncDirectory(directory);
  if (recovery.Failure.ok()) recovery.Failure = files.Remove(recovery.Journal);
  if (recovery.Failure.ok()) files.SyncDirectory(directory);
  return recovery;
}

std::string TurnedBackByNextCommand(const std::string& directory) {
  return "the next stockdb command on " + Shown(directory) + " (stockdb check " + Shown(directory) +
         ") turns them back and the old files are whole again";
}

bool RecoverBeforeReading(const std::string& directory, std::string_view command, std::FILE* err) {
  const Recovery recovery = TurnBackInterrupted(directory);
  const auto say = [&](const std::string& line) {
    std::fprintf(err, "stockdb %.*s: %s\n", static_cast<int>(command.size()), command.data(), line.c_str());
  };
  switch (recovery.What) {
    case Recovery::Outcome::kNoJournal:
    case Recovery::Outcome::kTorn:
      return true;
    case Recovery::Outcome::kTurnedBack:
      say(Shown(directory) + ": an earlier stockdb run was interrupted putting new files in place; turned back by its "
          "journal " + recovery.Journal + ": the old files are back");
      if (!recovery.Failure.ok()) {
        say("warning: the journal " + recovery.Journal + " could not be removed (" + recovery.Failure.ToString() +
            "); the next stockdb command turns back again, which changes nothing");
      }
      return true;
    case Recovery::Outcome::kCannot:
      break;
  }
  const bool unreadable = recovery.Failure.kind() == Status::Kind::kDamaged;
  if (unreadable) {
    say(recovery.Failure.ToString() + ": an interrupted stockdb run cannot be turned back by it, so " +
        Shown(directory) + " is not read, as it may be part old, part new; if no stockdb run wrote it, move it away");
  } else {
    say(Shown(directory) + ": an earlier stockdb run was interrupted putting new files in place, and they cannot be "
        "turned back now (" + recovery.Failure.ToString() + "), so the database, which may be part old, part new, "
        "is not read: make " + Shown(directory) + " writable (or free its disk) and run any stockdb command on it "
        "again (stockdb check " + Shown(directory) + ") to get the old files back");
  }
  return false;
}

}  // namespace stockdb
