// The journal of a write into a directory of a disk image (image_writer.h):
// the same journal as a directory's (journal.h), made on this machine and
// copied into the image with mcopy after the new files are in under their
// temporary names and before the first old file is renamed; taken out with
// mdel once every new one is in place. A command that opens the image
// turns back by it through mtools (recovery.h), the image's files renamed
// and taken out as the facts in it say.
#pragma once

#include <span>
#include <string>

#include "format/replacement_journal.h"

#include "tools/stockdb/writing/image_writer.h"
#include "tools/stockdb/writing/journal.h"
#include "tools/stockdb/writing/recovery.h"

namespace stockdb {

// The journal's name in an image: FAT keeps names in upper case.
inline constexpr const char* kImageJournalName = format::kJournalName;

// Copies the journal of `entries` into the image's directory; false with
// mtools' words in *error.
bool WriteImageJournal(const ImageTarget& target, std::span<const JournalEntry> entries, std::string* error);

// The image's directory as a place to turn back in. An image that cannot
// be read holds no journal here: the command says what is wrong with it.
class ImageJournalPlace : public JournalPlace {
 public:
  explicit ImageJournalPlace(const ImageTarget& target);

  std::string Shown(const std::string& name) const override;
  base::Status ReadJournal(std::string* name, std::string* text) override;
  base::Status Exists(const std::string& name, bool* exists) override;
  base::Status Remove(const std::string& name) override;
  base::Status RenameOver(const std::string& from, const std::string& to) override;
  // mtools has written and closed the image by the time it exits.
  base::Status Flush() override { return base::Status::Ok(); }

 private:
  base::Status Tool(const char* tool, std::vector<std::string> arguments, const std::string& name);

  ImageTarget target_;
  std::string image_;  // mtools' -i argument
};

}  // namespace stockdb
