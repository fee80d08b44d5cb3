// Where a database's files are replaced, each named by its name there: a
// directory of this machine (DirectoryPlace, below), or a directory in a
// disk image (ImagePlace, image_place.h). The one replacement
// (replacement.h) and the turning back of one a run left half done
// (recovery.h) reach the files only through it, so that both are one path
// for either kind of place.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "tools/stockdb/writing/journal.h"

namespace stockdb {

// A new file, written on this machine, bound for `Target`: the one writer
// of them is new_file.h.
struct StagedFile {
  std::string Path;    // where it was written and flushed
  std::string Target;  // its final name in the place: "CODEX.IDX"
};

class Place {
 public:
  virtual ~Place() = default;
  // The place as the user named it: "db", ".", "c.img::STOCK".
  virtual std::string Name() const = 0;
  // A name there as the user reads it: "db/CODEX.IDX".
  virtual std::string Shown(const std::string& name) const = 0;
  // Where the new files are written on this machine: the directory itself
  // (beside their final names), or a private directory for an image.
  virtual const std::string& StagingDirectory() const = 0;
  // The old file `name` as a path of this machine, whose mode and owner its
  // new file takes; "" where there is none to take them from (an image).
  virtual std::string OldFile(const std::string& name) const = 0;
  // The words a failure ends with once every step is turned back.
  virtual std::string AsItWas() const = 0;

  // What must hold before any new file goes in (an image: room on the
  // volume, a sound FAT, no leftover in the way unless `force`); its
  // failure, an Invalid status, is said as it stands.
  virtual base::Status Prepare(std::span<const StagedFile> files, bool force) = 0;
  // The staged file in the place under the temporary name it is renamed
  // from (*temporary): in a directory it is there already.
  virtual base::Status BringIn(const StagedFile& file, std::string* temporary) = 0;

  // The journal's name and text; *name "" when there is none.
  virtual base::Status ReadJournal(std::string* name, std::string* text) = 0;
  // The journal `name` written and made durable before anything is touched.
  virtual base::Status WriteJournal(const std::string& name, std::span<const JournalEntry> entries) = 0;
  virtual base::Status Exists(const std::string& name, bool* exists) = 0;
  virtual base::Status Remove(const std::string& name) = 0;
  // The old file kept as `backup`: a second name, the target keeping its
  // own (a directory: a hard link, else a copy), or its only name (an
  // image: a rename). Turning back tells the two apart by the facts.
  virtual base::Status Keep(const std::string& target, const std::string& backup) = 0;
  // `from` renamed to `to`, replacing what `to` holds.
  virtual base::Status RenameOver(const std::string& from, const std::string& to) = 0;
  // What was renamed and removed made durable.
  virtual base::Status Flush() = 0;
  // The line that stands for anything said of the place once its writer
  // was stopped half way (mtools past its limit); "" while it was not.
  virtual std::string Stopped() const { return ""; }
};

// A directory of this machine ("" the working one), through the process's
// file system.
class DirectoryPlace final : public Place {
 public:
  explicit DirectoryPlace(std::string directory) : directory_(std::move(directory)) {}

  std::string Name() const override { return directory_.empty() ? "." : directory_; }
  std::string Shown(const std::string& name) const override { return InDirectory(directory_, name); }
  const std::string& StagingDirectory() const override { return directory_; }
  std::string OldFile(const std::string& name) const override { return Shown(name); }
  std::string AsItWas() const override { return "nothing was changed"; }
  base::Status Prepare(std::span<const StagedFile>, bool) override { return base::Status::Ok(); }
  base::Status BringIn(const StagedFile& file, std::string* temporary) override;
  base::Status ReadJournal(std::string* name, std::string* text) override;
  base::Status WriteJournal(const std::string& name, std::span<const JournalEntry> entries) override;
  base::Status Exists(const std::string& name, bool* exists) override;
  base::Status Remove(const std::string& name) override;
  base::Status Keep(const std::string& target, const std::string& backup) override;
  base::Status RenameOver(const std::string& from, const std::string& to) override;
  base::Status Flush() override;

 private:
  std::string directory_;
};

// The name the old file `name` is kept under, one rule for every command
// and place, an 8.3 name the DOS machine still reads: the name's stem with
// BAK ("STOCKDAT.DTA" -> "STOCKDAT.BAK"), in lower case where the name has
// a lower-case letter ("stockdat.dta" -> "stockdat.bak"), as the journal's
// name is.
std::string BackupName(std::string_view name);

}  // namespace stockdb
