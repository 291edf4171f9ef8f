/*
 * Builds and runs the two-hose setup frame: a drawn road picture, five layout check boxes, two
 * lane-name combos, and spacing, dwell and axle-factor pages. LoadSetup fills every control from a
 * draft and a copy of the layout. A box click goes through twochannel::ClickBox, and then
 * UpdateLayoutPicture tidies the boxes and redraws the picture. DrawHoseLetters writes the A/B
 * letters over the cached clean picture from SetupLayout's channel map. The Updating flag keeps
 * box changes made in code from being handled as clicks. ButtonSaveClick checks speed, spacing and
 * factors, and returns false before texts, scheme, dwells, names or layout are written.
 */
#include "views/FrameAutomaticCounterSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Text.h"
#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "views/LayoutGraphic.h"
#include "views/SetupFrameParts.h"
#include "views/StudySetupModel.h"
#include "widgets/BitmapButton.h"
#include "widgets/ScreenScale.h"

namespace lwb {

using namespace setupmodel;
using twochannel::Box;
using twochannel::Kind;

namespace {

// Design size of every layout picture; TwoChannelPicture multiplies it by the picture scale.
constexpr int kPictureWidth = 150;
constexpr int kPictureHeight = 100;
// Where the picture and the lane combos sit in the hose panel's drawing area (design pixels).
constexpr int kPictureTop = 20;
// The combos sit 10 design pixels right of the 150-wide picture and are 130 wide, so the drawing
// area is 160 + 130 + 4 = 294 design pixels wide.
constexpr int kComboLeft = 160;
constexpr int kComboWidth = 130;

// Converts a TColor to a QColor through its RGB value.
QColor Colour(TColor c) {
  return QColor::fromRgb(ToRgb(c));
}

// A grey band across the whole picture width, from top down to bottom.
void Road(QPainter& p, int top, int bottom) {
  p.fillRect(QRect(0, top, kPictureWidth, bottom - top), Colour(tcolor::clGray));
}

// Dashes 9 wide and 2 high, centred on y, start every 16 pixels from x = 4: 4, 20, ..., 148, which
// makes ten dashes; the last one runs past 150 and is cut at the image edge.
void DashedLine(QPainter& p, int y) {
  for (int x = 4; x < kPictureWidth; x += 16) p.fillRect(QRect(x, y - 1, 9, 2), Colour(tcolor::kLaneMarking));
}

void EdgeLines(QPainter& p, int top, int bottom) {
  p.fillRect(QRect(0, top + 2, kPictureWidth, 2), Colour(tcolor::clWhite));
  p.fillRect(QRect(0, bottom - 4, kPictureWidth, 2), Colour(tcolor::clWhite));
}

// A hose is a black bar 3 pixels wide, centred on x.
void Hose(QPainter& p, int x, int top, int bottom) {
  p.fillRect(QRect(x - 1, top, 3, bottom - top), Qt::black);
}

// The counter: a dark box with a lighter lid.
void Counter(QPainter& p, int x, int y) {
  // The box is 26 x 16 design pixels with its top-left corner at (x, y).
  p.fillRect(QRect(x, y, 26, 16), QColor(0x30, 0x30, 0x38));
  p.fillRect(QRect(x + 3, y + 3, 20, 4), QColor(0x90, 0x90, 0x98));
}

// A right-pointing arrow 30 pixels long: a shaft 4 pixels high for 20 pixels, then a head 10
// pixels high.
void TravelArrow(QPainter& p, int x, int yc) {
  QPolygon arrow;
  arrow << QPoint(x, yc + 2) << QPoint(x + 20, yc + 2) << QPoint(x + 20, yc + 5) << QPoint(x + 30, yc)
        << QPoint(x + 20, yc - 5) << QPoint(x + 20, yc - 2) << QPoint(x, yc - 2);
  p.setPen(Qt::white);
  p.setBrush(Qt::white);
  p.drawPolygon(arrow);
}

}  // namespace

// The image has lround(150 * scale) x lround(100 * scale) device pixels, so a scale of 1.5 gives
// 225 x 150. The painter is scaled the same way, so every drawing call below works in design
// pixels. Green fills whatever the road bands leave uncovered.
QImage TwoChannelPicture(Kind kind, double scale) {
  QImage image(static_cast<int>(std::lround(kPictureWidth * scale)),
               static_cast<int>(std::lround(kPictureHeight * scale)), QImage::Format_RGB32);
  image.fill(Colour(tcolor::clGreen));
  QPainter p(&image);
  p.scale(scale, scale);
  switch (kind) {
    // The short hose at x = 96 stops at the dashed centre line (y = 70), and the long one at x =
    // 121 reaches the road's lower edge (y = 98).
    case Kind::ShortLong:  // two lanes, a short hose to the centre line and a long one across both
      Road(p, 42, 98);
      EdgeLines(p, 42, 98);
      DashedLine(p, 70);
      Counter(p, 98, 2);
      Hose(p, 96, 18, 70);
      Hose(p, 121, 18, 98);
      break;
    case Kind::SingleHose:
      Road(p, 44, 92);
      EdgeLines(p, 44, 92);
      Counter(p, 92, 12);
      Hose(p, 100, 28, 92);
      break;
    // The counter box at (14, 42) is 16 high, so it fills exactly the gap between the two roads
    // (42 to 58). The small black bar from x = 40 to 55 joins its right edge to the hose column.
    case Kind::Median:  // the counter on the median, one hose across each lane
      Road(p, 6, 42);
      EdgeLines(p, 6, 42);
      Road(p, 58, 94);
      EdgeLines(p, 58, 94);
      Counter(p, 14, 42);
      Hose(p, 55, 8, 46);
      Hose(p, 55, 54, 92);
      p.fillRect(QRect(40, 49, 15, 2), Qt::black);
      break;
    // Neither classification layout draws a counter. Both put two hoses across the whole road at x
    // = 80 and 135, and the arrow shows the travel direction.
    case Kind::ClassTwoLanes:
      Road(p, 40, 96);
      EdgeLines(p, 40, 96);
      DashedLine(p, 68);
      TravelArrow(p, 12, 54);
      Hose(p, 80, 40, 96);
      Hose(p, 135, 40, 96);
      break;
    case Kind::ClassOneLane:
      Road(p, 30, 84);
      EdgeLines(p, 30, 84);
      TravelArrow(p, 12, 57);
      Hose(p, 80, 30, 84);
      Hose(p, 135, 30, 84);
      break;
  }
  return image;
}

TFrameAutomaticCounterSetup::TFrameAutomaticCounterSetup(platform::UiServices& ui,
                                                         const ClassificationSchemeList& schemes,
                                                         QWidget* parent)
    : QWidget(parent), ui_(ui), schemes_(schemes) {
  setObjectName("FrameAutomaticCounterSetup1");
  BuildControls();
}

TFrameAutomaticCounterSetup::~TFrameAutomaticCounterSetup() = default;

// Builds the panels top to bottom: common panel, hose panel, class/spacing page, factors page,
// button row. Controls made by the shared builders (ComboBoxMeasure, EditHoseSpacing,
// ButtonAxlesPerVehicle and others) are used only after those calls, so the connects at the end
// must stay after them.
void TFrameAutomaticCounterSetup::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  BuildCommonPanel(*this, this, "(optional -- displayed on speed reports/exports)", false);
  outer->addWidget(PanelCommon);

