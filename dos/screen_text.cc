// The screen model as UTF-8 text: what tests compare and what
// STOCK_SCREEN_DUMP receives.
#include <cerrno>
#include <string>

#include "dos/console.h"
#include "platform/env.h"
#include "text/record_code_page.h"
#include "text/code_page.h"

namespace platform {

std::string RowText(int row) {
  std::string text;
  const text::CodePage page = text::RecordCodePage();
  for (int column = 1; column <= kScreenColumns; ++column) text += text::CodePageToUtf8(page, CellAt(column, row).Ch);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    text += RowText(row);
    text += '\n';
  }
  return text;
}

int DumpScreen(const char* path) {
  Env* env = CurrentEnv();
  const std::string text = ScreenText();
  int handle;
  if (const int created = env->CreateOrReplace(path, &handle); created != 0) return created;
  size_t done = 0;
  const int written = env->WriteAt(handle, 0, text.data(), text.size(), &done);
  // Closed whatever the write did; the close's error is the last word on it.
  const int closed = env->Close(handle);
  if (written != 0) return written;
  if (done != text.size()) return ENOSPC;
  return closed;
}

}  // namespace platform
