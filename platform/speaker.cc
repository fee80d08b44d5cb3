/*
 * Forwards tones and waits to whichever Env is current at each call.
 */
#include "platform/speaker.h"

#include "platform/env.h"

namespace platform {

void Sound(int hz) { CurrentEnv()->ToneOn(hz); }
void NoSound() { CurrentEnv()->ToneOff(); }

void Delay(int milliseconds) {
  // Zero or less skips the wait, so Beep(440, 0) switches the tone on and straight off.
  if (milliseconds > 0) CurrentEnv()->WaitMilliseconds(milliseconds);
}

void Beep(int hz, int milliseconds) {
  Sound(hz);
  Delay(milliseconds);
  NoSound();
}

}  // namespace platform
