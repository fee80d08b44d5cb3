/*
 * Runs one export: it refuses bad options and outputs first, walks one index or all usable ones to
 * choose the records, and hands each record's number and bytes to a RowWriter. The CSV and JSON
 * writers gather rows in a buffer that drains into a Destination; the SQLite writer opens the
 * temporary file by its path instead. At the end the writer must finish before the Destination
 * syncs the file and gives it its final name. Faulty index entries do not stop the export: they
 * are reported, and the exit status is 1 although the output is in place.
 */
#include "tools/stockdb/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/stock_layout.h"
#include "text/decimal_text.h"
#include "tools/stockdb/base64.h"
#include "tools/stockdb/export_rows.h"
#include "tools/stockdb/file_steps.h"
#include "tools/stockdb/findings.h"
#include "tools/stockdb/index_walk.h"
#include "tools/stockdb/json_text.h"
#include "tools/stockdb/text.h"

namespace stockdb {
namespace {

using namespace export_rows;

constexpr size_t kBufferSize = 64 * 1024;
// Per kind of fault: a badly damaged index could otherwise fill the screen
// with one message per entry; `stockdb check` lists them all.
constexpr int64_t kMessagesShown = 20;

std::string CheckHint(const Database& db) {
  return "`stockdb check " + (db.Directory.empty() ? std::string(".") : db.Directory) + "` tells what is wrong";
}

// `file` counts the database's files, not its indexes: callers holding index number n pass 1 + n,
// so index 0 is file 1.
std::string FileName(int file) { return std::string(StockFileSpecs()[static_cast<size_t>(file)].Name); }

// Only for a file whose Usable() is false. The last case is reached by elimination, so a usable
// file would be described as having the wrong record length.
std::string WhyUnusable(const StockFile& file) {
  if (!file.Present) return std::strerror(file.OpenError);
  if (!file.HasHeader) return "it is shorter than one record of " + std::to_string(file.RecordLength) + " bytes";
  return "its header names record length " + std::to_string(file.Header.RecordLength) + ", not " +
         std::to_string(file.RecordLength);
}

// Where the export goes: standard output, or the output file, which is
// written under a temporary name beside it and put in place only when
// complete, so that it is never seen half-written.
class Destination {
 public:
  Destination(const ExportOptions& options, std::FILE* err)
      : output_(options.Output), stdout_(options.StandardOutput), force_(options.Force), err_(err) {}

  // Cleans up after every early return of RunExport: a temporary file not yet put in place is
  // removed. Complete() empties temp_, so a finished output is left alone, and standard output's
  // descriptor belongs to the caller and stays open.
  ~Destination() {
    if (fd_ >= 0 && !ToStdout()) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  bool ToStdout() const { return output_.empty(); }
  const std::string& TempPath() const { return temp_; }
  const std::string& Shown() const { return output_; }

  // Before any work is done: an output that would be refused at the end is
  // refused now.
  bool Check(const Database& db) {
    if (ToStdout()) return true;
    struct stat existing {};
    if (output_.back() == '/' || (::stat(output_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
      return Say(output_ + " is a directory; --output names the file to write");
    }
    // lstat looks at a symbolic link itself, so a link whose target is gone still counts as
    // existing and needs --force.
    if (::lstat(output_.c_str(), &existing) != 0) return true;
    if (!force_) return Say(output_ + " exists; --force replaces it");
    struct stat target {};
    if (::stat(output_.c_str(), &target) == 0) {
      // Compared by device and inode rather than by name, so a database file reached through
      // another path, a hard link or a symbolic link is recognized too.
      for (const StockFile& file : db.Files) {
        struct stat own {};
        if (::stat(file.Path.c_str(), &own) == 0 && own.st_dev == target.st_dev && own.st_ino == target.st_ino) {
          return Say(output_ + " is the database's " + std::string(file.Spec->Name) + "; choose another --output");
        }
      }
    }
    return true;
  }

  bool Create() {
    if (ToStdout()) {
      // Write() goes straight to the descriptor, so text still held by stdio has to leave first or
      // it would come out after the rows.
      std::fflush(stdout);
      fd_ = stdout_;
      return true;
    }
    // The temporary file shares the output's directory because rename and link work only within
    // one file system. "a/out.csv" gives directory "a" and the template "a/.out.csv.XXXXXX";
    // "out.csv" gives "." and ".out.csv.XXXXXX"; "/out.csv" gives "/" and "/.out.csv.XXXXXX".
    const size_t slash = output_.rfind('/');
    directory_ = slash == std::string::npos ? "." : slash == 0 ? "/" : output_.substr(0, slash);
    std::string name = (slash == std::string::npos ? "" : output_.substr(0, slash + 1)) + "." +
                       output_.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
      return Say("cannot create a file in " + directory_ + " (" + std::strerror(errno) +
                 "); make sure the directory exists and is writable");
    }
    temp_ = std::move(name);
    // mkstemp makes the file private; the output gets the mode any new file would.
    ::fchmod(fd_, NewFileMode());
    return true;
  }

  // For a writer that opens the file by its name itself.
  void CloseForOthers() {
    ::close(fd_);
    // Tells Complete() to open the file again by name for its fsync, and the destructor that
    // nothing is left to close.
    fd_ = -1;
  }

  // write may take less than it is given: if 40000 of 65536 bytes go out, the next pass sends the
  // remaining 25536. An interrupted call is repeated with nothing consumed. A failure has been
  // reported by the time this returns false, so callers only pass it on.
  bool Write(const char* data, size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        if (ToStdout()) return Say(std::string("cannot write to standard output (") + std::strerror(errno) + ")");
        return Say("cannot write " + output_ + " (" + std::strerror(errno) +
                   "); free space or choose another --output");
      }
      data += written;
      size -= static_cast<size_t>(written);
    }
    return true;
  }

