// The PC speaker: a tone at a frequency, switched on and off around a wait.
#pragma once

namespace platform {

void Sound(int hz);
void NoSound();
void Delay(int milliseconds);

// Sound(hz), Delay(ms), NoSound(): the usual beep.
void Beep(int hz, int milliseconds);

}  // namespace platform
