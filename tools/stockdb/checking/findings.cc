/*
 * Collects the findings of a check and renders them as text lines or as one JSON object. Add
 * counts every finding, but keeps only those that the limit per file and kind admits and tallies
 * the others. Both output forms take the place of a finding from PlaceParts, so they name pages,
 * items and records alike. FAT findings are counted apart from those of the database files.
 */
#include "tools/stockdb/checking/findings.h"

#include "tools/stockdb/database/database.h"
#include "tools/stockdb/database/json_text.h"

namespace stockdb {
namespace {

// The plural just adds an s: "1 error", "0 errors", "2 errors".
std::string Count(int64_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

std::string_view LevelName(Severity level) { return level == Severity::kError ? "error" : "warning"; }

// The members a finding and a kind left out both begin with.
void AppendJsonOpening(std::string& out, FileId file, Severity level, std::string_view kind, Where at) {
  if (at == Where::kFat) {
    out += "{\"fat\":true";
  } else {
    out += "{\"file\":";
    AppendJsonString(out, SpecOf(file).Name);
  }
  out += ",\"severity\":";
  AppendJsonString(out, LevelName(level));
  out += ",\"kind\":";
  AppendJsonString(out, kind);
}

int64_t Sum(const PerFile<int64_t>& counts) {
  int64_t sum = 0;
  for (int64_t n : counts) sum += n;
  return sum;
}

}  // namespace

int64_t Findings::TotalErrors() const { return Sum(errors_) + fatErrors_; }
int64_t Findings::TotalWarnings() const { return Sum(warnings_) + fatWarnings_; }

// Counting comes before the limit, so the totals include the findings that are not kept.
void Findings::Add(Finding finding) {
  if (finding.At == Where::kFat) {
    ++(finding.Level == Severity::kError ? fatErrors_ : fatWarnings_);
  } else {
    (finding.Level == Severity::kError ? errors_ : warnings_)[finding.File]++;
  }
  if (shown_.Admit({finding.File, finding.Kind})) {
    kept_.push_back(std::move(finding));
    return;
  }
  // One tally per file and kind: if 2 of a kind are kept, 5 such findings leave one tally with a
  // Count of 3.
  for (LeftOut& left : omitted_) {
    if (left.File == finding.File && left.Kind == finding.Kind) {
      ++left.Count;
      return;
    }
  }
  omitted_.push_back({finding.File, finding.Kind, finding.Level, 1});
}

namespace {

// Where in its file a finding is, as named parts: none for the file as a
// whole; "header"; "page" and maybe "item"; "record". The header's part has
// no number.
struct PlacePart {
  std::string_view Name;
  // Negative means no number, so 0 can still be printed as one.
  int64_t Number = -1;
};

// Fills `parts` from the front and returns how many are in use. Item 0 stands for the page as a
// whole, so only a positive item adds a second part. FAT findings yield none, and the callers
// write their number themselves.
int PlaceParts(const Finding& f, PlacePart (&parts)[2]) {
  switch (f.At) {
    case Where::kFile: return 0;
    case Where::kHeader: parts[0] = {"header"}; return 1;
    case Where::kPage:
      parts[0] = {"page", f.Number};
      parts[1] = {"item", f.Item};
      return f.Item > 0 ? 2 : 1;
    case Where::kRecord: parts[0] = {"record", f.Number}; return 1;
    case Where::kFat: return 0;
  }
  return 0;
}

}  // namespace

// Page 7, item 3 of a file gives "NAME: page 7, item 3: error: MESSAGE"; a finding on the whole
// file goes from the name straight to the level.
std::string FormatFinding(const Finding& f) {
  std::string line = f.At == Where::kFat ? "FAT " + std::to_string(f.Number) : std::string(SpecOf(f.File).Name);
  PlacePart parts[2];
  const int count = PlaceParts(f, parts);
  for (int i = 0; i < count; ++i) {
    line += i == 0 ? ": " : ", ";
    line += parts[i].Name;
    if (parts[i].Number >= 0) line += " " + std::to_string(parts[i].Number);
  }
  line += ": ";
  line += LevelName(f.Level);
  line += ": ";
  line += f.Message;
  return line;
}

std::string LeftOutLine(const Findings::LeftOut& left) {
  return std::string(SpecOf(left.File).Name) + ": " + std::string(LevelName(left.Level)) + ": " +
         std::to_string(left.Count) + " more like the above (" + std::string(left.Kind) + "); --all lists them";
}

std::string SummaryLine(const Findings& findings) {
  std::string line;
  for (FileId file : kAllFiles) {
    // The separator is left out before kData alone, which therefore has to come first in
    // kAllFiles; the JSON below relies on the same order.
    if (file != FileId::kData) line += "; ";
    line += std::string(SpecOf(file).Name) + " " + Count(findings.Errors(file), "error") + ", " +
            Count(findings.Warnings(file), "warning");
  }
  if (findings.FatErrors() + findings.FatWarnings() > 0) {
    line += "; FAT " + Count(findings.FatErrors(), "error") + ", " + Count(findings.FatWarnings(), "warning");
  }
  return line;
}

std::string FindingsJson(const Findings& findings, std::string_view directory) {
  std::string out = "{\"database\":";
  AppendJsonString(out, directory);
  out += ",\"errors\":" + std::to_string(findings.TotalErrors());
  out += ",\"warnings\":" + std::to_string(findings.TotalWarnings());
  out += ",\"files\":{";
  for (FileId file : kAllFiles) {
    if (file != FileId::kData) out += ',';
    AppendJsonString(out, SpecOf(file).Name);
    out += ":{\"errors\":" + std::to_string(findings.Errors(file)) +
           ",\"warnings\":" + std::to_string(findings.Warnings(file)) + "}";
  }
  out += "}";
  // Present only when the FAT has findings, so a reader must take its absence as zero.
  if (findings.FatErrors() + findings.FatWarnings() > 0) {
    out += ",\"fat\":{\"errors\":" + std::to_string(findings.FatErrors()) +
           ",\"warnings\":" + std::to_string(findings.FatWarnings()) + "}";
  }
  out += ",\"findings\":[";
  bool first = true;
  for (const Finding& f : findings.Kept()) {
    if (!first) out += ',';
    first = false;
    AppendJsonOpening(out, f.File, f.Level, f.Kind, f.At);
    if (f.At == Where::kFat) out += ",\"copy\":" + std::to_string(f.Number);
    PlacePart parts[2];
    const int count = PlaceParts(f, parts);
    for (int i = 0; i < count; ++i) {
      out += ",\"";
      out += parts[i].Name;
      // A part without a number still needs a value: the header becomes "header":true, while page
      // 7 becomes "page":7.
      out += "\":" + (parts[i].Number >= 0 ? std::to_string(parts[i].Number) : std::string("true"));
    }
    out += ",\"message\":";
    AppendJsonString(out, f.Message);
    out += '}';
  }
  // The totals at the top already include these counts, so a reader must not add them again.
  out += "],\"left_out\":[";
  first = true;
  for (const auto& left : findings.Omitted()) {
    if (!first) out += ',';
    first = false;
    AppendJsonOpening(out, left.File, left.Level, left.Kind, Where::kFile);
    out += ",\"count\":" + std::to_string(left.Count) + "}";
  }
  out += "]}\n";
  return out;
}

}  // namespace stockdb
