/*
 * Runs the layout chooser dialog. A white help panel on the left shows a preset's caption and
 * description, and a paint box on the right shows PresetList's thumbnail grid. Choose stores the
 * hose count, the caller's layout and a callback, then open() shows the dialog window-modal.
 * showEvent then runs FormShow, which rebuilds and sizes the grid and marks the caller's layout.
 * Mouse moves change HoverIndex and the help text, a click copies a preset into Layout, and the
 * finished handler passes Layout to the callback only on Accepted.
 */
#include "views/LayoutSelectionForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "views/PaintBox.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

// Preset texts break lines with \r\n pairs; each pair becomes one \n before the text reaches the
// title label or the memo.
QString FromLines(const QString& text) {
  QString t = text;
  t.replace("\r\n", "\n");
  return t;
}

}  // namespace

TLayoutSelectionForm::TLayoutSelectionForm(QWidget* parent) : QDialog(parent) {
  setObjectName("LayoutSelectionForm");
  setWindowTitle("Road Layout & Hose Setup");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(Scaled(735), Scaled(466));

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  AdvPanelHelp = new QFrame(this);
  AdvPanelHelp->setObjectName("AdvPanelHelp");
  // The help panel keeps a fixed width; the selection panel, added with stretch 1, takes any width
  // the dialog gains.
  AdvPanelHelp->setFixedWidth(Scaled(194));
  AdvPanelHelp->setAutoFillBackground(true);
  AdvPanelHelp->setStyleSheet("QFrame#AdvPanelHelp { background: white; }");
  auto* help = new QVBoxLayout(AdvPanelHelp);
  help->setContentsMargins(0, 0, 0, Scaled(6));
  LabelHelpCaption = new QLabel("Layout Description", AdvPanelHelp);
  LabelHelpCaption->setObjectName("LabelHelpCaption");
  LabelHelpCaption->setStyleSheet("background: #4a6a94; color: white; font-weight: bold; padding: 4px;");
  help->addWidget(LabelHelpCaption);
  auto* helpBody = new QVBoxLayout;
  helpBody->setContentsMargins(Scaled(6), Scaled(4), Scaled(6), 0);
  StaticTextLayoutTitle = new QLabel("Select a layout", AdvPanelHelp);
  StaticTextLayoutTitle->setObjectName("StaticTextLayoutTitle");
  QFont bold = StaticTextLayoutTitle->font();
  bold.setBold(true);
  StaticTextLayoutTitle->setFont(bold);
  StaticTextLayoutTitle->setWordWrap(true);
  // Room for a preset's two-line caption.
  StaticTextLayoutTitle->setMinimumHeight(QFontMetrics(bold).lineSpacing() * 2 + Scaled(4));
  StaticTextLayoutTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  helpBody->addWidget(StaticTextLayoutTitle);
  MemoLayoutDescription = new QPlainTextEdit(AdvPanelHelp);
  MemoLayoutDescription->setObjectName("MemoLayoutDescription");
  MemoLayoutDescription->setReadOnly(true);
  MemoLayoutDescription->setFrameShape(QFrame::NoFrame);
  // Paragraphs only: the memo wraps the lines to its width.
  MemoLayoutDescription->setPlainText(
      "Click on or move your mouse over a layout graphic on the left to read a description of the "
      "layout.\n\nClick on a lay out and click the \"Select Layout\" button to choose a new layout.");
  helpBody->addWidget(MemoLayoutDescription, 1);
  StaticTextLaneNote = new QLabel(
      "NOTE: The number of lanes shown are the number of lanes that can have unique counts based on the hose "
      "configuration used.  The actual roadway can have more lanes but they will be totaled in one of the "
      "\"lanes\".",
      AdvPanelHelp);
  StaticTextLaneNote->setObjectName("StaticTextLaneNote");
  StaticTextLaneNote->setWordWrap(true);
  helpBody->addWidget(StaticTextLaneNote);
  help->addLayout(helpBody, 1);
  outer->addWidget(AdvPanelHelp);

  AdvPanelLayoutSelection = new QFrame(this);
  AdvPanelLayoutSelection->setObjectName("AdvPanelLayoutSelection");
  AdvPanelLayoutSelection->setStyleSheet(
      "QFrame#AdvPanelLayoutSelection { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 silver, "
      "stop:1 white); }");
  auto* right = new QVBoxLayout(AdvPanelLayoutSelection);
  right->setContentsMargins(Scaled(6), Scaled(6), Scaled(6), Scaled(6));
  PaintBoxLayoutSelection = new PaintBox(AdvPanelLayoutSelection);
  PaintBoxLayoutSelection->setObjectName("PaintBoxLayoutSelection");
  right->addWidget(PaintBoxLayoutSelection, 1);
  AdvPanelButtons = new QFrame(AdvPanelLayoutSelection);
  AdvPanelButtons->setObjectName("AdvPanelButtons");
  auto* buttons = new QHBoxLayout(AdvPanelButtons);
  buttons->setContentsMargins(0, Scaled(4), 0, 0);
  buttons->addStretch(1);
  ButtonCancel = new QPushButton("Cancel", AdvPanelButtons);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonSave = new QPushButton("Select Layout", AdvPanelButtons);
  ButtonSave->setObjectName("ButtonSave");
  ButtonSave->setDefault(true);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(ButtonSave);
  right->addWidget(AdvPanelButtons);
  outer->addWidget(AdvPanelLayoutSelection, 1);

  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonSave, &QPushButton::clicked, this, &QDialog::accept);
  // pending_ is moved out and emptied before the call, so a callback that calls Choose again keeps
  // its new callback. Any result other than Accepted drops the callback unused.
  connect(this, &QDialog::finished, this, [this](int result) {
    auto callback = std::move(pending_);
    pending_ = nullptr;
    if (result == QDialog::Accepted && callback) callback(Layout);
  });

  PaintBoxLayoutSelection->OnPaint = [this](QPainter& p) { PaintBoxLayoutSelectionPaint(p); };
  PaintBoxLayoutSelection->OnMouseMove = [this](const QPointF& p) { PaintBoxLayoutSelectionMouseMove(p); };
  // The second point is not used; the click is placed by its logical position alone.
  PaintBoxLayoutSelection->OnMouseDown = [this](const QPointF& p, const QPoint&) {
    PaintBoxLayoutSelectionMouseDown(p);
  };
}

