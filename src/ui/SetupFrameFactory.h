// Makes the main window's two study setup frames. The window takes them from the factory it is given
// at construction (none: the real frames); tests give one whose frames also record what the window
// loads into them or answer Continue as told.
#pragma once

namespace lwb {

class ClassificationSchemeList;
class TFrameAutomaticCounterSetup;
class TFrameAutomaticCounterSetup4Channel;
namespace platform {
class UiServices;
}

class SetupFrameFactory {
 public:
  virtual ~SetupFrameFactory() = default;
  // New frames without a parent; the window puts them in its setup panel, which owns them.
  virtual TFrameAutomaticCounterSetup* MakeTwoChannel(platform::UiServices& ui,
                                                      const ClassificationSchemeList& schemes);
  virtual TFrameAutomaticCounterSetup4Channel* MakeFourChannel(platform::UiServices& ui,
                                                               const ClassificationSchemeList& schemes);
};

}  // namespace lwb
