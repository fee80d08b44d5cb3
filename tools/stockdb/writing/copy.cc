#include "tools/stockdb/writing/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/dos_name.h"
#include "tools/stockdb/repair/check.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/writing/image_writer.h"
#include "tools/stockdb/writing/private_directory.h"

namespace stockdb {
namespace {

// The last component of a path: a stock file's name as its place has it.
std::string BaseName(const std::string& path) {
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

 private:
  void Say(const std::string& line) { std::fprintf(err_, "stockdb copy: %s\n", line.c_str()); }

  // The files the destination already holds, named; empty when none.
  bool RefusedForFilesThere(const Database& there) {
    std::string present;
    for (const StockFile& file : there.Files) {
      if (file.Present || file.OpenError == ENOTUNIQ) present += (present.empty() ? "" : ", ") + BaseName(file.Path);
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
    if (!work.Make()) {
      Say("cannot make a directory to copy through (" + work.Path() + "): " + std::strerror(errno) +
          "; nothing was changed");
      return 1;
    }
    std::vector<NewStockFile> files;
    for (const StockFile& file : from_.Files) {
      const std::string path = work.Path() + "/" + std::string(file.Spec->Name);
      if (!WriteNewFile(path, file.Bytes(), 0600)) {
        Say("cannot write " + path + ": " + std::strerror(errno) + "; nothing was changed");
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
    bool made = false;
    if (::mkdir(destination_.c_str(), 0777) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      Say("cannot make the directory " + destination_ + ": " + std::strerror(errno));
      return 1;
    }
    const Database there = OpenDatabase(destination_);
    if (const std::vector<std::string> clashes = NameClashes(there); !clashes.empty()) {
      for (const std::string& line : clashes) Say(line);
      return 1;
    }
    if (RefusedForFilesThere(there)) return 1;
    // Each new file beside its final name first: a failure on the way
    // leaves no half-written stock file.
    PerFile<std::string> temporary;
    PerFile<std::string> target;
    const auto abandon = [&] {
      for (const std::string& path : temporary) {
        if (!path.empty()) ::unlink(path.c_str());
      }
      if (made) ::rmdir(destination_.c_str());
    };
    for (const StockFile& file : from_.Files) {
      const FileId id = file.Spec->Id;
      const std::string name = there.Files[id].Present ? BaseName(there.Files[id].Path)
                               : from_.IsImage           ? DosFileName(id)
                                                         : BaseName(file.Path);
      target[id] = destination_ + "/" + name;
      std::string path = destination_ + "/." + name + ".copy-XXXXXX";
      const int fd = ::mkostemp(path.data(), O_CLOEXEC);
      if (fd < 0) {
        Say("cannot create a new file in " + destination_ + ": " + std::strerror(errno) + "; nothing was changed");
        abandon();
        return 1;
      }
      temporary[id] = path;
      const std::span<const uint8_t> bytes = file.Bytes();
      int error = 0;
      if (::fchmod(fd, NewFileMode()) != 0 || !WriteAll(fd, bytes.data(), bytes.size(), 0) || ::fsync(fd) != 0) {
        error = errno;
      }
      if (::close(fd) != 0 && error == 0) error = errno;
      if (error != 0) {
        Say("cannot write " + path + ": " + std::strerror(error) + "; nothing was changed");
        abandon();
        return 1;
      }
    }
    std::string replaced;
    for (FileId id : kAllFiles) {
      if (there.Files[id].Present) {
        // A file with a DOS name (a stick the DOS machine reads) is kept
        // under a DOS name too: STOCKDAT.BAK, as in an image.
        const std::string name = BaseName(target[id]);
        const std::string backup = name == DosFileName(id) ? destination_ + "/" + name.substr(0, name.find('.')) + ".BAK"
                                                           : target[id] + ".bak";
        ::unlink(backup.c_str());
        if (const int error = KeepAsBackup(target[id], backup); error != 0) {
          Say("cannot keep " + target[id] + " as " + backup + ": " + std::strerror(error) +
              (replaced.empty() ? std::string("; nothing was changed")
                                : "; the new files already in place: " + replaced));
          abandon();
          return 1;
        }
        std::fprintf(out_, "stockdb copy: the old %s is kept as %s\n", target[id].c_str(), backup.c_str());
      }
      if (::rename(temporary[id].c_str(), target[id].c_str()) != 0) {
        Say("cannot put " + target[id] + " in place: " + std::strerror(errno) +
            (replaced.empty() ? std::string("; nothing was changed")
                              : "; the new files already in place: " + replaced));
        abandon();
        return 1;
      }
      temporary[id].clear();
      replaced += (replaced.empty() ? "" : ", ") + target[id];
    }
    if (const int error = SyncDirectory(destination_); error != 0) Say(DirectoryNotFlushed(destination_, error));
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
    std::fprintf(out_, "stockdb copy: %s into %s, each file read back the same\n", source_.c_str(),
                 destination_.c_str());
    const CheckResult check = CheckDatabase(copy, kFindingsPerKind);
    std::fprintf(out_, "stockdb check: %s\n", SummaryLine(check.Found).c_str());
    if (check.Found.TotalErrors() == 0) return 0;
    Say("the copy is exact, and has the errors its source has; stockdb check " + destination_ + " names them");
    return 1;
  }

  std::string source_;
  std::string destination_;
  const CopyOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  Database from_;
};

}  // namespace

int RunCopy(const std::string& source, Database from, const std::string& destination, const CopyOptions& options,
            std::FILE* out, std::FILE* err) {
  return Copier(source, std::move(from), destination, options, out, err).Run();
}

}  // namespace stockdb