  PanelHoseSetup = new QFrame(this);
  PanelHoseSetup->setObjectName("PanelHoseSetup");
  PanelHoseSetup->setStyleSheet("QFrame#PanelHoseSetup { background: silver; }");
  auto* hose = new QHBoxLayout(PanelHoseSetup);
  // The picture and the lane combos at the places the pictures were drawn for.
  auto* area = new QWidget(PanelHoseSetup);
  // The area has no layout, so every child below is placed by hand in scaled design coordinates.
  // The size starts at 294 x 124 design pixels.
  area->setFixedSize(Scaled(kComboLeft + kComboWidth + 4), Scaled(kPictureTop + kPictureHeight + 4));
  QFont bold = font();
  bold.setBold(true);
  Label4 = Named<QLabel>("Label4", area, "Hose Setup");
  Label3 = Named<QLabel>("Label3", area, "Lane Direction/Name");
  // The labels are sized to their bold text so that Label3's width can be compared with the combo
  // width.
  for (QLabel* l : {Label4, Label3}) {
    l->setFont(bold);
    l->adjustSize();
  }
  Label4->move(0, 0);
  Label3->move(Scaled(kComboLeft), 0);
  // The area widens when the bold "Lane Direction/Name" text is wider than a combo, so the heading
  // is not cut.
  area->setFixedWidth(Scaled(kComboLeft) + std::max(Scaled(kComboWidth), Label3->width()) + Scaled(4));
  ImageHoseSetup = Named<QLabel>("ImageHoseSetup", area, "");
  // The label is exactly the scaled picture size, so the pixmap set by DrawHoseLetters fills it.
  ImageHoseSetup->setGeometry(0, Scaled(kPictureTop), Scaled(kPictureWidth), Scaled(kPictureHeight));
  ComboBoxDirection1 = new QComboBox(area);
  ComboBoxDirection1->setObjectName("ComboBoxDirection1");
  // Editable with NoInsert: a typed lane name stays as the combo's text and is never added to the
  // list.
  ComboBoxDirection1->setEditable(true);
  ComboBoxDirection1->setInsertPolicy(QComboBox::NoInsert);
  for (const char* item : twochannel::kLaneOneItems) ComboBoxDirection1->addItem(item);
  ComboBoxDirection2 = new QComboBox(area);
  ComboBoxDirection2->setObjectName("ComboBoxDirection2");
  ComboBoxDirection2->setEditable(true);
  ComboBoxDirection2->setInsertPolicy(QComboBox::NoInsert);
  // Lane 2's items come from FillLaneTwo. It stays hidden until UpdateLayoutPicture finds a kind
  // with a second lane.
  ComboBoxDirection2->hide();
  // Lets UpdateLayoutPicture move both lane combos by index.
  laneCombos_ = {ComboBoxDirection1, ComboBoxDirection2};
  for (QComboBox* c : laneCombos_) c->setFixedWidth(Scaled(kComboWidth));
  hose->addWidget(area);

