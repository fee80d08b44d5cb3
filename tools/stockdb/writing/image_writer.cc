#include "tools/stockdb/writing/image_writer.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "base/status.h"
#include "fat/fat_volume.h"
#include "tools/stockdb/repair/check.h"
#include "platform/file_system.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/database/file_image.h"
#include "tools/stockdb/database/image_volume.h"
#include "tools/stockdb/writing/image_journal.h"
#include "tools/stockdb/writing/mtools.h"

namespace stockdb {
namespace {


// "STOCKDAT.DTA" with another extension: "STOCKDAT.BAK".
std::string WithExtension(const std::string& name, std::string_view extension) {
  return name.substr(0, name.find('.')) + "." + std::string(extension);
}

std::string Thousands(uint64_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// One file's names in the image and what the image holds of them now.
struct Slot {
  const NewStockFile* File = nullptr;
  std::string Final;      // STOCKDAT.DTA
  std::string Temporary;  // STOCKDAT.NEW
  std::string Backup;     // STOCKDAT.BAK
  bool HasFinal = false;
  bool HasTemporary = false;
  bool HasBackup = false;
  uint64_t TemporarySize = 0;
  uint64_t NewSize = 0;  // the new file's bytes, which mcopy moves in
  // What step 3 has done, so that a failure can undo it.
  bool FinalKept = false;     // the old file renamed to Backup
  bool NewInPlace = false;    // the new file renamed to Final
  bool TemporaryIn = false;   // the new file copied in under Temporary
};

class ImageWriter {
 public:
  ImageWriter(const ImageTarget& target, std::span<const NewStockFile> files, const ImageWriteOptions& options,
              std::FILE* out, std::FILE* err)
      : target_(target), options_(options), out_(out), err_(err),
        image_(mtools::ImageArgument(target.Path.Image, target.VolumeOffset)) {
    for (const NewStockFile& file : files) {
      Slot slot;
      slot.File = &file;
      slot.Final = DosFileName(file.Id);
      slot.Temporary = WithExtension(slot.Final, "NEW");
      slot.Backup = WithExtension(slot.Final, "BAK");
      slots_.push_back(slot);
    }
  }

  int Run() {
    if (!LookAtTheImage(true) || !MakeRoom() || !CopyIn() || !ReadBack() || !Commit()) return 1;
    if (!options_.Done.empty()) std::fprintf(out_, "%s\n", options_.Done.c_str());
    return Verify();
  }

  // Step 1: the image may be written, no .BAK or .NEW file stands in the
  // way, and, with `room`, the new files fit beside the old ones. The image
  // is read once, and let go before anything is written to it.
  bool LookAtTheImage(bool room) {
    if (!platform::Files()->RunsPrograms()) {
      Say(NoWriterHere());
      return false;
    }
    if (const base::Status writable = platform::Files()->MayAccess(target_.Path.Image, true); !writable.IsOk()) {
      Say(target_.Path.Image + " cannot be written (" + base::Describe(writable) +
          "): make it writable, or write into a copy of it; nothing was changed");
      return false;
    }
    ImageVolume image;
    if (std::string problem; !image.Open(target_.Argument, target_.Path, &problem)) {
      Say(problem + "; nothing was changed");
      return false;
    }
    return CheckNames(image.Volume()) && CheckFat(image.Volume()) && (!room || CheckRoom(image.Volume()));
  }

 private:
  // A FAT at fault is not written into. mtools trusts it: on a chain that
  // loops it does not finish, and writing it copies the first FAT over the
  // others, which loses the good copy fsck.fat would mend the first from.
  // The copies and the chains of every file the write renames or removes.
  bool CheckFat(fat::Volume& volume) {
    std::vector<fat::FatFault> faults;
    base::Status looked = volume.CompareFatCopies(&faults);
    std::vector<fat::ChainStart> starts;
    for (const Slot& slot : slots_) {
      for (const std::string* name : {&slot.Final, &slot.Temporary, &slot.Backup}) {
        if (fat::ChainStart start; volume.Entry(*name, &start).IsOk()) starts.push_back(start);
      }
    }
    if (looked.IsOk()) looked = volume.CheckChains(starts, &faults);
    if (looked.IsOk() && faults.empty()) return true;
    Say("the FAT of " + target_.Path.Image + " is damaged (stockdb check " + target_.Argument +
        " names how), and mtools writing into it could spread the damage or not finish: mend it first (" +
        mtools::FsckCommand(image_) + " names the faults, and without -n mends them, on a copy of the image "
        "first); nothing was changed");
    return false;
  }

  bool CheckNames(fat::Volume& volume) {
    const auto has = [&](const std::string& name, uint64_t* size) {
      fat::FileMap map;
      const base::Status found = volume.Find(name, &map);
      if (found.IsOk() && size != nullptr) *size = map.Size;
      return found.Errno() != ENOENT;
    };
    for (Slot& slot : slots_) {
      slot.HasFinal = has(slot.Final, nullptr);
      slot.HasTemporary = has(slot.Temporary, &slot.TemporarySize);
      slot.HasBackup = has(slot.Backup, nullptr);
      if (options_.Force) continue;
      if (slot.HasTemporary) {
        Say(Shown(slot.Temporary) + " exists, left by a write into the image that did not finish: say --force to "
            "replace it, or take it out (" + Hint("mdel", {InVolume(slot.Temporary)}) + "); nothing was changed");
        return false;
      }
      if (slot.HasBackup && slot.HasFinal) {
        Say(Shown(slot.Backup) + " exists, from an earlier write: say --force to replace it, or take it out (" +
            Hint("mdel", {InVolume(slot.Backup)}) + "); nothing was changed");
        return false;
      }
    }
    return true;
  }

  // A system that starts no mtools (Windows) still reads the image: the
  // database goes through a directory there, and into the image where
  // mtools runs.
  std::string NoWriterHere() const {
    const std::string& place = target_.Argument;
    std::string line = "cannot write into the disk image " + target_.Path.Image +
                       ": stockdb writes into an image through mtools, which does not run on this system; nothing "
                       "was changed. ";
    if (options_.Command == "import") {
      line += "Import into a directory instead (stockdb import DIR --from FILE)";
    } else if (options_.Command == "copy") {
      line += "Copy into a directory instead";
    } else {
      line += "Copy the database out (stockdb copy " + place + " DIR) and " + options_.Command + " it there";
    }
    return line + ", then put it into the image where mtools runs, on Linux (stockdb copy DIR " + place + ")";
  }

  // Every failure is said here. Once mtools was stopped at its limit no
  // step after it ran, so what the step would have said of the image is
  // not known: the stop is said instead, and what the journal does.
  void Say(const std::string& line) {
    std::string said = line;
    if (mtools::Stopped()) {
      said = mtools::StoppedLine();
      if (journalIn_) {
        said += "; if it still reads, the next stockdb command on " + target_.Argument + " (stockdb check " +
                target_.Argument + ") puts the old files back by the journal " + Shown(kImageJournalName);
      }
    }
    std::fprintf(err_, "stockdb %s: %s\n", options_.Command.c_str(), said.c_str());
  }

  std::string Shown(const std::string& name) const { return fat::JoinImagePath(target_.Argument, name); }
  std::string InVolume(const std::string& name) const { return mtools::VolumePath(target_.Path.Directory, name); }

  bool Tool(const char* tool, std::vector<std::string> arguments, std::string* error, uint64_t bytes = 0) {
    arguments.insert(arguments.begin(), {"-i", image_});
    return mtools::Run(tool, arguments, bytes, error);
  }
  std::string Hint(const char* tool, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-i", image_});
    return mtools::CommandLine(tool, arguments);
  }

  bool CheckRoom(fat::Volume& volume) {
    uint64_t freeClusters = 0;
    if (const base::Status counted = volume.FreeClusters(&freeClusters); !counted.IsOk()) {
      Say(target_.Argument + ": " + counted.Detail() + "; nothing was changed");
      return false;
    }
    const uint64_t cluster = volume.ClusterBytes();
    const auto clusters = [&](uint64_t bytes) { return (bytes + cluster - 1) / cluster; };
    // A directory that fills its last cluster takes one more for the new
    // names: counted always, as it cannot be told beforehand.
    uint64_t needed = 1;
    uint64_t freed = 0;
    for (Slot& slot : slots_) {
      platform::FileFacts facts;
      base::Status looked = platform::Files()->Look(slot.File->HostPath, &facts);
      if (looked.IsOk() && facts.Kind == platform::FileKind::kMissing) looked = base::Status::System(ENOENT);
      if (!looked.IsOk()) {
        Say("cannot read the new " + slot.Final + " (" + slot.File->HostPath + "): " + base::Describe(looked) +
            "; nothing was changed");
        return false;
      }
      slot.NewSize = facts.Size;
      needed += clusters(facts.Size);
      if (slot.HasTemporary) freed += clusters(slot.TemporarySize);
    }
    if (needed > freeClusters + freed) {
      Say(target_.Path.Image + " is too full: the new files need " + Thousands(needed * cluster) +
          " bytes beside the old ones, and the volume has " + Thousands((freeClusters + freed) * cluster) +
          " free; nothing was changed. Make room on it (take out files the DOS machine no longer needs, "
          "with mdel), or copy the database into a larger image");
      return false;
    }
    return true;
  }

  // Left-overs of a write that did not finish go first (only with --force,
  // which CheckNames demanded for them).
  bool MakeRoom() {
    for (Slot& slot : slots_) {
      if (!slot.HasTemporary) continue;
      if (std::string error; !Tool("mdel", {InVolume(slot.Temporary)}, &error)) {
        Say("cannot take out " + Shown(slot.Temporary) + ": " + error + "; nothing else was changed");
        return false;
      }
      slot.HasTemporary = false;
    }
    return true;
  }

  // Step 2: the new files in under their temporary names.
  bool CopyIn() {
    for (Slot& slot : slots_) {
      std::string error;
      if (!Tool("mcopy", {"-D", "o", slot.File->HostPath, InVolume(slot.Temporary)}, &error, slot.NewSize)) {
        TakeOutTemporaries();
        Say("cannot write " + Shown(slot.Temporary) + ": " + error + "; the database in the image is as it was");
        return false;
      }
      slot.TemporaryIn = true;
    }
    return true;
  }

  // The new files as our own reader finds them in the image, byte for byte
  // what was meant: only then may they take the old ones' places.
  bool ReadBack() {
    ImageVolume image;
    std::string problem;
    if (!image.Open(target_.Argument, target_.Path, &problem)) {
      TakeOutTemporaries();
      Say("the image cannot be read back: " + problem + "; the database in the image is as it was");
      return false;
    }
    for (const Slot& slot : slots_) {
      FileImage meant;
      FileImage found;
      fat::FileMap map;
      int error = 0;
      const bool same = meant.Open(slot.File->HostPath, &error) &&
                        image.Volume().Find(slot.Temporary, &map).IsOk() && map.Covered == map.Size &&
                        found.CopyFromDiskImage(map, image.Reader(), &error) && found.Size() == meant.Size() &&
                        (meant.Size() == 0 ||
                         std::memcmp(found.At(0, found.Size()), meant.At(0, meant.Size()), meant.Size()) == 0);
      if (!same) {
        TakeOutTemporaries();
        Say(Shown(slot.Temporary) + " does not read back as it was written; the database in the image is as it "
            "was (stockdb check " + target_.Path.Image + " ... and fsck.fat may tell what is wrong with the image)");
        return false;
      }
    }
    return true;
  }

  // Step 3: each old file to its .BAK name, the new one to the stock file's,
  // under a journal (image_journal.h) from the first rename to the last.
  bool Commit() {
    // A backup from an earlier write goes before the journal is written, so
    // that one the journal's reader finds is this write's own.
    for (Slot& slot : slots_) {
      std::string error;
      if (slot.HasFinal && slot.HasBackup) {
        if (!Tool("mdel", {InVolume(slot.Backup)}, &error)) {
          return Undo("cannot rename " + Shown(slot.Backup) + ": " + error);
        }
        slot.HasBackup = false;
      }
    }
    std::vector<JournalEntry> entries;
    for (const Slot& slot : slots_) entries.push_back({slot.Temporary, slot.Final, slot.Backup, slot.HasFinal});
    if (std::string error; !WriteImageJournal(target_, entries, &error)) {
      // A journal cut short is one a reader passes over: nothing was renamed.
      TakeOutTemporaries();
      TakeOutJournal();
      Say("cannot write the journal " + Shown(kImageJournalName) + ": " + error +
          "; the database in the image is as it was");
      return false;
    }
    journalIn_ = true;
    for (Slot& slot : slots_) {
      std::string error;
      if (slot.HasFinal) {
        if (!Tool("mren", {InVolume(slot.Final), InVolume(slot.Backup)}, &error)) {
          return Undo("cannot rename " + Shown(slot.Final) + ": " + error);
        }
        slot.FinalKept = true;
      }
      if (!Tool("mren", {InVolume(slot.Temporary), InVolume(slot.Final)}, &error)) {
        return Undo("cannot rename " + Shown(slot.Temporary) + ": " + error);
      }
      slot.NewInPlace = true;
      slot.TemporaryIn = false;
    }
    // The journal's going is the moment the new database is in the image:
    // while it is there, the next command turns the files back.
    if (std::string error; !Tool("mdel", {InVolume(kImageJournalName)}, &error)) {
      return Undo("cannot take out the journal " + Shown(kImageJournalName) + ": " + error);
    }
    journalIn_ = false;
    for (const Slot& slot : slots_) {
      if (slot.FinalKept) {
        std::fprintf(out_, "stockdb %s: the old %s is kept as %s\n", options_.Command.c_str(),
                     Shown(slot.Final).c_str(), Shown(slot.Backup).c_str());
      }
    }
    return true;
  }

  // A step of step 3 failed (`failure` says which): every rename before it
  // is turned back, so that the image holds the old database again.
  bool Undo(const std::string& failure) {
    bool stuck = false;
    for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
      Slot& slot = *it;
      std::string ignored;
      if (slot.NewInPlace) {
        if (!Tool("mren", {InVolume(slot.Final), InVolume(slot.Temporary)}, &ignored)) {
          stuck = true;
          continue;  // the old one stays at its .BAK name: the new one holds its place
        }
        slot.NewInPlace = false;
        slot.TemporaryIn = true;
      }
      if (slot.FinalKept) {
        if (Tool("mren", {InVolume(slot.Backup), InVolume(slot.Final)}, &ignored)) {
          slot.FinalKept = false;
        } else {
          stuck = true;
        }
      }
    }
    if (!stuck) {
      TakeOutTemporaries();
      TakeOutJournal();
      Say(failure + "; the database in the image is as it was");
      return false;
    }
    // The image would not take the renames back either (a full or pulled
    // medium): each file's state, and what puts the old one back.
    std::string line = failure + ", nor turn back every rename before it; the database in the image is part new, "
                       "part old: ";
    for (size_t i = 0; i < slots_.size(); ++i) {
      const Slot& slot = slots_[i];
      line += i == 0 ? "" : "; ";
      if (slot.NewInPlace) {
        line += Shown(slot.Final) + " is the new one" +
                (slot.FinalKept ? ", the old one " + Shown(slot.Backup) + " (" + Hint("mdel", {InVolume(slot.Final)}) +
                                      " and " + Hint("mren", {InVolume(slot.Backup), InVolume(slot.Final)}) +
                                      " put it back)"
                                : std::string(" (there was none)"));
      } else if (slot.FinalKept) {
        line += "the old " + slot.Final + " is " + Shown(slot.Backup) + " (" +
                Hint("mren", {InVolume(slot.Backup), InVolume(slot.Final)}) + " puts it back)";
      } else {
        line += Shown(slot.Final) + (slot.HasFinal ? " is the old one" : " is not there, as before");
      }
      if (slot.TemporaryIn) line += ", the new one " + Shown(slot.Temporary);
    }
    if (journalIn_) line += "; or " + TurnedBackByNextCommand(target_.Argument);
    Say(line);
    return false;
  }

  void TakeOutJournal() {
    std::string ignored;
    if (Tool("mdel", {InVolume(kImageJournalName)}, &ignored)) journalIn_ = false;
  }

  void TakeOutTemporaries() {
    for (Slot& slot : slots_) {
      std::string ignored;
      if (slot.TemporaryIn && Tool("mdel", {InVolume(slot.Temporary)}, &ignored)) slot.TemporaryIn = false;
    }
  }

  // Step 4: the database as the reports will find it in the image.
  int Verify() {
    const Database db = OpenDatabase(target_.Argument);
    const CheckResult check = CheckDatabase(db, kFindingsPerKind);
    std::fprintf(out_, "stockdb check: %s\n", SummaryLine(check.Found).c_str());
    if (check.Found.TotalErrors() == 0 && db.ImageProblem.empty()) return 0;
    Say("the new files are in place in the image, but the database there has errors; stockdb check " +
        target_.Argument + " names them");
    return 1;
  }

  const ImageTarget& target_;
  const ImageWriteOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  std::string image_;
  std::vector<Slot> slots_;
  bool journalIn_ = false;  // the journal is in the image
};

}  // namespace

int WriteIntoImage(const ImageTarget& target, std::span<const NewStockFile> files, const ImageWriteOptions& options,
                   std::FILE* out, std::FILE* err) {
  return ImageWriter(target, files, options, out, err).Run();
}

bool MayWriteIntoImage(const ImageTarget& target, std::span<const FileId> files, const ImageWriteOptions& options,
                       std::FILE* err) {
  std::vector<NewStockFile> named;
  for (FileId id : files) named.push_back({id, ""});
  return ImageWriter(target, named, options, nullptr, err).LookAtTheImage(false);
}

}  // namespace stockdb