  // Makes the output durable and puts it in place.
  bool Complete() {
    if (ToStdout()) return true;
    if (fd_ < 0) fd_ = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 || ::fsync(fd_) != 0) {
      return Say("cannot write " + output_ + " (" + std::strerror(errno) + "); free space or choose another --output");
    }
    const int closed = ::close(fd_);
    // Forgotten before the result is looked at: the descriptor is not to be closed a second time
    // by the destructor, even when close reported an error.
    fd_ = -1;
    if (closed != 0) {
      return Say("cannot write " + output_ + " (" + std::strerror(errno) + "); free space or choose another --output");
    }
    // The name appears only after the data is synced, so a crash in between leaves the old output,
    // or none, rather than an incomplete one.
    if (!Place()) return false;
    temp_.clear();
    // The output already has its name here, so a directory that cannot be flushed is reported but
    // does not fail the export.
    if (const int error = SyncDirectory(directory_); error != 0) Say(DirectoryNotFlushed(directory_, error));
    return true;
  }

 private:
  bool Place() {
    if (force_) {
      if (::rename(temp_.c_str(), output_.c_str()) != 0) return CannotPlace();
      return true;
    }
    // A link fails when the output exists, so a file that appeared since the
    // check is still never replaced.
    if (::link(temp_.c_str(), output_.c_str()) == 0) {
      ::unlink(temp_.c_str());
      return true;
    }
    // errno still comes from link here. EEXIST skips the rename and goes to the message below; any
    // other error tries a rename that also refuses to replace. If that fails too, the tests below
    // see its errno, so an output that appeared in the meantime is again reported as existing.
    if (errno != EEXIST && ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, output_.c_str(), RENAME_NOREPLACE) == 0) {
      return true;  // a file system without hard links
    }
    if (errno == EEXIST) return Say(output_ + " exists; --force replaces it");
    return CannotPlace();
  }

  bool CannotPlace() {
    return Say("cannot put " + output_ + " in place (" + std::strerror(errno) + "); check the directory " + directory_ +
               " and try again");
  }

  bool Say(const std::string& message) {
    std::fprintf(err_, "stockdb export: %s\n", message.c_str());
    return false;
  }

  std::string output_;
  int stdout_;
  bool force_;
  std::FILE* err_;
  std::string directory_;
  std::string temp_;  // set while a temporary file exists
  int fd_ = -1;
};

// Rows gathered in one buffer that goes out whenever it fills: the buffer
// is the line being built as well, so a row costs no allocation of its own.
class BufferedWriter : public RowWriter {
 public:
  BufferedWriter(Destination& destination, bool raw) : destination_(destination), raw_(raw) {
    // kBufferSize is the level at which the buffer is flushed, not a limit: a row is appended
    // whole before RowDone() looks. The extra 16 KiB take that overshoot, so 65000 bytes plus a
    // row of 3000 fit without a reallocation; a longer row makes the string grow.
    out_.reserve(kBufferSize + 16 * 1024);
  }