  auto* boxes = new QVBoxLayout;
  CheckBoxSingleLane = new QCheckBox("Single Lane", PanelHoseSetup);
  CheckBoxMultiLane = new QCheckBox("Multi-Lane", PanelHoseSetup);
  CheckBoxMedian = new QCheckBox("Median", PanelHoseSetup);
  CheckBoxSingleHose = new QCheckBox("Single Hose", PanelHoseSetup);
  CheckBoxShortLong = new QCheckBox("Short/Long Hose", PanelHoseSetup);
  boxes_ = {CheckBoxSingleLane, CheckBoxMultiLane, CheckBoxMedian, CheckBoxSingleHose, CheckBoxShortLong};
  const char* names[] = {"CheckBoxSingleLane", "CheckBoxMultiLane", "CheckBoxMedian", "CheckBoxSingleHose",
                         "CheckBoxShortLong"};
  // Index b becomes a twochannel::Box, and CurrentBoxes and ShowBoxes use the same index for
  // Boxes::Checked. The order of boxes_, of names and of the Box values must therefore agree.
  for (int b = 0; b < twochannel::kBoxCount; ++b) {
    boxes_[static_cast<size_t>(b)]->setObjectName(names[b]);
    boxes->addWidget(boxes_[static_cast<size_t>(b)]);
    // clicked is emitted for user clicks and not for setChecked, so the boxes that ShowBoxes sets
    // in code do not re-enter CheckBoxClick.
    connect(boxes_[static_cast<size_t>(b)], &QCheckBox::clicked, this,
            [this, b] { CheckBoxClick(static_cast<Box>(b)); });
  }
  // Single Lane is the state before any study is loaded.
  CheckBoxSingleLane->setChecked(true);
  ButtonToggleAB = new TBitmapButton("Toggle A/B hose", PanelHoseSetup);
  ButtonToggleAB->setObjectName("ButtonToggleAB");
  boxes->addWidget(ButtonToggleAB);
  boxes->addStretch(1);
  hose->addLayout(boxes);
  hose->addStretch(1);
  outer->addWidget(PanelHoseSetup);

