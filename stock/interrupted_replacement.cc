#include "stock/interrupted_replacement.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/replacement_journal.h"
#include "platform/dos_name.h"
#include "platform/env.h"
#include "dos/system.h"

namespace stock {
namespace {

// Whether the place holds a whole journal: only its last bytes are read,
// the ending that tells it from one torn in the writing. A file of the name
// that cannot be read is taken for whole: stockdb could not read it either,
// and the files beside it cannot be known to be the old ones.
bool HoldsWholeJournal() {
  platform::Env* env = platform::CurrentEnv();
  int handle = -1;
  const int opened = env->OpenExisting(format::kJournalName, &handle);
  if (opened != 0) {
    return opened == EACCES || opened == EPERM || opened == EISDIR || opened == platform::kNameNotUnique;
  }
  char tail[format::kJournalEnding.size()];
  int64_t size = 0;
  size_t done = 0;
  bool whole = true;
  if (env->FileSize(handle, &size) == 0) {
    whole = size >= static_cast<int64_t>(sizeof tail) &&
            env->ReadAt(handle, size - static_cast<int64_t>(sizeof tail), tail, sizeof tail, &done) == 0 &&
            done == sizeof tail && format::JournalIsWhole(std::string_view(tail, sizeof tail));
  }
  env->Close(handle);
  return whole;
}

}  // namespace

void EndIfReplacementInterrupted() {
  if (!HoldsWholeJournal()) return;
  // The place as the other lines name it, and as stockdb takes it: a
  // directory's whole path, an image as the user wrote it.
  const std::string place = platform::DataLocation();
  platform::Notice("an operation of stockdb was interrupted in " + place + " (" + format::kJournalName +
                   " is there): run `stockdb check " + place +
                   "` to finish it (the old files come back), then print again");
  platform::EndProcess(1);
}

}  // namespace stock
