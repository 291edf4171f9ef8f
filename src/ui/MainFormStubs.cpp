// Stand-ins for main-window operations that other topics build. Each keeps the window working (it
// does nothing, or the least that is safe) until its topic lands: that topic then deletes the stand-in
// here and defines the operation in its own file (MainForm<Topic>.cpp).
#include "device/LWBBase.h"
#include "platform/UiServices.h"
#include "ui/MainForm.h"

namespace lwb {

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