  QGridLayout* grid = BuildClassSpacingPage(*this, this);
  LabelDwellA = Named<QLabel>("LabelDwellA", AdvPanelClassSpacing, "Hose Dwells");
  EditDwellA = Named<QLineEdit>("EditDwellA", AdvPanelClassSpacing);
  LabelDwellAUnits = Named<QLabel>("LabelDwellAUnits", AdvPanelClassSpacing, "ms");
  LabelDwellB = Named<QLabel>("LabelDwellB", AdvPanelClassSpacing, "B Dwell");
  EditDwellB = Named<QLineEdit>("EditDwellB", AdvPanelClassSpacing);
  LabelDwellBUnits = Named<QLabel>("LabelDwellBUnits", AdvPanelClassSpacing, "ms");
  for (QLineEdit* e : {EditDwellA, EditDwellB}) e->setFixedWidth(Scaled(60));
  // The B dwell controls appear only while Median is checked (see FollowMedian).
  for (QWidget* w : {static_cast<QWidget*>(LabelDwellB), static_cast<QWidget*>(EditDwellB),
                     static_cast<QWidget*>(LabelDwellBUnits)})
    w->hide();
  BuildSpacingControls(*this, grid);
  // The dwells take row 2 of the class/spacing grid, A in columns 0 and 1, B in columns 2 and 3.
  grid->addWidget(LabelDwellA, 2, 0);
  grid->addLayout(Row({EditDwellA, LabelDwellAUnits}), 2, 1);
  grid->addWidget(LabelDwellB, 2, 2);
  grid->addLayout(Row({EditDwellB, LabelDwellBUnits}), 2, 3);
  grid->setColumnStretch(3, 1);
  BuildFactorsPage(*this, "<< Back to dwells");
  outer->addWidget(PanelTimestamp);
  outer->addStretch(1);

  BuildButtonRow(*this, this);
  outer->addWidget(PanelButtons);

  // activated fires only for a user's choice, so LoadSetup's setCurrentIndex does not run
  // ComboBoxMeasureChange; LoadSetup sets LastMeasureIndex itself.
  connect(ComboBoxMeasure, &QComboBox::activated, this, &TFrameAutomaticCounterSetup::ComboBoxMeasureChange);
  connect(CheckBoxSpacingUnknown, &QCheckBox::clicked, this,
          &TFrameAutomaticCounterSetup::CheckBoxSpacingUnknownClick);
  connect(EditDwellA, &QLineEdit::editingFinished, this, &TFrameAutomaticCounterSetup::EditDwellExit);
  connect(EditDwellB, &QLineEdit::editingFinished, this, &TFrameAutomaticCounterSetup::EditDwellExit);
  connect(ButtonToggleAB, &QPushButton::clicked, this, &TFrameAutomaticCounterSetup::ButtonToggleABClick);
  connect(ComboBoxDirection1, &QComboBox::activated, this,
          &TFrameAutomaticCounterSetup::ComboBoxDirection1Change);
  // Typing in lane 1's edit refills lane 2's list as choosing an item does.
  connect(ComboBoxDirection1->lineEdit(), &QLineEdit::textEdited, this,
          &TFrameAutomaticCounterSetup::ComboBoxDirection1Change);
  connect(ButtonAxlesPerVehicle, &QPushButton::clicked, this,
          &TFrameAutomaticCounterSetup::ButtonAxlesPerVehicleClick);
  connect(ButtonBackToClassSpacing, &QPushButton::clicked, this,
          &TFrameAutomaticCounterSetup::ButtonBackToClassSpacingClick);
}

// ---- check boxes and the picture ----

twochannel::Boxes TFrameAutomaticCounterSetup::CurrentBoxes() const {
  // Reads the five check states in boxes_ order.
  twochannel::Boxes b;
  for (int i = 0; i < twochannel::kBoxCount; ++i) b.Checked[i] = boxes_[static_cast<size_t>(i)]->isChecked();
  return b;
}

void TFrameAutomaticCounterSetup::ShowBoxes(const twochannel::Boxes& b) {
  for (int i = 0; i < twochannel::kBoxCount; ++i) boxes_[static_cast<size_t>(i)]->setChecked(b.Checked[i]);
}

// Ignored while Updating is set. Otherwise the clicked box's new state goes through
// twochannel::ClickBox, and the result is shown with Updating held, so the boxes it unchecks or
// checks are not handled as clicks.
void TFrameAutomaticCounterSetup::CheckBoxClick(Box box) {
  if (Updating) return;
  Updating = true;
  const bool checked = boxes_[static_cast<size_t>(box)]->isChecked();
  ShowBoxes(twochannel::ClickBox(CurrentBoxes(), box, checked));
  Updating = false;
  // Updating is cleared first, because UpdateLayoutPicture returns at once while it is set.
  // FollowMedian is told of a user check only when Median itself was just checked.
  FollowMedian(box == twochannel::kMedian && checked);
  UpdateLayoutPicture();
}

