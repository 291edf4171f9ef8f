/*
 * Builds and runs the four-channel setup frame. It has a PaintBox road picture drawn by
 * SetupLayout, a lane-name combo and an arrow-drawing travel combo over each lane, a channel popup
 * menu per hose, and spacing, dwell and axle-factor pages. Unlike the two-hose frame, edits write
 * into Draft and SetupLayout as they change: spacing on each keystroke and on exit, speed and
 * dwells on exit. ButtonSaveClick reruns those exit handlers, checks speed, spacing and factors,
 * and asks about shared channels before it stores texts and lane names. loaded_ keeps the lane
 * combos untouched until the first LoadSetup. A new layout comes from chooser_ through
 * ApplyChosenLayout, which keeps the channel map.
 */
#include "views/FrameAutomaticCounterSetup4Channel.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Text.h"
#include "platform/UiServices.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "views/LayoutSelectionForm.h"
#include "views/PaintBox.h"
#include "views/SetupFrameParts.h"
#include "views/StudySetupModel.h"
#include "widgets/BitmapButton.h"
#include "widgets/ScreenScale.h"

namespace lwb {

using namespace setupmodel;

namespace {

// The list of a travel combo: arrows instead of the item texts.
class TravelArrowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Each list row is filled with highlight or base colour and gets the arrow for its row index;
  // the item text is never drawn.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    TravelDirectionCombo::DrawArrow(*painter, option.rect, index.row());
  }
  // Rows keep the default height but are 40 scaled pixels wide, enough for the 30-pixel arrow.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setWidth(Scaled(40));
    return s;
  }
};

}  // namespace

// Item 0 is "Right-to-Left" and item 1 "Left-to-Right"; the combo is the delegate's parent.
TravelDirectionCombo::TravelDirectionCombo(QWidget* parent) : QComboBox(parent) {
  addItems({"Right-to-Left", "Left-to-Right"});
  setItemDelegate(new TravelArrowDelegate(this));
}

// The arrow is 30 scaled pixels wide, centred in rect: at scale 1 in a 100-wide rect, x0 = left +
// 35. Item 0 puts the tip at the right end, and any other item puts it at the left end.
void TravelDirectionCombo::DrawArrow(QPainter& painter, const QRect& rect, int item) {
  const int x0 = rect.left() + (rect.width() - Scaled(30)) / 2;
  const int yc = rect.top() + rect.height() / 2;
  auto pt = [&](int dx, int dy) { return QPoint(x0 + Scaled(dx), yc + Scaled(dy)); };
  QPolygon arrow;
  if (item == 0)
    arrow << pt(0, 2) << pt(20, 2) << pt(20, 4) << pt(30, 0) << pt(20, -4) << pt(20, -2) << pt(0, -2);
  else
    arrow << pt(30, 2) << pt(10, 2) << pt(10, 4) << pt(0, 0) << pt(10, -4) << pt(10, -2) << pt(30, -2);
  // The painter's pen and brush are restored, since the delegate's painter goes on to draw other
  // rows.
  painter.save();
  painter.setPen(Qt::black);
  painter.setBrush(Qt::black);
  painter.drawPolygon(arrow);
  painter.restore();
}

// Draws the combo frame with its text cleared, then the arrow of the current item in the edit
// field. An index of -1 leaves the field empty.
void TravelDirectionCombo::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  p.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  if (currentIndex() >= 0) DrawArrow(p, field, currentIndex());
}

TFrameAutomaticCounterSetup4Channel::TFrameAutomaticCounterSetup4Channel(
    platform::UiServices& ui, const ClassificationSchemeList& schemes, QWidget* parent)
    : QWidget(parent), ui_(ui), schemes_(schemes) {
  setObjectName("FrameAutomaticCounterSetup4Channel1");
  BuildControls();
}

TFrameAutomaticCounterSetup4Channel::~TFrameAutomaticCounterSetup4Channel() = default;

