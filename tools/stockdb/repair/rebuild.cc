#include "tools/stockdb/repair/rebuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "format/header_record.h"
#include "format/index_page.h"
#include "format/stock_layout.h"
#include "format/tree_writer.h"
#include "tools/stockdb/repair/check.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/writing/image_writer.h"
#include "tools/stockdb/repair/index_walk.h"
#include "tools/stockdb/writing/private_directory.h"

namespace stockdb {
namespace {


bool Exists(const std::string& path, struct stat* st = nullptr) {
  struct stat local {};
  return ::lstat(path.c_str(), st != nullptr ? st : &local) == 0;
}

// The new file takes the old one's permissions and owner; a new index gets
// what a newly created file would. 0, or the error number of the mode.
int TakeModeAndOwner(int fd, const std::string& oldPath) {
  struct stat old {};
  const bool hadOld = ::stat(oldPath.c_str(), &old) == 0;
  if (::fchmod(fd, hadOld ? old.st_mode & 07777 : NewFileMode()) != 0) return errno;
  if (hadOld && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Only the superuser may give a file away: anyone else's rebuild keeps
    // the new index as its own, which is harmless (the mode is the old one's).
  }
  return 0;
}

struct Written {
  std::string TemporaryPath;
  format::TreeShape Shape;
};

class Rebuilder {
 public:
  Rebuilder(const std::string& directory, Database db, const RebuildOptions& options, std::FILE* out, std::FILE* err)
      : directory_(directory), options_(options), out_(out), err_(err), db_(std::move(db)) {}

  int Run() {
    if (db_.IsImage) return RunOnImage();
    if (const std::vector<std::string> clashes = NameClashes(db_); !clashes.empty()) {
      for (const std::string& line : clashes) Say(line);
      return 1;
    }
    if (!Writable()) return 1;
    const StockFile& data = db_.Data();
    if (!data.Usable()) {
      Findings found;
      CheckHeader(data, found);
      for (const Finding& f : found.Kept()) Say(FormatFinding(f));
      Say(data.Path + ": the indexes are built from the data file, which must be readable and sound");
      return 1;
    }
    if (!ChooseRecords()) return 1;
    for (IndexId i : kAllIndexes) {
      if (!options_.Indexes[i]) continue;
      const std::string backup = db_.Index(i).Path + ".bak";
      if (!options_.Force && Exists(backup)) {
        Say(backup + " exists, from an earlier rebuild: move it away, or say --force to replace it; nothing was changed");
        return 1;
      }
    }
    for (IndexId i : kAllIndexes) {
      if (options_.Indexes[i] && !RebuildIndex(i)) return 1;
    }
    return Verify();
  }

 private:
  void Say(const std::string& line) { std::fprintf(err_, "stockdb rebuild: %s\n", line.c_str()); }

  // A database in a disk image is rebuilt in a private directory of this
  // machine, from a copy of its files, and the new indexes then go into the
  // image beside the old ones (image_writer.h).
  int RunOnImage() {
    const DatabasePlace place = LocateDatabase(directory_);
    if (place.What != DatabasePlace::Kind::kImage) {
      Say(place.Problem + "; nothing was changed");
      return 1;
    }
    const ImageTarget target{directory_, place.Image, place.VolumeOffset};
    std::vector<FileId> rebuilt;
    for (IndexId i : kAllIndexes) {
      if (options_.Indexes[i]) rebuilt.push_back(FileOf(i));
    }
    if (!MayWriteIntoImage(target, rebuilt, {"rebuild", options_.Force, ""}, err_)) return 1;
    PrivateDirectory work;
    if (!work.Make()) {
      Say("cannot make a directory to rebuild in (" + work.Path() + "): " + std::strerror(errno) +
          "; nothing was changed");
      return 1;
    }
    for (const StockFile& file : db_.Files) {
      if (!file.Present) continue;
      const std::string path = work.Path() + "/" + std::string(file.Spec->Name);
      if (!WriteNewFile(path, file.Bytes(), 0600)) {
        Say("cannot copy " + file.Path + " out of the image into " + path + ": " + std::strerror(errno) +
            "; nothing was changed");
        return 1;
      }
    }
    RebuildOptions inner = options_;
    inner.Force = true;  // the work directory's own .bak files are nobody's
    Rebuilder rebuilder(work.Path(), OpenDatabase(work.Path()), inner, out_, err_);
    rebuilder.shownImage_ = directory_;
    if (const int status = rebuilder.Run(); status != 0) return status;
    std::vector<NewStockFile> files;
    for (FileId id : rebuilt) files.push_back({id, work.Path() + "/" + std::string(SpecOf(id).Name)});
    return WriteIntoImage(target, files, {"rebuild", options_.Force, ""}, out_, err_);
  }

