/*
 * Applies the code page setting, or ends the process with code 2 when it names no known page.
 */
#include "stock/code_page_setting.h"

#include <string>

#include "dos/system.h"
#include "platform/env.h"
#include "text/record_code_page.h"

namespace stock {

void UseCodePageSetting() {
  const char* setting = platform::CurrentEnv()->Setting("STOCK_CODEPAGE");
  // Returning here leaves the code page in use unchanged.
  if (setting == nullptr || setting[0] == '\0') return;
  if (const auto page = text::CodePageNumbered(setting)) {
    text::UseRecordCodePage(*page);
    return;
  }
  platform::Notice(text::NoSuchCodePage(std::string("STOCK_CODEPAGE=") + setting) + "; nothing was printed or written");
  platform::EndProcess(2);
}

}  // namespace stock
