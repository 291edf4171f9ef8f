// "Road Layout & Hose Setup": the user picks one of the standard road layouts for a counter's hose
// count. The dialog is made once at start-up and reused: a caller sets NumHoses and Layout (or calls
// Choose), opens it window-modal with open(), and reads Layout when it finishes with Accepted.
#pragma once

#include <QDialog>
#include <functional>

#include "views/LayoutGraphic.h"
#include "views/LayoutSelectionList.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lwb {

class PaintBox;

class TLayoutSelectionForm : public QDialog {
  Q_OBJECT

 public:
  explicit TLayoutSelectionForm(QWidget* parent = nullptr);
  ~TLayoutSelectionForm() override;

  // Offers the presets for `numHoses` with `current` as the caller's layout and opens the dialog; on
  // "Select Layout" `onOk` gets the chosen layout, on Cancel nothing is called.
  void Choose(int numHoses, const LAYOUT_DATA& current, std::function<void(const LAYOUT_DATA&)> onOk);

  bool Painting = false;
  LayoutSelectionList PresetList;
  int32_t HoverIndex = 0;
  int32_t NumHoses = 4;
  // In: the caller's layout. Out: the chosen preset (the caller's own when nothing was chosen).
  LayoutGraphic Layout;

  QFrame* AdvPanelHelp;
  QLabel* LabelHelpCaption;
  QLabel* StaticTextLayoutTitle;
  QPlainTextEdit* MemoLayoutDescription;
  QLabel* StaticTextLaneNote;
  QFrame* AdvPanelLayoutSelection;
  PaintBox* PaintBoxLayoutSelection;
  QFrame* AdvPanelButtons;
  QPushButton* ButtonCancel;
  QPushButton* ButtonSave;

 public slots:
  void FormShow();

 public:
  void PaintBoxLayoutSelectionPaint(QPainter& painter);
  // Points are the paint box's own (logical) coordinates.
  void PaintBoxLayoutSelectionMouseMove(const QPointF& point);
  void PaintBoxLayoutSelectionMouseDown(const QPointF& point);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowHelp(const LayoutGraphic& preset);
  // The paint box's size in device pixels and the scale of its drawing.
  int BoxHeight() const;
  int BoxWidth() const;
  void ApplyScale();

  std::function<void(const LAYOUT_DATA&)> pending_;
};

}  // namespace lwb
