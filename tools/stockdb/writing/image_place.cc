#include "tools/stockdb/writing/image_place.h"

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/path.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/database/file_image.h"
#include "tools/stockdb/database/image_volume.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/database/mtools.h"

namespace stockdb {

using base::Status;

namespace {

std::string Thousands(uint64_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// A system that starts no mtools (Windows) still reads the image: the
// database goes through a directory there, and into the image where
// mtools runs.
std::string NoWriterHere(const ImageTarget& target, std::string_view command) {
  const std::string& place = target.Argument;
  std::string line = "cannot write into the disk image " + target.Path.Image +
                     ": stockdb writes into an image through mtools, which does not run on this system; nothing "
                     "was changed. ";
  if (command == "import") {
    line += "Import into a directory instead (stockdb import DIR --from FILE)";
  } else if (command == "copy") {
    line += "Copy into a directory instead";
  } else {
    line += "Copy the database out (stockdb copy " + place + " DIR) and " + std::string(command) + " it there";
  }
  return line + ", then put it into the image where mtools runs, on Linux (stockdb copy DIR " + place + ")";
}

}  // namespace

std::string ImageTemporaryName(const std::string& name) { return name.substr(0, name.find('.')) + ".NEW"; }

ImagePlace::ImagePlace(ImageTarget target)
    : target_(std::move(target)), image_(mtools::ImageArgument(target_.Path.Image, target_.VolumeOffset)) {}

std::string ImagePlace::Shown(const std::string& name) const { return fat::JoinImagePath(target_.Argument, name); }

std::string ImagePlace::InVolume(const std::string& name) const {
  return mtools::VolumePath(target_.Path.Directory, name);
}

std::string ImagePlace::Hint(const char* tool, std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"-i", image_});
  return mtools::CommandLine(tool, arguments);
}

std::string ImagePlace::Stopped() const { return mtools::Stopped() ? mtools::StoppedLine() : std::string(); }

Status ImagePlace::MakeStaging() { return work_.Make(); }

Status ImagePlace::MayWrite(std::span<const FileId> files, bool force, std::string_view command) {
  if (!platform::Files()->RunsPrograms()) return Status::Invalid(NoWriterHere(target_, command));
  std::vector<std::string> targets;
  for (FileId id : files) targets.push_back(DosFileName(id));
  bool leftovers = false;
  return Look(targets, force, &leftovers);
}

// The image may be written, and no .BAK or .NEW file of `targets` stands in
// the way; *leftovers whether a .NEW (passed over with `force`) is there.
// Then the FAT: one at fault is not written into. mtools trusts it: on a
// chain that loops it does not finish, and writing it copies the first FAT
// over the others, which loses the good copy fsck.fat would mend the first
// from. The copies, and the chains of every file the write renames or
// removes.
Status ImagePlace::Look(std::span<const std::string> targets, bool force, bool* leftovers) {
  if (const Status writable = platform::Files()->MayAccess(target_.Path.Image, true); !writable.IsOk()) {
    return Status::Invalid(target_.Path.Image + " cannot be written (" + base::Describe(writable) +
                           "): make it writable, or write into a copy of it; nothing was changed");
  }
  ImageVolume image;
  if (const Status opened = image.Open(target_.Argument, target_.Path); !opened.IsOk()) {
    return Status::Invalid(opened.Detail() + "; nothing was changed");
  }
  fat::Volume& volume = image.Volume();
  const auto has = [&](const std::string& name) {
    fat::FileMap map;
    return volume.Find(name, &map).Errno() != ENOENT;
  };
  *leftovers = false;
  std::vector<fat::ChainStart> starts;
  for (const std::string& target : targets) {
    const std::string temporary = ImageTemporaryName(target);
    const std::string backup = BackupName(target);
    const bool hasTemporary = has(temporary);
    *leftovers = *leftovers || hasTemporary;
    if (!force && hasTemporary) {
      return Status::Invalid(Shown(temporary) + " exists, left by a write into the image that did not finish: say "
                             "--force to replace it, or take it out (" + Hint("mdel", {InVolume(temporary)}) +
                             "); nothing was changed");
    }
    if (!force && has(backup) && has(target)) {
      return Status::Invalid(Shown(backup) + " exists, from an earlier write: say --force to replace it, or take it "
                             "out (" + Hint("mdel", {InVolume(backup)}) + "); nothing was changed");
    }
    for (const std::string* name : {&target, &temporary, &backup}) {
      if (fat::ChainStart start; volume.Entry(*name, &start).IsOk()) starts.push_back(start);
    }
  }
  std::vector<fat::FatFault> faults;
  Status looked = volume.CompareFatCopies(&faults);
  if (looked.IsOk()) looked = volume.CheckChains(starts, &faults);
  if (looked.IsOk() && faults.empty()) return Status::Ok();
  return Status::Invalid("the FAT of " + target_.Path.Image + " is damaged (stockdb check " + target_.Argument +
                         " names how), and mtools writing into it could spread the damage or not finish: mend it "
                         "first (" + mtools::FsckCommand(image_) + " names the faults, and without -n mends them, "
                         "on a copy of the image first); nothing was changed");
}

