/*
 * Builds the chooser's presets and draws them as one grid bitmap. BuildPresets packs into Presets
 * every table entry whose MinHoses the hose count reaches, so preset numbers need not match table
 * indices. SetSize derives the thumbnail sizes, and Paint composes the thumbnails into GridBitmap
 * and records the CellRects that PresetAtPoint tests. The scale is set before building. Preset
 * numbers are 1-based; Selected is 0 for none and starts at -1.
 */
#include "views/LayoutSelectionList.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lwb {

namespace {

#define LWB_VOLUME_TEXT                                                                                   \
  "Volume Only Data\r\n\r\nVolume setups just count hose hits (axles of vehicles) and divide by 2 (or any " \
  "number you specify as \"Axles/Vehicle\")."
#define LWB_CLASS_TEXT                                                                                     \
  "Classification, Speed, and Volume Data\r\n\r\nClassification type setups will allow you to get vehicle " \
  "classifications, speeds, and volume data based on actual vehicles.\r\n\r\nYou will need to use equal "  \
  "length hoses and the spacing will need to be accurately measured between them."
#define LWB_SHORT_LONG_TEXT                                                                                  \
  "Volume Only Data using Short/Long hoses\r\n\r\nThis is a volume setup that counts hose hits (axles of "     \
  "vehicles) and divides by 2 (or any number you specify as \"Axles/Vehicle\").\r\n\r\nWith short hose/long " \
  "hose setups you can get counts for each lane.  The software will automatically subtract the shorter "      \
  "hose form the longer hose to get the hits in a lane before diving by axles/vehicle."

// One row per entry of kStandardLayouts, in its order.
constexpr PresetText kPresetTexts[LayoutSelectionList::kMaxPresets] = {
    {1, "1 hose\r\n1 lane", LWB_VOLUME_TEXT},
    {2, "2 hoses\r\n2 lanes with median", LWB_VOLUME_TEXT},
    {2, "2 hoses (short/long)\r\n2 lanes", LWB_SHORT_LONG_TEXT},
    {2, "2 hoses (equal length)\r\n1 lane", LWB_CLASS_TEXT},
    {2, "2 hoses (equal length)\r\n2 lanes",
     LWB_CLASS_TEXT "\r\n\r\nThis hose configuration is NOT recommended.  For the most accurate "
                    "classifications it is recommended to lay the hoses across only one lane of traffic."},
    {3, "3 hoses (short/long)\r\n3 lanes", LWB_SHORT_LONG_TEXT},
    {4, "4 hoses (short/long)\r\n4 lanes", LWB_SHORT_LONG_TEXT},
    {4, "4 hoses (short/long)\r\n4 lanes with median", LWB_SHORT_LONG_TEXT},
    {4, "4 hoses (equal length)\r\n2 lanes",
     LWB_CLASS_TEXT "\r\n\r\nThis hose configuration may have problems in heavy traffic."},
    {4, "4 hoses (equal length)\r\n2 lanes with median", LWB_CLASS_TEXT},
};

#undef LWB_VOLUME_TEXT
#undef LWB_CLASS_TEXT
#undef LWB_SHORT_LONG_TEXT

// Twelve cells hold the ten presets; Paint always divides the height by kRows, whatever Count is.
constexpr int kColumns = 4;
constexpr int kRows = 3;

}  // namespace

// Expects an index 0..kMaxPresets-1 in kStandardLayouts order; the index is used as given.
const PresetText& StandardPresetText(int index) { return kPresetTexts[index]; }

LayoutSelectionList::LayoutSelectionList() = default;

void LayoutSelectionList::SetScale(double scale) {
  // A zero or negative scale falls back to 1; all ten presets get it, used or not.
  scale_ = scale > 0 ? scale : 1.0;
  for (auto& p : Presets) p.SetScale(scale_);
}

int LayoutSelectionList::BuildPresets(int hoseCount) {
  if (hoseCount < 1) return 0;
  // Counts above kMaxHoses are cut to it before any preset is touched.
  hoseCount = std::min(hoseCount, LAYOUT_DATA::kMaxHoses);
  Count = 0;
  for (auto& p : Presets) p.SetHoseCount(hoseCount);
  for (int i = 0; i < kMaxPresets; ++i) {
    // With 3 hoses, the first six entries pass (MinHoses 1 to 3) and Count ends at 6; with 1 hose,
    // only the first does.
    if (kPresetTexts[i].MinHoses > hoseCount) continue;
    LayoutGraphic& p = Presets[Count];
    // A preset starts from an empty layout, so that nothing of an earlier count's preset stays in the
    // lanes and hoses it does not use (presets are compared with the caller's layout).
    p.LAYOUT_DATA::Reset();
    p.SetHoseCount(hoseCount);
    p.Caption = QString::fromUtf8(kPresetTexts[i].Caption);
    p.Description = QString::fromUtf8(kPresetTexts[i].Description);
    const LayoutPreset& preset = kStandardLayouts[i];
    p.BuildPreset(preset.type, preset.lanes, preset.hoses, preset.median);
    ++Count;
  }
  for (int i = 0; i < Count; ++i) {
    // Uses the thumbnail size of the last SetSize; before any SetSize, both are 0.
    Presets[i].SetSize(ThumbHeight, ThumbWidth);
    Presets[i].Render();
  }
  return 0;
}

