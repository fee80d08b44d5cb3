/*
 * Recognises temporaries of ended runs by their names, then lists or removes them. On this machine
 * ProcessOf splits a name into a stem and a process id, the stem must be one stockdb uses, and
 * Ended must hold for the id before anything is touched. FindLeftovers applies these tests to
 * files, and RemoveLeftovers deletes what it returns; RemoveLeftoverDirectories applies them to
 * directories. Disk images follow another path: FindImageLeftovers looks up fixed names and has no
 * process to ask about. Places that cannot be listed or opened count as having no leftovers.
 */
#include "tools/stockdb/writing/leftovers.h"

#include <cstring>

#include "platform/file_system.h"
#include "platform/path.h"
#include "text/name_case.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/database/image_volume.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/journal.h"

namespace stockdb {
namespace {

// The process id in a temporary's name, which is `stem` followed by
// "<id>-" and six letters or digits; 0 where the name is no such one.
uint32_t ProcessOf(std::string_view name, std::string_view* stem) {
  // ".stockdat.dta.import-4711-a8Zq1x" is read from its end: six characters "a8Zq1x", a dash, the
  // digits "4711" back to the dash before them, and the stem ".stockdat.dta.import-", which keeps
  // its dash. The shortest name that passes has nine characters, such as "-1-abcdef".
  constexpr size_t kUnique = 6;
  if (name.size() < kUnique + 3 || name[name.size() - kUnique - 1] != '-') return 0;
  for (const char c : name.substr(name.size() - kUnique)) {
    const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric) return 0;
  }
  const std::string_view rest = name.substr(0, name.size() - kUnique - 1);
  const size_t dash = rest.rfind('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view digits = rest.substr(dash + 1);
  // Ten digits are enough for the largest 32-bit id, 4294967295, and cannot overflow the 64-bit
  // sum below. Refusing a leading zero also keeps id 0 free to mean "no such name".
  if (digits.empty() || digits.size() > 10 || digits[0] == '0') return 0;
  uint64_t id = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    id = id * 10 + static_cast<uint64_t>(c - '0');
  }
  if (id > UINT32_MAX) return 0;
  *stem = rest.substr(0, dash + 1);
  return static_cast<uint32_t>(id);
}

// Whether `stem` is one stockdb writes beside a database: ".NAME.import-",
// ".NAME.rebuild-", ".NAME.copy-" for a stock file's NAME in any case, or
// import's ".import-waiting-" and ".import-unnumbered-".
bool OursBeside(std::string_view stem) {
  // These two stems name no stock file, so they are matched whole.
  if (stem == ".import-waiting-" || stem == ".import-unnumbered-") return true;
  if (stem.empty() || stem[0] != '.') return false;
  for (const std::string_view purpose : {".import-", ".rebuild-", ".copy-"}) {
    // The stem must have at least one character between its leading dot and the purpose.
    // ".stockdat.dta.import-" has 21: without the dot and the 8 of ".import-", the 12 of
    // "stockdat.dta" remain.
    if (stem.size() <= purpose.size() + 1 || stem.substr(stem.size() - purpose.size()) != purpose) continue;
    const std::string_view file = stem.substr(1, stem.size() - purpose.size() - 1);
    for (const StockFileSpec& spec : StockFileSpecs()) {
      if (text::SameNameWithoutCase(file, spec.Name)) return true;
    }
  }
  return false;
}

// Whether the process that made a temporary named by `id` is over.
bool Ended(platform::FileSystem& files, uint32_t id) {
  // This run's own id never counts as ended, so a run cannot take away the temporaries it is still
  // using.
  return id != files.ProcessId() && !files.ProcessRunning(id);
}

}  // namespace

std::vector<Leftover> FindLeftovers(const std::string& directory) {
  platform::FileSystem& files = *platform::Files();
  std::vector<std::string> names;
  std::vector<Leftover> found;
  if (!files.ListDirectory(directory, &names).IsOk()) return found;
  for (const std::string& name : names) {
    std::string_view stem;
    const uint32_t id = ProcessOf(name, &stem);
    // The name is judged before the disk is asked about the file, so foreign files cost no look.
    // ProcessOf sets `stem` only when it returns an id, hence the order of the tests.
    if (id == 0 || !OursBeside(stem) || !Ended(files, id)) continue;
    Leftover leftover{InDirectory(directory, name), 0};
    platform::FileFacts facts;
    // A directory or other non-file with a fitting name is passed over, as is a file that vanished
    // since the listing.
    if (!files.Look(leftover.Path, &facts, false).IsOk() || facts.Kind != platform::FileKind::kFile) continue;
    leftover.Bytes = facts.Size;
    found.push_back(std::move(leftover));
  }
  return found;
}

