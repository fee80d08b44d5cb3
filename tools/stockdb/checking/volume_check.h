// stockdb check of a database in a disk image: the FAT it lies in, as
// fsck.fat would check it for the stock files. Our reader finds a file by
// the clusters its size needs and trusts the rest; DOS and mtools do not
// stop there, and mtools spins or writes over another file on a FAT that
// is wrong. So: every copy of the FAT against the first, entry for entry,
// and each one's media byte against the boot sector's; the whole chain of
// each stock file (a cluster outside the volume, a loop, a cluster marked
// free, bad or reserved, a chain shorter or longer than the file's size,
// two files sharing clusters). The copies' faults are the FAT's findings
// (Where::kFat), the chains' the files' own.
#pragma once

#include <string>

#include "tools/stockdb/database/database.h"
#include "tools/stockdb/checking/findings.h"

namespace stockdb {

// Checks the FAT of the image `db` lies in (nothing for a directory's
// database, or an image that no longer opens). The fsck.fat command that
// checks it when something was found, else "".
std::string CheckVolume(const Database& db, Findings& findings);

}  // namespace stockdb
