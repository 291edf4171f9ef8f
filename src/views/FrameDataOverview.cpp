/*
 * Builds the data overview frame and fills it from one processed study. The constructor lays out a
 * header form, a counts panel with two four-column grids and three quality meters, and a column of
 * action buttons whose own click slots are empty. ShowStudyOverview stores the study, then either
 * blanks every figure when the study has no raw memory, or asks overview::BuildOverview for
 * display content and passes it to ShowContent and, for layouts that are not volume-only, to
 * ShowMeters. ShowContent must run before ShowMeters, because it re-shows the meter group box that
 * ShowMeters then hides when no meter is set to show. WriteMeterHelp stands apart and writes the
 * meter help sections into a given text edit.
 */
#include "views/FrameDataOverview.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "study/DeviceData.h"
#include "study/QualityMeter.h"
#include "views/ColorConversion.h"
#include "widgets/BitmapButton.h"
#include "widgets/Named.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

// A static text: plain text only, so that what a unit or a file says is never read as markup.
QLabel* StaticText(const char* name, QWidget* parent) {
  auto* label = Named<QLabel>(name, parent);
  label->setTextFormat(Qt::PlainText);
  // Selectable so the user can copy a serial number or a location off the screen, while the label
  // itself stays read-only.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  // The bitmap button is handed back as a plain push button, so callers connect to its clicked
  // signal without knowing its type.
  return Named<TBitmapButton>(name, parent, QString::fromUtf8(text));
}

QTableWidget* Grid(const char* name, QWidget* parent) {
  // Builds a display-only grid of four columns whose headers are hidden, so the rows read as a
  // plain table that FillGrid fills later.
  auto* grid = Named<QTableWidget>(name, parent);
  grid->setColumnCount(4);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(Scaled(17));
  // The texts take what they need, the counts share the rest.
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  // The vertical scroll bar is always present, which is why FillGrid always counts the scroll
  // bar's width into the grid's width.
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // No editing, selection or keyboard focus: the grid only shows figures.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->setFocusPolicy(Qt::NoFocus);
  // 228 scaled pixels is both the starting width and the smallest width, because FillGrid only
  // ever sets max(Scaled(228), needed).
  grid->setFixedWidth(Scaled(228));
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setMinimumHeight(Scaled(140));
  return grid;
}

// Columns 0 and 2 are drawn as fixed (header-coloured) cells.
void FillGrid(QTableWidget* grid, const overview::TableRows& rows) {
  // clearContents drops the old items and setRowCount then makes exactly one row per entry of
  // rows, so an empty rows leaves an empty grid with no rows.
  grid->clearContents();
  grid->setRowCount(static_cast<int>(rows.size()));
  const QBrush fixed = grid->palette().brush(QPalette::Button);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int col = 0; col < 4; ++col) {
      // Each row must hold at least four strings, since col runs from 0 to 3 for every row.
      auto* item = new QTableWidgetItem(QString::fromStdString(rows[r][col]));
      if (col == 0 || col == 2) item->setBackground(fixed);
      grid->setItem(r, col, item);
    }
  }
  // As wide as its longest labels and counts side by side need: no count is cut short.
  const QFontMetrics metrics(grid->font());
  // Each column is given its widest text plus this padding: twice the style's focus-frame margin
  // plus a scaled 8 pixels.
  const int padding = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + Scaled(8);
  // The start covers both frame edges and the always-on scroll bar. With a frame width of 1, a
  // scroll bar of 16, a focus margin of 2 and Scaled(8) giving 8, widest texts of 40, 30, 50 and
  // 30 give 18 + 150 + 4 × 12 = 216, so the grid stays at Scaled(228) if that is 228; widest texts
  // summing to 200 would give 266.
  int needed = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
  for (int col = 0; col < 4; ++col) {
    int widest = 0;
    // A missing item counts as width 0, so a short row cannot fail the measurement.
    for (int r = 0; r < grid->rowCount(); ++r)
      if (const QTableWidgetItem* item = grid->item(r, col))
        widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    needed += widest + padding;
  }
  grid->setFixedWidth(std::max(Scaled(228), needed));
  // The frame and its panel grow with it, also while the frame is hidden.
  if (QWidget* holder = grid->parentWidget()) holder->updateGeometry();
}

