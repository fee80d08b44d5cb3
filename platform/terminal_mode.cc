#include "platform/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {
namespace {

// Plain statics: the signal handler reads them.
struct termios SavedMode;
volatile sig_atomic_t ModeSaved = 0;
volatile sig_atomic_t RawNow = 0;

void RestoreAndDie(int sig) {
  if (RawNow) tcsetattr(STDIN_FILENO, TCSANOW, &SavedMode);
  if (isatty(STDOUT_FILENO)) {
    static const char kReset[] = "\x1b[0m\x1b[?25h\r\n";
    ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void SetTerminalRawInput(bool raw) {
  if (!isatty(STDIN_FILENO)) return;
  if (raw == static_cast<bool>(RawNow)) return;
  if (raw) {
    if (!ModeSaved) {
      if (tcgetattr(STDIN_FILENO, &SavedMode) != 0) return;
      ModeSaved = 1;
    }
    GuardTerminalAgainstSignals();
    struct termios mode = SavedMode;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    // Marked first: a signal between the switch and the mark must still
    // find the terminal to restore.
    RawNow = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) RawNow = 0;
  } else {
    tcsetattr(STDIN_FILENO, TCSANOW, &SavedMode);
    RawNow = 0;
  }
}

void GuardTerminalAgainstSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    // Someone who ignores a signal on purpose (nohup) keeps it ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RestoreAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

}  // namespace platform
