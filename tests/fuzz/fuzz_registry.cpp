// The settings file (the program's registry): parsed, written and parsed again to the same keys, and
// the preferences loaded from it.
#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "platform/Registry.h"
#include "study/Preferences.h"

namespace {

std::string ConfigFile() {
  static const std::string file = [] {
    const std::string home = lwb::fuzz::TempPath("config");
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("HOME", lwb::fuzz::TempPath("").c_str(), 1);
    std::filesystem::create_directories(home + "/LarkspurWorkbook");
    return home + "/LarkspurWorkbook/registry.reg";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using lwb::platform::RegistryStore;
  const std::string text(reinterpret_cast<const char*>(data), size);
  RegistryStore::KeyMap keys;
  try {
    keys = RegistryStore::Parse(text);
  } catch (const lwb::platform::RegistryError&) {
    return 0;
  }
  const std::string written = RegistryStore::Serialise(keys);
  RegistryStore::KeyMap again;
  try {
    again = RegistryStore::Parse(written);
  } catch (const lwb::platform::RegistryError& e) {
    lwb::fuzz::Fail(std::string("the written settings do not parse: ") + e.what());
  }
  if (RegistryStore::Serialise(again) != written) lwb::fuzz::Fail("the settings change when written again");

  // The preferences read from that file.
  lwb::fuzz::WriteFile(ConfigFile(), data, size);
  RegistryStore::ResetDefault();
  lwb::PreferencesData prefs;
  try {
    prefs.LoadFromRegistry("\\SOFTWARE\\LarkspurWorkbook");
  } catch (const lwb::platform::RegistryError&) {
    // A value of the wrong type is refused with an error, as the settings code expects.
  }
  for (float f : prefs.ProcessingDefaults.AxleFactors)
    if (!lwb::ProcessingSettings::UsableAxleFactor(f))
      lwb::fuzz::Fail("an unusable axle factor in the preferences");
  return 0;
}