void TFrameAutomaticCounterSetup4Channel::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  BuildCommonPanel(*this, this, "(optional -- displayed on speed reports and used by \"Calculate Dwell\")",
                   true);
  outer->addWidget(PanelCommon);

  // The road picture with the lane combos over it.
  PanelHoseSetup = new QFrame(this);
  PanelHoseSetup->setObjectName("PanelHoseSetup");
  PanelHoseSetup->setStyleSheet("QFrame#PanelHoseSetup { background: silver; }");
  auto* hose = new QHBoxLayout(PanelHoseSetup);
  auto* left = new QVBoxLayout;
  LabelLayoutTitle = Named<QLabel>("LabelLayoutTitle", PanelHoseSetup, "Lane & Hose Layout");
  QFont bold = LabelLayoutTitle->font();
  bold.setBold(true);
  LabelLayoutTitle->setFont(bold);
  left->addWidget(LabelLayoutTitle);
  ButtonSelectLayout = new TBitmapButton("Change Layout", PanelHoseSetup);
  ButtonSelectLayout->setObjectName("ButtonSelectLayout");
  left->addWidget(ButtonSelectLayout);
  LabelHelp1 =
      Named<QLabel>("LabelHelp1", PanelHoseSetup,
                    "To change the lane or hose layout click \"Change Layout\".  To change the channel "
                    "connected to a hose click on the channel letter on the image to the right.");
  LabelHelp2 =
      Named<QLabel>("LabelHelp2", PanelHoseSetup,
                    "The lane names on the right may be a direction on the list or any other name you "
                    "want to use, just type it in.");
  for (QLabel* l : {LabelHelp1, LabelHelp2}) {
    l->setWordWrap(true);
    left->addWidget(l);
  }
  left->addStretch(1);
  auto* leftBox = new QWidget(PanelHoseSetup);
  leftBox->setLayout(left);
  leftBox->setFixedWidth(Scaled(190));
  hose->addWidget(leftBox);

  auto* right = new QVBoxLayout;
  PaintBoxLayout = new PaintBox(PanelHoseSetup);
  PaintBoxLayout->setObjectName("PaintBoxLayout");
  // The picture stays hidden until LoadSetup shows it.
  PaintBoxLayout->setMinimumSize(Scaled(520), Scaled(250));
  PaintBoxLayout->hide();
  right->addWidget(PaintBoxLayout, 1);
  LabelLayoutSavedAsSingleLaneNote = Named<QLabel>(
      "LabelLayoutSavedAsSingleLaneNote", PanelHoseSetup,
      "This will be saved as a single lane.  One travel direction with hoses across both lanes gives "
      "no way to tell the lanes apart.");
  LabelLayoutSavedAsSingleLaneNote->setStyleSheet("color: white;");
  LabelLayoutSavedAsSingleLaneNote->setWordWrap(true);
  LabelLayoutSavedAsSingleLaneNote->hide();
  right->addWidget(LabelLayoutSavedAsSingleLaneNote);
  hose->addLayout(right, 1);
  outer->addWidget(PanelHoseSetup, 1);

  // Pointers to the member pointers let one loop create and store all four pairs of combos.
  QComboBox** directions[4] = {&ComboBoxDirection1, &ComboBoxDirection2, &ComboBoxDirection3,
                               &ComboBoxDirection4};
  TravelDirectionCombo** travels[4] = {&ComboBoxTravelDirection1, &ComboBoxTravelDirection2,
                                       &ComboBoxTravelDirection3, &ComboBoxTravelDirection4};
  for (int i = 0; i < 4; ++i) {
    // The combos are children of the picture, so PlaceLaneCombos positions them in its
    // coordinates.
    auto* d = new QComboBox(PaintBoxLayout);
    d->setObjectName(QString("ComboBoxDirection%1").arg(i + 1));
    d->setEditable(true);
    d->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : kDirectionItems) d->addItem(item);
    d->setFixedWidth(Scaled(140));
    d->hide();
    *directions[i] = d;
    // Choosing a listed direction and typing a name both reach ComboBoxDirectionChange with the
    // combo that changed.
    connect(d, &QComboBox::textActivated, this, [this, d] { ComboBoxDirectionChange(d); });
    connect(d->lineEdit(), &QLineEdit::textEdited, this, [this, d] { ComboBoxDirectionChange(d); });
    auto* t = new TravelDirectionCombo(PaintBoxLayout);
    t->setObjectName(QString("ComboBoxTravelDirection%1").arg(i + 1));
    t->setFixedWidth(Scaled(64));
    t->hide();
    *travels[i] = t;
    // activated fires only for user choices, so FillLaneControls' setCurrentIndex does not call
    // SetTravel.
    connect(t, &QComboBox::activated, this, [this, t] { ComboBoxTravelDirectionChange(t); });
  }

  // Units, scheme, spacing and dwells; the axle factors on the other page.
  QGridLayout* grid = BuildClassSpacingPage(*this, this);
  BuildSpacingControls(*this, grid);
  EditHoseSpacing->setToolTip(
      "With a spacing entered (and \"Spacing Unknown\" not checked) the selected Classification Scheme is "
      "used "
      "to calculate vehicle volumes, classes, and speeds.");
  CheckBoxSpacingUnknown->setToolTip(
      "If this box is checked vehicle volumes will be calculated by dividing the number of hose hits by the "
      "values you enter in \"Axles/Vehicle\".");
  ButtonAxlesPerVehicle->setToolTip(
      "Vehicle volumes will be calculated by dividing hose hits by the number entered for each day of the "
      "week.");
  LabelDwell = Named<QLabel>("LabelDwell", AdvPanelClassSpacing, "Dwell Time");
  EditDwell = Named<QLineEdit>("EditDwell", AdvPanelClassSpacing);
  LabelDwellUnits = Named<QLabel>("LabelDwellUnits", AdvPanelClassSpacing, "ms");
  LabelDwell2 = Named<QLabel>("LabelDwell2", AdvPanelClassSpacing, "Dwell Time");
  EditDwell2 = Named<QLineEdit>("EditDwell2", AdvPanelClassSpacing);
  LabelDwell2Units = Named<QLabel>("LabelDwell2Units", AdvPanelClassSpacing, "ms");
  for (QLineEdit* e : {EditDwell, EditDwell2}) e->setFixedWidth(Scaled(60));
  BitmapButtonCalculateDwell = new TBitmapButton("Calculate Dwell", AdvPanelClassSpacing);
  BitmapButtonCalculateDwell->setObjectName("BitmapButtonCalculateDwell");
  BitmapButtonCalculateDwell->setToolTip(
      "This will calculate a dwell time to use based on the \"Posted Speed\" field above and the \"Minimum "
      "Spacing\" value in preferences.");
  CheckBoxDirectionalVolume = new QCheckBox("Directional Volume", AdvPanelClassSpacing);
  CheckBoxDirectionalVolume->setObjectName("CheckBoxDirectionalVolume");
  CheckBoxDirectionalVolume->setToolTip(
      "When using this ideally both hoses should be less than 1 foot apart (within inches of each other).  "
      "If "
      "this is checked all hose hits are processed into directions based on the order the hoses are hit.");

  grid->addWidget(LabelDwell, 2, 0);
  grid->addLayout(Row({EditDwell, LabelDwellUnits}), 2, 1);
  grid->addWidget(LabelDwell2, 2, 2);
  grid->addLayout(Row({EditDwell2, LabelDwell2Units}), 2, 3);
  grid->addWidget(BitmapButtonCalculateDwell, 2, 4, 1, 2);
  grid->addWidget(CheckBoxDirectionalVolume, 3, 1, 1, 3);
  grid->setColumnStretch(3, 1);
  BuildFactorsPage(*this, "<< Back");
  outer->addWidget(PanelTimestamp);

  BuildButtonRow(*this, this);
  outer->addWidget(PanelButtons);

  // The channel menu of a hose.
  PopupMenuChannels = new QMenu(this);
  PopupMenuChannels->setObjectName("PopupMenuChannels");
  for (int c = 0; c < 4; ++c) {
    QAction* a = PopupMenuChannels->addAction(QString("Set as Channel &%1").arg(QChar('A' + c)));
    a->setObjectName(QString("Channel") + QChar('A' + c) + "1");
    connect(a, &QAction::triggered, this, [this, c] { ChannelClick(c + 1); });
    ChannelItems[static_cast<size_t>(c)] = a;
  }
  PopupMenuChannels->addSeparator();
  for (int i = 0; i < 3; ++i) {
    QAction* a = PopupMenuChannels->addAction(QString("Swap"));
    a->setObjectName(QString("SwapWith%1").arg(i + 1));
    connect(a, &QAction::triggered, this, [this, i] { SwapWithClick(i); });
    SwapItems[static_cast<size_t>(i)] = a;
  }

  // The arrays give the handlers lane-indexed access to the four pairs.
  for (int i = 0; i < 4; ++i) {
    DirectionCombos[static_cast<size_t>(i)] = *directions[i];
    TravelCombos[static_cast<size_t>(i)] = *travels[i];
  }

  connect(ComboBoxMeasure, &QComboBox::activated, this,
          &TFrameAutomaticCounterSetup4Channel::ComboBoxMeasureChange);
  connect(CheckBoxSpacingUnknown, &QCheckBox::clicked, this,
          &TFrameAutomaticCounterSetup4Channel::CheckBoxSpacingUnknownClick);
  connect(EditHoseSpacing, &QLineEdit::editingFinished, this,
          &TFrameAutomaticCounterSetup4Channel::EditHoseSpacingExit);
  connect(EditHoseSpacing, &QLineEdit::textEdited, this,
          &TFrameAutomaticCounterSetup4Channel::EditHoseSpacingChange);
  connect(EditPostedSpeed, &QLineEdit::editingFinished, this,
          &TFrameAutomaticCounterSetup4Channel::EditPostedSpeedExit);
  connect(EditDwell, &QLineEdit::editingFinished, this, &TFrameAutomaticCounterSetup4Channel::EditDwellExit);
  connect(EditDwell2, &QLineEdit::editingFinished, this, &TFrameAutomaticCounterSetup4Channel::EditDwellExit);
  connect(BitmapButtonCalculateDwell, &QPushButton::clicked, this,
          &TFrameAutomaticCounterSetup4Channel::BitmapButtonCalculateDwellClick);
  connect(CheckBoxDirectionalVolume, &QCheckBox::clicked, this,
          &TFrameAutomaticCounterSetup4Channel::CheckBoxDirectionalVolumeClick);
  connect(ButtonAxlesPerVehicle, &QPushButton::clicked, this,
          &TFrameAutomaticCounterSetup4Channel::ButtonAxlesPerVehicleClick);
  connect(ButtonBackToClassSpacing, &QPushButton::clicked, this,
          &TFrameAutomaticCounterSetup4Channel::ButtonBackToClassSpacingClick);
  connect(ButtonSelectLayout, &QPushButton::clicked, this,
          &TFrameAutomaticCounterSetup4Channel::ButtonSelectLayoutClick);

  // A resize recomputes the picture's scale and size before the combos are moved onto the new lane
  // positions.
  PaintBoxLayout->OnPaint = [this](QPainter& p) { PaintBoxLayoutPaint(p); };
  PaintBoxLayout->OnMouseMove = [this](const QPointF& p) { PaintBoxLayoutMouseMove(p); };
  PaintBoxLayout->OnMouseDown = [this](const QPointF& p, const QPoint& g) { PaintBoxLayoutMouseDown(p, g); };
  PaintBoxLayout->OnResize = [this] {
    RenderPicture();
    PlaceLaneCombos();
  };
}