// Shows or hides a caption and its value together. A hidden line returns early, so its old texts
// stay in the hidden labels until the line is shown again. An empty line.label keeps the caption
// set by the constructor, such as "Hose A Counts:", and the tooltip is set only when hintOn is
// true, otherwise cleared.
void SetLine(QLabel* label, QLabel* text, const overview::CountLine& line) {
  label->setVisible(line.visible);
  text->setVisible(line.visible);
  if (!line.visible) return;
  if (!line.label.empty()) label->setText(QString::fromStdString(line.label));
  text->setText(QString::fromStdString(line.text));
  text->setToolTip(line.hintOn ? QString::fromStdString(line.hint) : QString());
}

// A meter's static text as the meter settings drive it.
class LabelMeter : public MeterControl {
 public:
  // Adapts one meter text label to the MeterControl interface, so QualityMeter::ShowOnControl can
  // set its visibility, text and colours; it keeps only the pointer and is built afresh for each
  // meter in ShowMeters.
  explicit LabelMeter(QLabel* label) : label_(label) {}
  void SetVisible(bool visible) override { label_->setVisible(visible); }
  void SetText(const std::string& text) override { label_->setText(QString::fromStdString(text)); }
  // The background colour goes to the Window role and the font colour to the WindowText role.
  void SetColor(TColor color) override { SetRole(QPalette::Window, color); }
  void SetFontColor(TColor color) override { SetRole(QPalette::WindowText, color); }

 private:
  // Copies the label's palette, changes one role and sets the palette back, so a colour set
  // earlier for the other role is kept.
  void SetRole(QPalette::ColorRole role, TColor color) {
    QPalette palette = label_->palette();
    palette.setColor(role, ToQColor(color));
    label_->setPalette(palette);
  }
  QLabel* label_;
};

}  // namespace