Status ImagePlace::CheckRoom(fat::Volume& volume, std::span<const StagedFile> files) {
  uint64_t freeClusters = 0;
  if (const Status counted = volume.FreeClusters(&freeClusters); !counted.IsOk()) {
    return Status::Invalid(target_.Argument + ": " + counted.Detail() + "; nothing was changed");
  }
  const uint64_t cluster = volume.ClusterBytes();
  const auto clusters = [&](uint64_t bytes) { return (bytes + cluster - 1) / cluster; };
  // A directory that fills its last cluster takes one more for the new
  // names: counted always, as it cannot be told beforehand. A .NEW left
  // behind goes first, and frees its room.
  uint64_t needed = 1;
  uint64_t freed = 0;
  for (const StagedFile& file : files) {
    platform::FileFacts facts;
    Status looked = platform::Files()->Look(file.Path, &facts);
    if (looked.IsOk() && facts.Kind == platform::FileKind::kMissing) looked = Status::System(ENOENT);
    if (!looked.IsOk()) {
      return Status::Invalid("cannot read the new " + file.Target + " (" + file.Path + "): " + base::Describe(looked) +
                             "; nothing was changed");
    }
    needed += clusters(facts.Size);
    if (fat::FileMap map; volume.Find(ImageTemporaryName(file.Target), &map).IsOk()) freed += clusters(map.Size);
  }
  if (needed > freeClusters + freed) {
    return Status::Invalid(target_.Path.Image + " is too full: the new files need " + Thousands(needed * cluster) +
                           " bytes beside the old ones, and the volume has " +
                           Thousands((freeClusters + freed) * cluster) +
                           " free; nothing was changed. Make room on it (take out files the DOS machine no longer "
                           "needs, with mdel), or copy the database into a larger image");
  }
  return Status::Ok();
}

Status ImagePlace::Prepare(std::span<const StagedFile> files, bool force) {
  if (!platform::Files()->RunsPrograms()) return Status::Invalid(NoWriterHere(target_, "write"));
  std::vector<std::string> targets;
  for (const StagedFile& file : files) targets.push_back(file.Target);
  bool leftovers = false;
  if (Status looked = Look(targets, force, &leftovers); !looked.IsOk()) return looked;
  {
    // The image is read once, and let go before anything is written to it.
    ImageVolume image;
    if (const Status opened = image.Open(target_.Argument, target_.Path); !opened.IsOk()) {
      return Status::Invalid(opened.Detail() + "; nothing was changed");
    }
    if (Status room = CheckRoom(image.Volume(), files); !room.IsOk()) return room;
  }
  // Leftovers of a write that did not finish go first (only with --force,
  // which Look demanded for them).
  for (const std::string& target : targets) {
    const std::string temporary = ImageTemporaryName(target);
    bool there = false;
    if (!leftovers || !Exists(temporary, &there).IsOk() || !there) continue;
    if (Status removed = Remove(temporary); !removed.IsOk()) {
      return Status::Invalid("cannot take out " + Shown(temporary) + ": " + base::Describe(removed) +
                             "; nothing else was changed");
    }
  }
  return Status::Ok();
}

// The new file in under its temporary name, then as our own reader finds
// it in the image, byte for byte what was meant: only then may it take the
// old one's place.
Status ImagePlace::BringIn(const StagedFile& file, std::string* temporary) {
  *temporary = ImageTemporaryName(file.Target);
  platform::FileFacts facts;
  // A failed look moves no bytes, and mcopy's own failure says why.
  platform::Files()->Look(file.Path, &facts).IgnoreError();
  if (const Status copied = mtools::Run("mcopy", {"-i", image_, "-D", "o", file.Path, InVolume(*temporary)},
                                        facts.Size);
      !copied.IsOk()) {
    return Status::Invalid("cannot write " + Shown(*temporary) + ": " + copied.Detail() +
                           "; the database in the image is as it was");
  }
  ImageVolume image;
  if (const Status opened = image.Open(target_.Argument, target_.Path); !opened.IsOk()) {
    Remove(*temporary).IgnoreError();  // best effort: the failure is the one said
    return Status::Invalid("the image cannot be read back: " + opened.Detail() +
                           "; the database in the image is as it was");
  }
  FileImage meant;
  FileImage found;
  fat::FileMap map;
  const bool same = meant.Open(file.Path).IsOk() && image.Volume().Find(*temporary, &map).IsOk() &&
                    map.Covered == map.Size && found.CopyFromDiskImage(map, image.Reader()).IsOk() &&
                    found.Size() == meant.Size() &&
                    (meant.Size() == 0 ||
                     std::memcmp(found.At(0, found.Size()), meant.At(0, meant.Size()), meant.Size()) == 0);
  if (!same) {
    Remove(*temporary).IgnoreError();  // best effort, as above
    return Status::Invalid(Shown(*temporary) + " does not read back as it was written; the database in the image is "
                           "as it was (stockdb check " + target_.Path.Image +
                           " ... and fsck.fat may tell what is wrong with the image)");
  }
  return Status::Ok();
}