// ---- loading ----

void TFrameAutomaticCounterSetup4Channel::LoadSetup(DeviceData* study, const LAYOUT_DATA* layout,
                                                    const std::string& fileSchemeName,
                                                    const ClassificationScheme* fileScheme, int schemeIndex,
                                                    int minSpacingCm, const GenericDeviceSettings* setup,
                                                    const ProcessingSettings* processing) {
  LoadDraft(Draft, study, setup, processing, schemeIndex, minSpacingCm);
  // A null layout gives a default LAYOUT_DATA. The same copy is passed to SetLayout again further
  // down.
  LAYOUT_DATA given;
  if (layout) given = *layout;
  SetupLayout.AssignLayout(given);
  // From here on PlaceLaneCombos and ComboBoxDirectionChange act.
  loaded_ = true;

  // Each load gives all eight combos white fields with black text.
  for (size_t i = 0; i < 4; ++i) {
    for (QComboBox* c : {DirectionCombos[i], static_cast<QComboBox*>(TravelCombos[i])}) {
      QPalette p = c->palette();
      p.setColor(QPalette::Base, Qt::white);
      p.setColor(QPalette::Button, Qt::white);
      p.setColor(QPalette::Text, Qt::black);
      p.setColor(QPalette::ButtonText, Qt::black);
      c->setPalette(p);
    }
  }

  EditLocation->setText(QString::fromStdString(platform::Cp1252ToUtf8(Draft.Settings.Location)));
  EditComments->setText(QString::fromStdString(platform::Cp1252ToUtf8(Draft.Settings.Comments)));
  EditPostedSpeed->setText(QString::fromStdString(PostedSpeedText(Draft.Processing.PostedSpeed, Metric())));
  const int measure = Metric() ? 1 : 0;
  ComboBoxMeasure->setCurrentIndex(measure);
  // setCurrentIndex emits no activated signal, so the labels and LastMeasureIndex are set here to
  // match.
  SetUnitLabels(measure);
  LastMeasureIndex = measure;

  // A spacing of 0 is "unknown"; the edit is emptied so that nothing of an earlier study shows.
  const uint32_t spacing = SetupLayout.GetHoseSpacing(Metric(), 1);
  CheckBoxSpacingUnknown->setChecked(spacing == 0);
  EditHoseSpacing->setText(spacing != 0 ? QString::number(spacing) : QString());
  CheckBoxDirectionalVolume->setChecked(Draft.Processing.DirectionalVolume != 0);

  FillSchemeCombo(ComboBoxClassScheme, BuildSchemeChoice(&schemes_, fileSchemeName, fileScheme, schemeIndex));

  EditDwell->setText(QString::number(DwellMs(Draft.Processing.DwellA)));
  EditDwell2->setText(QString::number(DwellMs(Draft.Processing.DwellB)));
  for (size_t d = 0; d < 7; ++d)
    DayEdits[d]->setText(QString::fromStdString(AxleFactorText(Draft.Processing.AxleFactors[d])));
  AdvPanelCorrectionFactors->hide();
  AdvPanelClassSpacing->show();
  if (SavedHeight == 0) SavedHeight = height();

  // Enabled first, then set by the unknown box. FollowTravelItems and UpdateSpacingControls then
  // apply the layout's own rules, which can disable them again.
  EnableSpacingControls();
  CheckBoxSpacingUnknown->show();
  if (CheckBoxSpacingUnknown->isChecked())
    DisableSpacingControls();
  else
    EnableSpacingControls();
  FollowTravelItems();
  UpdateSpacingControls();
  PanelTimestamp->show();

  // A median layout shows the second dwell; UpdateDwellLabels below names both after their
  // channels.
  const bool median = SetupLayout.Median > 0;
  LabelDwell2->setVisible(median);
  LabelDwell2Units->setVisible(median);
  EditDwell2->setVisible(median);
  // Also writes both dwells into the draft and sets their tooltips.
  EditDwellExit();

  SetupLayout.ShowChannelLetters = true;
  // 0 means no hose highlighted, the same value HoseAtPoint gives off any hose.
  SetupLayout.HighlightedHose = 0;
  SetupLayout.SetLayout(given);
  FillLaneControls();
  UpdateSingleLaneNote();
  UpdateDwellLabels();
  hoverHose_ = 0;
  hoverChanged_ = false;
  PaintBoxLayout->show();
  // Same order as the resize handler: the picture's scale and size first, then the combos.
  RenderPicture();
  PlaceLaneCombos();
  PaintBoxLayout->update();
}

