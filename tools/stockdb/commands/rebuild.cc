#include "tools/stockdb/commands/rebuild.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/header_record.h"
#include "format/index_page.h"
#include "format/stock_layout.h"
#include "format/tree_writer.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/checking/index_walk.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/journal.h"
#include "tools/stockdb/writing/leftovers.h"
#include "tools/stockdb/writing/new_file.h"
#include "tools/stockdb/writing/replacement.h"

namespace stockdb {
namespace {

using base::Status;

bool Exists(const std::string& path) {
  platform::FileFacts facts;
  return platform::Files()->Look(path, &facts, false).IsOk() && facts.Kind != platform::FileKind::kMissing;
}

using base::Describe;

struct Written {
  IndexId Index = IndexId::kCode;
  StagedFile Staged;
  format::TreeShape Shape;
  int64_t Entries = 0;
};

class Rebuilder {
 public:
  Rebuilder(const std::string& directory, Database db, const RebuildOptions& options)
      : directory_(directory), options_(options), db_(std::move(db)) {}

  SaidLines Run() {
    said_.ExitCode = Rebuild();
    return std::move(said_);
  }

 private:
  int Rebuild() {
    std::unique_ptr<Place> place;
    ImagePlace* image = nullptr;  // the place, when it is an image's
    if (db_.IsImage) {
      const DatabasePlace located = LocateDatabase(directory_);
      if (located.What != DatabasePlace::Kind::kImage) {
        Say(located.Problem + "; nothing was changed");
        return 1;
      }
      // Rebuilt from the database as our reader finds it, the new indexes
      // written in a private directory of this machine, then put into the
      // image beside the old ones (image_place.h).
      place = std::make_unique<ImagePlace>(ImageTarget{directory_, located.Image, located.VolumeOffset});
      image = static_cast<ImagePlace*>(place.get());
      std::vector<FileId> rebuilt;
      for (IndexId i : kAllIndexes) {
        if (options_.Indexes[i]) rebuilt.push_back(FileOf(i));
      }
      if (const Status may = image->MayWrite(rebuilt, options_.Force, "rebuild"); !may.IsOk()) {
        Say(Describe(may));
        return 1;
      }
    } else {
      if (const std::vector<std::string> clashes = NameClashes(db_); !clashes.empty()) {
        for (const std::string& line : clashes) Say(line);
        return 1;
      }
      if (!Writable()) return 1;
      place = std::make_unique<DirectoryPlace>(directory_);
    }
    const StockFile& data = db_.Data();
    if (!data.Usable()) {
      Findings found;
      CheckHeader(data, found);
      for (const Finding& f : found.Kept()) Say(FormatFinding(f));
      Say(data.Path + ": the indexes are built from the data file, which must be readable and sound");
      return 1;
    }
    if (!ChooseRecords()) return 1;
    if (image == nullptr) {
      for (IndexId i : kAllIndexes) {
        if (!options_.Indexes[i]) continue;
        const std::string backup = place->Shown(BackupName(Target(i)));
        if (!options_.Force && Exists(backup)) {
          Say(backup + " exists, from an earlier rebuild, import or copy: move it away, or say --force to replace "
              "it; nothing was changed");
          return 1;
        }
      }
      said_.Add(RemoveLeftovers(directory_, "rebuild"));
    } else if (const Status made = image->MakeStaging(); !made.IsOk()) {
      Say("cannot make a directory to write the new files in (" + place->StagingDirectory() + "): " + Describe(made) +
          "; nothing was changed");
      return 1;
    }
    // Every new index written and read back before any is put in place, and
    // then all put in place or none.
    std::vector<Written> written;
    for (IndexId i : kAllIndexes) {
      if (options_.Indexes[i] && !WriteIndex(*place, i, written)) {
        // Best effort after a failure said already: a file left behind is
        // a leftover the next command removes.
        for (const Written& w : written) platform::Files()->Remove(w.Staged.Path).IgnoreError();
        return 1;
      }
    }
    if (!Replace(*place, written)) return 1;
    return Verify();
  }

  void Say(const std::string& line) { said_.Err("stockdb rebuild: " + line); }

  // The index's name in its place: as the directory has it, or the DOS
  // name in an image.
  std::string Target(IndexId i) const {
    return db_.IsImage ? DosFileName(FileOf(i)) : NameInDirectory(db_.Index(i).Path);
  }