  bool Finish() override { return Flush(); }

 protected:
  bool RowDone() { return out_.size() < kBufferSize || Flush(); }

  bool Flush() {
    const bool written = destination_.Write(out_.data(), out_.size());
    // Emptied even when the write failed, so those rows are gone and a false result has to end the
    // export.
    out_.clear();
    return written;
  }

  Destination& destination_;
  bool raw_;
  std::string out_;
  std::string text_;
};

class CsvWriter final : public BufferedWriter {
 public:
  using BufferedWriter::BufferedWriter;

  // The columns are listed here and again in Row(), and nothing ties the two lists together except
  // the shared kQuantityColumns. A column added to one must be added at the same place in the
  // other, or the values after it land under the wrong names.
  bool Header() {
    out_ += "record,code,description,type,unit";
    for (const QuantityColumn& column : kQuantityColumns) {
      out_ += ',';
      out_ += column.Name;
    }
    out_ += ",on_hand";
    for (int part = 1; part <= layout::kOnHandPartCount; ++part) out_ += ",on_hand_" + std::to_string(part);
    for (int slot = 1; slot <= layout::kMovementCodeCount; ++slot) out_ += ",movement_" + std::to_string(slot);
    if (raw_) out_ += ",raw";
    out_ += "\r\n";
    return RowDone();
  }

  bool Row(int64_t record, const uint8_t* bytes) override {
    out_ += text::DecimalText(record).View();
    for (const size_t offset :
         {layout::kCodeOffset, layout::kDescriptionOffset, layout::kTypeOffset, layout::kUnitOffset}) {
      out_ += ',';
      AppendText(layout::CountedText(bytes, offset));
    }
    for (const QuantityColumn& column : kQuantityColumns) {
      out_ += ',';
      AppendNumber(out_, Quantity(bytes, column.Offset));
    }
    const OnHand onHand(bytes);
    out_ += ',';
    AppendNumber(out_, onHand.Total);
    for (const double part : onHand.Parts) {
      out_ += ',';
      AppendNumber(out_, part);
    }
    for (int slot = 1; slot <= layout::kMovementCodeCount; ++slot) {
      out_ += ',';
      AppendText(MovementCode(bytes, slot));
    }
    if (raw_) {
      out_ += ',';
      AppendBase64(out_, bytes, layout::kRecordLength);
    }
    out_ += "\r\n";
    return RowDone();
  }

 private:
  // Quoting looks at the code page 437 bytes: the characters that call for
  // it are ASCII, which the conversion leaves alone.
  void AppendText(std::string_view text) {
    if (text.find_first_of("\",\r\n") == std::string_view::npos) {
      AppendCp437AsUtf8(out_, text);
      return;
    }
    out_ += '"';
    // Each pass copies up to and including a quote, then adds a second one. For a"b the first pass
    // writes a"" and leaves b for the call after the loop, giving "a""b" with the outer quotes.
    for (size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
      AppendCp437AsUtf8(out_, text.substr(0, quote + 1));
      out_ += '"';
    }
    AppendCp437AsUtf8(out_, text);
    out_ += '"';
  }
};

class JsonWriter final : public BufferedWriter {
 public:
  using BufferedWriter::BufferedWriter;

