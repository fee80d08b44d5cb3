#include "tools/stockdb/writing/recovery.h"

#include <cerrno>
#include <vector>

#include "platform/file_system.h"
#include "tools/stockdb/writing/journal.h"

namespace stockdb {

using base::Status;

Status TurnBack(Place& place, const JournalEntry& entry) {
  bool temporaryThere = false;
  bool backupThere = false;
  bool targetThere = false;
  if (Status looked = place.Exists(entry.Temporary, &temporaryThere); !looked.IsOk()) return looked;
  if (entry.HadOld) {
    if (Status looked = place.Exists(entry.Backup, &backupThere); !looked.IsOk()) return looked;
  }
  if (Status looked = place.Exists(entry.Target, &targetThere); !looked.IsOk()) return looked;
  if (temporaryThere) {
    // Never renamed: the target holds the old file, or (kept by a rename)
    // the backup does.
    if (entry.HadOld && backupThere) {
      if (targetThere) {
        // Best effort: the target holds the old file either way.
        place.Remove(entry.Backup).IgnoreError();
      } else if (Status back = place.RenameOver(entry.Backup, entry.Target); !back.IsOk()) {
        return back;
      }
    }
    // Best effort: a temporary left behind is a leftover the next command
    // removes.
    place.Remove(entry.Temporary).IgnoreError();
    return Status::Ok();
  }
  if (entry.HadOld) {
    if (!backupThere) return Status::Ok();  // never kept, or already turned back
    return place.RenameOver(entry.Backup, entry.Target);
  }
  return targetThere ? place.Remove(entry.Target) : Status::Ok();
}

namespace {

// For messages only, where "" would show as nothing. Inside DirectoryPlace the member of the same
// name hides this one and gives a file's path instead.
std::string Shown(const std::string& directory) { return directory.empty() ? "." : directory; }

}  // namespace

Recovery TurnBackInterrupted(Place& place) {
  Recovery recovery;
  std::string name;
  std::string text;
  if (Status read = place.ReadJournal(&name, &text); !read.IsOk() || name.empty()) {
    if (!read.IsOk()) {
      recovery.What = read.KindOf() == Status::Kind::kDamaged ? Recovery::Outcome::kNotOurs : Recovery::Outcome::kCannot;
      recovery.Failure = std::move(read);
      recovery.Journal = recovery.Failure.File();
    }
    return recovery;
  }
  recovery.Journal = place.Shown(name);
  bool complete = false;
  std::vector<JournalEntry> entries;
  if (Status parsed = ParseJournal(text, recovery.Journal, &complete, &entries); !parsed.IsOk()) {
    recovery.What = Recovery::Outcome::kNotOurs;
    recovery.Failure = std::move(parsed);
    return recovery;
  }
  if (!complete) {
    recovery.What = Recovery::Outcome::kTorn;
    // Best effort: a torn journal touched nothing, and one that stays is
    // found torn again next time.
    place.Remove(name).IgnoreError();
    return recovery;
  }
  for (size_t i = entries.size(); i-- > 0;) {
    if (Status back = TurnBack(place, entries[i]); !back.IsOk()) {
      recovery.What = Recovery::Outcome::kCannot;
      recovery.Failure = std::move(back);
      return recovery;
    }
  }
  recovery.What = Recovery::Outcome::kTurnedBack;
  // The journal goes only once what it turned back is durable: a crash
  // before then finds it again, and turns back again.
  recovery.Failure = place.Flush();
  if (recovery.Failure.IsOk()) recovery.Failure = place.Remove(name);
  // Best effort: should the removal not last, the next command finds the old
  // files in place and only removes the journal again.
  if (recovery.Failure.IsOk()) place.Flush().IgnoreError();
  return recovery;
}

Recovery TurnBackInterrupted(const std::string& directory) {
  DirectoryPlace place(directory);
  return TurnBackInterrupted(place);
}

std::string TurnedBackByNextCommand(const std::string& place) {
  return "the next stockdb command on " + Shown(place) + " (stockdb check " + Shown(place) +
         ") turns them back and the old files are whole again";
}

SaidLines RecoverBeforeReading(Place& place, const std::string& shown, std::string_view command) {
  const Recovery recovery = TurnBackInterrupted(place);
  SaidLines said;
  const auto say = [&](const std::string& line) { said.Err("stockdb " + std::string(command) + ": " + line); };
  switch (recovery.What) {
    case Recovery::Outcome::kNoJournal:
    case Recovery::Outcome::kTorn:
      return said;
    case Recovery::Outcome::kTurnedBack:
      say(shown + ": an earlier stockdb run was interrupted putting new files in place; turned back by its "
          "journal " + recovery.Journal + ": the old files are back");
      if (!recovery.Failure.IsOk()) {
        say("warning: the journal " + recovery.Journal + " could not be removed (" + recovery.Failure.ToString() +
            "); the next stockdb command turns back again, which changes nothing");
      }
      return said;
    case Recovery::Outcome::kNotOurs:
      say(recovery.Failure.ToString() + ": an interrupted stockdb run cannot be turned back by it, so " + shown +
          " is not read, as it may be part old, part new; if no stockdb run wrote it, move it away");
      said.ExitCode = 1;
      return said;
    case Recovery::Outcome::kCannot:
      break;
  }
  say(shown + ": an earlier stockdb run was interrupted putting new files in place, and they cannot be "
      "turned back now (" + recovery.Failure.ToString() + "), so the database, which may be part old, part new, "
      "is not read: make " + shown + " writable (or free its disk) and run any stockdb command on it "
      "again (stockdb check " + shown + ") to get the old files back");
  said.ExitCode = 1;
  return said;
}

SaidLines RecoverBeforeReading(const std::string& directory, std::string_view command) {
  DirectoryPlace place(directory);
  return RecoverBeforeReading(place, Shown(directory), command);
}

}  // namespace stockdb