// Index 1 is metric: centimetres and KPH, otherwise inches and MPH.
void TFrameAutomaticCounterSetup4Channel::SetUnitLabels(int index) {
  LabelUnits->setText(index == 1 ? "centimeters" : "inches");
  LabelSpeedUnits->setText(index == 1 ? "KPH" : "MPH");
}

// For lanes 1 to LaneTotal, a blank name selects item 0 and a case-sensitive exact match selects
// its item. Any other name is typed into the edit.
void TFrameAutomaticCounterSetup4Channel::FillLaneControls() {
  for (int i = 1; i <= LaneTotal(SetupLayout); ++i) {
    QComboBox* d = DirectionCombos[static_cast<size_t>(i - 1)];
    const QString name = QString::fromStdString(platform::Cp1252ToUtf8(SetupLayout.Lanes[i - 1].GetName()));
    if (name.trimmed().isEmpty()) {
      d->setCurrentIndex(0);
    } else {
      const int exact = d->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
      if (exact >= 0)
        d->setCurrentIndex(exact);
      else
        d->setEditText(name);
    }
    TravelCombos[static_cast<size_t>(i - 1)]->setCurrentIndex(TravelItem(SetupLayout, i));
  }
}

void TFrameAutomaticCounterSetup4Channel::FollowTravelItems() {
  for (int i = 1; i <= LaneTotal(SetupLayout); ++i)
    TravelCombos[static_cast<size_t>(i - 1)]->setCurrentIndex(TravelItem(SetupLayout, i));
}

