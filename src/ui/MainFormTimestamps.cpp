// The main window's side of the timestamp views: opening the graphical view and the timestamp list on
// the current study (or, for the statistics frame, on a given one), closing the graphical view from its
// own "Close" button or its panel's, and closing both before another study is opened.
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

void TMainForm::CloseTimestampViews() {
  if (AdvPanelTimestampGraphical->isVisible()) {
    FrameTimestampGraphical1ButtonCloseClick();
    AdvPanelTimestampGraphical->hide();
  }
  if (AdvPanelTimestampList->isVisible()) AdvPanelTimestampList->hide();
}

void TMainForm::OpenTimestampList(DeviceData* study) {
  if (study == nullptr) return;
  FrameTimestampList1->OpenData(study);
  FrameTimestampList1->show();
  AdvPanelTimestampList->show();
  AdvPanelTimestampList->raise();
}

}  // namespace lwb
