#include "tools/stockdb/writing/replacement.h"

#include <cerrno>

#include "platform/file_system.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/writing/recovery.h"

namespace stockdb {

using base::Status;

namespace {

// Best effort after the failure the result says: a staged file or a
// temporary left behind is a leftover the next command removes.
void TakeAway(Place& place, std::span<const StagedFile> files, const std::vector<std::string>& temporaries) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (i < temporaries.size()) place.Remove(temporaries[i]).IgnoreError();
    if (i >= temporaries.size() || files[i].Path != place.Shown(temporaries[i])) {
      platform::Files()->Remove(files[i].Path).IgnoreError();
    }
  }
}

}  // namespace

ReplaceResult ReplaceFiles(Place& place, std::span<const StagedFile> files, bool replaceBackups) {
  ReplaceResult result;
  result.Place = place.Name();
  result.AsItWas = place.AsItWas();
  result.HadOld.assign(files.size(), false);
  std::vector<JournalEntry> entries;
  for (const StagedFile& file : files) {
    entries.push_back({"", file.Target, BackupName(file.Target), false});
    result.Targets.push_back(place.Shown(file.Target));
    result.Backups.push_back(place.Shown(entries.back().Backup));
  }
  if (files.empty()) return result;
  const std::string journal = JournalName(files[0].Target);
  result.Journal = place.Shown(journal);
  const auto fail = [&](ReplaceResult::Step step, size_t file, Status status) {
    result.Failed = step;
    result.File = file;
    result.Failure = std::move(status);
  };

  // 1. The new files in under their temporary names.
  std::vector<std::string> temporaries;
  if (Status prepared = place.Prepare(files, replaceBackups); !prepared.IsOk()) {
    fail(ReplaceResult::Step::kPreparing, 0, std::move(prepared));
  }
  for (size_t i = 0; result.Failure.IsOk() && i < files.size(); ++i) {
    std::string temporary;
    if (Status in = place.BringIn(files[i], &temporary); !in.IsOk()) {
      fail(ReplaceResult::Step::kBringingIn, i, std::move(in));
      break;
    }
    temporaries.push_back(temporary);
    entries[i].Temporary = temporary;
  }
  // 2. The facts the journal records, learned before anything is touched.
  for (size_t i = 0; result.Failure.IsOk() && i < files.size(); ++i) {
    JournalEntry& e = entries[i];
    bool backupThere = false;
    Status status = place.Exists(e.Target, &e.HadOld);
    if (status.IsOk() && e.HadOld) status = place.Exists(e.Backup, &backupThere);
    if (status.IsOk() && backupThere) {
      // A backup that cannot be removed is the failure, in its own words.
      status = replaceBackups ? place.Remove(e.Backup) : Status::System(EEXIST, "keep", place.Shown(e.Backup));
    }
    result.HadOld[i] = e.HadOld;
    if (!status.IsOk()) fail(ReplaceResult::Step::kLooking, i, std::move(status));
  }
  // 3. The journal, so that a backup found later is this run's own.
  if (result.Failure.IsOk()) {
    if (Status written = place.WriteJournal(journal, entries); !written.IsOk()) {
      fail(ReplaceResult::Step::kWritingJournal, 0, std::move(written));
    }
  }
  if (!result.Failure.IsOk()) {
    TakeAway(place, files, temporaries);
    result.Stopped = place.Stopped();
    return result;
  }

  // 4. Each old file kept, the new one renamed over its name.
  size_t placed = 0;
  for (; placed < files.size(); ++placed) {
    const JournalEntry& e = entries[placed];
    if (e.HadOld) {
      if (Status kept = place.Keep(e.Target, e.Backup); !kept.IsOk()) {
        fail(ReplaceResult::Step::kKeeping, placed, std::move(kept));
        break;
      }
    }
    if (Status renamed = place.RenameOver(e.Temporary, e.Target); !renamed.IsOk()) {
      fail(ReplaceResult::Step::kPutting, placed, std::move(renamed));
      break;
    }
  }
  // 5. The renames durable first: the journal's removal must never reach
  // the disk before them.
  if (result.Failure.IsOk()) {
    result.NotFlushed = place.Flush();
    if (Status removed = place.Remove(journal); !removed.IsOk()) {
      placed = files.size() - 1;
      fail(ReplaceResult::Step::kRemovingJournal, placed, std::move(removed));
      result.NotFlushed = Status::Ok();
    } else {
      if (Status flushed = place.Flush(); result.NotFlushed.IsOk()) result.NotFlushed = std::move(flushed);
      result.Stopped = place.Stopped();
      return result;
    }
  }

  // Turned back, last first, by the steps recovery takes: the files after
  // the failed one were never touched, and only their temporaries go.
  for (size_t i = files.size(); i-- > placed + 1;) place.Remove(entries[i].Temporary).IgnoreError();
  for (size_t i = placed + 1; i-- > 0;) {
    if (Status back = TurnBack(place, entries[i]); !back.IsOk()) {
      result.NotTurnedBack.insert(result.NotTurnedBack.begin(), i);
      if (result.TurningBack.IsOk()) result.TurningBack = std::move(back);
    }
  }
  // The journal stays while a file may hold its new one: the next command
  // turns back by it.
  if (result.NotTurnedBack.empty() && place.Flush().IsOk() && place.Remove(journal).IsOk()) {
    // Best effort: should the journal's removal not last, the next command
    // finds the old files in place and only removes it again.
    place.Flush().IgnoreError();
  }
  result.Stopped = place.Stopped();
  return result;
}

