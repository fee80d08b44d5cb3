// The PC speaker: a tone at a frequency, switched on and off around a wait.
//
// Whether it sounds at all is STOCK_SPEAKER's: "off" silences every tone
// and skips its wait, "on" sounds and waits everywhere, and unset (or any
// other value) sounds only where someone can hear it, when standard output
// is a terminal: a batch run's hundreds of beeps would each cost a wait
// that nobody hears.
#pragma once

namespace platform {

void Sound(int hz);
void NoSound();
void Delay(int milliseconds);

// Sound(hz), Delay(ms), NoSound(): the usual beep.
void Beep(int hz, int milliseconds);

// Whether tones sound and waits are kept, as decided above.
bool SpeakerSounds();
// The milliseconds waited so far, for the counters.
long long SpeakerWaitedMilliseconds();

}  // namespace platform