// Stacks the data and counts panels in a left column that takes all spare width, and puts the
// button column on the right.
TFrameDataOverview::TFrameDataOverview(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameDataOverview");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(Scaled(6), Scaled(6), Scaled(6), Scaled(6));

  // ---- header ----
  auto* left = new QVBoxLayout;
  PanelData = new QFrame(this);
  PanelData->setObjectName("PanelData");
  auto* data = new QFormLayout(PanelData);
  data->setContentsMargins(0, 0, 0, 0);
  data->setLabelAlignment(Qt::AlignRight);
  const auto addRow = [&](QLabel* label, QLabel* text) { data->addRow(label, text); };
  Label9 = Named<QLabel>("Label9", PanelData, "Unit Type:");
  StaticTextUnitType = StaticText("StaticTextUnitType", PanelData);
  addRow(Label9, StaticTextUnitType);
  Label5 = Named<QLabel>("Label5", PanelData, "Unit ID:");
  StaticTextUnitID = StaticText("StaticTextUnitID", PanelData);
  addRow(Label5, StaticTextUnitID);
  Label6 = Named<QLabel>("Label6", PanelData, "Serial #:");
  StaticTextSerialNumber = StaticText("StaticTextSerialNumber", PanelData);
  addRow(Label6, StaticTextSerialNumber);
  Label1 = Named<QLabel>("Label1", PanelData, "Location:");
  StaticTextLocation = StaticText("StaticTextLocation", PanelData);
  StaticTextLocation->setWordWrap(true);
  addRow(Label1, StaticTextLocation);
  Label2 = Named<QLabel>("Label2", PanelData, "Comments:");
  StaticTextComments = StaticText("StaticTextComments", PanelData);
  StaticTextComments->setWordWrap(true);
  addRow(Label2, StaticTextComments);
  Label3 = Named<QLabel>("Label3", PanelData, "Hose Setup:");
  StaticTextHoseSetup = StaticText("StaticTextHoseSetup", PanelData);
  StaticTextHoseSetup->setWordWrap(true);
  addRow(Label3, StaticTextHoseSetup);
  // The three tables are index-aligned: entry i names and captions hose i, A to D, matching
  // LabelHoseCounts[i] and the content's hoses[i].
  static const char* const kHoseLabels[4] = {"LabelHoseACounts", "LabelHoseBCounts", "LabelHoseCCounts",
                                             "LabelHoseDCounts"};
  static const char* const kHoseTexts[4] = {"StaticTextHoseACounts", "StaticTextHoseBCounts",
                                            "StaticTextHoseCCounts", "StaticTextHoseDCounts"};
  static const char* const kHoseCaptions[4] = {
      "Hose A Counts:", "Hose B Counts:", "Hose C Counts:", "Hose D Counts:"};
  for (int i = 0; i < 4; ++i) {
    LabelHoseCounts[i] = Named<QLabel>(kHoseLabels[i], PanelData, kHoseCaptions[i]);
    StaticTextHoseCounts[i] = StaticText(kHoseTexts[i], PanelData);
    addRow(LabelHoseCounts[i], StaticTextHoseCounts[i]);
  }
  LabelClassScheme = Named<QLabel>("LabelClassScheme", PanelData, "Scheme:");
  StaticTextClassScheme = StaticText("StaticTextClassScheme", PanelData);
  addRow(LabelClassScheme, StaticTextClassScheme);
  LabelPostedSpeed = Named<QLabel>("LabelPostedSpeed", PanelData, "Posted Speed:");
  StaticTextPostedSpeed = StaticText("StaticTextPostedSpeed", PanelData);
  addRow(LabelPostedSpeed, StaticTextPostedSpeed);
  left->addWidget(PanelData);

  // ---- counts, tables and meters ----
  PanelCounts = new QFrame(this);
  PanelCounts->setObjectName("PanelCounts");
  auto* counts = new QVBoxLayout(PanelCounts);
  counts->setContentsMargins(0, 0, 0, 0);
  auto* lanes = new QFormLayout;
  lanes->setLabelAlignment(Qt::AlignRight);
  LabelTotalVehicles = Named<QLabel>("LabelTotalVehicles", PanelCounts, "Total Vehicles:");
  StaticTextTotalVehicles = StaticText("StaticTextTotalVehicles", PanelCounts);
  lanes->addRow(LabelTotalVehicles, StaticTextTotalVehicles);
  static const char* const kLaneLabels[4] = {"LabelDirectionAVehicles", "LabelDirectionBVehicles",
                                             "LabelDirectionCVehicles", "LabelDirectionDVehicles"};
  static const char* const kLaneTexts[4] = {"StaticTextDirectionAVehicles", "StaticTextDirectionBVehicles",
                                            "StaticTextDirectionCVehicles", "StaticTextDirectionDVehicles"};
  for (int i = 0; i < 4; ++i) {
    // Every lane starts with the same caption; SetLine replaces it whenever the study gives a
    // non-empty label.
    LabelDirectionVehicles[i] = Named<QLabel>(kLaneLabels[i], PanelCounts, "Vehicles:");
    LabelDirectionVehicles[i]->setTextFormat(Qt::PlainText);  // lane names come from the study
    StaticTextDirectionVehicles[i] = StaticText(kLaneTexts[i], PanelCounts);
    lanes->addRow(LabelDirectionVehicles[i], StaticTextDirectionVehicles[i]);
  }
  counts->addLayout(lanes);

  LabelRedundantHelp = new QLabel(
      QStringLiteral(
          "This type of volume only setup (equal length hoses) is a special \"Redundant Layout\" "
          "setup.  For each minute of the data the hose counts are compared and the hose with the "
          "highest counts is used for that minute (so if a hose has a problem, the other hose will "
          "be used).  If you want to see both channels of data instead, choose a median setup."),
      PanelCounts);
  LabelRedundantHelp->setObjectName("LabelRedundantHelp");
  LabelRedundantHelp->setWordWrap(true);
  LabelRedundantHelp->setMinimumSize(Scaled(223), Scaled(105));
  LabelRedundantHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Hidden until ShowContent meets a volume-only layout whose content asks for this help.
  LabelRedundantHelp->hide();
  counts->addWidget(LabelRedundantHelp);
  auto* tables = new QGridLayout;
  LabelClassSummary = Named<QLabel>("LabelClassSummary", PanelCounts, "Class Summary");
  AdvStringGridClasses = Grid("AdvStringGridClasses", PanelCounts);
  LabelSpeedSummary = Named<QLabel>("LabelSpeedSummary", PanelCounts, "Speed Summary");
  AdvStringGridSpeeds = Grid("AdvStringGridSpeeds", PanelCounts);
  tables->addWidget(LabelClassSummary, 0, 0);
  tables->addWidget(AdvStringGridClasses, 1, 0);
  tables->addWidget(LabelSpeedSummary, 0, 1);
  tables->addWidget(AdvStringGridSpeeds, 1, 1);
  // The tables row gets the stretch, so spare height in the counts panel goes to the grids.
  counts->addLayout(tables, 1);

  AdvPanelQualityMeters = new QGroupBox(PanelCounts);
  AdvPanelQualityMeters->setObjectName("AdvPanelQualityMeters");
  auto* meters = new QGridLayout(AdvPanelQualityMeters);
  // Column 0 holds the captions, column 1 the meter texts and the spare width, and column 2 the
  // help button.
  meters->setColumnStretch(1, 1);
  LabelDataQuality = Named<QLabel>("LabelDataQuality", AdvPanelQualityMeters, "Data Quality:");
  StaticTextDataQuality = StaticText("StaticTextDataQuality", AdvPanelQualityMeters);
  LabelClassificationQuality =
      Named<QLabel>("LabelClassificationQuality", AdvPanelQualityMeters, "Classification Quality:");
  StaticTextClassQuality = StaticText("StaticTextClassQuality", AdvPanelQualityMeters);
  LabelChannelQuality = Named<QLabel>("LabelChannelQuality", AdvPanelQualityMeters, "Channel Quality:");
  StaticTextChannelQuality = StaticText("StaticTextChannelQuality", AdvPanelQualityMeters);
  QLabel* meterTexts[3] = {StaticTextDataQuality, StaticTextClassQuality, StaticTextChannelQuality};
  QLabel* meterLabels[3] = {LabelDataQuality, LabelClassificationQuality, LabelChannelQuality};
  for (int k = 0; k < 3; ++k) {
    // Without autoFillBackground a label paints no Window colour, so LabelMeter::SetColor would
    // have no visible effect.
    meterTexts[k]->setAutoFillBackground(true);
    meterTexts[k]->setMargin(Scaled(2));
    meters->addWidget(meterLabels[k], k, 0, Qt::AlignRight);
    meters->addWidget(meterTexts[k], k, 1);
  }
  BitmapButtonDataQualityHelp = Button("BitmapButtonDataQualityHelp", "What is this?", AdvPanelQualityMeters);
  // The help button spans all three meter rows in column 2.
  meters->addWidget(BitmapButtonDataQualityHelp, 0, 2, 3, 1, Qt::AlignCenter);
  counts->addWidget(AdvPanelQualityMeters);
  // PanelCounts takes the left column's spare height while PanelData keeps its natural height.
  left->addWidget(PanelCounts, 1);
  outer->addLayout(left, 1);

  // ---- buttons (answered by the main window) ----
  PanelButtons = new QFrame(this);
  PanelButtons->setObjectName("PanelButtons");
  auto* buttons = new QVBoxLayout(PanelButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  ButtonEditHeader = Button("ButtonEditHeader", "Data Settings", PanelButtons);
  ButtonPrint = Button("ButtonPrint", "Print Reports", PanelButtons);
  ButtonExport = Button("ButtonExport", "Export Data", PanelButtons);
  ButtonSave = Button("ButtonSave", "Save Data", PanelButtons);
  ButtonClose = Button("ButtonClose", "Close", PanelButtons);
  for (QPushButton* b : {ButtonEditHeader, ButtonPrint, ButtonExport, ButtonSave, ButtonClose}) {
    b->setMinimumWidth(Scaled(90));
    buttons->addWidget(b);
  }
  // The stretch keeps the buttons packed at the top of their column.
  buttons->addStretch(1);
  outer->addWidget(PanelButtons);

  connect(ButtonEditHeader, &QPushButton::clicked, this, &TFrameDataOverview::ButtonEditHeaderClick);
  connect(ButtonPrint, &QPushButton::clicked, this, &TFrameDataOverview::ButtonPrintClick);
  connect(ButtonExport, &QPushButton::clicked, this, &TFrameDataOverview::ButtonExportClick);
  connect(ButtonSave, &QPushButton::clicked, this, &TFrameDataOverview::ButtonSaveClick);
  connect(ButtonClose, &QPushButton::clicked, this, &TFrameDataOverview::ButtonCloseClick);
}

// Shows or hides everything that only applies to a classification layout: scheme, posted speed,
// both tables with their titles and the meter group box. Showing them re-shows the group box,
// which ShowMeters may then hide again.
void TFrameDataOverview::SetClassLayoutControlsVisible(bool visible) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{LabelClassScheme, StaticTextClassScheme, LabelPostedSpeed,
                                       StaticTextPostedSpeed, AdvStringGridClasses, AdvStringGridSpeeds,
                                       LabelSpeedSummary, LabelClassSummary, AdvPanelQualityMeters})
    w->setVisible(visible);
}