  bool Row(int64_t record, const uint8_t* bytes) override {
    // The record number comes first and is always there, so every later member can begin with its
    // comma.
    out_ += "{\"record\":";
    out_ += text::DecimalText(record).View();
    AppendTextMember("code", layout::CountedText(bytes, layout::kCodeOffset));
    AppendTextMember("description", layout::CountedText(bytes, layout::kDescriptionOffset));
    AppendTextMember("type", layout::CountedText(bytes, layout::kTypeOffset));
    AppendTextMember("unit", layout::CountedText(bytes, layout::kUnitOffset));
    for (const QuantityColumn& column : kQuantityColumns) {
      out_ += ",\"";
      out_ += column.Name;
      out_ += "\":";
      AppendNumber(out_, Quantity(bytes, column.Offset));
    }
    const OnHand onHand(bytes);
    out_ += ",\"on_hand\":";
    AppendNumber(out_, onHand.Total);
    out_ += ",\"on_hand_parts\":[";
    for (int part = 1; part <= layout::kOnHandPartCount; ++part) {
      if (part > 1) out_ += ',';
      AppendNumber(out_, onHand.Parts[part - 1]);
    }
    out_ += "],\"movement_codes\":[";
    for (int slot = 1; slot <= layout::kMovementCodeCount; ++slot) {
      if (slot > 1) out_ += ',';
      AppendText(MovementCode(bytes, slot));
    }
    out_ += ']';
    if (raw_) {
      out_ += ",\"raw\":\"";
      AppendBase64(out_, bytes, layout::kRecordLength);
      out_ += '"';
    }
    out_ += "}\n";
    return RowDone();
  }

 private:
  void AppendTextMember(std::string_view name, std::string_view text) {
    out_ += ",\"";
    out_ += name;
    out_ += "\":";
    AppendText(text);
  }

  void AppendText(std::string_view text) {
    // Converted to UTF-8 first, then escaped. text_ is scratch space that keeps its room from one
    // text to the next.
    text_.clear();
    AppendCp437AsUtf8(text_, text);
    AppendJsonString(out_, text_);
  }
};

// Messages about single index entries, each kind shown a limited number of
// times and then counted.
class EntryFaults {
 public:
  EntryFaults(const Database& db, std::FILE* err) : db_(db), err_(err) {}

  void Add(int kind, int index, const WalkEntry& entry, const std::string& message) {
    ++total_;
    // Counting goes on past the limit: of 25 entries of one kind, 20 are printed and Summarize()
    // reports 5 more. `kind` indexes counts_, so a further kind needs a larger array.
    if (++counts_[static_cast<size_t>(kind)] > kMessagesShown) return;
    std::fprintf(err_, "stockdb export: %s: page %d, item %d: %s\n", FileName(1 + index).c_str(), entry.Page,
                 entry.Item, message.c_str());
  }

  void OutOfRange(int index, const WalkEntry& entry) {
    Add(0, index, entry,
        "names record " + std::to_string(entry.RecordNumber) + ", which " + FileName(kDataFile) +
            " does not have (it has records 1.." + std::to_string(db_.Data().RecordCount - 1) +
            "); the entry is left out");
  }

  void Repeated(int index, const WalkEntry& entry) {
    Add(1, index, entry,
        "names record " + std::to_string(entry.RecordNumber) + " a second time; its row is written once");
  }

  // Whatever was not shown, as a count; true when there was any fault.
  bool Summarize() const {
    for (const int64_t count : counts_) {
      if (count > kMessagesShown) {
        std::fprintf(err_, "stockdb export: %lld more entries like the above; %s\n",
                     static_cast<long long>(count - kMessagesShown), CheckHint(db_).c_str());
      }
    }
    return total_ > 0;
  }

 private:
  const Database& db_;
  std::FILE* err_;
  std::array<int64_t, 2> counts_{};
  int64_t total_ = 0;
};

// RecordCount includes record 0, which is not exported: a count of 501 allows 1..500. The visitors
// must ask this before they use a record number as an index into their bit vectors, which do not
// check the range.
bool ValidRecord(const StockFile& data, int32_t record) { return record >= 1 && record < data.RecordCount; }

// Index order: each entry's record becomes a row as the walk reaches it.
class IndexRows final : public WalkVisitor {
 public:
  IndexRows(const Database& db, int index, RowWriter& writer, EntryFaults& faults)
      : data_(db.Data()),
        index_(index),
        writer_(writer),
        faults_(faults),
        written_(static_cast<size_t>(data_.RecordCount), false) {}

  void Entry(const WalkEntry& entry) override {
    // Entry() has no way to stop the walk, so after a failed write the remaining entries are
    // passed over and RunExport asks Failed() afterwards.
    if (failed_) return;
    if (!ValidRecord(data_, entry.RecordNumber)) {
      faults_.OutOfRange(index_, entry);
      return;
    }
    const auto record = static_cast<size_t>(entry.RecordNumber);
    if (written_[record]) {
      faults_.Repeated(index_, entry);
      return;
    }
    written_[record] = true;
    if (!writer_.Row(entry.RecordNumber, data_.Record(entry.RecordNumber))) {
      failed_ = true;
      return;
    }
    // Entries left out as out of range or repeated are not counted, so they show up as a
    // difference from the walk's own entry count.
    ++rows_;
  }