SaidLines RemoveLeftovers(const std::string& directory, std::string_view command) {
  const std::string voice = "stockdb " + std::string(command) + ": ";
  SaidLines said;
  for (const Leftover& leftover : FindLeftovers(directory)) {
    // A failed removal is reported and the loop goes on, so one stubborn file does not keep the
    // others.
    if (const base::Status removed = platform::Files()->Remove(leftover.Path); !removed.IsOk()) {
      said.Err(voice + "cannot remove " + leftover.Path + ", left by an interrupted stockdb run: " +
               base::Describe(removed) + "; remove it by hand");
      continue;
    }
    said.Out(voice + "removed " + leftover.Path + " (" + RoughSize(leftover.Bytes) +
             "), left by an interrupted stockdb run");
  }
  return said;
}

std::vector<Leftover> FindImageLeftovers(const std::string& argument, const DatabasePlace& place) {
  std::vector<Leftover> found;
  ImageVolume image;
  if (!image.Open(argument, place.Image).IsOk()) return found;
  // Each stock file has one possible temporary name in an image, so a lookup for each replaces a
  // directory listing.
  for (const FileId id : kAllFiles) {
    const std::string name = DosFileName(id);
    const std::string temporary = ImageTemporaryName(name);
    fat::FileMap map;
    if (image.Volume().Find(temporary, &map).IsOk()) {
      found.push_back({fat::JoinImagePath(argument, temporary), map.Size, true});
    }
  }
  return found;
}

std::string LeftoverNote(const Leftover& leftover) {
  return "leftover " + leftover.Path + " from an interrupted stockdb run (" + RoughSize(leftover.Bytes) +
         "); the next import, rebuild or copy here" + (leftover.InImage ? " with --force" : "") + " removes it";
}

void RemoveLeftoverDirectories(const std::string& parent) {
  platform::FileSystem& files = *platform::Files();
  std::vector<std::string> names;
  if (!files.ListDirectory(parent, &names).IsOk()) return;
  for (const std::string& name : names) {
    std::string_view stem;
    const uint32_t id = ProcessOf(name, &stem);
    // The stem must be exactly "stockdb-", in this case: "stockdb-1234-ab12Cd" qualifies,
    // "my-stockdb-1234-ab12Cd" does not.
    if (id == 0 || stem != "stockdb-" || !Ended(files, id)) continue;
    const std::string path = InDirectory(parent, name);
    platform::FileFacts facts;
    // Only a directory of this user's own: another's is theirs to remove.
    if (!files.Look(path, &facts, false).IsOk() || facts.Kind != platform::FileKind::kDirectory) continue;
    if (!files.MayAccess(path, true).IsOk()) continue;
    // Only files are ever written there: one level to empty.
    std::vector<std::string> held;
    // Best effort: what cannot be removed now is found again next time.
    files.ListDirectory(path, &held).IgnoreError();
    for (const std::string& file : held) files.Remove(platform::JoinPath(path, file)).IgnoreError();
    files.RemoveDirectory(path).IgnoreError();
  }
}

std::string AfterTakingAway(const std::vector<std::string>& left, const std::string& place,
                            const std::string& unchanged) {
  // An empty `left` means that everything was taken away, and only then is the caller's own
  // wording true.
  if (left.empty()) return unchanged;
  std::string line = "the stock files are unchanged, but these new files could not be removed: ";
  for (size_t i = 0; i < left.size(); ++i) line += (i == 0 ? "" : ", ") + left[i];
  return line + " (remove them by hand, or the next import, rebuild or copy into " + place + " removes them)";
}

std::string RoughSize(uint64_t bytes) {
  // Units are powers of 1000, rounded half up: 1499 bytes give "1 KB", 1500 give "2 KB". The unit
  // is chosen before rounding, so 999999 bytes read "1000 KB", not "1 MB".
  constexpr uint64_t kKilo = 1000;
  if (bytes < kKilo) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < kKilo * kKilo) return std::to_string((bytes + kKilo / 2) / kKilo) + " KB";
  return std::to_string((bytes + kKilo * kKilo / 2) / (kKilo * kKilo)) + " MB";
}

}  // namespace stockdb
