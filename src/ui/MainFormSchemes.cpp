// The classification scheme editor in its floating panel.
#include "device/LWBBase.h"
#include "ui/MainForm.h"
#include "views/FrameClassificationRules.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

void TMainForm::CreateSchemeEditorFrame() {
  FrameClassificationRules1 = new TFrameClassificationRules(base_, ui_);
  FrameClassificationRules1->setObjectName("FrameClassificationRules1");
  FrameClassificationRules1->SetHost(this);
  AdvPanelClassificationRules->AddFrame(FrameClassificationRules1);
  FrameClassificationRules1->hide();
}

bool TMainForm::FrameClassificationRules1LoadSchemeList() {
  return FrameClassificationRules1->ReopenSchemeList(base_.preferences.MetricLengths ? 1 : 0);
}

}  // namespace lwb