  bool Failed() const { return failed_; }
  int64_t Rows() const { return rows_; }

 private:
  const StockFile& data_;
  int index_;
  RowWriter& writer_;
  EntryFaults& faults_;
  std::vector<bool> written_;
  bool failed_ = false;
  int64_t rows_ = 0;
};

// Rows in record order: the walks only mark the records the indexes name.
class NamedRecords final : public WalkVisitor {
 public:
  NamedRecords(const StockFile& data, EntryFaults& faults)
      : data_(data), faults_(faults), named_(static_cast<size_t>(data.RecordCount), false) {}

  // Within one index a record named twice is a fault; across indexes every
  // record is named once by each.
  void Walking(int index, bool repeatsAreFaults) {
    // To be called before each walk, since messages name this index. named_ and count_ carry over
    // between walks: two indexes that both name record 7 add one to Count(), which is therefore
    // the size of their union.
    index_ = index;
    repeatsAreFaults_ = repeatsAreFaults;
  }

  void Entry(const WalkEntry& entry) override {
    if (!ValidRecord(data_, entry.RecordNumber)) {
      faults_.OutOfRange(index_, entry);
      return;
    }
    const auto record = static_cast<size_t>(entry.RecordNumber);
    if (named_[record]) {
      if (repeatsAreFaults_) faults_.Repeated(index_, entry);
      return;
    }
    named_[record] = true;
    ++count_;
  }

  bool Named(int64_t record) const { return named_[static_cast<size_t>(record)]; }
  int64_t Count() const { return count_; }

 private:
  const StockFile& data_;
  EntryFaults& faults_;
  std::vector<bool> named_;
  int index_ = 0;
  bool repeatsAreFaults_ = false;
  int64_t count_ = 0;
};

// The walks' structural errors; warnings (underfull pages) are no fault of
// the export's rows and stay for `stockdb check`.
bool PrintWalkErrors(const Database& db, const Findings& findings, std::FILE* err) {
  if (findings.TotalErrors() == 0) return false;
  int64_t shown = 0;
  for (const Finding& finding : findings.Kept()) {
    if (finding.Level != Severity::kError) continue;
    // Still counted when not printed: 27 errors give 20 lines and then "7 more".
    if (++shown > kMessagesShown) continue;
    std::fprintf(err, "stockdb export: %s\n", FormatFinding(finding).c_str());
  }
  if (shown > kMessagesShown) {
    std::fprintf(err, "stockdb export: %lld more index errors; %s\n", static_cast<long long>(shown - kMessagesShown),
                 CheckHint(db).c_str());
  }
  return true;
}

std::unique_ptr<RowWriter> MakeWriter(const ExportOptions& options, Destination& destination, std::FILE* err) {
  switch (options.Format) {
    case ExportFormat::kCsv: {
      auto writer = std::make_unique<CsvWriter>(destination, options.Raw);
      if (!writer->Header()) return nullptr;
      return writer;
    }
    case ExportFormat::kJson: return std::make_unique<JsonWriter>(destination, options.Raw);
    case ExportFormat::kSqlite:
      // Closing any descriptor of a file drops the process's POSIX locks on it, which SQLite may
      // be holding, so this one is closed before SQLite opens the file, not after.
      destination.CloseForOthers();
      return OpenSqliteWriter(destination.TempPath(), destination.Shown(), options.Raw, err);
  }
  return nullptr;
}

}  // namespace

