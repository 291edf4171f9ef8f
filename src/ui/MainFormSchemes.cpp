// The classification scheme editor in its floating panel.
#include "device/LWBBase.h"
#include "platform/Text.h"
#include "ui/MainForm.h"
#include "ui/UpdateCheck.h"
#include "views/FrameClassificationRules.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

void TMainForm::CreateSchemeEditorFrame() {
  FrameClassificationRules1 = new TFrameClassificationRules(base_, ui_);
  FrameClassificationRules1->setObjectName("FrameClassificationRules1");
  FrameClassificationRules1->SetHost(this);
  // The code that reveals the editor's Advanced tab is a setting, not part of the program.
  FrameClassificationRules1->AccessCode = platform::Utf8ToCp1252(
      ReadTextSetting(base_.registryRoot, "SchemeEditorAccessCode", platform::Cp1252ToUtf8(FrameClassificationRules1->AccessCode)));
}

bool TMainForm::FrameClassificationRules1LoadSchemeList() {
  return FrameClassificationRules1->ReopenSchemeList(base_.preferences.MetricLengths ? 1 : 0);
}

}  // namespace lwb
