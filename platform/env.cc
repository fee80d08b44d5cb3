/*
 * Holds the process's current Env and maps drive letters to settings. Until one is installed,
 * callers get a default built on first use.
 */
#include "platform/env.h"

#include <cctype>

#include "platform/image_env.h"

namespace platform {
namespace {

Env* Installed = nullptr;
unsigned Generation = 0;

}  // namespace

Env* DefaultEnv() {
  // Never destroyed: modules may still reach it from exit paths. The one
  // machine Env of the process lives under it.
  static Env* const env = new ImageEnv(NewMachineEnv());
  return env;
}

std::string DriveSetting(char letter) {
  // The cast matters: std::toupper is undefined for a negative char.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (upper != 'A' && upper != 'B' && upper != 'C') return "";
  return std::string("STOCK_DRIVE_") + upper;
}

base::Status SelectDriveBySetting(Env& env, char letter) {
  const std::string name = DriveSetting(letter);
  if (name.empty()) return base::Status::Invalid("no such drive");
  const char* place = env.Setting(name.c_str());
  // A setting that is present but empty counts as unset, so SelectDirectory never gets an empty
  // path from here.
  if (place == nullptr || place[0] == '\0') return env.SelectUnsetDrive(letter);
  return env.SelectDirectory(place);
}

base::Status Env::SelectUnsetDrive(char letter) { return base::Status::Invalid("unset", DriveSetting(letter)); }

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