// ---- units and spacing ----

void TFrameAutomaticCounterSetup4Channel::ComboBoxMeasureChange() {
  // Returns when the index did not change. The unit goes into Draft.Settings at once, so Metric()
  // and every conversion below use the new unit.
  const int index = ComboBoxMeasure->currentIndex();
  if (index == LastMeasureIndex) return;
  LastMeasureIndex = index;
  SetUnitLabels(index);
  Draft.Settings.Metric = index == 1 ? 1 : 0;
  // The spacing is re-shown from SetupLayout's stored value, so a unit round trip loses nothing. A
  // stored 0 shows as "0" here, not empty as at load.
  EditHoseSpacing->setText(QString::number(SetupLayout.GetHoseSpacing(Metric(), 1)));
  // A stored speed of 0 leaves the speed text as it is.
  if (Draft.Processing.PostedSpeed != 0)
    EditPostedSpeed->setText(QString::fromStdString(PostedSpeedText(Draft.Processing.PostedSpeed, Metric())));
}

void TFrameAutomaticCounterSetup4Channel::EditPostedSpeedExit() {
  // The text as shown for the stored speed stays that speed (97 km/h shows as 60 mph, which would come
  // back as 96). A speed beyond the 8-bit field is not stored; "Continue" refuses it.
  TakePostedSpeed(Draft, EditPostedSpeed->text().toStdString(), Metric());
}

bool TFrameAutomaticCounterSetup4Channel::SpeedValid() const {
  // Valid when the text parses as a speed against the stored speed in the current unit.
  return TypedPostedSpeed(EditPostedSpeed->text().toStdString(), Draft.Processing.PostedSpeed, Metric())
      .has_value();
}

// Unknown spacing stores 0. A text still equal to the stored spacing shown in this unit keeps the
// stored value exactly. Any other value replaces it, with a negative one clamped to 0.
void TFrameAutomaticCounterSetup4Channel::EditHoseSpacingExit() {
  const int value =
      CheckBoxSpacingUnknown->isChecked() ? 0 : ParseWhole(EditHoseSpacing->text().toStdString());
  if (SpacingAsStored(value, SetupLayout.Lanes[0].HoseSpacing, Metric())) return;
  SetupLayout.SetHoseSpacing(Metric(), static_cast<uint32_t>(std::max(value, 0)));
}

bool TFrameAutomaticCounterSetup4Channel::TravelCombosShown() const {
  // Travel combos show for classifying layouts, and for volume-only ones only with directional
  // volume checked.
  return !SetupLayout.IsVolumeOnly() || CheckBoxDirectionalVolume->isChecked();
}

// Every keystroke stores the spacing, then rechecks the travel combos' visibility and the
// single-lane note against the updated layout.
void TFrameAutomaticCounterSetup4Channel::EditHoseSpacingChange() {
  const int value = ParseWhole(EditHoseSpacing->text().toStdString());
  SetupLayout.SetHoseSpacing(Metric(), static_cast<uint32_t>(std::max(value, 0)));
  for (int i = 0; i < LaneTotal(SetupLayout); ++i)
    TravelCombos[static_cast<size_t>(i)]->setVisible(TravelCombosShown());
  UpdateSingleLaneNote();
}

void TFrameAutomaticCounterSetup4Channel::CheckBoxSpacingUnknownClick() {
  // Stores 0 or the typed spacing before the controls change, since the layout rules read the
  // stored value.
  EditHoseSpacingExit();
  if (CheckBoxSpacingUnknown->isChecked())
    DisableSpacingControls();
  else
    EnableSpacingControls();
  FollowTravelItems();
  PlaceLaneCombos();
  PaintBoxLayout->update();
}

// With no spacing, volumes come from the axle factors. Directional volume is offered only when the
// layout has a hose pair, and is unchecked when it has none.
void TFrameAutomaticCounterSetup4Channel::DisableSpacingControls() {
  SetSpacingControlsEnabled(EditHoseSpacing,
                            {LabelHoseSpacing, LabelUnits, LabelClassMode, ComboBoxClassScheme}, false);
  ButtonAxlesPerVehicle->setEnabled(true);
  const bool noDirection = HasNoHosePair(SetupLayout);
  if (noDirection) CheckBoxDirectionalVolume->setChecked(false);
  CheckBoxDirectionalVolume->setEnabled(!noDirection);
}

// With a spacing, neither axle factors nor directional volume apply.
void TFrameAutomaticCounterSetup4Channel::EnableSpacingControls() {
  SetSpacingControlsEnabled(EditHoseSpacing,
                            {LabelHoseSpacing, LabelUnits, LabelClassMode, ComboBoxClassScheme}, true);
  ButtonAxlesPerVehicle->setEnabled(false);
  CheckBoxDirectionalVolume->setEnabled(false);
}