// Copies A's dwell into B only when the user has just checked Median, so a loaded B dwell survives
// LoadSetup's call with false. The labels and B's visibility follow the box either way.
void TFrameAutomaticCounterSetup::FollowMedian(bool userCheckedMedian) {
  const bool median = CheckBoxMedian->isChecked();
  if (median && userCheckedMedian) EditDwellB->setText(EditDwellA->text());
  LabelDwellA->setText(median ? "A Dwell" : "Hose Dwells");
  LabelDwellB->setText("B Dwell");
  LabelDwellB->setVisible(median);
  LabelDwellBUnits->setVisible(median);
  EditDwellB->setVisible(median);
}

// Item 1 of the measure combo is metric; LoadSetup uses the same mapping.
bool TFrameAutomaticCounterSetup::Metric() const {
  return ComboBoxMeasure->currentIndex() == 1;
}

// Logical scale times device ratio: a screen scale of 1.25 at ratio 2 gives 2.5, a 375 x 250 image
// that shows at 187.5 x 125 logical pixels.
double TFrameAutomaticCounterSetup::PictureScale() const {
  return ScreenScale * devicePixelRatioF();
}

// The kind is taken from the boxes before Tidy rewrites them, and Tidy's result is shown with
// Updating held. Volume kinds disable the spacing controls and the unknown box. Other kinds enable
// them unless "Spacing Unknown" is checked.
void TFrameAutomaticCounterSetup::UpdateLayoutPicture() {
  if (Updating) return;
  Updating = true;
  const Kind kind = twochannel::KindOf(CurrentBoxes());
  ShowBoxes(twochannel::Tidy(CurrentBoxes()));
  if (twochannel::IsVolumeKind(kind)) {
    CheckBoxSpacingUnknown->setEnabled(false);
    DisableSpacingControls();
  } else {
    CheckBoxSpacingUnknown->setEnabled(true);
    if (!CheckBoxSpacingUnknown->isChecked()) EnableSpacingControls();
  }
  const twochannel::KindPicture& picture = twochannel::PictureOf(kind);
  ComboBoxDirection2->setVisible(picture.SecondLane);
  // Lane tops are design pixels scaled by ScreenScale alone, because the combos are widgets and
  // not image pixels. A top of 50 at 1.25 puts a combo at y 62.
  for (size_t i = 0; i < 2; ++i)
    laneCombos_[i]->move(Scaled(kComboLeft), static_cast<int>(std::trunc(picture.LaneTops[i] * ScreenScale)));
  // The unlettered picture is cached so that a channel swap redraws only the letters.
  CleanPicture = TwoChannelPicture(kind, PictureScale());
  DrawHoseLetters();
  Updating = false;
}

void TFrameAutomaticCounterSetup::DrawHoseLetters() {
  // Nothing is drawn between FreePicture and the next UpdateLayoutPicture.
  if (CleanPicture.isNull()) return;
  const Kind kind = twochannel::KindOf(CurrentBoxes());
  const twochannel::KindPicture& picture = twochannel::PictureOf(kind);
  // Letters go on a copy, so CleanPicture stays free of letters.
  QImage image = CleanPicture;
  {
    QPainter p(&image);
    p.scale(PictureScale(), PictureScale());
    QFont font(kSansFamily);
    font.setBold(true);
    font.setPixelSize(16);  // 12 points at 96 pixels per inch
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetrics metrics(font);
    // When hose 1 is on channel 1 the first letter is A and the second B, otherwise the reverse.
    // ButtonToggleABClick swaps the first two channel-map entries and redraws.
    const bool hoseOneOnA = SetupLayout.GetHoseChannel(1) == 1;
    // drawText takes a baseline, so the ascent is added to put the letter's top at the point.
    p.drawText(picture.FirstLetter + QPoint(0, metrics.ascent()), hoseOneOnA ? "A" : "B");
    if (picture.TwoLetters)
      p.drawText(picture.SecondLetter + QPoint(0, metrics.ascent()), hoseOneOnA ? "B" : "A");
  }
  // With the device ratio set, a 2.5-scale image shows at its logical size instead of doubled.
  image.setDevicePixelRatio(devicePixelRatioF());
  ImageHoseSetup->setPixmap(QPixmap::fromImage(image));
}

void TFrameAutomaticCounterSetup::ButtonToggleABClick() {
  std::swap(SetupLayout.ChannelMap[0], SetupLayout.ChannelMap[1]);
  DrawHoseLetters();
}

// ---- lanes, units, spacing, dwells ----