  // A rebuild replaces index files in their directory: a database that may
  // only be read (a read-only mount or copy, another user's files) is
  // refused before anything is written, with the way round.
  bool Writable() {
    const std::string directory = directory_.empty() ? "." : directory_;
    platform::FileSystem& files = *platform::Files();
    std::string refused;
    Status status = files.MayAccess(directory, true);
    if (!status.IsOk()) refused = directory;
    for (IndexId i : kAllIndexes) {
      if (!refused.empty()) break;
      const StockFile& index = db_.Index(i);
      if (options_.Indexes[i] && index.Present) {
        status = files.MayAccess(index.Path, true);
        if (!status.IsOk()) refused = index.Path;
      }
    }
    if (refused.empty()) return true;
    Say(refused + " cannot be written (" + Describe(status) +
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

  // Writes index i anew beside the old one and reads it back.
  bool WriteIndex(const Place& place, IndexId i, std::vector<Written>& all) {
    const StockFile& file = db_.Index(i);
    const std::vector<format::TreeEntry> entries = EntriesInKeyOrder(file);
    Written written;
    written.Index = i;
    if (!WriteNewIndex(place, file, entries, written)) return false;
    all.push_back(written);
    if (!ReadsBackAsWritten(i, written.Staged.Path, entries)) {
      Say("the new index " + written.Staged.Path + " does not read back as written; " + file.Path +
          " is unchanged");
      return false;
    }
    if (options_.AfterWrite) options_.AfterWrite(written.Staged.Path);
    return true;
  }

  // The new indexes in place of the old, all or none (replacement.h).
  bool Replace(Place& place, const std::vector<Written>& written) {
    std::vector<StagedFile> files;
    for (const Written& w : written) {
      files.push_back(w.Staged);
      // Windows replaces no file while a view of it is open: the old
      // index's bytes are let go of, only its name is used from here on.
      db_.Files[FileOf(w.Index)].Image = FileImage();
    }
    const ReplaceWords words = DescribeReplacement(ReplaceFiles(place, files, options_.Force));
    if (!words.Failure.empty()) {
      Say(words.Failure);
      return false;
    }
    for (const Written& w : written) {
      said_.Out(place.Shown(w.Staged.Target) + ": rebuilt from " + std::to_string(w.Entries) + " records: " +
                std::to_string(w.Shape.PageCount) + " pages, depth " + std::to_string(w.Shape.Depth) +
                ", root page " + std::to_string(w.Shape.RootPage));
    }
    for (const std::string& line : words.Kept) said_.Out("stockdb rebuild: " + line);
    if (!words.Warning.empty()) Say(words.Warning);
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

  bool WriteNewIndex(const Place& place, const StockFile& file, std::span<const format::TreeEntry> entries,
                     Written& written) {
    NewFile out;
    if (const Status created = CreateNewFile(place, Target(written.Index), "rebuild", &out); !created.IsOk()) {
      Say("cannot create a new index beside " + file.Path + ": " + Describe(created) + "; it is unchanged");
      return false;
    }
    const std::string& path = out.Staged.Path;
    format::TreeResult result;
    Status status = WriteIndexFile(*out.File, file.Spec->KeyLength, entries, &result);
    if (status.KindOf() == Status::Kind::kInvalid) status = Status::System(EINVAL, "write", path);
    if (Status finished = FinishNewFile(place, out); status.IsOk()) status = std::move(finished);
    if (!status.IsOk()) {
      platform::Files()->Remove(path).IgnoreError();  // best effort, as above
      Say("cannot write the new index " + path + ": " + Describe(status) + "; " + file.Path + " is unchanged");
      return false;
    }
    written.Staged = out.Staged;
    written.Shape = result.Shape;
    written.Entries = static_cast<int64_t>(entries.size());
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
    const Database db = OpenDatabase(directory_);
    const CheckResult again = CheckDatabase(db, kFindingsPerKind);
    said_.Out("stockdb check: " + SummaryLine(again.Found));
    if (again.Found.TotalErrors() == 0 && db.ImageProblem.empty()) return 0;
    Say("the new indexes are in place, but the database still has errors; stockdb check " + directory_ +
        " names them");
    return 1;
  }

  std::string directory_;
  const RebuildOptions& options_;
  SaidLines said_;
  Database db_;
  std::vector<bool> inUse_;
};

}  // namespace

SaidLines RunRebuild(const std::string& directory, Database db, const RebuildOptions& options) {
  return Rebuilder(directory, std::move(db), options).Run();
}

SaidLines RunRebuild(const std::string& directory, const RebuildOptions& options) {
  return RunRebuild(directory, OpenDatabase(directory), options);
}

}  // namespace stockdb