void TFrameAutomaticCounterSetup4Channel::UpdateSpacingControls() {
  // A layout without a hose pair cannot use spacing at all, so "Spacing Unknown" and directional
  // volume are disabled as well.
  if (HasNoHosePair(SetupLayout)) {
    DisableSpacingControls();
    CheckBoxSpacingUnknown->setEnabled(false);
    CheckBoxDirectionalVolume->setEnabled(false);
    CheckBoxDirectionalVolume->setChecked(false);
    return;
  }
  CheckBoxSpacingUnknown->setEnabled(true);
  // Otherwise the layout's volume-only state decides, not the unknown box.
  if (SetupLayout.IsVolumeOnly())
    DisableSpacingControls();
  else
    EnableSpacingControls();
  FollowTravelItems();
}

// ---- dwells ----

void TFrameAutomaticCounterSetup4Channel::EditDwellExit() {
  const int minimum = MinimumDwell(Draft.Study);
  RaiseToMinimum({EditDwell, EditDwell2}, minimum);
  // Milliseconds become seconds: 30 ms is stored as 0.03. A hidden B edit means B copies A.
  Draft.Processing.DwellA = ParseWhole(EditDwell->text().toStdString()) * 0.001;
  Draft.Processing.DwellB =
      EditDwell2->isHidden() ? Draft.Processing.DwellA : ParseWhole(EditDwell2->text().toStdString()) * 0.001;
  EditDwell->setToolTip(QString::fromStdString(DwellHint(minimum, ParseWhole(EditDwell->text().toStdString()),
                                                         Draft.Processing.DwellA, Draft.MinSpacingCm, Metric())));
  EditDwell2->setToolTip(
      QString::fromStdString(DwellHint(minimum, ParseWhole(EditDwell2->text().toStdString()),
                                       Draft.Processing.DwellB, Draft.MinSpacingCm, Metric())));
}

void TFrameAutomaticCounterSetup4Channel::BitmapButtonCalculateDwellClick() {
  // The dwell follows the posted speed as typed: a speed the study cannot hold is said, not taken as 0.
  EditPostedSpeedExit();
  // Spacing is passed as accepted, so only the speed is checked here.
  if (!SpeedAndSpacingAccepted(ui_, SpeedValid(), true)) return;
  // Both edits get the same calculated dwell, and EditDwellExit then raises and stores them.
  const int ms = CalculatedDwellMs(Draft.Processing.PostedSpeed, Draft.MinSpacingCm, SetupLayout.IsVolumeOnly());
  EditDwell->setText(QString::number(ms));
  EditDwell2->setText(QString::number(ms));
  EditDwellExit();
}

void TFrameAutomaticCounterSetup4Channel::UpdateDwellLabels() {
  // Without a median there is one "Dwell Time" edit.
  if (SetupLayout.Median <= 0) {
    LabelDwell->setText("Dwell Time");
    LabelDwell2->hide();
    LabelDwell2Units->hide();
    EditDwell2->hide();
    return;
  }
  // A B edit being shown for the first time starts from A's text.
  if (EditDwell2->isHidden()) EditDwell2->setText(EditDwell->text());
  LabelDwell2->show();
  LabelDwell2Units->show();
  EditDwell2->show();
  auto letter = [this](int hose) { return QString(QChar(Letter(SetupLayout.GetHoseChannel(hose)))); };
  // Labels are named after the hose channels. Two used hoses on A and B give "A Dwell" and "B
  // Dwell". Four hoses on A, B, C, D give "A&B Dwell" and "C&D Dwell".
  if (SetupLayout.GetUsedHoseCount() == 2) {
    LabelDwell->setText(letter(1) + " Dwell");
    LabelDwell2->setText(letter(2) + " Dwell");
  } else {
    LabelDwell->setText(letter(1) + "&" + letter(2) + " Dwell");
    LabelDwell2->setText(letter(3) + "&" + letter(4) + " Dwell");
  }
}

void TFrameAutomaticCounterSetup4Channel::CheckBoxDirectionalVolumeClick() {
  // Follows the box directly. The spacing and layout rules are applied again by PlaceLaneCombos
  // and EditHoseSpacingChange.
  for (int i = 0; i < LaneTotal(SetupLayout); ++i)
    TravelCombos[static_cast<size_t>(i)]->setVisible(CheckBoxDirectionalVolume->isChecked());
}

void TFrameAutomaticCounterSetup4Channel::ButtonAxlesPerVehicleClick() {
  AdvPanelClassSpacing->hide();
  AdvPanelCorrectionFactors->show();
}

void TFrameAutomaticCounterSetup4Channel::ButtonBackToClassSpacingClick() {
  AdvPanelCorrectionFactors->hide();
  AdvPanelClassSpacing->show();
}

// ---- the road picture ----

void TFrameAutomaticCounterSetup4Channel::RenderPicture() {
  // The layout is sized in device pixels: a 520 x 250 box at ratio 2 gets height 500 and width
  // 1040, height first.
  const double ratio = PaintBoxLayout->devicePixelRatioF();
  SetupLayout.SetScale(ScreenScale * ratio);
  SetupLayout.SetSize(static_cast<int>(std::lround(PaintBoxLayout->height() * ratio)),
                      static_cast<int>(std::lround(PaintBoxLayout->width() * ratio)));
}

