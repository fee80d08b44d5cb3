// The terminal's input mode on stdin, and putting the terminal right again
// when the process is killed while it was changed.
#pragma once

namespace platform {

// Key-at-a-time without echo (true), or the mode found before the first
// change (false). No effect when stdin is no terminal. Signals still work:
// Ctrl-C must stay able to stop a report that runs away.
void SetTerminalRawInput(bool raw);

// From the first call on, SIGINT, SIGTERM, SIGHUP and SIGQUIT restore the
// input mode and the terminal's colours and cursor before the process dies.
void GuardTerminalAgainstSignals();

}  // namespace platform