int RunExport(const Database& db, const ExportOptions& options, std::FILE* err) {
  const bool byIndex = options.Order >= 0 && options.Order < kIndexCount;
  if (!byIndex && options.Order != kRecordOrder) {
    std::fprintf(err, "stockdb export: --order takes code, description, type or record\n");
    return 1;
  }
  if (options.Format == ExportFormat::kSqlite && options.Output.empty()) {
    std::fprintf(err,
                 "stockdb export: a SQLite database cannot go to standard output; name the file with --output FILE\n");
    return 1;
  }
  Destination destination(options, err);
  if (!destination.Check(db)) return 1;

  const StockFile& data = db.Data();
  if (!data.Usable()) {
    std::fprintf(err, "stockdb export: %s cannot be read: %s; %s\n", data.Path.c_str(), WhyUnusable(data).c_str(),
                 CheckHint(db).c_str());
    return 1;
  }
  if (byIndex && !db.Index(options.Order).Usable()) {
    const StockFile& index = db.Index(options.Order);
    std::fprintf(err, "stockdb export: %s cannot be read: %s; %s, and --order record exports without it\n",
                 index.Path.c_str(), WhyUnusable(index).c_str(), CheckHint(db).c_str());
    return 1;
  }

  if (!destination.Create()) return 1;
  // Declared after `destination` and so destroyed before it: on an early return the writer lets go
  // of the temporary file before the Destination removes it. A null writer has already reported
  // its reason.
  const std::unique_ptr<RowWriter> writer = MakeWriter(options, destination, err);
  if (writer == nullptr) return 1;

  EntryFaults faults(db, err);
  Findings findings;
  int64_t rows = 0;
  int64_t entries = 0;
  bool unreadIndex = false;
  // A SQLite table keeps its rows by record number whatever order they come
  // in, and takes them fastest in that order: the index only selects them.
  if (byIndex && options.Format != ExportFormat::kSqlite) {
    IndexRows visitor(db, options.Order, *writer, faults);
    // The walk's count takes in the entries the visitor leaves out, which is what makes the
    // comparison with `rows` further down meaningful.
    entries = WalkIndex(db, options.Order, visitor, findings).Entries;
    if (visitor.Failed()) return 1;
    rows = visitor.Rows();
  } else {
    NamedRecords named(data, faults);
    if (byIndex) {
      named.Walking(options.Order, true);
      entries = WalkIndex(db, options.Order, named, findings).Entries;
    } else {
      for (int index = 0; index < kIndexCount; ++index) {
        if (!db.Index(index).Usable()) {
          std::fprintf(err, "stockdb export: %s cannot be read: %s; the records only it names are left out\n",
                       db.Index(index).Path.c_str(), WhyUnusable(db.Index(index)).c_str());
          unreadIndex = true;
          continue;
        }
        named.Walking(index, false);
        WalkIndex(db, index, named, findings);
      }
      // The loop below writes one row for each named record, so in record order `rows` equals this
      // by construction, and only the data file's own count can differ.
      entries = named.Count();
    }
    for (int64_t record = 1; record < data.RecordCount; ++record) {
      if (!named.Named(record)) continue;
      if (!writer->Row(record, data.Record(record))) return 1;
      ++rows;
    }
  }
  // Finish() sends out the last buffered rows or completes the database, so Complete() must come
  // second and only after success; otherwise an incomplete file would get the final name. Past
  // this line the output stays, whatever faults are found.
  if (!writer->Finish() || !destination.Complete()) return 1;

  bool faulty = faults.Summarize();
  // The call stands left of || so that it runs even when `faulty` is already true; the other way
  // round its messages would be skipped.
  faulty = PrintWalkErrors(db, findings, err) || faulty;
  faulty = unreadIndex || faulty;
  const int64_t used = data.UsedRecords();
  // With 100 entries of which 2 name records out of range, 98 rows are written, and the mismatch
  // is reported even if the data file also counts 98 in use.
  if (rows != entries || rows != used) {
    const std::string walked = byIndex ? FileName(1 + options.Order) + " has " + std::to_string(entries) + " entries"
                                       : "the indexes name " + std::to_string(entries) + " records";
    std::fprintf(err, "stockdb export: wrote %lld rows, but %s and %s counts %lld records in use; %s\n",
                 static_cast<long long>(rows), walked.c_str(), FileName(kDataFile).c_str(),
                 static_cast<long long>(used), CheckHint(db).c_str());
    faulty = true;
  }
  if (faulty && !destination.ToStdout()) {
    std::fprintf(err, "stockdb export: %s holds what could be read\n", destination.Shown().c_str());
  }
  // 0 means that every check agreed; 1 covers both a refused or failed export and a completed one
  // with faults, which the message above tells apart when the output is a file.
  return faulty ? 1 : 0;
}

}  // namespace stockdb
