// The main window's side of the timestamp views: opening the graphical view and the timestamp list on
// the current study, and closing the graphical view from its own "Close" button or its panel's.
#include "device/LWBBase.h"
#include "ui/MainForm.h"
#include "views/FrameTimestampGraphical.h"
#include "views/FrameTimestampList.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

void TMainForm::FrameTimestampGraphical1OpenData() {
  FrameTimestampGraphical1->OpenData(base_.currentStudy);
}

void TMainForm::FrameTimestampList1OpenData() {
  if (base_.currentStudy) FrameTimestampList1->OpenData(base_.currentStudy);
}

void TMainForm::FrameTimestampGraphical1ButtonCloseClick() {
  FrameTimestampGraphical1->ButtonCloseClick();
  AdvPanelTimestampGraphical->hide();
}

}  // namespace lwb