// The study pointer is stored before the check, so Study() returns it even when the frame is
// blanked for a study without raw memory. Both panels are shown on every call, whatever a caller
// hid before.
int TFrameDataOverview::ShowStudyOverview(DeviceData* study, const MeterSettings* meters) {
  study_ = study;
  PanelData->show();
  PanelCounts->show();
  if (study == nullptr || !overview::HasRawMemory(*study)) {
    // Nothing of the study shown before may stay on screen as if it were this one's.
    Blank();
    return 1;
  }
  // The content is built in full before any control changes. Volume-only layouts then skip the
  // meters, whose group box ShowContent has already hidden.
  const overview::OverviewContent content = overview::BuildOverview(*study);
  ShowContent(content);
  if (!content.volumeOnly) ShowMeters(content.quality, meters);
  return 0;
}

// Clears every value text and tooltip and empties both grids, but leaves the captions and the
// visibility of the lines and of the class-layout controls as they were; only the meter group box
// is hidden.
void TFrameDataOverview::Blank() {
  for (QLabel* text :
       {StaticTextUnitType, StaticTextUnitID, StaticTextSerialNumber, StaticTextLocation, StaticTextComments,
        StaticTextHoseSetup, StaticTextClassScheme, StaticTextPostedSpeed, StaticTextTotalVehicles,
        StaticTextDataQuality, StaticTextClassQuality, StaticTextChannelQuality}) {
    text->clear();
    text->setToolTip(QString());
  }
  for (int i = 0; i < 4; ++i) {
    for (QLabel* text : {StaticTextHoseCounts[i], StaticTextDirectionVehicles[i]}) {
      text->clear();
      text->setToolTip(QString());
    }
  }
  // setRowCount(0) after clearContents removes the rows as well, so no empty rows remain.
  AdvStringGridClasses->clearContents();
  AdvStringGridClasses->setRowCount(0);
  AdvStringGridSpeeds->clearContents();
  AdvStringGridSpeeds->setRowCount(0);
  AdvPanelQualityMeters->hide();
}

