#include "stock/drive_argument.h"

#include <string>

#include "base/status.h"
#include "dos/console.h"
#include "images/disk_image.h"
#include "platform/env.h"
#include "platform/path.h"
#include "dos/speaker.h"
#include "dos/system.h"
#include "stock/data_drive.h"

namespace stock {
namespace {

// The letter an argument selects, 0 for none: "a"/"A", "b"/"B", "c"/"C".
char DriveLetter(std::string_view argument) {
  if (argument == "b" || argument == "B") return 'B';
  if (argument == "a" || argument == "A") return 'A';
  if (argument == "c" || argument == "C") return 'C';
  return 0;
}

// Whether an argument is written as a path ("../stock", "/mnt/dos",
// "c.img::STOCK"; on Windows also a drive, "E:" or "E:STOCK", as cmd.exe
// takes it) rather than as a word such as "d" or, on Linux, "B:", which the
// programs have always ignored.
bool NamesAPath(std::string_view argument) {
  return argument.find_first_of("/\\") != std::string_view::npos || argument.find("::") != std::string_view::npos ||
         platform::StartsWithDrive(argument);
}

// Where the stock files are looked for instead, for the lines below.
std::string LookedForIn() { return "; the stock files are looked for in " + platform::CurrentDirectory(); }

// A drive without a directory behind it: unset, or naming no directory.
void SayDriveMissing(char letter, const base::Status& selected) {
  const std::string variable = DriveSetting(letter);
  const char* value = platform::CurrentEnv()->Setting(variable.c_str());
  const std::string problem = platform::ImageProblemText(selected);
  const bool unset = value == nullptr || value[0] == '\0';
  // Unset, a machine with drives of its own tried its drive of that letter.
  const bool ownDriveTried = unset && selected.KindOf() == base::Status::Kind::kSystem;
  std::string why = ownDriveTried   ? variable + " is unset, and this machine's drive " + letter + ": cannot be entered"
                    : unset         ? variable + " is unset"
                    : !problem.empty() ? variable + "=" + problem
                                       : variable + "=" + value +
                                             " is no directory that can be entered, and no disk image";
  platform::Notice(std::string("drive ") + letter + " does not exist: " + why + LookedForIn());
}

}  // namespace

void SelectDataDrive(const UsageLines& usage) {
  const std::string_view argument = platform::FirstArgument();
  if (argument.empty()) {
    platform::ClrScr();
    platform::Beep(2000, 50);
    for (std::string_view line : usage) platform::WriteLn(line);
    // Without a terminal nobody sees the screen: a batch run's log gets the
    // lines too.
    if (!platform::CurrentEnv()->OutputIsTerminal()) {
      for (std::string_view line : usage) platform::NoticeText(line);
    }
    platform::EndProcess(0);
  }
  if (const char letter = DriveLetter(argument); letter != 0) {
    if (const base::Status selected = SelectDrive(letter); !selected.IsOk()) SayDriveMissing(letter, selected);
    return;
  }
  // Not a letter: a directory named on the command line stands for a drive.
  const std::string path(platform::WholeFirstArgument());
  const base::Status selected = SelectDataPlace(path.c_str());
  if (selected.IsOk()) return;
  const std::string problem = platform::ImageProblemText(selected);
  // A path (or a file that is no image) was meant as the database's place:
  // a mistake, said and ended before anything is created anywhere else.
  if (NamesAPath(path) || !problem.empty()) {
    platform::Notice((problem.empty() ? path + " names no directory and no disk image" : problem) +
                     "; no stock file was looked for or created");
    platform::EndProcess(2);
  }
  platform::Notice(path + " is no drive (A, B or C) and no directory" + LookedForIn());
}

}  // namespace stock
