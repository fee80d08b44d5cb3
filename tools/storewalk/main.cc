// storewalk: lists an index file in key order, one "record<TAB>key" line per
// entry, through the store exactly as the report programs walk it. A damaged
// file ends in the store's fatal report (RECSTOR.ERR in the current
// directory, exit code 1). The file is only read: it is not closed through
// the store, so its header record is not rewritten.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/console.h"
#include "platform/file_system.h"
#include "dos/system.h"
#include "store/key_index.h"
#include "store/start_store.h"
#include "store/status.h"
#include "store/traversal.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: storewalk INDEX-FILE KEY-LENGTH\n"
               "  lists the entries of an index file in key order as record<TAB>key\n"
               "  (stock indexes: codex.idx 9, descx.idx 30, typex.idx 8)\n");
  return 2;
}

store::KeyIndex Walked;  // the page cache knows it by address: it must not move

}  // namespace

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  if (argc != 3) return Usage();
  char* end = nullptr;
  long keyLength = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || keyLength < 0 || keyLength > store::MaxKeyLength) return Usage();

  // The store opens files by names of at most 66 characters: work beside the file.
  std::string path = argv[1];
  std::string name = path;
  if (size_t slash = path.rfind('/'); slash != std::string::npos) {
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
    if (const base::Status entered = platform::Files()->ChangeDirectory(dir); !entered.IsOk()) {
      std::fprintf(stderr, "%s: %s\n", dir.c_str(), base::Describe(entered).c_str());
      return 2;
    }
  }
  if (name.empty() || name.size() > static_cast<size_t>(store::kMaxFileNameLength)) {
    std::fprintf(stderr, "storewalk: file name must have 1 to %d characters\n", store::kMaxFileNameLength);
    return 2;
  }

  platform::InitConsole();
  store::StartStore();
  store::OpenKeyIndex(Walked, name, static_cast<uint8_t>(keyLength), true);
  if (!store::StoreOk()) {
    std::fprintf(stderr, "storewalk: cannot open %s (error %u)\n", path.c_str(), store::StoreIoCode());
    return 2;
  }

  int32_t record = 0;
  store::CountedString<store::MaxKeyLength> key;
  long entries = 0;
  for (;;) {
    store::NextKeyEntry(Walked, record, key);
    if (!store::StoreOk()) break;
    std::printf("%d\t%.*s\n", record, static_cast<int>(key.View().size()), key.View().data());
    ++entries;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "storewalk: %ld entries\n", entries);
  platform::EndProcess(0);
}
