// The printer command of the Windows fault loop (tests/windows/mapped_reads.sh):
// takes BYTES of the printout, then cuts FILE to SIZE bytes as a share's
// server would cut it for this client (Wine's Unix side, CutFromOutside),
// then takes the rest. A printout shorter than BYTES is cut at its end, as
// the Linux loop's `head -c BYTES; truncate; cat` does.
//   cut_after BYTES SIZE FILE
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/outside_cut.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cut_after BYTES SIZE FILE\n");
    return 2;
  }
  _setmode(0, _O_BINARY);
  const long long before = std::atoll(argv[1]);
  const long long size = std::atoll(argv[2]);
  bool cut = false;
  const auto cutNow = [&] {
    cut = true;
    if (testing_support::CutFromOutside(argv[3], size)) return true;
    std::fprintf(stderr, "cut_after: could not cut %s to %lld bytes\n", argv[3], size);
    return false;
  };
  static char buffer[65536];
  long long taken = 0;
  for (;;) {
    if (!cut && taken >= before && !cutNow()) return 1;
    constexpr long long kWhole = sizeof buffer;
    const long long room = cut || before - taken > kWhole ? kWhole : before - taken;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(room), stdin);
    if (got == 0) break;
    taken += static_cast<long long>(got);
  }
  if (!cut && !cutNow()) return 1;
  return 0;
}
