#include "platform/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {
namespace {

// Plain statics: the signal handler reads them.
struct termios saved_mode;
volatile sig_atomic_t mode_saved = 0;
volatile sig_atomic_t raw_now = 0;

void RestoreAndDie(int sig) {
  if (raw_now) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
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
  if (raw == static_cast<bool>(raw_now)) return;
  if (raw) {
    if (!mode_saved) {
      if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
      mode_saved = 1;
    }
    GuardTerminalAgainstSignals();
    struct termios mode = saved_mode;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    // Marked first: a signal between the switch and the mark must still
    // find the terminal to restore.
    raw_now = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) raw_now = 0;
  } else {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    raw_now = 0;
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