// Sets the header texts unconditionally, then the four hose and four lane lines through SetLine,
// whose visibility comes from the content.
void TFrameDataOverview::ShowContent(const overview::OverviewContent& c) {
  StaticTextUnitType->setText(QString::fromStdString(c.unitType));
  StaticTextUnitID->setText(QString::fromStdString(c.unitId));
  StaticTextSerialNumber->setText(QString::fromStdString(c.serialNumber));
  StaticTextLocation->setText(QString::fromStdString(c.location));
  StaticTextComments->setText(QString::fromStdString(c.comments));
  StaticTextHoseSetup->setText(QString::fromStdString(c.hoseSetup));
  for (int i = 0; i < 4; ++i) {
    SetLine(LabelHoseCounts[i], StaticTextHoseCounts[i], c.hoses[i]);
    SetLine(LabelDirectionVehicles[i], StaticTextDirectionVehicles[i], c.lanes[i]);
  }
  // Total Vehicles is set directly rather than through SetLine, so its caption is replaced even
  // when the content's label is empty, and its texts change even while it is hidden.
  LabelTotalVehicles->setText(QString::fromStdString(c.total.label));
  StaticTextTotalVehicles->setText(QString::fromStdString(c.total.text));
  StaticTextTotalVehicles->setToolTip(c.total.hintOn ? QString::fromStdString(c.total.hint) : QString());
  LabelTotalVehicles->setVisible(c.total.visible);
  StaticTextTotalVehicles->setVisible(c.total.visible);

  // Volume-only: the class controls and the meter box are hidden, and the redundant-layout help
  // shows only if the content asks for it. Scheme, speed and grids keep whatever they held before.
  if (c.volumeOnly) {
    SetClassLayoutControlsVisible(false);
    LabelRedundantHelp->setVisible(c.redundantHelp);
    return;
  }
  LabelRedundantHelp->hide();
  StaticTextClassScheme->setText(QString::fromStdString(c.schemeName));
  SetClassLayoutControlsVisible(true);
  FillGrid(AdvStringGridClasses, c.classes);
  StaticTextPostedSpeed->setText(QString::fromStdString(c.postedSpeed));
  FillGrid(AdvStringGridSpeeds, c.speeds);
}

