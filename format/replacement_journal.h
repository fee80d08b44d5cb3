// The journal stockdb writes beside a database while it puts new files in
// place (tools/stockdb/writing/journal.h writes it, recovery.h turns back
// by it): what the reports and stockdb both need to know of it, kept here
// so that the two tell it alike and neither links the other.
//
// Its name is fixed, an 8.3 name that no stock file or backup has, found in
// any case as DOS finds names. Its text ends with the line "end": a journal
// without that ending was torn in the writing, before any file was touched,
// and means nothing (recovery drops it); one with it means a replacement
// began and did not end, and the directory may hold old and new files
// together until stockdb turns them back.
#pragma once

#include <string_view>

namespace format {

inline constexpr char kJournalName[] = "STOCKDB.JNL";
// The last line, without its line end.
inline constexpr std::string_view kJournalLastLine = "end";
// What a whole journal's text ends with: the last line on a line of its own.
inline constexpr std::string_view kJournalEnding = "\nend\n";
static_assert(kJournalEnding.substr(1, kJournalLastLine.size()) == kJournalLastLine);

// Whether a journal's text, or just its last kJournalEnding.size() bytes,
// ends as a whole journal does.
constexpr bool JournalIsWhole(std::string_view text) {
  return text.size() >= kJournalEnding.size() && text.substr(text.size() - kJournalEnding.size()) == kJournalEnding;
}

}  // namespace format
