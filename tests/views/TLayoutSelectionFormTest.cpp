// The chooser as the user drives it: hover help, clicks on cells and beside them, and what "Select
// Layout" and "Cancel" hand back.
#include "fixtures/Screenshots.h"
#include "views/LayoutSelectionForm.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "dialogs/DialogFixtures.h"
#include "views/PaintBox.h"

namespace lwb {
namespace {

using lwb::testing::App;

LAYOUT_DATA PresetLayout(int index, int hoseCount) {
  LAYOUT_DATA l;
  l.SetHoseCount(hoseCount);
  const LayoutPreset& p = kStandardLayouts[index];
  l.BuildPreset(p.type, p.lanes, p.hoses, p.median);
  return l;
}

class LayoutSelectionFormTest : public ::testing::Test {
 protected:
  void Open(int hoses, const LAYOUT_DATA& current) {
    form.Choose(hoses, current, [this](const LAYOUT_DATA& l) { chosen = l; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  // The centre of a cell (1-based) in the paint box's coordinates.
  QPoint CellCentre(int n) {
    const QRect r = form.PresetList.CellRects[n - 1];
    return r.center() / form.PaintBoxLayoutSelection->devicePixelRatioF();
  }
  void Move(QPoint p) { QTest::mouseMove(form.PaintBoxLayoutSelection, p); }
  void Press(QPoint p) { QTest::mousePress(form.PaintBoxLayoutSelection, Qt::LeftButton, {}, p); }
  void Paint() { form.PaintBoxLayoutSelection->repaint(); }

  QApplication& app = App();
  TLayoutSelectionForm form;
  std::optional<LAYOUT_DATA> chosen;
};

TEST_F(LayoutSelectionFormTest, TheCallersPresetIsSelectedAndReturnedUnchanged) {
  Open(2, PresetLayout(3, 2));
  EXPECT_EQ(form.windowTitle(), "Road Layout & Hose Setup");
  EXPECT_EQ(form.PresetList.Count, 5);
  EXPECT_EQ(form.PresetList.Selected, 4);
  EXPECT_EQ(form.ButtonSave->text(), "Select Layout");
  form.ButtonSave->click();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(*chosen == PresetLayout(3, 2));
}

TEST_F(LayoutSelectionFormTest, ALayoutEqualToNoPresetSelectsNoCell) {
  Open(4, PresetLayout(8, 4));
  EXPECT_EQ(form.PresetList.Selected, 9);
  form.ButtonCancel->click();
  LAYOUT_DATA remapped = PresetLayout(8, 4);
  remapped.SetChannelMap(4, 3, 2, 1);
  Open(4, remapped);
  EXPECT_EQ(form.PresetList.Selected, 0);  // no white cell for a layout "Select Layout" would not give
  // The opening help is two paragraphs that the memo wraps to its width, with no line breaks of its own.
  QString help = form.MemoLayoutDescription->toPlainText();
  EXPECT_TRUE(help.startsWith("Click on or move your mouse over a layout graphic on the left to read"));
  EXPECT_FALSE(help.replace("\n\n", " ").contains('\n'));
  const QString dir = testing::ScreenshotFolder();
  EXPECT_TRUE(form.grab().save(dir + "/layout-chooser-help.png"));
  form.ButtonSave->click();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(*chosen == remapped);
}

TEST_F(LayoutSelectionFormTest, HoverShowsHelpAndClicksChoose) {
  Open(4, PresetLayout(0, 4));
  Paint();
  Move(CellCentre(3));
  EXPECT_EQ(form.HoverIndex, 3);
  EXPECT_EQ(form.StaticTextLayoutTitle->text(), "2 hoses (short/long)\n2 lanes");
  EXPECT_TRUE(form.MemoLayoutDescription->toPlainText().startsWith("Volume Only Data using Short/Long hoses"));
  // Beside the grid the selected preset is described again.
  Move(QPoint(form.PaintBoxLayoutSelection->width() - 2, form.PaintBoxLayoutSelection->height() - 2));
  EXPECT_EQ(form.HoverIndex, 0);
  EXPECT_EQ(form.StaticTextLayoutTitle->text(), "1 hose\n1 lane");

  // A click chooses the cell under it, even with no move before it.
  Press(CellCentre(7));
  EXPECT_EQ(form.PresetList.Selected, 7);
  EXPECT_TRUE(static_cast<const LAYOUT_DATA&>(form.Layout) == PresetLayout(6, 4));
  EXPECT_EQ(form.StaticTextLayoutTitle->text(), "4 hoses (short/long)\n4 lanes");
  // A click beside every cell changes nothing.
  Press(QPoint(form.PaintBoxLayoutSelection->width() - 2, form.PaintBoxLayoutSelection->height() - 2));
  EXPECT_EQ(form.PresetList.Selected, 7);
  form.ButtonSave->click();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(*chosen == PresetLayout(6, 4));
}

TEST_F(LayoutSelectionFormTest, CancelHandsNothingBack) {
  Open(4, PresetLayout(0, 4));
  Press(CellCentre(2));
  form.ButtonCancel->click();
  EXPECT_FALSE(chosen.has_value());
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace lwb
