/*
 * Checks a stock data file and its indexes, each alone and then against one another, and derives a
 * repair command from the result. CheckDatabase takes headers and free chains first, then walks
 * each index with an EntryCheck as visitor. CrossCheck and CheckPages come after the walks because
 * they read the Named and Reached marks left in the result. The steps report into one shared
 * Findings, whose error counts per file later steer RepairAdvice.
 */
#include "tools/stockdb/checking/check.h"

#include <cstring>
#include <string>

#include "format/index_page.h"
#include "format/stock_layout.h"
#include "tools/stockdb/database/text.h"
#include "tools/stockdb/checking/volume_check.h"

namespace stockdb {
namespace {

namespace layout = format::stock_layout;

// Checks each entry of one index against the data file as the walk meets it.
class EntryCheck : public WalkVisitor {
 public:
  // Keeps references into the result and the database, so it must not outlive either;
  // CheckDatabase makes a new one for each index.
  EntryCheck(const Database& db, IndexId index, const FreeChain& dataFree, IndexCheck& out, Findings& findings)
      : data_(db.Data()), spec_(*db.Index(index).Spec), dataFree_(dataFree), out_(out),
        findings_(findings), dataUsable_(db.Data().Usable()) {
    // One mark per record, with slot 0 for the header, so that record numbers serve as subscripts
    // unchanged. Without a usable data file the marks stay empty, and CrossCheck returns before it
    // would read them.
    if (dataUsable_) out_.Named.assign(static_cast<size_t>(data_.RecordCount), false);
  }

  void Entry(const WalkEntry& e) override {
    if (!dataUsable_) return;
    const int32_t r = e.RecordNumber;
    // Record 0 is the header: with a RecordCount of 10 the valid numbers are 1..9. The return also
    // keeps a bad number from being used as a subscript or to read a record below.
    if (r < 1 || r >= data_.RecordCount) {
      Error(e, "record-range",
            "names record " + std::to_string(r) + ", which the data file does not have (records 1.." +
                std::to_string(data_.RecordCount - 1) + ")");
      return;
    }
    const auto slot = static_cast<size_t>(r);
    // A mark tells only that a record was named, not how often, so a second entry has to be caught
    // here. The checks below still run for it.
    if (out_.Named[slot]) {
      Error(e, "named-twice", "names record " + std::to_string(r) + " a second time");
    } else {
      out_.Named[slot] = true;
    }
    if (!dataFree_.Free.empty() && dataFree_.Free[slot]) {
      Error(e, "free-record-named", "names record " + std::to_string(r) + ", which is on the data file's free chain");
    }
    // A key holds k characters at most: a length byte above the field's
    // capacity is the record's own fault, reported once for the record.
    std::string_view field = layout::CountedText(data_.Record(r), spec_.FieldOffset);
    if (field.size() > static_cast<size_t>(spec_.KeyLength)) field = field.substr(0, static_cast<size_t>(spec_.KeyLength));
    if (field != e.Key) {
      Error(e, "key-mismatch",
            "key " + Quoted(e.Key) + " names record " + std::to_string(r) + ", whose " +
                std::string(spec_.FieldName) + " is " + Quoted(field));
    }
  }

 private:
  // Charged to the index's file, even when the message is about a data record: these errors decide
  // whether the index counts as intact.
  void Error(const WalkEntry& e, std::string_view kind, std::string message) {
    findings_.Error(spec_.Id, kind, Where::kPage, e.Page, e.Item, std::move(message));
  }

