// The standard road layouts offered for a counter's hose count, drawn as a grid of thumbnails: four
// cells a row, three rows. The layout chooser shows the grid; all sizes here are device pixels.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>

#include "views/LayoutGraphic.h"

namespace lwb {

class LayoutSelectionList {
 public:
  static constexpr int kMaxPresets = 10;

  LayoutSelectionList();

  // Rebuilds the presets a counter with this many hoses can use (at most four are counted); every
  // preset gets that hose count. Nothing for a count below 1. Returns 0.
  int BuildPresets(int hoseCount);
  // Sizes the grid and the presets' pictures. Nothing when the grid already has this size. Returns 0.
  int SetSize(int height, int width);
  // Draws the grid into GridBitmap at this size: the selected cell white, the hovered one (1-based,
  // 0 none) yellow, the others silver, each with its preset's thumbnail.
  void Paint(int height, int width, int hovered, const QColor& background);

  // 1-based preset whose cell holds the point, 0 when none.
  int PresetAtPoint(int x, int y) const;
  // Stores n when it is 0..Count, else 0; returns the stored value.
  int SetSelected(int n);
  // Selects the first preset equal to the layout and returns its number; 0 (selection unchanged) when
  // none is equal.
  int SelectLayout(const LAYOUT_DATA& layout);
  LayoutGraphic* GetSelected();
  LayoutGraphic* GetItem(int n);

  // Design pixels to device pixels for the thumbnails' margins and drawings.
  void SetScale(double scale);

  int32_t Count = 0;
  LayoutGraphic Presets[kMaxPresets];
  QImage GridBitmap;
  QRect CellRects[kMaxPresets];
  int32_t Selected = -1;
  int32_t ThumbWidth = 0;
  int32_t ThumbHeight = 0;

 private:
  double scale_ = 1.0;
};

// Captions and descriptions of the ten standard layouts (kStandardLayouts), and the hose count from
// which each is offered.
struct PresetText {
  int MinHoses;
  const char* Caption;
  const char* Description;
};
const PresetText& StandardPresetText(int index);

}  // namespace lwb