TLayoutSelectionForm::~TLayoutSelectionForm() = default;

void TLayoutSelectionForm::Choose(int numHoses, const LAYOUT_DATA& current,
                                  std::function<void(const LAYOUT_DATA&)> onOk) {
  NumHoses = numHoses;
  // Only the layout part is taken: Layout keeps its caption and flags, and its picture is not
  // rendered here.
  Layout.AssignLayout(current);
  pending_ = std::move(onOk);
  // open() returns at once; the result arrives through the finished handler set up in the
  // constructor.
  open();
}

void TLayoutSelectionForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs after the base class's show handling on every showing, so a reused dialog
  // rebuilds its grid for the current NumHoses.
  FormShow();
}

int TLayoutSelectionForm::BoxHeight() const {
  // Logical size times the pixel ratio, rounded: 300 logical pixels at ratio 1.5 give 450 device
  // pixels.
  return static_cast<int>(
      std::lround(PaintBoxLayoutSelection->height() * PaintBoxLayoutSelection->devicePixelRatioF()));
}

int TLayoutSelectionForm::BoxWidth() const {
  return static_cast<int>(
      std::lround(PaintBoxLayoutSelection->width() * PaintBoxLayoutSelection->devicePixelRatioF()));
}

void TLayoutSelectionForm::ApplyScale() {
  // Called before building and before each paint, so the thumbnails' margins follow the box's
  // current ratio; ScreenScale 1.25 at ratio 2 gives 2.5.
  PresetList.SetScale(ScreenScale * PaintBoxLayoutSelection->devicePixelRatioF());
}

void TLayoutSelectionForm::FormShow() {
  Painting = false;
  // The hover is cleared, so the first move over any cell counts as a change and shows that cell's
  // help.
  HoverIndex = 0;
  ApplyScale();
  // The scale is applied first because BuildPresets renders the thumbnails with each preset's
  // scale.
  PresetList.BuildPresets(NumHoses);
  PresetList.SetSize(BoxHeight(), BoxWidth());
  // The white cell is the caller's layout, or none when it is no preset: the cell and what "Select
  // Layout" hands back never disagree.
  if (PresetList.SelectLayout(Layout) == 0) PresetList.SetSelected(0);
  PaintBoxLayoutSelection->update();
}

void TLayoutSelectionForm::PaintBoxLayoutSelectionPaint(QPainter& painter) {
  // Guards against entering this handler again while a paint is under way; the flag is cleared at
  // the end.
  if (Painting) return;
  Painting = true;
  ApplyScale();
  const QColor background = PaintBoxLayoutSelection->palette().color(QPalette::Window);
  // The grid is redrawn at the box's current device size on each paint, so a resize needs no other
  // call.
  PresetList.Paint(BoxHeight(), BoxWidth(), HoverIndex, background);
  const double ratio = PaintBoxLayoutSelection->devicePixelRatioF();
  painter.save();
  // The grid is in device pixels; scaling by 1/ratio maps each bitmap pixel onto one screen pixel.
  // At ratio 2, a 900-pixel-wide grid covers 450 logical pixels. save/restore keeps this scale
  // from outliving the draw.
  painter.scale(1.0 / ratio, 1.0 / ratio);
  painter.drawImage(0, 0, PresetList.GridBitmap);
  painter.restore();
  Painting = false;
}

void TLayoutSelectionForm::ShowHelp(const LayoutGraphic& preset) {
  StaticTextLayoutTitle->setText(FromLines(preset.Caption));
  MemoLayoutDescription->setPlainText(FromLines(preset.Description));
}

void TLayoutSelectionForm::PaintBoxLayoutSelectionMouseMove(const QPointF& point) {
  const QPoint at = LayoutGraphic::ToPicture(PaintBoxLayoutSelection, point);
  const int p = PresetList.PresetAtPoint(at.x(), at.y());
  // Moves within one cell, or between gaps, do nothing, so help and repaint happen only on a
  // change.
  if (p == HoverIndex) return;
  HoverIndex = p;
  // Off every cell, the help returns to the selected preset. With none selected, GetSelected is
  // null and the last text stays.
  const LayoutGraphic* preset = p > 0 ? PresetList.GetItem(p) : PresetList.GetSelected();
  if (preset) ShowHelp(*preset);
  // Repaints so the hovered cell turns yellow and the previous one goes back to silver.
  PaintBoxLayoutSelection->update();
}

void TLayoutSelectionForm::PaintBoxLayoutSelectionMouseDown(const QPointF& point) {
  // The cell under the click is chosen; a click beside every cell changes nothing.
  const QPoint at = LayoutGraphic::ToPicture(PaintBoxLayoutSelection, point);
  const int p = PresetList.PresetAtPoint(at.x(), at.y());
  if (p == 0) return;
  PresetList.SetSelected(p);
  const LayoutGraphic* preset = PresetList.GetSelected();
  if (preset == nullptr) return;
  // The whole preset is copied into Layout; this is what the finished handler hands to the
  // callback on Accepted.
  Layout = *preset;
  ShowHelp(*preset);
  PaintBoxLayoutSelection->update();
}

}  // namespace lwb
