// The scheme editor in the main window: the "&Advanced" menu opens it, its file commands reach the
// window's scheme list, and saving the current study's scheme processes the study again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstring>
#include <memory>

#include "device/LWBBase.h"
#include "fixtures/Screenshots.h"
#include "platform/Registry.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "ui/MainWindowRig.h"
#include "views/FrameClassificationRules.h"
#include "views/PanelFrame.h"
#include "views/SetupFrameFixtures.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

using testing::MainWindowRig;

void Choose(TFrameClassificationRules& editor, const std::string& name) {
  const int item = editor.ComboBoxScheme->findText(QString::fromStdString(name), Qt::MatchStartsWith);
  ASSERT_GE(item, 0) << name;
  editor.ComboBoxScheme->setCurrentIndex(item);
  editor.ComboBoxSchemeChange();
}

TEST(MainFormSchemes, TheEditorsSavesReachTheWindowAndTheCurrentStudy) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  TFrameClassificationRules& editor = *f.FrameClassificationRules1;
  ASSERT_EQ(editor.objectName(), "FrameClassificationRules1");
  EXPECT_FALSE(f.AdvPanelClassificationRules->isVisible());

  ASSERT_TRUE(f.EditClassificationRulesSchemes1->isEnabled());
  const QSize before = f.size();
  f.EditClassificationRulesSchemes1->trigger();
  EXPECT_TRUE(f.AdvPanelClassificationRules->isVisible());
  // The window grows for the editor as far as its screen allows, and never shrinks (this screen is
  // smaller than the window).
  EXPECT_GE(f.width(), before.width());
  EXPECT_GE(f.height(), before.height());
  EXPECT_TRUE(editor.isVisible());
  ASSERT_GT(rig.base->schemeList.GetCount(), 0);
  const std::string shipped = rig.base->schemeList.GetItem(0)->GetName();

  // A copy of a shipped scheme is in the window's list at once.
  Choose(editor, shipped);
  editor.BitmapButtonCopyScheme->click();
  const std::string copyName = shipped + " Copy";
  const int copyIndex = rig.base->schemeList.FindByName(copyName);
  ASSERT_GE(copyIndex, 0);

  // The current study uses the copy; a saved change to it processes the study with the saved scheme.
  auto study = testing::SetupStudy(testing::Traffic::TwoLane, 1.0);
  study->SetScheme(&rig.base->schemeList.GetItem(copyIndex)->Scheme, copyName);
  ASSERT_EQ(study->ProcessData(false, nullptr), 0);
  rig.base->currentStudy = study.get();
  const uint64_t generation = study->DataGeneration;

  editor.AdvPageControlMain->setCurrentWidget(editor.AdvTabSheetClasses);
  editor.AdvStringGridClasses->item(0, 2)->setText("Bicycles and such");
  editor.BitmapButtonSaveScheme->click();
  EXPECT_GT(study->DataGeneration, generation);
  ASSERT_TRUE(study->LoadedScheme);
  EXPECT_EQ(std::string(study->LoadedScheme->Classes[0].Description), "Bicycles and such");

  auto reference = testing::SetupStudy(testing::Traffic::TwoLane, 1.0);
  ClassificationScheme saved;
  ASSERT_EQ(saved.LoadFromFile(rig.base->schemesFolder + "/" + copyName + ".lwq"), 0);
  reference->SetScheme(&saved, copyName);
  ASSERT_EQ(reference->ProcessData(false, nullptr), 0);
  EXPECT_EQ(std::memcmp(&study->Counters, &reference->Counters, sizeof(COUNTER_DATA)), 0);
  EXPECT_TRUE(f.PanelDataDetail->isVisible());  // the overview shows the reprocessed study
  f.AdvPanelClassificationRules->raise();
  QApplication::processEvents();
  const QString dir = testing::ScreenshotFolder();
  EXPECT_TRUE(f.grab().save(dir + "/window-scheme-editor.png"));
  rig.base->currentStudy = nullptr;
}

