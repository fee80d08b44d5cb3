/*
 * Carries out the steps of a replacement in an ordinary directory. Callers pass bare names, which
 * Shown turns into paths for the platform's file system. The journal work is handed to the
 * functions of journal.h.
 */
#include "tools/stockdb/writing/place.h"

#include "platform/file_system.h"

namespace stockdb {

using base::Status;

Status DirectoryPlace::BringIn(const StagedFile& file, std::string* temporary) {
  *temporary = NameInDirectory(file.Path);
  return Status::Ok();
}

Status DirectoryPlace::ReadJournal(std::string* name, std::string* text) {
  name->clear();
  // A directory that cannot be listed cannot be read either: the command
  // says so in its own words, so here it holds no journal.
  std::string path;
  // Success with an empty `name` means no journal; one that is found but cannot be read is a
  // failure.
  if (!FindJournal(directory_, &path).IsOk() || path.empty()) return Status::Ok();
  if (Status read = ReadJournalText(path, text); !read.IsOk()) return read;
  *name = NameInDirectory(path);
  return Status::Ok();
}

Status DirectoryPlace::WriteJournal(const std::string& name, std::span<const JournalEntry> entries) {
  // The qualifier picks the free function; without it the name would mean this member.
  return stockdb::WriteJournal(Shown(name), directory_, entries);
}

Status DirectoryPlace::Exists(const std::string& name, bool* exists) {
  platform::FileFacts facts;
  Status looked = platform::Files()->Look(Shown(name), &facts, false);
  *exists = looked.IsOk() && facts.Kind != platform::FileKind::kMissing;
  return looked;
}

Status DirectoryPlace::Remove(const std::string& name) { return platform::Files()->Remove(Shown(name)); }

Status DirectoryPlace::Keep(const std::string& target, const std::string& backup) {
  return platform::Files()->KeepBackup(Shown(target), Shown(backup));
}

Status DirectoryPlace::RenameOver(const std::string& from, const std::string& to) {
  return platform::Files()->Rename(Shown(from), Shown(to), platform::FileSystem::Replace::kYes);
}

Status DirectoryPlace::Flush() { return platform::Files()->SyncDirectory(directory_); }

std::string BackupName(std::string_view name) {
  bool lower = false;
  for (char c : name) lower = lower || (c >= 'a' && c <= 'z');
  // The name is cut at its first dot: "CODEX.IDX" gives "CODEX.BAK", "stockdat.dta" gives
  // "stockdat.bak". Without a dot the whole name is kept.
  return std::string(name.substr(0, name.find('.'))) + (lower ? ".bak" : ".BAK");
}

}  // namespace stockdb