  // How a file is named in what is said: its path, or its place in the image
  // the work directory stands for.
  std::string Shown(const StockFile& file) const {
    return shownImage_.empty() ? file.Path : fat::JoinImagePath(shownImage_, DosFileName(file.Spec->Id));
  }

  // A rebuild replaces index files in their directory: a database that may
  // only be read (a read-only mount or copy, another user's files) is
  // refused before anything is written, with the way round.
  bool Writable() {
    const std::string directory = directory_.empty() ? "." : directory_;
    std::string refused;
    int error = 0;
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) != 0) {
      error = errno;
      refused = directory;
    }
    for (IndexId i : kAllIndexes) {
      if (!refused.empty()) break;
      const StockFile& index = db_.Index(i);
      if (options_.Indexes[i] && index.Present && ::faccessat(AT_FDCWD, index.Path.c_str(), W_OK, AT_EACCESS) != 0) {
        error = errno;
        refused = index.Path;
      }
    }
    if (refused.empty()) return true;
    Say(refused + " cannot be written (" + std::string(std::strerror(error)) +
        "), and a rebuild replaces the indexes where they are: copy the database to a directory you may write "
        "(cp -r " + directory + " COPY) and rebuild the copy; nothing was changed");
    return false;
  }

  // The records in use, as --records says, into inUse_; false, having said
  // why, when they cannot be told or are more than three levels hold.
  bool ChooseRecords() {
    const auto count = static_cast<size_t>(db_.Data().RecordCount);
    // The check that tells which records are free or named lives only as
    // long as the choosing does.
    const CheckResult check = CheckDatabase(db_, kFindingsPerKind);
    bool chosen = true;
    switch (options_.Records) {
      case RecordSource::kAll:
        inUse_.assign(count, true);
        break;
      case RecordSource::kFreeChain:
        chosen = FromFreeChain(check.Free[FileId::kData], count);
        break;
      case RecordSource::kIntactIndexes:
        chosen = FromIntactIndexes(check);
        break;
    }
    if (!chosen) return false;
    if (!inUse_.empty()) inUse_[0] = false;  // the header record
    const int64_t inUseCount = std::count(inUse_.begin(), inUse_.end(), true);
    if (inUseCount > format::MostEntries(format::MaxTreeDepth)) {
      Say(std::to_string(inUseCount) + " records are more than the " +
          std::to_string(format::MostEntries(format::MaxTreeDepth)) +
          " that three index levels hold, the most the reports follow");
      return false;
    }
    return true;
  }

  // Every record not on the data file's free chain, when the chain is sound.
  bool FromFreeChain(const FreeChain& free, size_t count) {
    if (!free.Sound) {
      Say(db_.Data().Path + ": its free chain leaves the file, loops, or does not hold FreeCount records "
                            "(stockdb check names the fault), so it cannot tell which records are free; "
                            "--records all takes every record");
      return false;
    }
    inUse_.resize(count);
    for (size_t r = 0; r < count; ++r) inUse_[r] = !free.Free[r];
    return true;
  }

