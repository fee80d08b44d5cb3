// The temporary files of stockdb runs that ended before they could take
// them away: a kill -9, a crash, a power cut. Every temporary a run makes
// carries its process's id and its purpose in its name
// (".stockdat.dta.import-4711-a8Zq1x", platform/file_system.h), so that a
// later run knows it for stockdb's and knows whether the run that made it
// is over: one whose process no longer runs is a leftover. A process of
// that id that runs may be the run itself, still writing, or another that
// got its id since; either way the file is left alone, as removing a file
// a run is writing would break that run, while keeping a leftover a while
// longer costs only room. (An interrupt, hang-up or termination signal is
// caught, and its temporaries removed before the process ends: only a run
// killed outright leaves any.)
//
// The next import, rebuild or copy into that place removes them, and
// stockdb check names them. Inside a disk image the temporaries have fixed
// 8.3 names (STOCKDAT.NEW, image_place.h), which name no process: the
// image place refuses to pass over one without --force, and check names
// them too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stockdb/database/said_lines.h"

namespace stockdb {

struct DatabasePlace;

struct Leftover {
  std::string Path;  // as the directory was given, with the name
  uint64_t Bytes = 0;
  bool InImage = false;  // an 8.3 temporary in a disk image
};

// The leftovers in `directory` ("" the working one): stock files'
// temporaries of import, rebuild and copy, and import's waiting records.
std::vector<Leftover> FindLeftovers(const std::string& directory);

// An image place's temporaries (STOCKDAT.NEW, ...) in the directory of
// a disk image `argument` names.
std::vector<Leftover> FindImageLeftovers(const std::string& argument, const DatabasePlace& place);

// Removes them before `command` writes into `directory`, each said on
// standard output ("stockdb import: removed DIR/.stockdat.dta.copy-1234-ab12Cd
// (6 MB), left by an interrupted stockdb run"); one that cannot be removed
// is said on standard error, and is no failure of the command.
SaidLines RemoveLeftovers(const std::string& directory, std::string_view command);

// The line check says of one: "leftover DIR/.stockdat.dta.copy-1234-ab12Cd
// from an interrupted stockdb run (6 MB); the next import, rebuild or copy
// here removes it" (in an image: "... or copy here with --force ...").
std::string LeftoverNote(const Leftover& leftover);

// The private directories ("stockdb-1234-ab12Cd", private_directory.h)
// that ended runs left in `parent`: removed with what they hold.
void RemoveLeftoverDirectories(const std::string& parent);

// What a failed import or copy says after it took its new files away:
// `unchanged` ("nothing was changed") where it took them all, else the
// files `left` in `place` and how they go, so that the line never says
// nothing is there that is.
std::string AfterTakingAway(const std::vector<std::string>& left, const std::string& place,
                            const std::string& unchanged);

// Bytes as a size that reads at a glance: "512 bytes", "40 KB", "6 MB".
std::string RoughSize(uint64_t bytes);

}  // namespace stockdb