void TFrameAutomaticCounterSetup::FillLaneTwo(int laneOneItem) {
  // Lane 2's list and selection depend on lane 1's item, and -1 stands for an unlisted lane 1
  // name. A negative Selected also clears the edit, so no earlier text stays.
  const twochannel::LaneTwoItems items = twochannel::LaneTwoFor(laneOneItem);
  ComboBoxDirection2->clear();
  for (const std::string& item : items.Items) ComboBoxDirection2->addItem(QString::fromStdString(item));
  ComboBoxDirection2->setCurrentIndex(items.Selected);
  if (items.Selected < 0) ComboBoxDirection2->setEditText("");
}

void TFrameAutomaticCounterSetup::ComboBoxDirection1Change() {
  // MatchFixedString compares without case, so "north bound" finds the listed item; an unlisted
  // name gives -1.
  const int item = ComboBoxDirection1->findText(ComboBoxDirection1->currentText(), Qt::MatchFixedString);
  FillLaneTwo(item);
}

// Returns when the index did not change. wasMetric records the unit the edits were typed in,
// before LastMeasureIndex moves on.
void TFrameAutomaticCounterSetup::ComboBoxMeasureChange() {
  const int index = ComboBoxMeasure->currentIndex();
  if (index == LastMeasureIndex) return;
  const bool wasMetric = LastMeasureIndex == 1;
  LastMeasureIndex = index;
  const bool metric = index == 1;
  LabelUnits->setText(metric ? "centimeters" : "inches");
  // The spacing, and the posted speed with it, in the new unit; texts left as loaded keep their
  // stored values exactly.
  const std::string spacingText = EditHoseSpacing->text().trimmed().toStdString();
  if (!spacingText.empty()) {
    // A scratch lane carries the stored centimetres so that GetHoseSpacing can convert them. A
    // text still equal to the stored value shown in the old unit is re-shown from the centimetres.
    // Any other text is converted as a typed number.
    LANE_DATA shown;
    shown.HoseSpacing = shownSpacingCm_;
    const int value = ParseWhole(spacingText);
    EditHoseSpacing->setText(SpacingAsStored(value, shownSpacingCm_, wasMetric)
                                 ? QString::number(shown.GetHoseSpacing(metric))
                                 : QString::number(twochannel::ConvertSpacing(value, metric)));
  }
  const std::string speedText = EditPostedSpeed->text().trimmed().toStdString();
  if (!speedText.empty()) {
    // A speed out of range stays as typed; "Continue" refuses it.
    if (!TakePostedSpeed(Draft, speedText, wasMetric)) return;
    EditPostedSpeed->setText(QString::fromStdString(PostedSpeedText(Draft.Processing.PostedSpeed, metric)));
  }
}

// Only the enabled state changes here; a volume kind's disabling in UpdateLayoutPicture is not
// undone until the next box click.
void TFrameAutomaticCounterSetup::CheckBoxSpacingUnknownClick() {
  if (CheckBoxSpacingUnknown->isChecked())
    DisableSpacingControls();
  else
    EnableSpacingControls();
}

// The Axles/Vehicle button appears only while spacing is disabled, and hides again when it is
// enabled.
void TFrameAutomaticCounterSetup::DisableSpacingControls() {
  SetSpacingControlsEnabled(EditHoseSpacing,
                            {LabelHoseSpacing, LabelUnits, LabelClassMode, ComboBoxClassScheme}, false);
  ButtonAxlesPerVehicle->show();
}

void TFrameAutomaticCounterSetup::EnableSpacingControls() {
  SetSpacingControlsEnabled(EditHoseSpacing,
                            {LabelHoseSpacing, LabelUnits, LabelClassMode, ComboBoxClassScheme}, true);
  ButtonAxlesPerVehicle->hide();
}

// Raises either dwell edit, including the hidden B, to the study's minimum dwell.
void TFrameAutomaticCounterSetup::EditDwellExit() {
  RaiseToMinimum({EditDwellA, EditDwellB}, MinimumDwell(Draft.Study));
}

// The factors page and the class/spacing page take turns in the same place.
void TFrameAutomaticCounterSetup::ButtonAxlesPerVehicleClick() {
  AdvPanelClassSpacing->hide();
  AdvPanelCorrectionFactors->show();
}

void TFrameAutomaticCounterSetup::ButtonBackToClassSpacingClick() {
  AdvPanelCorrectionFactors->hide();
  AdvPanelClassSpacing->show();
}

