/*
 * Builds the report on a database's files, as text for each file or as one JSON object, and prints
 * nothing itself. RunInfo takes the files in order: header check first, then a walk of the tree
 * for an index that is usable, then Text or Json renders the FileInfo gathered. In text mode a
 * usable data file also gets CodePageText, which walks the description index again to pick sample
 * descriptions. Damage does not stop the report: an absent or unusable file sets Unreadable and
 * the loop goes on.
 */
#include "tools/stockdb/commands/info.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>

#include "format/index_page.h"
#include "format/stock_layout.h"
#include "text/code_page.h"
#include "text/record_code_page.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/checking/index_walk.h"
#include "tools/stockdb/database/json_text.h"
#include "tools/stockdb/database/text.h"

namespace stockdb {
namespace {

// WalkIndex needs a visitor, but the shape figures come back in its WalkResult, so the entries
// themselves are ignored.
class CountOnly : public WalkVisitor {
 public:
  void Entry(const WalkEntry&) override {}
};

// The descriptions whose bytes two code pages read most differently, in
// the order of the description index: what info shows so that a user sees
// by looking which code page the texts are in.
class CodePageWitnesses : public WalkVisitor {
 public:
  static constexpr int kShown = 3;
  struct Witness {
    int32_t RecordNumber = 0;
    int Differing = 0;  // bytes whose letters differ
  };

  CodePageWitnesses(const StockFile& data, text::CodePage chosen, text::CodePage other)
      : data_(data), chosen_(chosen), other_(other) {}

  // Scores one description by the bytes that the two code pages map to different characters. Byte
  // 0x41 is A in both 437 and 850 and adds nothing; 0x9B is a cent sign in 437 and ø in 850 and
  // adds one.
  void Entry(const WalkEntry& entry) override {
    const uint8_t* record = data_.Record(entry.RecordNumber);
    // An index entry may name a record the data file does not have, or record 0, the header, which
    // holds no description.
    if (record == nullptr || entry.RecordNumber == 0) return;
    int differing = 0;
    for (const char c : format::stock_layout::CountedText(record, format::stock_layout::kDescriptionOffset)) {
      const auto byte = static_cast<uint8_t>(c);
      differing += text::CodePageToUnicode(chosen_, byte) != text::CodePageToUnicode(other_, byte) ? 1 : 0;
    }
    if (differing == 0) return;
    // A faulty index can name one record twice; it must not fill two places.
    for (const Witness& w : shown_) {
      if (w.RecordNumber == entry.RecordNumber) return;
    }
    // Kept most differing first, the first met of equals before the rest.
    int at = kShown;
    while (at > 0 && shown_[at - 1].Differing < differing) --at;
    // With 5, 3, 2 shown, a new 3 stops at place 2 and pushes out the 2; a new 2 passes nobody,
    // stays at kShown and is dropped.
    if (at == kShown) return;
    // Runs from the end down, so that each witness is moved before its place is overwritten.
    for (int i = kShown - 1; i > at; --i) shown_[i] = shown_[i - 1];
    shown_[at] = {entry.RecordNumber, differing};
  }

  const Witness (&Shown() const)[kShown] { return shown_; }

