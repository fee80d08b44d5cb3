// The screen model as UTF-8 text: what tests compare and what
// STOCK_SCREEN_DUMP receives.
#include <string>

#include "platform/console.h"
#include "platform/env.h"
#include "text/cp437.h"

namespace platform {

std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) text += text::Cp437ToUtf8(CellAt(column, row).Ch);
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the row is empty.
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

bool DumpScreen(const char* path) {
  Env* env = CurrentEnv();
  const std::string text = ScreenText();
  int handle;
  // A failed create leaves no handle to close, hence the early return.
  if (env->CreateOrReplace(path, &handle) != 0) return false;
  size_t done = 0;
  int error = env->WriteAt(handle, 0, text.data(), text.size(), &done);
  // Closed even after a failed write, so the handle is not leaked; either error makes the result
  // false.
  int closed = env->Close(handle);
  return error == 0 && closed == 0;
}

}  // namespace platform
