#include "tools/stockdb/writing/copy.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/dos_name.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "tools/stockdb/repair/check.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/writing/image_writer.h"
#include "tools/stockdb/writing/leftovers.h"
#include "tools/stockdb/writing/private_directory.h"
#include "tools/stockdb/writing/put_in_place.h"
#include "tools/stockdb/writing/recovery.h"

namespace stockdb {
namespace {

using base::Status;

using base::Describe;

// The last component of a path: a stock file's name as its place has it.
std::string BaseName(const std::string& path) {
  // Cuts at either kind of slash or a colon, whichever comes last; a path with none of them is
  // returned whole.
  const size_t cut = path.find_last_of("/:\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

class Copier {
 public:
  Copier(std::string source, Database from, std::string destination, const CopyOptions& options, std::FILE* out,
         std::FILE* err)
      : source_(std::move(source)),
        destination_(std::move(destination)),
        options_(options),
        out_(out),
        err_(err),
        from_(std::move(from)) {}

  int Run() {
    // Every file is looked at before the destination is touched, so an incomplete source changes
    // nothing.
    for (const StockFile& file : from_.Files) {
      if (!file.Present) {
        Say(source_ + " has no " + std::string(file.Spec->Name) +
            ": only a whole database is copied, as a part of one beside another's files would be neither; "
            "nothing was changed");
        return 1;
      }
    }
    const DatabasePlace place = LocateDatabase(destination_);
    // A destination that names an image but cannot be used as one stops here; it is not tried as a
    // directory.
    if (place.NamesImage) {
      if (place.What != DatabasePlace::Kind::kImage) {
        Say(place.Problem + "; nothing was changed");
        return 1;
      }
      return IntoImage(place);
    }
    return IntoDirectory();
  }

 private:
  void Say(const std::string& line) { std::fprintf(err_, "stockdb copy: %s\n", line.c_str()); }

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

  int IntoImage(const DatabasePlace& place) {
    if (RefusedForFilesThere(OpenDatabase(destination_))) return 1;
    const ImageTarget target{destination_, place.Image, place.VolumeOffset};
    if (!MayWriteIntoImage(target, kAllFiles, {"copy", options_.Force, ""}, err_)) return 1;
    PrivateDirectory work;
    if (const Status made = work.Make(); !made.IsOk()) {
      Say("cannot make a directory to copy through (" + work.Path() + "): " + Describe(made) + "; nothing was changed");
      return 1;
    }
    std::vector<NewStockFile> files;
    for (const StockFile& file : from_.Files) {
      const std::string path = platform::JoinPath(work.Path(), file.Spec->Name);
      if (const Status written = WriteNewFile(path, file.Bytes(), 0600); !written.IsOk()) {
        Say("cannot write " + path + ": " + Describe(written) + "; nothing was changed");
        return 1;
      }
      files.push_back({file.Spec->Id, path});
    }
    // The writer reads back what it put in, compares it byte for byte with
    // these files, and checks the database there.
    return WriteIntoImage(target, files,
                          {"copy", options_.Force, "stockdb copy: " + source_ + " into " + destination_ +
                                                       ", each file read back the same"},
                          out_, err_);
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
    RemoveLeftovers(destination_, "copy", out_, err_);
    // Each new file beside its final name first: a failure on the way
    // leaves no half-written stock file.
    std::vector<Replacement> replacements;
    // The new files taken away, and what could not be, for the line that
    // would otherwise say nothing was changed.
    const auto abandon = [&] {
      std::vector<std::string> left;
      for (const Replacement& r : replacements) {
        if (!fs.Remove(r.Temporary).IsOk()) left.push_back(r.Temporary);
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
      const std::string target = platform::JoinPath(destination_, name);
      // A file with a DOS name (a stick the DOS machine reads) is kept
      // under a DOS name too: STOCKDAT.BAK, as in an image.
      const std::string backup =
          name == DosFileName(id) ? platform::JoinPath(destination_, name.substr(0, name.find('.')) + ".BAK")
                                  : target + ".bak";
      std::unique_ptr<platform::File> out;
      std::string path;
      const std::string prefix = platform::JoinPath(destination_, "." + name + ".copy-");
      if (const Status created = fs.CreateTemporary(prefix, &out, &path); !created.IsOk()) {
        Say("cannot create a new file in " + destination_ + ": " + Describe(created) + "; " + abandon());
        return 1;
      }
      replacements.push_back({path, target, backup});
      const std::span<const uint8_t> bytes = file.Bytes();
      Status status = out->SetMode(fs.NewFileMode());
      if (status.IsOk()) status = out->WriteAt(0, bytes.data(), bytes.size());
      if (status.IsOk()) status = out->Sync();
      if (Status closed = out->Close(); status.IsOk()) status = std::move(closed);
      if (!status.IsOk()) {
        Say("cannot write " + path + ": " + Describe(status) + "; " + abandon());
        return 1;
      }
    }
    // Windows replaces no file while a view of it is open: the old files'
    // bytes are let go of before the new ones take their names.
    for (StockFile& file : there.Files) file.Image = FileImage();
    Status notFlushed;
    const PutInPlaceResult put = PutInPlace(replacements, destination_, true, &notFlushed);
    if (!put.Failure.IsOk()) {
      std::string left;
      for (const std::string& target : put.LeftNew) left += (left.empty() ? "" : ", ") + target;
      const std::string rest = left.empty() ? std::string("; nothing was changed")
                                            : "; the new files already in place: " + left + "; " +
                                                  TurnedBackByNextCommand(destination_);
      if (const std::string journal = JournalFailure(put); !journal.empty()) {
        Say(journal + rest);
      } else if (put.WhileKeeping) {
        const Replacement& r = replacements[put.Failed];
        Say("cannot keep " + r.Target + " as " + r.Backup + ": " + Describe(put.Failure) + rest);
      } else {
        Say("cannot put " + replacements[put.Failed].Target + " in place: " + Describe(put.Failure) + rest);
      }
      if (made && left.empty()) fs.RemoveDirectory(destination_).IgnoreError();  // best effort, as above
      return 1;
    }
    for (size_t n = 0; n < replacements.size(); ++n) {
      if (put.HadOld[n]) {
        std::fprintf(out_, "stockdb copy: the old %s is kept as %s\n", replacements[n].Target.c_str(),
                     replacements[n].Backup.c_str());
      }
    }
    if (!notFlushed.IsOk()) Say(DirectoryNotFlushed(destination_, notFlushed));
    return ReadBack();
  }

  // The copy as it now stands, byte for byte its source, then checked.
  int ReadBack() {
    // Opened afresh, so the comparison is with the files as they now stand and not with the
    // buffers they were written from.
    const Database copy = OpenDatabase(destination_);
    for (FileId id : kAllFiles) {
      const std::span<const uint8_t> meant = from_.Files[id].Bytes();
      const StockFile& file = copy.Files[id];
      const std::span<const uint8_t> found = file.Bytes();
      // Sizes are compared first, so memcmp stays within both files. It is skipped for an empty
      // file, whose span may have a null pointer.
      if (!file.Present || found.size() != meant.size() ||
          (!meant.empty() && std::memcmp(found.data(), meant.data(), meant.size()) != 0)) {
        Say(file.Path + " does not read back as its source " + from_.Files[id].Path);
        return 1;
      }
    }
    std::fprintf(out_, "stockdb copy: %s into %s, each file read back the same\n", source_.c_str(),
                 destination_.c_str());
    const CheckResult check = CheckDatabase(copy, kFindingsPerKind);
    std::fprintf(out_, "stockdb check: %s\n", SummaryLine(check.Found).c_str());
    // Errors here came with the source, as the bytes have just been found equal. The copy stays in
    // place, but the status is 1 so that a script notices.
    if (check.Found.TotalErrors() == 0) return 0;
    Say("the copy is exact, and has the errors its source has; stockdb check " + destination_ + " names them");
    return 1;
  }

  // Used only in messages; the bytes come from from_.
  std::string source_;
  std::string destination_;
  // A reference, so the caller's options must last as long as the Copier. RunCopy ensures that by
  // finishing the whole run within one expression.
  const CopyOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  Database from_;
};

}  // namespace

// Takes over the opened source database by value; the source string only names it in messages.
int RunCopy(const std::string& source, Database from, const std::string& destination, const CopyOptions& options,
            std::FILE* out, std::FILE* err) {
  return Copier(source, std::move(from), destination, options, out, err).Run();
}

}  // namespace stockdb