  // The records the intact indexes name, when there is one and they agree.
  bool FromIntactIndexes(const CheckResult& check) {
    std::optional<IndexId> first;
    std::string damaged;
    for (IndexId i : kAllIndexes) {
      const IndexCheck& index = check.Indexes[i];
      if (!index.Intact) {
        damaged += (damaged.empty() ? "" : ", ") + std::string(db_.Index(i).Spec->Name);
        continue;
      }
      if (!first) {
        first = i;
        continue;
      }
      const auto& a = check.Indexes[*first].Named;
      if (index.Named != a) {
        size_t r = 1;
        while (r < a.size() && a[r] == index.Named[r]) ++r;
        Say(std::string(db_.Index(*first).Spec->Name) + " and " + std::string(db_.Index(i).Spec->Name) +
            " are both intact but do not name the same records (record " + std::to_string(r) +
            " is in one only), so they cannot tell which records are in use; --records free-chain takes "
            "every record not on the data file's free chain, --records all every record");
        return false;
      }
    }
    if (!first) {
      Say("no index is intact (" + damaged +
          ": stockdb check names the faults), so none can tell which records are in use; "
          "--records free-chain takes every record not on the data file's free chain, --records all every record");
      return false;
    }
    inUse_ = check.Indexes[*first].Named;
    return true;
  }

  // Writes index i anew beside the old one, reads it back, and only then
  // puts it in place.
  bool RebuildIndex(IndexId i) {
    const StockFile& file = db_.Index(i);
    const std::vector<format::TreeEntry> entries = EntriesInKeyOrder(file);
    Written written;
    if (!WriteNewIndex(file, entries, written)) return false;
    if (!ReadsBackAsWritten(i, written.TemporaryPath, entries)) {
      ::unlink(written.TemporaryPath.c_str());
      Say("the new index " + written.TemporaryPath + " does not read back as written; " + file.Path +
          " is unchanged");
      return false;
    }
    if (options_.AfterWrite) options_.AfterWrite(written.TemporaryPath);
    const bool hadOld = Exists(file.Path);
    if (!PutInPlace(file, written.TemporaryPath, hadOld)) return false;
    std::fprintf(out_, "%s: rebuilt from %lld records: %d pages, depth %d, root page %d%s\n",
                 Shown(file).c_str(), static_cast<long long>(entries.size()), written.Shape.PageCount,
                 written.Shape.Depth, written.Shape.RootPage,
                 hadOld && shownImage_.empty() ? ("; the old index is kept as " + file.Path + ".bak").c_str() : "");
    return true;
  }

  // The index's entries for the records in use: each key the record's field,
  // cut to the key length; equal keys in record order.
  std::vector<format::TreeEntry> EntriesInKeyOrder(const StockFile& file) const {
    const auto k = static_cast<size_t>(file.Spec->KeyLength);
    const StockFile& data = db_.Data();
    std::vector<format::TreeEntry> entries;
    entries.reserve(static_cast<size_t>(std::count(inUse_.begin(), inUse_.end(), true)));
    for (int64_t r = 1; r < data.RecordCount; ++r) {
      if (!inUse_[static_cast<size_t>(r)]) continue;
      std::string_view key = format::stock_layout::CountedText(data.Record(r), file.Spec->FieldOffset);
      if (key.size() > k) key = key.substr(0, k);
      entries.push_back({key, static_cast<int32_t>(r)});
    }
    SortIntoKeyOrder(entries);
    return entries;
  }

  // The old index kept as NAME.bak, then the new one renamed over it. A
  // failure removes the new file and leaves the old index as it was.
  bool PutInPlace(const StockFile& file, const std::string& temporaryPath, bool hadOld) {
    const std::string backup = file.Path + ".bak";
    if (hadOld) {
      if (options_.Force) ::unlink(backup.c_str());
      if (const int e = KeepAsBackup(file.Path, backup); e != 0) {
        ::unlink(temporaryPath.c_str());
        Say("cannot keep the old index as " + backup + ": " + std::string(std::strerror(e)) + "; " + file.Path + " is unchanged");
        return false;
      }
    }
    if (::rename(temporaryPath.c_str(), file.Path.c_str()) != 0) {
      const int e = errno;
      ::unlink(temporaryPath.c_str());
      Say("cannot put the new index in place of " + file.Path + ": " + std::string(std::strerror(e)) + "; it is unchanged");
      return false;
    }
    if (const int error = SyncDirectory(directory_); error != 0) Say(DirectoryNotFlushed(directory_, error));
    return true;
  }

