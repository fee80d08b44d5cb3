#include "platform/env.h"

namespace platform {
namespace {

Env* Installed = nullptr;
unsigned Generation = 0;

}  // namespace

Env* DefaultEnv() {
  // Never destroyed: modules may still reach it from exit paths.
  static Env* const env = NewMachineEnv();
  return env;
}

Env* CurrentEnv() { return Installed != nullptr ? Installed : DefaultEnv(); }

Env* SetEnv(Env* env) {
  // Taken through CurrentEnv, so the result is never the null of an empty slot and can be handed
  // back later to restore it.
  Env* previous = CurrentEnv();
  Installed = env;
  ++Generation;
  return previous;
}

unsigned EnvGeneration() { return Generation; }

}  // namespace platform