Status ImagePlace::ReadJournal(std::string* name, std::string* text) {
  name->clear();
  ImageVolume image;
  if (!image.Open(target_.Argument, target_.Path).IsOk()) return Status::Ok();
  fat::FileMap map;
  const Status found = image.Volume().Find(kImageJournalName, &map);
  if (found.Errno() == ENOENT) return Status::Ok();
  // A journal names a few files: anything much larger is not one.
  if (found.IsOk() && map.Size > 64 * 1024) return Status::Damaged("not a journal stockdb writes", Shown(kImageJournalName));
  FileImage bytes;
  Status copied = found;
  if (copied.IsOk() && map.Covered == map.Size) copied = bytes.CopyFromDiskImage(map, image.Reader());
  if (!copied.IsOk() || map.Covered != map.Size) {
    return Status::System(copied.Errno() == 0 ? EIO : copied.Errno(), "read", Shown(kImageJournalName));
  }
  text->assign(reinterpret_cast<const char*>(bytes.At(0, bytes.Size())), static_cast<size_t>(bytes.Size()));
  *name = kImageJournalName;
  return Status::Ok();
}

// Made on this machine and copied in: a journal cut short in the copying
// lacks its last line, and means nothing.
Status ImagePlace::WriteJournal(const std::string& name, std::span<const JournalEntry> entries) {
  PrivateDirectory work;
  if (Status made = work.Make(); !made.IsOk()) return made;
  const std::string text = JournalText(entries);
  const std::string path = platform::JoinPath(work.Path(), name);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (Status written = WriteNewFile(path, bytes, 0600); !written.IsOk()) return written;
  Status copied = Tool("mcopy", {"-D", "o", path, InVolume(name)}, name, text.size());
  if (!copied.IsOk()) Remove(name).IgnoreError();  // best effort: a torn journal is passed over
  return copied;
}

Status ImagePlace::Exists(const std::string& name, bool* exists) {
  *exists = false;
  ImageVolume image;
  if (const Status opened = image.Open(target_.Argument, target_.Path); !opened.IsOk()) {
    return Status::Invalid(opened.Detail(), target_.Argument);
  }
  fat::FileMap map;
  const Status found = image.Volume().Find(name, &map);
  if (!found.IsOk() && found.Errno() != ENOENT) {
    return found.KindOf() == Status::Kind::kSystem ? Status::System(found.Errno(), "look for", Shown(name))
                                                   : Status::Damaged(found.Detail(), Shown(name));
  }
  *exists = found.IsOk();
  return Status::Ok();
}

Status ImagePlace::Tool(const char* tool, std::vector<std::string> arguments, const std::string& name,
                        uint64_t bytes) {
  arguments.insert(arguments.begin(), {"-i", image_});
  if (const Status ran = mtools::Run(tool, arguments, bytes); !ran.IsOk()) {
    return Status::Invalid(ran.Detail() + " (" + mtools::CommandLine(tool, arguments) + ")", Shown(name));
  }
  return Status::Ok();
}

Status ImagePlace::Remove(const std::string& name) { return Tool("mdel", {InVolume(name)}, name); }

Status ImagePlace::Keep(const std::string& target, const std::string& backup) {
  return Tool("mren", {InVolume(target), InVolume(backup)}, target);
}

Status ImagePlace::RenameOver(const std::string& from, const std::string& to) {
  bool there = false;
  if (Status looked = Exists(to, &there); !looked.IsOk()) return looked;
  // mren replaces nothing: what holds the name goes first. Interrupted
  // between the two, the turning back made again finds the backup and no
  // target, and renames.
  if (there) {
    if (Status removed = Remove(to); !removed.IsOk()) return removed;
  }
  return Tool("mren", {InVolume(from), InVolume(to)}, from);
}

}  // namespace stockdb
