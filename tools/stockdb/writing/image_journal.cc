/*
 * Keeps the replacement journal inside a disk image and does the renames and removals that turning
 * back needs. Looking goes through stockdb's own FAT reader and changing goes through mtools. The
 * image is opened afresh for each look, so a look sees what the tool before it left.
 */
#include "tools/stockdb/writing/image_journal.h"

#include <cerrno>

#include "platform/path.h"
#include "tools/stockdb/database/file_image.h"
#include "tools/stockdb/database/image_volume.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/writing/mtools.h"
#include "tools/stockdb/writing/private_directory.h"

namespace stockdb {

using base::Status;

bool WriteImageJournal(const ImageTarget& target, std::span<const JournalEntry> entries, std::string* error) {
  PrivateDirectory work;
  if (const Status made = work.Make(); !made.IsOk()) {
    *error = made.ToString();
    return false;
  }
  const std::string text = JournalText(entries);
  const std::string path = platform::JoinPath(work.Path(), kImageJournalName);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (const Status written = WriteNewFile(path, bytes, 0600); !written.IsOk()) {
    *error = written.ToString();
    return false;
  }
  // With -D o mcopy overwrites a journal already under that name instead of asking, which would
  // leave the command waiting for an answer.
  return mtools::Run("mcopy",
                     {"-i", mtools::ImageArgument(target.Path.Image, target.VolumeOffset), "-D", "o", path,
                      mtools::VolumePath(target.Path.Directory, kImageJournalName)},
                     text.size(), error);
}

ImageJournalPlace::ImageJournalPlace(const ImageTarget& target)
    : target_(target), image_(mtools::ImageArgument(target.Path.Image, target.VolumeOffset)) {}

// For messages only; the names mtools is given come from VolumePath.
std::string ImageJournalPlace::Shown(const std::string& name) const {
  return fat::JoinImagePath(target_.Argument, name);
}

// An empty *name with an Ok status means there is no journal to turn back by. *name is set last,
// once the whole text has been read, so a failure leaves it empty.
Status ImageJournalPlace::ReadJournal(std::string* name, std::string* text) {
  name->clear();
  ImageVolume image;
  if (std::string problem; !image.Open(target_.Argument, target_.Path, &problem)) return Status::Ok();
  fat::FileMap map;
  const Status found = image.Volume().Find(kImageJournalName, &map);
  if (found.Errno() == ENOENT) return Status::Ok();
  // A journal names a few files: anything much larger is not one.
  if (found.IsOk() && map.Size > 64 * 1024) return Status::Damaged("not a journal stockdb writes", Shown(kImageJournalName));
  FileImage bytes;
  int error = found.IsOk() ? 0 : (found.Errno() != 0 ? found.Errno() : EIO);
  // A file whose clusters cover less than its size is refused before any copying: with 3,000 bytes
  // stated and 2,048 covered, error is still 0 and the status becomes EIO.
  if (!found.IsOk() || map.Covered != map.Size || !bytes.CopyFromDiskImage(map, image.Reader(), &error)) {
    return Status::System(error == 0 ? EIO : error, "read", Shown(kImageJournalName));
  }
  text->assign(reinterpret_cast<const char*>(bytes.At(0, bytes.Size())), static_cast<size_t>(bytes.Size()));
  *name = kImageJournalName;
  return Status::Ok();
}

// *exists is false on a failure too, so the status must be looked at first. Only ENOENT counts as
// absent; any other failure is returned, as taking it for absence could send a rename onto a name
// in use.
Status ImageJournalPlace::Exists(const std::string& name, bool* exists) {
  *exists = false;
  ImageVolume image;
  std::string problem;
  if (!image.Open(target_.Argument, target_.Path, &problem)) return Status::Invalid(problem, target_.Argument);
  fat::FileMap map;
  const Status found = image.Volume().Find(name, &map);
  if (!found.IsOk() && found.Errno() != ENOENT) {
    return found.KindOf() == Status::Kind::kSystem ? Status::System(found.Errno(), "look for", Shown(name))
                                                 : Status::Damaged(found.Detail(), Shown(name));
  }
  *exists = found.IsOk();
  return Status::Ok();
}

Status ImageJournalPlace::Tool(const char* tool, std::vector<std::string> arguments, const std::string& name) {
  // Put in front here, so that the command line quoted in the failure is the whole one that ran.
  arguments.insert(arguments.begin(), {"-i", image_});
  if (std::string error; !mtools::Run(tool, arguments, 0, &error)) {
    return Status::Invalid(error + " (" + mtools::CommandLine(tool, arguments) + ")", Shown(name));
  }
  return Status::Ok();
}

Status ImageJournalPlace::Remove(const std::string& name) {
  return Tool("mdel", {mtools::VolumePath(target_.Path.Directory, name)}, name);
}

// Not one step: between the removal and the rename, nothing holds the name `to`. A failed look or
// removal returns before mren, and `from` keeps its name and its bytes, so the call can be made
// again.
Status ImageJournalPlace::RenameOver(const std::string& from, const std::string& to) {
  bool there = false;
  if (Status looked = Exists(to, &there); !looked.IsOk()) return looked;
  // mren replaces nothing: what holds the name goes first. Interrupted
  // between the two, the turning back made again finds the backup and no
  // target, and renames.
  if (there) {
    if (Status removed = Remove(to); !removed.IsOk()) return removed;
  }
  return Tool("mren", {mtools::VolumePath(target_.Path.Directory, from), mtools::VolumePath(target_.Path.Directory, to)},
              from);
}

}  // namespace stockdb
