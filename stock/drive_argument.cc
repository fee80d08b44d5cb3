#include "stock/drive_argument.h"

#include "platform/console.h"
#include "platform/speaker.h"
#include "platform/system.h"

namespace stock {

void SelectDataDrive(const UsageLines& usage) {
  const std::string_view argument = platform::FirstArgument();
  if (argument.empty()) {
    platform::ClrScr();
    platform::Beep(2000, 50);
    for (std::string_view line : usage) platform::WriteLn(line);
    platform::EndProcess(0);
  }
  if (argument == "b" || argument == "B") {
    platform::SelectDrive('B');
  } else if (argument == "a" || argument == "A") {
    platform::SelectDrive('A');
  } else if (argument == "c" || argument == "C") {
    platform::SelectDrive('C');
  }
}

}  // namespace stock