  bool WriteNewIndex(const StockFile& file, std::span<const format::TreeEntry> entries, Written& written) {
    std::string name(file.Spec->Name);
    std::string pattern = (directory_.empty() ? "" : directory_ + "/") + "." + name + ".rebuild-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      Say("cannot create a new index beside " + file.Path + ": " + std::string(std::strerror(errno)) + "; it is unchanged");
      return false;
    }
    written.TemporaryPath = pattern;
    const auto fail = [&](int e) {
      ::close(fd);
      ::unlink(pattern.c_str());
      Say("cannot write the new index " + pattern + ": " + std::string(std::strerror(e)) + "; " + file.Path + " is unchanged");
      return false;
    };

    format::TreeResult result;
    if (const int e = WriteIndexFile(fd, file.Spec->KeyLength, entries, &result); e != 0) return fail(e);
    if (const int e = TakeModeAndOwner(fd, file.Path); e != 0) return fail(e);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
      const int e = errno;
      ::unlink(pattern.c_str());
      Say("cannot write the new index " + pattern + ": " + std::string(std::strerror(e)) + "; " + file.Path + " is unchanged");
      return false;
    }
    written.Shape = result.Shape;
    return true;
  }

  // The new file, walked as check walks an index, holds exactly the entries
  // given, in their order, in a sound tree: only then may it replace the old.
  bool ReadsBackAsWritten(IndexId i, const std::string& path, std::span<const format::TreeEntry> entries) {
    class Expect : public WalkVisitor {
     public:
      explicit Expect(std::span<const format::TreeEntry> expected) : expected_(expected) {}
      void Entry(const WalkEntry& e) override {
        if (next_ >= expected_.size() || e.RecordNumber != expected_[next_].RecordNumber ||
            e.Key != expected_[next_].Key) {
          same_ = false;
        }
        ++next_;
      }
      bool All() const { return same_ && next_ == expected_.size(); }

     private:
      std::span<const format::TreeEntry> expected_;
      size_t next_ = 0;
      bool same_ = true;
    };
    Database probe;
    probe.Files[FileOf(i)] = OpenStockFile(path, FileOf(i));
    const StockFile& file = probe.Index(i);
    if (!file.Usable() || file.Header.FreeHead != format::kNoFreeRecord || file.Header.FreeCount != 0) return false;
    Expect expect(entries);
    Findings found;
    const WalkResult walk = WalkIndex(probe, i, expect, found);
    return walk.Walked && found.TotalErrors() == 0 && found.TotalWarnings() == 0 && expect.All();
  }

  // The database as check now finds it.
  int Verify() {
    // Into an image the check is the image's, once the files are there.
    if (!shownImage_.empty()) return 0;
    const Database db = OpenDatabase(directory_);
    const CheckResult again = CheckDatabase(db, kFindingsPerKind);
    std::fprintf(out_, "stockdb check: %s\n", SummaryLine(again.Found).c_str());
    if (again.Found.TotalErrors() == 0) return 0;
    Say("the new indexes are in place, but the database still has errors; stockdb check " + directory_ +
        " names them");
    return 1;
  }

  std::string directory_;
  const RebuildOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  Database db_;
  std::vector<bool> inUse_;
  std::string shownImage_;  // the image place a work directory stands for
};

}  // namespace

int RunRebuild(const std::string& directory, Database db, const RebuildOptions& options, std::FILE* out,
               std::FILE* err) {
  return Rebuilder(directory, std::move(db), options, out, err).Run();
}

int RunRebuild(const std::string& directory, const RebuildOptions& options, std::FILE* out, std::FILE* err) {
  return RunRebuild(directory, OpenDatabase(directory), options, out, err);
}

}  // namespace stockdb