// ---- loading ----

void TFrameAutomaticCounterSetup::LoadSetup(DeviceData* study, const LAYOUT_DATA* layout,
                                            const std::string& fileSchemeName,
                                            const ClassificationScheme* fileScheme, int schemeIndex,
                                            int minSpacingCm, const GenericDeviceSettings* setup,
                                            const ProcessingSettings* processing) {
  // Clears the previous study's picture, so DrawHoseLetters draws nothing until
  // UpdateLayoutPicture at the end renders the new one.
  FreePicture();
  LoadDraft(Draft, study, setup, processing, schemeIndex, minSpacingCm);
  // A null layout gives a default LAYOUT_DATA.
  SetupLayout = layout ? *layout : LAYOUT_DATA();
  const bool metric = Draft.Settings.Metric != 0;

  EditLocation->setText(QString::fromStdString(platform::Cp1252ToUtf8(Draft.Settings.Location)));
  EditComments->setText(QString::fromStdString(platform::Cp1252ToUtf8(Draft.Settings.Comments)));
  EditPostedSpeed->setText(QString::fromStdString(PostedSpeedText(Draft.Processing.PostedSpeed, metric)));

  // A spacing of 0 is "unknown"; the edit is emptied so that nothing of an earlier study shows.
  shownSpacingCm_ = SetupLayout.Lanes[0].HoseSpacing;
  const uint32_t spacing = SetupLayout.GetHoseSpacing(metric, 1);
  EditHoseSpacing->setText(spacing != 0 ? QString::number(spacing) : QString());
  CheckBoxSpacingUnknown->setChecked(spacing == 0);

  // Lane names: a listed direction fills lane 2's list; an empty name takes "North Bound".
  const QString lane1 = QString::fromStdString(platform::Cp1252ToUtf8(SetupLayout.Lanes[0].GetName()));
  const QString lane2 = QString::fromStdString(platform::Cp1252ToUtf8(SetupLayout.Lanes[1].GetName()));
  // An empty name takes item 0. An unlisted name gives -1, and then its text is typed into the
  // edit and lane 2 gets the list for -1.
  const int item1 = lane1.isEmpty() ? 0 : ComboBoxDirection1->findText(lane1, Qt::MatchFixedString);
  if (item1 >= 0) {
    ComboBoxDirection1->setCurrentIndex(item1);
    FillLaneTwo(item1);
  } else {
    ComboBoxDirection1->setCurrentIndex(-1);
    ComboBoxDirection1->setEditText(lane1);
    FillLaneTwo(-1);
  }
  // A listed lane 2 name is selected and an unlisted one is typed in. An empty one refills lane 2,
  // so the default selection for lane 1 shows.
  const int item2 = ComboBoxDirection2->findText(lane2, Qt::MatchFixedString);
  if (item2 >= 0)
    ComboBoxDirection2->setCurrentIndex(item2);
  else if (!lane2.isEmpty())
    ComboBoxDirection2->setEditText(lane2);
  else
    FillLaneTwo(item1);

  // Updating keeps UpdateLayoutPicture and CheckBoxClick from acting while the loaded boxes are
  // set.
  Updating = true;
  ShowBoxes(twochannel::BoxesForLayout(SetupLayout));
  Updating = false;
  // setCurrentIndex emits no activated signal, so LastMeasureIndex is set by hand below to match.
  ComboBoxMeasure->setCurrentIndex(metric ? 1 : 0);
  FillSchemeCombo(ComboBoxClassScheme, BuildSchemeChoice(&schemes_, fileSchemeName, fileScheme, schemeIndex));

  // The dwells read the Median box just shown, so ShowBoxes must come before this.
  const twochannel::DwellEdits dwells =
      twochannel::DwellsForEdits(Draft.Processing, SetupLayout, CheckBoxMedian->isChecked());
  EditDwellA->setText(QString::number(DwellMs(dwells.A)));
  EditDwellB->setText(QString::number(DwellMs(dwells.B)));
  LabelUnits->setText(metric ? "centimeters" : "inches");
  LastMeasureIndex = metric ? 1 : 0;
  // One axle factor per weekday, seven in all.
  for (size_t d = 0; d < 7; ++d)
    DayEdits[d]->setText(QString::fromStdString(AxleFactorText(Draft.Processing.AxleFactors[d])));
  AdvPanelCorrectionFactors->hide();
  AdvPanelClassSpacing->show();
  // The height is recorded only on the first load.
  if (SavedHeight == 0) SavedHeight = height();

  // Every spacing control is shown again, then enabled or disabled by the unknown box.
  // UpdateLayoutPicture below may then disable them for a volume kind.
  for (QWidget* w : {static_cast<QWidget*>(LabelHoseSpacing), static_cast<QWidget*>(EditHoseSpacing),
                     static_cast<QWidget*>(LabelUnits), static_cast<QWidget*>(CheckBoxSpacingUnknown),
                     static_cast<QWidget*>(LabelClassMode), static_cast<QWidget*>(ComboBoxClassScheme)})
    w->show();
  if (CheckBoxSpacingUnknown->isChecked())
    DisableSpacingControls();
  else
    EnableSpacingControls();
  PanelTimestamp->show();
  // Sets the labels and B's visibility for the loaded Median state without copying A into B.
  FollowMedian(false);
  UpdateLayoutPicture();
  const QString hint = QString("Minimum dwell: %1ms").arg(MinimumDwell(Draft.Study));
  EditDwellA->setToolTip(hint);
  EditDwellB->setToolTip(hint);
  // Loaded dwells below the minimum are raised at once.
  EditDwellExit();
}

