#include "dos/speaker.h"

#include <cstring>

#include "dos/console.h"
#include "platform/env.h"

namespace platform {
namespace {

// Every listed item beeps: the setting is read once per machine, not per
// tone. No machine has the generation ~0 before the first decision.
unsigned DecidedFor = ~0u;
bool Sounds = false;
long long Waited = 0;

}  // namespace

bool SpeakerSounds() {
  if (DecidedFor != EnvGeneration()) {
    Env* env = CurrentEnv();
    const char* setting = env->Setting("STOCK_SPEAKER");
    if (setting != nullptr && std::strcmp(setting, "off") == 0) {
      Sounds = false;
    } else if (setting != nullptr && std::strcmp(setting, "on") == 0) {
      Sounds = true;
    } else {
      Sounds = env->OutputIsTerminal();
    }
    DecidedFor = EnvGeneration();
  }
  return Sounds;
}

long long SpeakerWaitedMilliseconds() { return Waited; }

void Sound(int hz) {
  if (SpeakerSounds()) CurrentEnv()->ToneOn(hz);
}

void NoSound() {
  if (SpeakerSounds()) CurrentEnv()->ToneOff();
}

void Delay(int milliseconds) {
  if (milliseconds <= 0 || !SpeakerSounds()) return;
  // A listing beeps after every item and changes the screen only once
  // before the first: what was written must not wait for the frame rate
  // while the tones of a long listing go by.
  PresentScreen();
  Waited += milliseconds;
  CurrentEnv()->WaitMilliseconds(milliseconds);
}

void Beep(int hz, int milliseconds) {
  Sound(hz);
  Delay(milliseconds);
  NoSound();
}

}  // namespace platform