 private:
  const StockFile& data_;
  text::CodePage chosen_;
  text::CodePage other_;
  // Places not yet filled keep Differing 0 and stand after the filled ones.
  Witness shown_[kShown];
};

// The code page the texts were read in, and the descriptions where it
// differs most from 437 (from 850 when it is 437: the code page of most of
// Europe, and so the likeliest mistake).
void CodePageText(const Database& db, std::string& out) {
  const text::CodePage chosen = text::RecordCodePage();
  const text::CodePage other = chosen == text::CodePage::k437 ? text::CodePage::k850 : text::CodePage::k437;
  char line[96];
  std::snprintf(line, sizeof line, "  %-15s %d (--codepage or STOCK_CODEPAGE chooses; 437 unless told)\n", "code page",
                text::CodePageNumber(chosen));
  out += line;
  const StockFile& index = db.Index(IndexId::kDescription);
  // The code page line stands alone when there is no text to sample.
  if (!db.Data().Usable() || !index.Usable()) return;
  CodePageWitnesses witnesses(db.Data(), chosen, other);
  // The faults of this walk are not reported from here: RunInfo walks the same index for its own
  // count.
  Findings walkFaults(1);
  WalkIndex(db, IndexId::kDescription, witnesses, walkFaults);
  for (const CodePageWitnesses::Witness& w : witnesses.Shown()) {
    // The witnesses are sorted, so the first empty place ends them.
    if (w.Differing == 0) break;
    const std::string_view description =
        format::stock_layout::CountedText(db.Data().Record(w.RecordNumber), format::stock_layout::kDescriptionOffset);
    std::snprintf(line, sizeof line, "  record %-8d ", static_cast<int>(w.RecordNumber));
    out += line;
    out += Quoted(description, chosen);
    out += " (in " + std::to_string(text::CodePageNumber(other)) + ": " + Quoted(description, other) + ")\n";
  }
}

// Walk and Faults keep their zeros for the data file and for an index too damaged to walk.
struct FileInfo {
  const StockFile* File;
  WalkResult Walk;
  int64_t Faults = 0;
};

std::string Percent(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Items held as a percentage of what the reached pages could hold: three pages with one and a half
// pages' worth of items give 50. No page reached gives 0 rather than a division by zero.
double Fill(const WalkResult& walk) {
  if (walk.PagesReached == 0) return 0;
  return 100.0 * static_cast<double>(walk.ItemsInPages) / (static_cast<double>(walk.PagesReached) * format::PageItemCapacity);
}

void Text(const FileInfo& info, std::string& out) {
  const StockFile& f = *info.File;
  out += f.Path;
  out += '\n';
  const auto row = [&out](const char* name, const std::string& value) {
    char label[32];
    std::snprintf(label, sizeof label, "  %-15s ", name);
    out += label;
    out += value;
    out += '\n';
  };
  row("size", std::to_string(f.Image.Size()) + " bytes");
  // The header's own length is shown; the expected one is added only when the file is unusable.
  row("record length", std::to_string(f.Header.RecordLength) +
                           (f.Usable() ? "" : " (expected " + std::to_string(f.RecordLength) + ")"));
  row("records", std::to_string(f.RecordCount) + " (the header included)");
  row("FreeHead", std::to_string(f.Header.FreeHead));
  row("FreeCount", std::to_string(f.Header.FreeCount));
  row("used records", std::to_string(f.UsedRecords()));
  if (!f.IsIndex()) return;
  row("key length", std::to_string(f.Spec->KeyLength));
  row("root page", std::to_string(f.Header.RootPage));
  row("depth", std::to_string(info.Walk.Depth));
  // Record 0 is the header, so 41 records make 40 pages; an empty file gives 0, not -1.
  row("pages", std::to_string(f.RecordCount > 0 ? f.RecordCount - 1 : 0) + " (" +
                   std::to_string(info.Walk.PagesReached) + " in the tree)");
  row("entries", std::to_string(info.Walk.Entries));
  if (info.Walk.PagesReached > 0) {
    row("fill", Percent(Fill(info.Walk)) + "% (" + std::to_string(info.Walk.FewestItems) + " to " +
                    std::to_string(info.Walk.MostItems) + " items a page)");
  }
  if (info.Faults > 0) row("faults", std::to_string(info.Faults) + " (stockdb check names them)");
}

// Unlike Text, writes fill and faults for an index even when they are zero, so a reader finds the
// same keys for each index present.
void Json(const FileInfo& info, std::string& out) {
  const StockFile& f = *info.File;
  out += "{\"path\":";
  AppendJsonString(out, f.Path);
  out += ",\"size\":" + std::to_string(f.Image.Size());
  out += ",\"record_length\":" + std::to_string(f.Header.RecordLength);
  out += ",\"expected_record_length\":" + std::to_string(f.RecordLength);
  out += ",\"records\":" + std::to_string(f.RecordCount);
  out += ",\"free_head\":" + std::to_string(f.Header.FreeHead);
  out += ",\"free_count\":" + std::to_string(f.Header.FreeCount);
  out += ",\"used_records\":" + std::to_string(f.UsedRecords());
  if (f.IsIndex()) {
    out += ",\"key_length\":" + std::to_string(f.Spec->KeyLength);
    out += ",\"root_page\":" + std::to_string(f.Header.RootPage);
    out += ",\"depth\":" + std::to_string(info.Walk.Depth);
    out += ",\"pages\":" + std::to_string(f.RecordCount > 0 ? f.RecordCount - 1 : 0);
    out += ",\"pages_in_tree\":" + std::to_string(info.Walk.PagesReached);
    out += ",\"entries\":" + std::to_string(info.Walk.Entries);
    out += ",\"fill_percent\":" + Percent(Fill(info.Walk));
    out += ",\"fewest_items\":" + std::to_string(info.Walk.FewestItems);
    out += ",\"most_items\":" + std::to_string(info.Walk.MostItems);
    out += ",\"faults\":" + std::to_string(info.Faults);
  }
  out += '}';
}

}  // namespace

InfoReport RunInfo(const Database& db, bool json) {
  InfoReport report;
  std::string doc = "{\"database\":";
  AppendJsonString(doc, db.Directory);
  doc += ",\"files\":{";
  for (const StockFile& f : db.Files) {
    InfoReport::FileReport& said = report.Files.emplace_back();
    Findings found;
    // Runs before the test for absence, so that a missing file's errors are reported too.
    CheckHeader(f, found);
    bool unreadable = !f.Usable();
    for (const Finding& finding : found.Kept()) {
      if (finding.Level == Severity::kError) said.Errors.push_back(FormatFinding(finding));
    }
    // The comma goes before each file but the data file, so the JSON is well formed only while the
    // data file comes first in db.Files.
    if (f.Spec->Id != FileId::kData) doc += ',';
    AppendJsonString(doc, f.Spec->Name);
    doc += ':';
    if (!f.Present) {
      report.Unreadable = true;
      doc += "null";
      continue;
    }
    FileInfo info{&f, {}, 0};
    if (f.IsIndex() && f.Usable()) {
      CountOnly visitor;
      // Only the error total is read from these findings; naming them is left to stockdb check.
      Findings walkFaults(1);
      info.Walk = WalkIndex(db, IndexOf(f.Spec->Id), visitor, walkFaults);
      info.Faults = walkFaults.TotalErrors();
    }
    // A file that is present but unusable is still described below from what its header says.
    if (unreadable) report.Unreadable = true;
    if (json) {
      Json(info, doc);
    } else {
      Text(info, said.Text);
      if (f.Spec->Id == FileId::kData && f.Usable()) CodePageText(db, said.Text);
    }
  }
  doc += "}}\n";
  // In text mode doc has names without values and is dropped.
  if (json) report.Json = std::move(doc);
  return report;
}

}  // namespace stockdb