// Null settings hide the meter group box. Otherwise each of the three meters sets its caption's
// visibility from Show and renders its figure into its text through a LabelMeter, with the figure
// narrowed from double to float. The box stays visible if at least one meter shows: Show flags
// false, true, false leave it visible with only the classification caption shown.
void TFrameDataOverview::ShowMeters(const overview::QualityFigures& figures, const MeterSettings* meters) {
  if (meters == nullptr) {
    AdvPanelQualityMeters->hide();
    return;
  }
  QLabel* labels[3] = {LabelDataQuality, LabelClassificationQuality, LabelChannelQuality};
  QLabel* texts[3] = {StaticTextDataQuality, StaticTextClassQuality, StaticTextChannelQuality};
  const double values[3] = {figures.data, figures.classification, figures.channel};
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    // meters->Meters must hold at least three entries; index k pairs with labels[k], texts[k] and
    // values[k], in the order data, classification, channel.
    const QualityMeter& meter = meters->Meters[k];
    labels[k]->setVisible(meter.Show);
    LabelMeter control(texts[k]);
    meter.ShowOnControl(static_cast<float>(values[k]), control);
    any = any || meter.Show;
  }
  AdvPanelQualityMeters->setVisible(any);
}

void WriteMeterHelp(QTextEdit& edit) {
  edit.clear();
  QTextCursor cursor(edit.document());
  QTextCharFormat regular;
  regular.setFontWeight(QFont::Normal);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  // first keeps the text from opening with an empty block. Each later section starts a new block
  // right after the previous section's last line, so no blank line falls between sections.
  bool first = true;
  for (const overview::HelpSection& section : overview::MeterHelpSections()) {
    // Moving to the end before each section keeps the inserts after all earlier text.
    cursor.movePosition(QTextCursor::End);
    if (!first) cursor.insertBlock();
    first = false;
    cursor.insertText(QString::fromStdString(section.heading), bold);
    cursor.insertBlock();
    cursor.insertBlock();
    for (size_t i = 0; i < section.lines.size(); ++i) {
      cursor.insertBlock();
      cursor.insertText(QString::fromStdString(section.lines[i]), regular);
    }
  }
  edit.setReadOnly(true);
  // Puts the edit's own cursor at the start, so the view opens at the first heading rather than at
  // the end where the inserts finished.
  edit.moveCursor(QTextCursor::Start);
}

}  // namespace lwb