// New, copy, rename and delete reorder the scheme list; the open study keeps its scheme by ID and name,
// and "Data Settings" then "Continue" processes it with that scheme.
TEST(MainFormSchemes, ListChangesLeaveTheOpenStudyOnItsScheme) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  TFrameClassificationRules& editor = *f.FrameClassificationRules1;
  ClassificationSchemeList& list = rig.base->schemeList;
  const int fhwa = list.FindByName("FHWA");
  ASSERT_GE(fhwa, 0);
  const uint32_t fhwaId = list.GetItem(fhwa)->Scheme.SchemeId;

  auto study = testing::SetupStudy(testing::Traffic::FourHose, 1.0);
  study->SetScheme(&list.GetItem(fhwa)->Scheme, "FHWA");
  study->SchemeListIndex = fhwa;
  rig.base->currentStudy = study.get();
  auto expectFhwa = [&](const char* step) {
    SCOPED_TRACE(step);
    const ClassificationSchemeExtended* entry = list.GetItem(study->SchemeListIndex);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "FHWA");
    EXPECT_EQ(entry->Scheme.SchemeId, fhwaId);
  };

  f.EditClassificationRulesSchemes1->trigger();
  Choose(editor, "FHWA");
  editor.BitmapButtonCopySchemeClick();
  ASSERT_GE(list.FindByName("FHWA Copy"), 0);
  ASSERT_NE(list.FindByName("FHWA Copy"), fhwa);
  expectFhwa("copy");
  editor.BitmapButtonNewSchemeClick();
  expectFhwa("new");
  Choose(editor, "FHWA Copy");
  editor.BitmapButtonRenameSchemeClick();
  editor.EditSchemeName->setText("Aardvark");
  editor.BitmapButtonRenameSchemeClick();
  ASSERT_GE(list.FindByName("Aardvark"), 0);
  expectFhwa("rename");
  rig.ui.answer = platform::MessageResult::Yes;
  Choose(editor, "Aardvark");
  editor.BitmapButtonDeleteSchemeClick();
  ASSERT_LT(list.FindByName("Aardvark"), 0);
  expectFhwa("delete");

  // Data Settings offers the study's scheme; Continue processes with it.
  f.FrameDataOverview1ButtonEditHeaderClick();
  auto* setup = dynamic_cast<StudySetupFrame*>(f.OpenFrame());
  ASSERT_NE(setup, nullptr);
  const auto* schemeChoice = f.OpenFrame()->findChild<QComboBox*>("ComboBoxClassScheme");
  ASSERT_NE(schemeChoice, nullptr);
  EXPECT_EQ(schemeChoice->currentText().toStdString(), list.GetItem(study->SchemeListIndex)->GetDisplayName());
  f.OpenFrame()->findChild<QPushButton*>("ButtonSave")->click();
  EXPECT_EQ(f.OpenFrame(), nullptr);
  ASSERT_TRUE(study->LoadedScheme);
  EXPECT_EQ(study->LoadedScheme->SchemeId, fhwaId);
  EXPECT_EQ(study->SchemeName(), "FHWA");
  EXPECT_EQ(setup->SchemeIndexResult(), study->SchemeListIndex);
  EXPECT_GT(study->Counters.TotalVehicles, 0);
  rig.base->currentStudy = nullptr;
}

TEST(MainFormSchemes, TheAccessCodeIsASetting) {
  for (const char* stored : {"", "Zeb\xC3\xA9" "dee"}) {  // none: the default; a code with an 8-bit letter
    MainWindowRig rig;
    rig.Stop();
    if (*stored) {
      platform::Registry reg;
      ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbook", true));
      reg.WriteString("SchemeEditorAccessCode", stored);
      reg.CloseKey();
    }
    rig.Start();
    TFrameClassificationRules& editor = *rig.form->FrameClassificationRules1;
    EXPECT_EQ(editor.AccessCode, *stored ? std::string("Zeb\xE9" "dee") : std::string("quorbin"));
    // Typed into the hidden edit, the code reveals the Advanced tab.
    for (const QChar c : QString::fromUtf8(*stored ? stored : "quorbin")) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(editor.EditHidden, &press);
    }
    EXPECT_TRUE(editor.InHiddenMode());
  }
}

}  // namespace
}  // namespace lwb
