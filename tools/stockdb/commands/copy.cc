#include "tools/stockdb/commands/copy.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/dos_name.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/leftovers.h"
#include "tools/stockdb/writing/new_file.h"
#include "tools/stockdb/writing/replacement.h"

namespace stockdb {
namespace {

using base::Status;

using base::Describe;

// The last component of a path: a stock file's name as its place has it.
std::string BaseName(const std::string& path) {
  const size_t cut = path.find_last_of("/:\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

class Copier {
 public:
  Copier(std::string source, Database from, std::string destination, const CopyOptions& options)
      : source_(std::move(source)), destination_(std::move(destination)), options_(options), from_(std::move(from)) {}

  SaidLines Run() {
    said_.ExitCode = Copy();
    return std::move(said_);
  }

 private:
  int Copy() {
    for (const StockFile& file : from_.Files) {
      if (!file.Present) {
        Say(source_ + " has no " + std::string(file.Spec->Name) +
            ": only a whole database is copied, as a part of one beside another's files would be neither; "
            "nothing was changed");
        return 1;
      }
    }
    const DatabasePlace place = LocateDatabase(destination_);
    if (place.NamesImage) {
      if (place.What != DatabasePlace::Kind::kImage) {
        Say(place.Problem + "; nothing was changed");
        return 1;
      }
      return IntoImage(place);
    }
    return IntoDirectory();
  }

  void Say(const std::string& line) { said_.Err("stockdb copy: " + line); }

  // The files the destination already holds, named; empty when none.
  bool RefusedForFilesThere(const Database& there) {
    std::string present;
    for (const StockFile& file : there.Files) {
      if (file.Present || file.OpenError == platform::kNameNotUnique) present += (present.empty() ? "" : ", ") + BaseName(file.Path);
      // A file that cannot be opened may be there all the same: taken for
      // none, it would be replaced unasked.
      if (!options_.Force && !file.Present && file.OpenError != 0 && file.OpenError != ENOENT &&
          file.OpenError != platform::kNameNotUnique) {
        Say("cannot open " + file.Path + ": " + std::strerror(file.OpenError) + "; nothing was changed");
        return true;
      }
    }
    if (present.empty() || options_.Force) return false;
    Say(destination_ + " already holds " + present + ": say --force to replace them (the old ones are kept), or " +
        "copy into another place; nothing was changed");
    return true;
  }

  int IntoImage(const DatabasePlace& located) {
    if (RefusedForFilesThere(OpenDatabase(destination_))) return 1;
    ImagePlace place({destination_, located.Image, located.VolumeOffset});
    if (const Status may = place.MayWrite(kAllFiles, options_.Force, "copy"); !may.IsOk()) {
      Say(Describe(may));
      return 1;
    }
    if (const Status made = place.MakeStaging(); !made.IsOk()) {
      Say("cannot make a directory to write the new files in (" + place.StagingDirectory() + "): " + Describe(made) +
          "; nothing was changed");
      return 1;
    }
    std::vector<StagedFile> files;
    for (const StockFile& file : from_.Files) {
      StagedFile staged;
      if (const Status written = WriteNewFileFor(place, DosFileName(file.Spec->Id), "copy", file.Bytes(), &staged);
          !written.IsOk()) {
        Say(NotWritten(place, staged, written) + "nothing was changed");
        return 1;
      }
      files.push_back(staged);
    }
    return Replace(place, files, false);
  }

  int IntoDirectory() {
    platform::FileSystem& fs = *platform::Files();
    const Status making = fs.MakeDirectory(destination_);
    const bool made = making.IsOk();
    if (!made && making.Errno() != EEXIST) {
      Say("cannot make the directory " + destination_ + ": " + Describe(making));
      return 1;
    }
    Database there = OpenDatabase(destination_);
    if (const std::vector<std::string> clashes = NameClashes(there); !clashes.empty()) {
      for (const std::string& line : clashes) Say(line);
      return 1;
    }
    if (RefusedForFilesThere(there)) return 1;
    said_.Add(RemoveLeftovers(destination_, "copy"));
    DirectoryPlace place(destination_);
    // Each new file beside its final name first: a failure on the way
    // leaves no half-written stock file.
    std::vector<StagedFile> files;
    // The new files taken away, and what could not be, for the line that
    // would otherwise say nothing was changed.
    const auto abandon = [&] {
      std::vector<std::string> left;
      for (const StagedFile& file : files) {
        if (!fs.Remove(file.Path).IsOk()) left.push_back(file.Path);
      }
      // Best effort: an empty directory left behind harms nothing.
      if (made) fs.RemoveDirectory(destination_).IgnoreError();
      return AfterTakingAway(left, destination_, "nothing was changed");
    };
    for (const StockFile& file : from_.Files) {
      const FileId id = file.Spec->Id;
      // A file there that could not be opened is there all the same, under
      // the name its look found: taken for none, the new file would get the
      // source's name and stand beside it in another case.
      const StockFile& old = there.Files[id];
      const bool oldThere = old.Present || (old.OpenError != 0 && old.OpenError != ENOENT);
      const std::string name = oldThere        ? BaseName(old.Path)
                               : from_.IsImage ? DosFileName(id)
                                               : BaseName(file.Path);
      StagedFile staged;
      if (const Status written = WriteNewFileFor(place, name, "copy", file.Bytes(), &staged); !written.IsOk()) {
        if (!staged.Path.empty()) files.push_back(staged);
        Say(NotWritten(place, staged, written) + abandon());
        return 1;
      }
      files.push_back(staged);
    }
    // Windows replaces no file while a view of it is open: the old files'
    // bytes are let go of before the new ones take their names.
    for (StockFile& file : there.Files) file.Image = FileImage();
    return Replace(place, files, made);
  }

  // A new file that could not be made: "cannot write PATH: WHY; ".
  static std::string NotWritten(const Place& place, const StagedFile& staged, const Status& status) {
    const std::string what =
        staged.Path.empty() ? "cannot create a new file in " + place.StagingDirectory() : "cannot write " + staged.Path;
    return what + ": " + Describe(status) + "; ";
  }

  // The new files in place of the old (replacement.h), then read back.
  int Replace(Place& place, std::span<const StagedFile> files, bool made) {
    const ReplaceResult result = ReplaceFiles(place, files, options_.Force);
    const ReplaceWords words = DescribeReplacement(result);
    if (!words.Failure.empty()) {
      Say(words.Failure);
      // Best effort, as above.
      if (made && result.NotTurnedBack.empty()) platform::Files()->RemoveDirectory(destination_).IgnoreError();
      return 1;
    }
    for (const std::string& line : words.Kept) said_.Out("stockdb copy: " + line);
    if (!words.Warning.empty()) Say(words.Warning);
    return ReadBack();
  }

  // The copy as it now stands, byte for byte its source, then checked.
  int ReadBack() {
    const Database copy = OpenDatabase(destination_);
    for (FileId id : kAllFiles) {
      const std::span<const uint8_t> meant = from_.Files[id].Bytes();
      const StockFile& file = copy.Files[id];
      const std::span<const uint8_t> found = file.Bytes();
      if (!file.Present || found.size() != meant.size() ||
          (!meant.empty() && std::memcmp(found.data(), meant.data(), meant.size()) != 0)) {
        Say(file.Path + " does not read back as its source " + from_.Files[id].Path);
        return 1;
      }
    }
    said_.Out("stockdb copy: " + source_ + " into " + destination_ + ", each file read back the same");
    const CheckResult check = CheckDatabase(copy, kFindingsPerKind);
    said_.Out("stockdb check: " + SummaryLine(check.Found));
    if (check.Found.TotalErrors() == 0 && copy.ImageProblem.empty()) return 0;
    Say("the copy is exact, and has the errors its source has; stockdb check " + destination_ + " names them");
    return 1;
  }

  std::string source_;
  std::string destination_;
  const CopyOptions& options_;
  SaidLines said_;
  Database from_;
};

}  // namespace

SaidLines RunCopy(const std::string& source, Database from, const std::string& destination,
                  const CopyOptions& options) {
  return Copier(source, std::move(from), destination, options).Run();
}

}  // namespace stockdb
