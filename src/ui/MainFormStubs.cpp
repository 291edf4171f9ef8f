// Stand-ins for main-window operations that other topics build. Each keeps the window working (it
// does nothing, or the least that is safe) until its topic lands: that topic then deletes the stand-in
// here and defines the operation in its own file (MainForm<Topic>.cpp).
#include "device/LWBBase.h"
#include "platform/UiServices.h"
#include "ui/MainForm.h"

namespace lwb {


// ---- views ----

void TMainForm::FrameClassificationRules1LoadSchemeList() {}

}  // namespace lwb
