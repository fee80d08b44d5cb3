/*
 * Writes the record of a file replacement, and finds and reads it back in a later run.
 * WriteJournal turns its entries into text through JournalText and succeeds only once the
 * directory is flushed too. The way back is FindJournal, ReadJournalText, then ParseJournal, each
 * clearing its result before it starts. Writer and parser share one line format (a fixed first
 * line, lines of five tab-separated fields, a fixed ending), so a change to one needs the same
 * change in the other.
 */
#include "tools/stockdb/writing/journal.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include "format/replacement_journal.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "text/name_case.h"
#include "tools/stockdb/writing/file_steps.h"

namespace stockdb {
namespace {

using base::Status;

constexpr std::string_view kFirstLine = "stockdb put-in-place journal 1";
constexpr std::string_view kLastLine = format::kJournalLastLine;
constexpr std::string_view kHadOld = "old";
constexpr std::string_view kHadNone = "none";

// A name the journal may hold: one part of a path, nothing that could reach
// outside its directory, nothing that would break its lines.
bool PlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Tab and newline separate the journal's fields and lines: a name holding one would come back
    // from Split as two.
    if (c == '\t' || c == '\n' || platform::IsPathSeparator(c)) return false;
  }
  // A drive prefix, as in "C:NAME", holds no separator, so the loop above lets it through.
  return !platform::StartsWithDrive(name);
}

// Empty parts are kept, so "a\t\tb" gives three, the middle one empty. The parts are views into
// `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::string JournalName(const std::string& likeName) {
  std::string name(format::kJournalName);
  // The first lower-case letter found turns the whole name to lower case and ends the search; a
  // name without one leaves the upper-case form.
  for (char c : likeName) {
    if (c < 'a' || c > 'z') continue;
    for (char& n : name) n = n >= 'A' && n <= 'Z' ? static_cast<char>(n - 'A' + 'a') : n;
    break;
  }
  return name;
}

std::string NameInDirectory(const std::string& path) { return path.substr(platform::NameStart(path)); }

std::string InDirectory(const std::string& directory, const std::string& name) {
  return platform::JoinPath(directory, name);
}

std::string JournalText(std::span<const JournalEntry> entries) {
  std::string text(kFirstLine);
  text += '\n';
  for (const JournalEntry& e : entries) {
    text += "replace\t" + e.Temporary + '\t' + e.Target + '\t' + e.Backup + '\t' +
            std::string(e.HadOld ? kHadOld : kHadNone) + '\n';
  }
  text += kLastLine;
  text += '\n';
  return text;
}

Status WriteJournal(const std::string& path, const std::string& directory, std::span<const JournalEntry> entries) {
  // All names are checked before the file is created, so a refused name leaves nothing on disk.
  for (const JournalEntry& e : entries) {
    if (!PlainName(e.Temporary) || !PlainName(e.Target) || !PlainName(e.Backup)) {
      return Status::Invalid("a name the journal cannot hold", path);
    }
  }
  const std::string text = JournalText(entries);
  platform::FileSystem& files = *platform::Files();
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (Status written = WriteNewFile(path, bytes, files.NewFileMode()); !written.IsOk()) return written;
  // Flushing the file alone does not make its directory entry durable: after a power cut the
  // journal could be missing while old files had already been touched.
  if (Status flushed = files.SyncDirectory(directory); !flushed.IsOk()) {
    // Best effort: the flush's failure is the one said.
    files.Remove(path).IgnoreError();
    return flushed;
  }
  return Status::Ok();
}

Status FindJournal(const std::string& directory, std::string* path) {
  path->clear();
  std::vector<std::string> names;
  if (Status listed = platform::Files()->ListDirectory(directory.empty() ? "." : directory, &names); !listed.IsOk()) {
    return listed;
  }
  // The first match in listing order is taken, with the spelling the directory has.
  for (const std::string& name : names) {
    if (text::SameNameWithoutCase(name, format::kJournalName)) {
      *path = InDirectory(directory, name);
      break;
    }
  }
  return Status::Ok();
}

Status ReadJournalText(const std::string& path, std::string* text) {
  text->clear();
  std::unique_ptr<platform::File> file;
  if (Status opened = platform::Files()->OpenForReading(path, &file); !opened.IsOk()) return opened;
  uint64_t size = 0;
  if (Status sized = file->Size(&size); !sized.IsOk()) return sized;
  // A journal names a few files: anything much larger is not one.
  if (size > 64 * 1024) return Status::Damaged("not a journal stockdb writes", path);
  // The string gets its full length first, as ReadAll writes straight into its buffer.
  text->assign(static_cast<size_t>(size), '\0');
  return ReadAll(*file, reinterpret_cast<uint8_t*>(text->data()), text->size(), 0);
}

Status ParseJournal(std::string_view text, const std::string& path, bool* complete,
                    std::vector<JournalEntry>* entries) {
  *complete = false;
  entries->clear();
  // The reports tell a whole journal by the same ending, and refuse to read
  // the database beside one.
  if (!format::JournalIsWhole(text)) return Status::Ok();  // torn before it was flushed: nothing was touched
  // The ending is cut off before the split, so whatever follows the first line must be a
  // replacement: a journal of two entries gives three lines here.
  std::vector<std::string_view> lines = Split(text.substr(0, text.size() - format::kJournalEnding.size()), '\n');
  if (lines.empty() || lines.front() != kFirstLine) return Status::Damaged("not a journal stockdb writes", path);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = Split(lines[i], '\t');
    // PlainName is asked again on reading, as the file may have been altered since: a name such as
    // "../X" must not lead a rollback out of the directory.
    if (fields.size() != 5 || fields[0] != "replace" || !PlainName(fields[1]) || !PlainName(fields[2]) ||
        !PlainName(fields[3]) || (fields[4] != kHadOld && fields[4] != kHadNone)) {
      // Entries already parsed are dropped, so that a caller cannot act on half a journal.
      entries->clear();
      return Status::Damaged("line " + std::to_string(i + 1) + " is not a journal's", path);
    }
    entries->push_back({std::string(fields[1]), std::string(fields[2]), std::string(fields[3]), fields[4] == kHadOld});
  }
  *complete = true;
  return Status::Ok();
}

}  // namespace stockdb
