// Pictures of the main window for a look by eye (written into the build tree's screenshots folder):
// the first show, every menu, the panels cascaded, the small frames and dialogs, the buttons.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include "dialogs/SchemePromptForm.h"
#include "fixtures/Screenshots.h"
#include "ui/MainWindowRig.h"
#include "ui/PanelPositions.h"
#include "ui/SmallFrames.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

// Grabs the widget as it is painted now and writes <name>.png into the screenshot folder; a failed
// write fails the test.
void Save(QWidget* w, const QString& name) { EXPECT_TRUE(w->grab().save(testing::ScreenshotFolder() + "/" + name + ".png")); }

TEST(MainWindowScreenshots, FirstShowMenusPanelsAndFrames) {
  // Started as a beta build, unlike the rig's default.
  testing::MainWindowRig rig("2.4.1.17", true);
  rig.Show();
  TMainForm& f = *rig.form;
  Save(&f, "main-first-show");
  // Each menu is popped up at the screen origin, grabbed and hidden again, so no menu stays open
  // over the next picture.
  for (QMenu* m : {f.File1, f.Communications1, f.View1, f.Online1, f.Advanced3, f.Help1}) {
    m->popup(QPoint(0, 0));
    Save(m, "menu-" + m->objectName());
    m->hide();
  }
  f.AddRecentFile("/home/user/Documents/Main St.lwb");
  // aboutToShow is emitted by hand after the recent file is added, before the File menu is grabbed
  // a second time.
  emit f.File1->aboutToShow();
  f.File1->popup(QPoint(0, 0));
  Save(f.File1, "menu-File1-recent");
  f.File1->hide();

  for (FloatingPanel* p : {f.AdvPanelLog, f.AdvPanelHelp, f.PanelProgress, f.AdvPanelFirmwareUpdate})
    p->show();
  f.Positions().Cascade();
  Save(&f, "main-cascaded");
  // After the cascaded picture every panel is expanded, so the frames below are grabbed unfolded.
  for (FloatingPanel* p : f.Panels()) p->SetCollapsed(false);

  // ShowPanelFrame places each frame in its own panel, and that panel is what gets grabbed.
  f.ShowPanelFrame(f.FrameUnknownDevice1);
  Save(f.PanelCommunications, "frame-unknown-device");
  f.ShowPanelFrame(f.FrameStudySelection1);
  Save(f.PanelDataDetail, "frame-study-selection");
  f.ClosePanelFrame(f.FrameStudySelection1, TMainForm::FrameClose::Close);
  f.FrameTurningMovementLiveView1->show();
  f.PanelLiveData->show();
  Save(f.PanelLiveData, "frame-turning-movement-live");
  Save(f.AdvPanelBottom, "bottom-bar");
}

TEST(MainWindowScreenshots, SchemePrompt) {
  // There is no rig here, so the application object is started first.
  testing::UiApp();
  TSchemePromptForm form;
  form.Prepare("What to do?", "The scheme stored in this file differs from the scheme of the same name in the list.",
               "Use file's scheme", "Use scheme from list", "Update scheme list");
  form.show();
  Save(&form, "scheme-prompt");
}

}  // namespace
}  // namespace lwb
