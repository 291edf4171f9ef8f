// The presets offered for each hose count, the grid's cells and the selection rules.
#include "views/LayoutSelectionList.h"

#include <gtest/gtest.h>

#include "dialogs/DialogFixtures.h"

namespace lwb {
namespace {

using lwb::testing::App;

TEST(LayoutSelectionListTest, PresetsForEachHoseCount) {
  App();
  struct Case {
    int hoses, count, hoseCount;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{2, 5, 2}, Case{3, 6, 3}, Case{4, 10, 4}, Case{7, 10, 4}}) {
    LayoutSelectionList list;
    list.BuildPresets(c.hoses);
    SCOPED_TRACE(c.hoses);
    ASSERT_EQ(list.Count, c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(list.Presets[i].HoseCount, c.hoseCount);
      EXPECT_EQ(list.Presets[i].Caption.toStdString(), StandardPresetText(i).Caption);
    }
  }
  // Captions and descriptions as offered, in the table's order.
  LayoutSelectionList two;
  two.BuildPresets(2);
  EXPECT_EQ(two.Presets[1].Caption, "2 hoses\r\n2 lanes with median");
  EXPECT_EQ(two.Presets[4].Caption, "2 hoses (equal length)\r\n2 lanes");
  EXPECT_TRUE(two.Presets[4].Description.endsWith(
      "\r\n\r\nThis hose configuration is NOT recommended.  For the most accurate classifications it is "
      "recommended to lay the hoses across only one lane of traffic."));
  EXPECT_TRUE(two.Presets[2].Description.startsWith("Volume Only Data using Short/Long hoses\r\n\r\n"));
  // A count below 1 changes nothing.
  two.BuildPresets(0);
  EXPECT_EQ(two.Count, 5);
}

TEST(LayoutSelectionListTest, FourHosePresetsDisableTheHosesTheyDoNotUse) {
  App();
  LayoutSelectionList list;
  list.BuildPresets(4);
  const LayoutGraphic& oneHose = list.Presets[0];
  EXPECT_EQ(oneHose.GetUsedHoseCount(), 1);
  EXPECT_EQ(oneHose.Hoses[1].Enabled, 0);
  // Built again for two hoses after four: equal to a layout built fresh from the preset.
  list.BuildPresets(2);
  LAYOUT_DATA fresh;
  fresh.SetHoseCount(2);
  fresh.BuildPreset(kLayoutClassification, 2, 2, 0);
  EXPECT_EQ(list.SelectLayout(fresh), 5);
}

TEST(LayoutSelectionListTest, GridCellsAndSelection) {
  App();
  LayoutSelectionList list;
  list.BuildPresets(2);
  list.SetSize(466, 541);
  EXPECT_EQ(list.ThumbWidth, 135);
  EXPECT_EQ(list.ThumbHeight, 233);  // two rows of presets
  list.SetSelected(2);
  list.Paint(466, 541, 3, QColor(Qt::blue));
  // Four cells in the first row, the fifth starts the second; cells are 135 x 155.
  EXPECT_EQ(list.CellRects[3], QRect(405, 0, 135, 155));
  EXPECT_EQ(list.CellRects[4], QRect(0, 155, 135, 155));
  EXPECT_EQ(list.PresetAtPoint(404, 154), 3);
  EXPECT_EQ(list.PresetAtPoint(405, 0), 4);
  EXPECT_EQ(list.PresetAtPoint(134, 155), 5);
  EXPECT_EQ(list.PresetAtPoint(135, 155), 0);  // the sixth cell holds no preset
  // Selected white, hovered yellow, the others silver; the margin around the thumbnail shows it.
  auto at = [&](int x, int y) { return list.GridBitmap.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(135 + 2, 2), 0xFFFFFFu);
  EXPECT_EQ(at(270 + 2, 2), 0xFFFF00u);
  EXPECT_EQ(at(2, 2), 0xC0C0C0u);
  EXPECT_EQ(at(300, 400), QColor(Qt::blue).rgb() & 0xFFFFFF);

  EXPECT_EQ(list.SetSelected(6), 0);
  EXPECT_EQ(list.GetSelected(), nullptr);
  EXPECT_EQ(list.SetSelected(5), 5);
  EXPECT_EQ(list.GetSelected(), &list.Presets[4]);
  EXPECT_EQ(list.GetItem(0), nullptr);
  LAYOUT_DATA other;
  other.SetHoseCount(2);
  other.BuildPreset(kLayoutClassification, 1, 2, 0);
  other.SetChannelMap(2, 1, 3, 4);  // a remapped layout is no preset
  EXPECT_EQ(list.SelectLayout(other), 0);
  EXPECT_EQ(list.Selected, 5);
}

}  // namespace
}  // namespace lwb
