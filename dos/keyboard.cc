#include "dos/keyboard.h"

#include "dos/console.h"
#include "platform/env.h"

namespace platform {
namespace {

constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;

// The next byte typed, after the screen was brought up to date. The
// terminal is put into key-at-a-time mode on first use (SetRawInput is
// cheap once it is).
int NextByte(Env* env, bool terminal) {
  PresentScreen();
  if (terminal) env->SetRawInput(true);
  return env->ReadInputByte();
}

// Takes back the last echoed character. A line that wrapped is taken back
// across the wrap: the window's width is learnt from the column the cursor
// left when it wrapped.
void EraseEcho(int windowWidth) {
  if (WhereX() > 1) {
    Write('\b');
    Write(' ');
    Write('\b');
  } else if (WhereY() > 1 && windowWidth > 0) {
    GotoXY(windowWidth, WhereY() - 1);
    ClrEol();
  }
}

}  // namespace

int ReadKey() {
  Env* env = CurrentEnv();
  int byte = NextByte(env, env->InputIsTerminal());
  return byte < 0 ? kEndOfInput : byte;
}

size_t ReadLine(char* text, size_t capacity, bool* ended) {
  Env* env = CurrentEnv();
  const bool terminal = env->InputIsTerminal();
  size_t length = 0;  // characters typed and not taken back
  size_t kept = 0;    // of which fit into text
  int windowWidth = 0;
  bool inputEnded = false;
  for (;;) {
    int byte = NextByte(env, terminal);
    if (byte < 0) {
      inputEnded = true;
      break;
    }
    if (byte == '\n' || (byte == '\r' && terminal)) break;
    if (byte == kBackspace || byte == kDelete) {
      if (length == 0) continue;
      if (length-- <= kept) {
        --kept;
        EraseEcho(windowWidth);
      }
      continue;
    }
    // Other control bytes (a CR from a file, the parts of a function key's
    // sequence) are no text.
    if (byte < 0x20) continue;
    ++length;
    if (kept + 1 >= capacity) continue;
    text[kept++] = static_cast<char>(byte);
    int column = WhereX();
    Write(static_cast<char>(byte));
    if (WhereX() == 1) windowWidth = column;
  }
  if (capacity > 0) text[kept] = '\0';
  WriteLn();
  if (ended != nullptr) *ended = inputEnded;
  return kept;
}

}  // namespace platform