// ---- Continue ----

bool TFrameAutomaticCounterSetup::ButtonSaveClick() {
  // Raises the dwells first, so the values stored below are never under the minimum.
  EditDwellExit();
  const bool metric = Metric();
  // The speed is parsed in the unit now chosen; its validity is only checked in the call below.
  const bool speedValid = TakePostedSpeed(Draft, EditPostedSpeed->text().toStdString(), metric);
  const int spacingValue = ParseWhole(EditHoseSpacing->text().toStdString());
  const Kind kind = twochannel::KindOf(CurrentBoxes());
  // The spacing text is checked only for classifying kinds with a known spacing; otherwise any
  // text passes.
  const bool spacingUsed = !twochannel::IsVolumeKind(kind) && !CheckBoxSpacingUnknown->isChecked();
  if (!SpeedAndSpacingAccepted(ui_, speedValid,
                               !spacingUsed || HoseSpacingAllowed(spacingValue, metric)))
    return false;
  std::array<float, 7> factors{};
  // A factor that fails to read ends the save with false, before anything is stored.
  if (!ReadAxleFactors(DayEdits, ui_, factors)) return false;

  // The picture is released because the frame is done once this returns true.
  FreePicture();
  StoreTexts(Draft.Settings, EditLocation, EditComments);
  Draft.Settings.Metric = metric ? 1 : 0;
  Draft.SchemeIndex = SelectedSchemeIndex(ComboBoxClassScheme);
  // Whether the B edit is shown tells StoreDwells if a separate B dwell was entered.
  twochannel::StoreDwells(Draft.Processing, SetupLayout, !EditDwellB->isHidden(),
                          ParseWhole(EditDwellA->text().toStdString()),
                          ParseWhole(EditDwellB->text().toStdString()));
  std::copy(factors.begin(), factors.end(), Draft.Processing.AxleFactors);

  // Without Multi-Lane or Median, lane 2 gets lane 1's name.
  const bool twoNames = CheckBoxMultiLane->isChecked() || CheckBoxMedian->isChecked();
  const std::string name1 = platform::Utf8ToCp1252(ComboBoxDirection1->currentText().toStdString());
  const std::string name2 = platform::Utf8ToCp1252(ComboBoxDirection2->currentText().toStdString());
  SetupLayout.Lanes[0].SetName(name1);
  SetupLayout.Lanes[1].SetName(twoNames ? name2 : name1);

  // The spacing as loaded keeps its centimetres; a typed one is read in the chosen unit.
  const bool asLoaded = SpacingAsStored(spacingValue, shownSpacingCm_, metric);
  // The third argument says the value is in centimetres. A loaded 100 cm still shown as 39 in is
  // stored as 100 with true. A typed 40 in inches is stored as 40 with false. A negative text is
  // stored as 0.
  twochannel::BuildSavedLayout(SetupLayout, kind, CheckBoxSpacingUnknown->isChecked(),
                               asLoaded ? shownSpacingCm_ : static_cast<uint32_t>(std::max(spacingValue, 0)),
                               asLoaded || metric);
  return true;
}

}  // namespace lwb
