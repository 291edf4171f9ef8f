// Stand-ins for main-window operations that other topics build. Each keeps the window working (it
// does nothing, or the least that is safe) until its topic lands: that topic then deletes the stand-in
// here and defines the operation in its own file (MainForm<Topic>.cpp).
#include "device/LWBBase.h"
#include "platform/UiServices.h"
#include "ui/MainForm.h"

namespace lwb {

// ---- opening and saving studies ----

void TMainForm::PromptSaveUnsavedData() {}

void TMainForm::ShowDataOverview() { ShowPanelFrame(FrameDataOverview1); }

void TMainForm::OpenDataFile(const QString&) {}

// ---- change log and update check ----

void TMainForm::ShowChangeLog(const std::string&) {}

// ---- unit commands ----

int TMainForm::RequestUnitCommand(std::atomic<uint8_t>& request, bool) {
  ui_.SetWaitCursor(true);
  const int result = base_.RunCommand(request);
  ui_.SetWaitCursor(false);
  return result;
}

bool TMainForm::ApplyDeviceConfigurationFrame() { return true; }

bool TMainForm::ApplySimulatorTablesFrame() { return true; }

// ---- views ----

void TMainForm::FrameTimestampGraphical1ButtonCloseClick() {}

void TMainForm::FrameTimestampGraphical1OpenData() {}

void TMainForm::FrameTimestampList1OpenData() {}

void TMainForm::FrameClassificationRules1LoadSchemeList() {}

}  // namespace lwb