  const StockFile& data_;
  const StockFileSpec& spec_;
  const FreeChain& dataFree_;
  IndexCheck& out_;
  Findings& findings_;
  bool dataUsable_;
};

// The keyed fields of a record in use.
void CheckFieldLengths(const StockFile& data, int64_t r, Findings& found) {
  stockdb::CheckFieldLengths(data.Record(r), r, found);
}

// Compares the indexes with one another and with the data file, once all of them have been walked.
// An index that was not walked is left out throughout, since its missing marks would prove
// nothing.
void CrossCheck(const Database& db, CheckResult& result) {
  const StockFile& data = db.Data();
  Findings& found = result.Found;
  if (!data.Usable()) return;
  const FreeChain& free = result.Free[FileId::kData];
  const int64_t used = data.UsedRecords();
  for (IndexId i : kAllIndexes) {
    const IndexCheck& index = result.Indexes[i];
    if (!index.Walk.Walked) continue;
    // Equal counts do not prove that the same records are named, so the loop below goes record by
    // record as well.
    if (index.Walk.Entries != used) {
      found.Error(FileOf(i), "entry-count", Where::kFile, 0, 0,
                  "holds " + std::to_string(index.Walk.Entries) + " entries, but the data file has " +
                      std::to_string(used) + " records in use");
    }
  }
  for (int64_t r = 1; r < data.RecordCount; ++r) {
    const auto slot = static_cast<size_t>(r);
    // `walked` counts the indexes that could name the record, `naming` those that do. With 3
    // walked and 2 naming it, the third gets a record-missing error; with 3 and 3 there is nothing
    // to report.
    int naming = 0, walked = 0;
    IndexId first = IndexId::kCode;  // the first index naming it, when one does
    for (IndexId i : kAllIndexes) {
      const IndexCheck& index = result.Indexes[i];
      if (!index.Walk.Walked) continue;
      ++walked;
      if (index.Named[slot]) {
        if (naming == 0) first = i;
        ++naming;
      }
    }
    if (naming == 0) {
      // If no index was walked, being unnamed says nothing about the record. The size is compared
      // first because the free marks may not reach this slot.
      if (walked > 0 && !(free.Free.size() > slot && free.Free[slot])) {
        found.Warning(FileId::kData, "unnamed-record", Where::kRecord, r, 0,
                      "is named by no index and is not on the free chain");
      }
      // A record that no index names is not taken to be in use, so its length bytes are not
      // checked.
      continue;
    }
    CheckFieldLengths(data, r, found);
    if (naming == walked) continue;
    for (IndexId i : kAllIndexes) {
      const IndexCheck& index = result.Indexes[i];
      if (!index.Walk.Walked || index.Named[slot]) continue;
      found.Error(FileOf(i), "record-missing", Where::kRecord, r, 0,
                  "has no entry here, though " + std::string(db.Index(first).Spec->Name) + " names it");
    }
  }
}

// A page should be either in the tree or on the free chain. Both at once is an error; neither is
// only a warning, as the tree itself does not depend on such a page. Page 0 is the header and is
// skipped.
void CheckPages(const Database& db, CheckResult& result) {
  for (IndexId i : kAllIndexes) {
    const StockFile& file = db.Index(i);
    const IndexCheck& index = result.Indexes[i];
    const FreeChain& free = result.Free[FileOf(i)];
    if (!index.Walk.Walked) continue;
    for (int64_t page = 1; page < file.RecordCount; ++page) {
      const auto slot = static_cast<size_t>(page);
      const bool isFree = free.Free.size() > slot && free.Free[slot];
      const bool reached = index.Walk.Reached[slot];
      if (reached && isFree) {
        result.Found.Error(FileOf(i), "free-page-in-tree", Where::kPage, page, 0,
                           "is in the tree and on the free chain: the next insert would overwrite it");
      } else if (!reached && !isFree) {
        result.Found.Warning(FileOf(i), "unreached-page", Where::kPage, page, 0,
                             "is reached from no root and is not on the free chain");
      }
    }
  }
}

}  // namespace

void CheckFieldLengths(const uint8_t* record, int64_t r, Findings& found) {
  // A length byte above the capacity makes the reports print bytes of the
  // next field (or beyond) as its text.
  for (IndexId index : kAllIndexes) {
    const StockFileSpec& spec = SpecOf(FileOf(index));
    const uint8_t length = record[spec.FieldOffset];
    if (length > spec.KeyLength) {
      found.Error(FileId::kData, "field-length", Where::kRecord, r, 0,
                  std::string(spec.FieldName) + "'s length byte " + std::to_string(length) + " is above its capacity " +
                      std::to_string(spec.KeyLength));
    }
  }
}

// The checks build on one another: a missing file, one without a header or one with the wrong
// record length ends them early, because the later ones count in whole records of the expected
// length. The last three are independent, so one file can get several of these findings.
void CheckHeader(const StockFile& file, Findings& found) {
  const FileId id = file.Spec->Id;
  if (!file.Present) {
    found.Error(id, "missing", Where::kFile, 0, 0,
                "cannot be opened: " + std::string(std::strerror(file.OpenError)) +
                    (file.IsIndex() ? " (the reports would create it empty and print nothing)" : ""));
    return;
  }
  const uint64_t size = file.Image.Size();
  if (!file.HasHeader) {
    found.Error(id, "short-file", Where::kFile, 0, 0,
                std::to_string(size) + " bytes, shorter than one record of " + std::to_string(file.RecordLength));
    return;
  }
  const format::HeaderRecord& h = file.Header;
  if (h.RecordLength != file.RecordLength) {
    std::string message;
    if (file.IsIndex()) {
      message = "the header names pages of " + std::to_string(h.RecordLength) + " bytes, not the " +
                std::to_string(file.RecordLength) + " of key length " + std::to_string(file.Spec->KeyLength);
      const int k = format::KeyLengthOfRecord(h.RecordLength);
      // A negative result means that no key length fits this page size, and the hint is dropped.
      if (k >= 0) message += " (they belong to key length " + std::to_string(k) + ": another index's file?)";
    } else {
      message = "the header names records of " + std::to_string(h.RecordLength) +
                " bytes, not " + std::to_string(layout::kRecordLength) + ": this is not a stock data file";
    }
    found.Error(id, "record-length", Where::kHeader, 0, 0, message + "; nothing more is read from it");
    return;
  }
  // With records of 128 bytes, a file of 1000 bytes holds 7 whole ones and a rest of 104.
  if (const uint64_t rest = size % file.RecordLength; rest != 0) {
    found.Warning(id, "partial-record", Where::kFile, 0, 0,
                  "ends in " + std::to_string(rest) + " bytes that make no whole record; they are not read");
  }
  // The header itself cannot be free, hence the 1 taken off: a file holding only its header allows
  // just 0.
  if (h.FreeCount < 0 || h.FreeCount > file.RecordCount - 1) {
    found.Error(id, "free-count", Where::kHeader, 0, 0,
                "FreeCount " + std::to_string(h.FreeCount) + " is not within 0.." +
                    std::to_string(file.RecordCount - 1) + ", the records the file has");
  }
  if (!file.IsIndex() && h.RootPage != 0) {
    found.Warning(id, "root-page", Where::kHeader, 0, 0,
                  "RootPage is " + std::to_string(h.RootPage) + "; a data file keeps 0 there");
  }
}

CheckResult CheckDatabase(const Database& db, int perKindLimit) {
  CheckResult result(perKindLimit);
  for (FileId f : kAllFiles) {
    CheckHeader(db.Files[f], result.Found);
    result.Free[f] = FollowFreeChain(db.Files[f], result.Found);
  }
  for (IndexId i : kAllIndexes) {
    IndexCheck& index = result.Indexes[i];
    // Header and free chain errors are already counted by now. If they made 1 and the count is
    // still 1 after the walk, the walk and its entries added none.
    const int64_t errorsBefore = result.Found.Errors(FileOf(i));
    EntryCheck entries(db, i, result.Free[FileId::kData], index, result.Found);
    index.Walk = WalkIndex(db, i, entries, result.Found);
    // The data file must be usable too: without it EntryCheck returns at once, and the absence of
    // errors would mean nothing.
    index.Intact = index.Walk.Walked && result.Found.Errors(FileOf(i)) == errorsBefore && db.Data().Usable();
    // The header's own faults (FreeCount) leave the tree as trustworthy as
    // it is: only the walk and the entries decide.
  }
  // Errors added from here on no longer change Intact, but RepairAdvice does count them when it
  // picks the indexes to rebuild.
  CrossCheck(db, result);
  CheckPages(db, result);
  result.FatCheck = CheckVolume(db, result.Found);
  return result;
}

namespace {

// `word` as one word of a shell command line: as it is where that is safe,
// else in single quotes.
std::string ShellWord(const std::string& word) {
  // An empty word needs quotes too, or it would vanish from the command line.
  const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_./-+,:@%=") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// Gives one step at a time, the most basic first: the FAT, then the data file, then the indexes.
// The first two end with the advice to check again, as the later steps rely on them.
std::string RepairAdvice(const CheckResult& result, const std::string& directory) {
  const Findings& found = result.Found;
  const std::string dir = ShellWord(directory.empty() ? "." : directory);
  // Whatever else is wrong, a write into an image whose FAT is wrong may
  // damage it further: the FAT comes first.
  if (!result.FatCheck.empty()) {
    return "the FAT of the disk image has errors, which no stockdb command mends: " + result.FatCheck +
           " names them, and without -n mends them (on a copy of the image first); write nothing into the image "
           "before, then run stockdb check " + dir + " again";
  }
  if (found.Errors(FileId::kData) > 0) {
    return "the data file has errors, which no rebuild mends (the indexes are built from it): put back " +
           std::string(SpecOf(FileId::kData).Name) + " from a copy, then run stockdb check " + dir + " again";
  }
  int damaged = 0;
  IndexId last = IndexId::kCode;  // the last index with errors, when one has them
  bool anyIntact = false;
  for (IndexId i : kAllIndexes) {
    if (found.Errors(FileOf(i)) > 0) {
      ++damaged;
      last = i;
    }
    anyIntact = anyIntact || result.Indexes[i].Intact;
  }
  // Warnings alone lead to no advice.
  if (damaged == 0) return "";
  std::string command = "stockdb rebuild " + dir;
  // One damaged index is named, so that only it is rebuilt; with two or more the command names
  // none.
  if (damaged == 1) command += " --index " + std::string(SpecOf(FileOf(last)).IndexName);
  // With no index to tell which records are in use, the data file's own
  // free chain must, or else every record counts.
  if (!anyIntact) command += result.Free[FileId::kData].Sound ? " --records free-chain" : " --records all";
  return "to write the indexes with errors anew from the data file: " + command;
}

}  // namespace stockdb
