#include "tools/stockdb/commands/info.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>

#include "format/index_page.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/checking/index_walk.h"
#include "tools/stockdb/database/json_text.h"

namespace stockdb {
namespace {

class CountOnly : public WalkVisitor {
 public:
  void Entry(const WalkEntry&) override {}
};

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
  row("pages", std::to_string(f.RecordCount > 0 ? f.RecordCount - 1 : 0) + " (" +
                   std::to_string(info.Walk.PagesReached) + " in the tree)");
  row("entries", std::to_string(info.Walk.Entries));
  if (info.Walk.PagesReached > 0) {
    row("fill", Percent(Fill(info.Walk)) + "% (" + std::to_string(info.Walk.FewestItems) + " to " +
                    std::to_string(info.Walk.MostItems) + " items a page)");
  }
  if (info.Faults > 0) row("faults", std::to_string(info.Faults) + " (stockdb check names them)");
}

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
    CheckHeader(f, found);
    bool unreadable = !f.Usable();
    for (const Finding& finding : found.Kept()) {
      if (finding.Level == Severity::kError) said.Errors.push_back(FormatFinding(finding));
    }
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
      Findings walkFaults(1);
      info.Walk = WalkIndex(db, IndexOf(f.Spec->Id), visitor, walkFaults);
      info.Faults = walkFaults.TotalErrors();
    }
    if (unreadable) report.Unreadable = true;
    if (json) {
      Json(info, doc);
    } else {
      Text(info, said.Text);
    }
  }
  doc += "}}\n";
  if (json) report.Json = std::move(doc);
  return report;
}

}  // namespace stockdb