void TFrameAutomaticCounterSetup4Channel::PlaceLaneCombos() {
  // Before the first load the layout has nothing to place.
  if (!loaded_) return;
  const double ratio = PaintBoxLayout->devicePixelRatioF();
  // All four pairs are hidden first, so lanes beyond LaneTotal stay hidden.
  for (size_t i = 0; i < 4; ++i) {
    DirectionCombos[i]->hide();
    TravelCombos[i]->hide();
  }
  const int margin = Scaled(6);
  for (int i = 0; i < LaneTotal(SetupLayout); ++i) {
    QComboBox* d = DirectionCombos[static_cast<size_t>(i)];
    QComboBox* t = TravelCombos[static_cast<size_t>(i)];
    // Lane centres are in device pixels and are divided back by the ratio. A centre of 200 at
    // ratio 2 with a 24-high combo puts its top at 88. Direction combos hug the right edge and
    // travel combos the left.
    const int top = static_cast<int>(SetupLayout.LaneCentreY[i] / ratio) - d->sizeHint().height() / 2;
    d->move(PaintBoxLayout->width() - d->width() - margin, top);
    d->resize(d->width(), d->sizeHint().height());
    d->show();
    t->move(margin, static_cast<int>(SetupLayout.LaneCentreY[i] / ratio) - t->sizeHint().height() / 2);
    t->resize(t->width(), t->sizeHint().height());
    t->setVisible(TravelCombosShown());
  }
  UpdateSingleLaneNote();
}

void TFrameAutomaticCounterSetup4Channel::UpdateSingleLaneNote() {
  LabelLayoutSavedAsSingleLaneNote->setVisible(SingleLaneNote(SetupLayout));
}

void TFrameAutomaticCounterSetup4Channel::PaintBoxLayoutPaint(QPainter& painter) {
  // painting_ stops a nested paint while one is running. After a hover or channel change the
  // layout repaints, otherwise it draws its current picture, and the flag is cleared after one
  // paint.
  if (painting_) return;
  painting_ = true;
  SetupLayout.ShowChannelLetters = true;
  if (hoverChanged_) {
    SetupLayout.Repaint(PaintBoxLayout, painter);
    hoverChanged_ = false;
  } else {
    SetupLayout.PaintWidget(PaintBoxLayout, painter);
  }
  painting_ = false;
}

void TFrameAutomaticCounterSetup4Channel::PaintBoxLayoutMouseMove(const QPointF& point) {
  const QPoint at = LayoutGraphic::ToPicture(PaintBoxLayout, point);
  const int h = SetupLayout.HoseAtPoint(at.x(), at.y());
  // The picture is redrawn only when the hose under the mouse changes; 0 means none.
  if (h == hoverHose_) return;
  hoverHose_ = h;
  SetupLayout.HighlightedHose = h;
  hoverChanged_ = true;
  PaintBoxLayout->update();
}

void TFrameAutomaticCounterSetup4Channel::PaintBoxLayoutMouseDown(const QPointF& point,
                                                                  const QPoint& globalPoint) {
  const QPoint at = LayoutGraphic::ToPicture(PaintBoxLayout, point);
  const int h = SetupLayout.HoseAtPoint(at.x(), at.y());
  // A click off every hose does nothing.
  if (h == 0) return;
  if (SetupLayout.HighlightedHose != h) hoverChanged_ = true;
  SetupLayout.HighlightedHose = h;
  // PopupTag remembers the hose for the menu's handlers. The menu is rebuilt for it before popup,
  // which returns without waiting for a choice.
  PopupTag = h;
  BuildChannelMenu(h);
  PaintBoxLayout->update();
  PopupMenuChannels->popup(globalPoint);
}

void TFrameAutomaticCounterSetup4Channel::BuildChannelMenu(int hose) {
  if (hose == 0) return;
  // The menu is worked out from the layout, the hose and the channel count of the study and
  // layout.
  const ChannelMenu menu =
      setupmodel::BuildChannelMenu(SetupLayout, hose, ChannelCountOf(Draft.Study, SetupLayout));
  for (size_t c = 0; c < 4; ++c) ChannelItems[c]->setVisible(menu.SetAs[c]);
  const QChar own(Letter(menu.HoseChannel));
  for (size_t i = 0; i < 3; ++i) {
    QAction* a = SwapItems[i];
    // Up to three Swap items show. Each is labelled like "Swap A && C", where && shows a single
    // ampersand, and carries its target channel as data.
    a->setVisible(i < menu.SwapWith.size());
    if (i >= menu.SwapWith.size()) continue;
    a->setText(QString("Swap ") + own + " && " + QChar(Letter(menu.SwapWith[i])));
    a->setData(menu.SwapWith[i]);
  }
}

void TFrameAutomaticCounterSetup4Channel::ChannelClick(int channel) {
  // Acts only for a hose 1 to 4 remembered from the last popup. The dwell labels follow, since
  // they are named after channels.
  if (PopupTag < 1 || PopupTag > 4) return;
  SetHoseChannel(SetupLayout, PopupTag, channel);
  hoverChanged_ = true;
  PaintBoxLayout->update();
  UpdateDwellLabels();
}