int LayoutSelectionList::SetSize(int height, int width) {
  // An unchanged size returns before any field is touched.
  if (GridBitmap.width() == width && GridBitmap.height() == height) return 0;
  GridBitmap = width > 0 && height > 0 ? QImage(width, height, QImage::Format_RGB32) : QImage();
  ThumbWidth = width / kColumns;
  // Rows used by Count: 6 presets need (6-1)/4+1 = 2 rows, so a 450-pixel grid gives 225-pixel
  // thumbnails. With no presets, the whole height is used.
  ThumbHeight = Count > 0 ? height / ((Count - 1) / kColumns + 1) : height;
  for (auto& p : Presets) p.SetSize(ThumbHeight, ThumbWidth);
  return 0;
}

void LayoutSelectionList::Paint(int height, int width, int hovered, const QColor& background) {
  if (GridBitmap.width() != width || GridBitmap.height() != height) SetSize(height, width);
  if (GridBitmap.isNull()) return;
  // Cells divide one pixel less than the grid: an 801×451 grid gives 200×150 cells.
  const int W = width - 1;
  const int H = height - 1;
  GridBitmap.fill(background);

  const int cellWidth = W / kColumns;
  const int cellHeight = H / kRows;
  const int inset = static_cast<int>(std::lround(10 * scale_));
  const int offset = static_cast<int>(std::lround(5 * scale_));
  // The rects are stored before the size check, so hit tests use this paint's size.
  for (int i = 0; i < kMaxPresets; ++i)
    CellRects[i] = QRect(cellWidth * (i % kColumns), cellHeight * (i / kColumns), cellWidth, cellHeight);
  if (cellWidth <= 0 || cellHeight <= 0) return;

  QImage cell(cellWidth, cellHeight, QImage::Format_RGB32);
  // The thumbnail is inset pixels smaller than its cell and drawn offset pixels in, leaving a
  // coloured border. At scale 2, a 200×150 cell holds a 180×130 thumbnail at (10, 10).
  QImage thumb(std::max(cellWidth - inset, 1), std::max(cellHeight - inset, 1), QImage::Format_RGB32);
  QPainter grid(&GridBitmap);
  for (int i = 0; i < Count; ++i) {
    // One thumb image serves every preset; PaintToBitmap sizes each preset's picture to it and
    // copies it in.
    Presets[i].PaintToBitmap(&thumb);
    TColor color = tcolor::clSilver;
    // Selection wins over hover: a selected cell stays white under the mouse.
    if (i + 1 == Selected)
      color = tcolor::clWhite;
    else if (i + 1 == hovered)
      color = tcolor::clYellow;
    cell.fill(QColor::fromRgb(ToRgb(color)));
    {
      QPainter p(&cell);
      p.drawImage(offset, offset, thumb);
    }
    grid.drawImage(CellRects[i].topLeft(), cell);
  }
}

int LayoutSelectionList::PresetAtPoint(int x, int y) const {
  for (int i = 0; i < Count; ++i)
    if (CellRects[i].contains(x, y)) return i + 1;
  return 0;
}

int LayoutSelectionList::SetSelected(int n) {
  // Anything outside 0..Count, -1 included, becomes 0.
  Selected = n >= 0 && n <= Count ? n : 0;
  return Selected;
}

int LayoutSelectionList::SelectLayout(const LAYOUT_DATA& layout) {
  for (int i = 1; i <= Count; ++i)
    if (static_cast<const LAYOUT_DATA&>(Presets[i - 1]) == layout) return SetSelected(i);
  return 0;
}

LayoutGraphic* LayoutSelectionList::GetSelected() { return GetItem(Selected); }

LayoutGraphic* LayoutSelectionList::GetItem(int n) {
  // 1-based; 0, -1 and numbers past Count give null.
  return n >= 1 && n <= Count ? &Presets[n - 1] : nullptr;
}

}  // namespace lwb
