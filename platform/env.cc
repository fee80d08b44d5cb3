#include "platform/env.h"

#include "platform/posix_env.h"

namespace platform {
namespace {

Env* installed = nullptr;

}  // namespace

Env* DefaultEnv() {
  // Never destroyed: modules may still reach it from exit paths.
  static Env* const env = new PosixEnv;
  return env;
}

Env* CurrentEnv() { return installed != nullptr ? installed : DefaultEnv(); }

Env* SetEnv(Env* env) {
  Env* previous = CurrentEnv();
  installed = env;
  return previous;
}

}  // namespace platform