void TFrameAutomaticCounterSetup4Channel::SwapWithClick(int item) {
  // An item without data reads as 0, which the range check rejects.
  const int target = SwapItems[static_cast<size_t>(item)]->data().toInt();
  if (PopupTag < 1 || PopupTag > 4 || target < 1 || target > 4) return;
  SwapHoseChannel(SetupLayout, PopupTag, target);
  hoverChanged_ = true;
  PaintBoxLayout->update();
  UpdateDwellLabels();
}

void TFrameAutomaticCounterSetup4Channel::ComboBoxDirectionChange(QComboBox* sender) {
  if (!loaded_) return;
  int senderLane = 0;
  // The sender's lane is found among the used lanes by identity, and is 0 if the sender is not
  // among them.
  for (int i = 0; i < LaneTotal(SetupLayout); ++i)
    if (DirectionCombos[static_cast<size_t>(i)] == sender) senderLane = i + 1;
  // Each lane gets an optional item to select, from the sender's lane and text.
  const auto selections = DirectionSelections(SetupLayout, senderLane, sender->currentText().toStdString());
  for (size_t i = 0; i < selections.size(); ++i) {
    // The combo being typed in keeps its text.
    if (!selections[i] || DirectionCombos[i] == sender) continue;
    DirectionCombos[i]->setCurrentIndex(*selections[i]);
  }
}

void TFrameAutomaticCounterSetup4Channel::ComboBoxTravelDirectionChange(QComboBox* sender) {
  for (int i = 0; i < LaneTotal(SetupLayout); ++i)
    if (TravelCombos[static_cast<size_t>(i)] == sender) SetTravel(SetupLayout, i + 1, sender->currentIndex());
  UpdateSingleLaneNote();
}

void TFrameAutomaticCounterSetup4Channel::ButtonSelectLayoutClick() {
  // Without a chooser the button does nothing. The chosen layout comes back through the callback.
  if (chooser_ == nullptr) return;
  chooser_->Choose(ChannelCountOf(Draft.Study, SetupLayout), SetupLayout,
                   [this](const LAYOUT_DATA& chosen) { ApplyChosenLayout(chosen); });
}

void TFrameAutomaticCounterSetup4Channel::ApplyChosenLayout(const LAYOUT_DATA& chosen) {
  // The channel map is saved around AssignLayout, so the new layout keeps the old hose-to-channel
  // wiring.
  std::copy(std::begin(SetupLayout.ChannelMap), std::end(SetupLayout.ChannelMap), SavedChannelMap);
  SetupLayout.AssignLayout(chosen);
  std::copy(std::begin(SavedChannelMap), std::end(SavedChannelMap), SetupLayout.ChannelMap);
  SetupLayout.Render();
  // The spacing edit is stored into the new layout, then the controls, combo positions, picture
  // and dwell labels follow it.
  EditHoseSpacingExit();
  UpdateSpacingControls();
  PlaceLaneCombos();
  PaintBoxLayout->update();
  UpdateDwellLabels();
}

// ---- Continue ----

bool TFrameAutomaticCounterSetup4Channel::ButtonSaveClick() {
  // The exit rules of the edits, as leaving them would run them.
  EditPostedSpeedExit();
  // Rerunning the exit handlers stores the current speed, spacing and dwells even if the focus
  // never left their edits.
  EditHoseSpacingExit();
  EditDwellExit();

  // Spacing is not checked while "Spacing Unknown" is set.
  if (!SpeedAndSpacingAccepted(
          ui_, SpeedValid(),
          CheckBoxSpacingUnknown->isChecked() ||
              HoseSpacingAllowed(ParseWhole(EditHoseSpacing->text().toStdString()), Metric())))
    return false;
  std::array<float, 7> factors{};
  if (!ReadAxleFactors(DayEdits, ui_, factors)) return false;
  // When two hoses share a channel the user must answer Yes, and any other answer cancels the
  // save.
  if (auto shared = FindSharedChannel(SetupLayout)) {
    if (ui_.ShowMessage(SharedChannelMessage(*shared), kChannelCaption, platform::MessageButtons::YesNo,
                        platform::MessageIcon::Question) != platform::MessageResult::Yes)
      return false;
  }

  StoreTexts(Draft.Settings, EditLocation, EditComments);
  Draft.SchemeIndex = SelectedSchemeIndex(ComboBoxClassScheme);
  // Directional volume is written only for volume-only layouts; otherwise the draft keeps its
  // loaded value.
  if (SetupLayout.IsVolumeOnly())
    Draft.Processing.DirectionalVolume = CheckBoxDirectionalVolume->isChecked() ? 1 : 0;
  std::copy(factors.begin(), factors.end(), Draft.Processing.AxleFactors);

  // One Cp1252 text per used lane goes to LaneNamesForSave. The names are written before
  // CollapseSingleLane reduces the layout.
  std::vector<std::string> texts;
  for (int i = 0; i < LaneTotal(SetupLayout); ++i)
    texts.push_back(
        platform::Utf8ToCp1252(DirectionCombos[static_cast<size_t>(i)]->currentText().toStdString()));
  const std::vector<std::string> names = LaneNamesForSave(SetupLayout, texts);
  for (size_t i = 0; i < names.size(); ++i) SetupLayout.Lanes[i].SetName(names[i]);
  CollapseSingleLane(SetupLayout);
  return true;
}

}  // namespace lwb