ReplaceWords DescribeReplacement(const ReplaceResult& result) {
  ReplaceWords words;
  if (result.Failed == ReplaceResult::Step::kNone) {
    for (size_t i = 0; i < result.Targets.size(); ++i) {
      if (result.HadOld[i]) words.Kept.push_back("the old " + result.Targets[i] + " is kept as " + result.Backups[i]);
    }
    if (!result.NotFlushed.IsOk()) words.Warning = DirectoryNotFlushed(result.Place, result.NotFlushed);
    return words;
  }
  const bool journalLeft = result.Failed >= ReplaceResult::Step::kKeeping && !result.NotTurnedBack.empty();
  if (!result.Stopped.empty()) {
    // Once the writer was stopped nothing after it ran: what the step would
    // have said of the place is not known, what the journal does is.
    words.Failure = result.Stopped;
    if (result.Failed >= ReplaceResult::Step::kKeeping) {
      words.Failure += "; if it still reads, the next stockdb command on " + result.Place + " (stockdb check " +
                       result.Place + ") puts the old files back by the journal " + result.Journal;
    }
    return words;
  }
  const std::string why = base::Describe(result.Failure);
  const std::string& target = result.Targets[result.File];
  switch (result.Failed) {
    case ReplaceResult::Step::kNone:
    case ReplaceResult::Step::kPreparing:
    case ReplaceResult::Step::kBringingIn:
      // The place's own words, whole: what was wrong, and that nothing is.
      return {{}, "", why};
    case ReplaceResult::Step::kLooking:
    case ReplaceResult::Step::kKeeping:
      words.Failure = "cannot keep " + target + " as " + result.Backups[result.File] + ": " + why;
      break;
    case ReplaceResult::Step::kPutting:
      words.Failure = "cannot put the new file in place of " + target + ": " + why;
      break;
    case ReplaceResult::Step::kWritingJournal:
      words.Failure = "cannot write the journal " + result.Journal + ": " + why;
      break;
    case ReplaceResult::Step::kRemovingJournal:
      words.Failure = "cannot remove the journal " + result.Journal + " once the new files were in place: " + why;
      break;
  }
  if (!journalLeft) {
    words.Failure += "; " + result.AsItWas;
    return words;
  }
  std::string left;
  for (const size_t i : result.NotTurnedBack) {
    left += (left.empty() ? "" : ", ") + result.Targets[i] +
            (result.HadOld[i] ? " (the old one kept as " + result.Backups[i] + ")" : std::string());
  }
  words.Failure += "; " + left + " could not be turned back (" + base::Describe(result.TurningBack) + "): " +
                   TurnedBackByNextCommand(result.Place);
  return words;
}

}  // namespace stockdb
