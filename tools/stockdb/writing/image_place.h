// A directory of a FAT disk image as a place to replace a database's files
// in (place.h): the way back to the DOS machine (or its emulator) after an
// import, a rebuild or a copy. Our FAT reader (fat/fat_volume.h) reads it;
// mtools (mtools.h) writes it.
//
// The new files are made and checked on this machine first, in a private
// directory (private_directory.h); then the replacement (replacement.h):
//   - Prepare: the image may be written, its FAT is sound (mtools trusts
//     it), no .BAK or .NEW file stands in the way unless --force (a .NEW
//     left by a write that did not finish is then taken out), and the new
//     files fit beside the old ones, or nothing is written;
//   - BringIn: each new file goes in under a temporary 8.3 name
//     (STOCKDAT.NEW, CODEX.NEW, ...) and is read back through our reader
//     and compared byte for byte with what was meant;
//   - the journal goes in with mcopy, each old file is renamed to its
//     backup (STOCKDAT.BAK) and the new one to the stock file's name, in
//     upper case as DOS writes it, and the journal is taken out with mdel.
// A command that opens the image turns back by a journal left there
// through the same place (recovery.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fat/fat_volume.h"
#include "format/replacement_journal.h"
#include "tools/stockdb/database/stock_file_id.h"
#include "tools/stockdb/writing/place.h"
#include "tools/stockdb/writing/private_directory.h"

namespace stockdb {

struct ImageTarget {
  std::string Argument;       // as the user named it: "c.img@1::STOCK"
  fat::ImagePath Path;        // its image, partition and directory
  uint64_t VolumeOffset = 0;  // where the volume starts in the image
};

// The journal's name in an image: FAT keeps names in upper case.
inline constexpr const char* kImageJournalName = format::kJournalName;

class ImagePlace final : public Place {
 public:
  explicit ImagePlace(ImageTarget target);

  // The look before the new files are made, so that a refusal comes before
  // the work: whether the image may be written by `command` ("import", for
  // the way round on a system without mtools) and no .BAK or .NEW file of
  // `files` stands in the way. An Invalid status whose words end the line.
  base::Status MayWrite(std::span<const FileId> files, bool force, std::string_view command);
  // The private directory the new files are written in.
  base::Status MakeStaging();

  std::string Name() const override { return target_.Argument; }
  std::string Shown(const std::string& name) const override;
  const std::string& StagingDirectory() const override { return work_.Path(); }
  std::string OldFile(const std::string&) const override { return ""; }
  std::string AsItWas() const override { return "the database in the image is as it was"; }
  base::Status Prepare(std::span<const StagedFile> files, bool force) override;
  base::Status BringIn(const StagedFile& file, std::string* temporary) override;
  base::Status ReadJournal(std::string* name, std::string* text) override;
  base::Status WriteJournal(const std::string& name, std::span<const JournalEntry> entries) override;
  base::Status Exists(const std::string& name, bool* exists) override;
  base::Status Remove(const std::string& name) override;
  base::Status Keep(const std::string& target, const std::string& backup) override;
  base::Status RenameOver(const std::string& from, const std::string& to) override;
  // mtools has written and closed the image by the time it exits.
  base::Status Flush() override { return base::Status::Ok(); }
  std::string Stopped() const override;

 private:
  base::Status Look(std::span<const std::string> targets, bool force, bool* leftovers);
  base::Status CheckRoom(fat::Volume& volume, std::span<const StagedFile> files);
  base::Status Tool(const char* tool, std::vector<std::string> arguments, const std::string& name,
                    uint64_t bytes = 0);
  std::string InVolume(const std::string& name) const;
  std::string Hint(const char* tool, std::vector<std::string> arguments) const;

  ImageTarget target_;
  std::string image_;  // mtools' -i argument
  PrivateDirectory work_;
};

// A stock file's temporary name in an image: "STOCKDAT.NEW".
std::string ImageTemporaryName(const std::string& name);

}  // namespace stockdb
