/*
 * Builds and runs the "Start/Stop Time" dialog, which serves both reports and exports. Setup hands
 * it the study, the range selection, the mode and the export fields. Every show rebuilds the lists
 * with the rangedialog functions and fills the controls from the study and the selection. Handlers
 * for user actions switch panels, refill the selection grid and snap times. `rows_` mirrors the
 * grid's rows, and Continue gathers every control into a ContinueInput that ApplyContinue accepts
 * or rejects. Closing in any way clears the grid.
 */
#include "dialogs/RangeSelectionForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "dialogs/FilenameFormatForm.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"
#include "widgets/DesktopDialogs.h"
#include "widgets/Named.h"

namespace lwb {

using namespace rangedialog;

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

std::string S(const QString& s) {
  return s.toStdString();
}

// Selects the item whose data equals `value`; false when there is none.
bool SelectByValue(QComboBox* box, int value) {
  const int i = box->findData(value);
  if (i < 0) return false;
  box->setCurrentIndex(i);
  return true;
}

// Keeps any current choice; an empty box stays at index -1.
void SelectFirstIfNone(QComboBox* box) {
  if (box->currentIndex() < 0 && box->count() > 0) box->setCurrentIndex(0);
}

}  // namespace

// `ui_` and `dialogs_` are kept as references, so both objects must outlive the form.
TRangeSelectionForm::TRangeSelectionForm(platform::UiServices& ui, DesktopDialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui_(ui), dialogs_(dialogs) {
  setObjectName("TRangeSelectionForm");
  setWindowTitle("Start/Stop Time");
  setModal(true);

  // ---- "Data Summary" ----
  PanelDataSummary = Named<QGroupBox>("PanelDataSummary", nullptr, "Data Summary");
  // The mask "00/00/0000; " asks for digits in every place and shows empty places as spaces.
  auto readOnlyBox = [](const char* name, const char* mask) {
    auto* e = Named<QLineEdit>(name, nullptr);
    e->setReadOnly(true);
    e->setInputMask(mask);
    return e;
  };
  MaskEditDataStartDate = readOnlyBox("MaskEditDataStartDate", "00/00/0000; ");
  MaskEditDataStartTime = readOnlyBox("MaskEditDataStartTime", "00:00; ");
  MaskEditDataStopDate = readOnlyBox("MaskEditDataStopDate", "00/00/0000; ");
  MaskEditDataStopTime = readOnlyBox("MaskEditDataStopTime", "00:00; ");
  {
    auto* g = new QGridLayout(PanelDataSummary);
    g->addWidget(new QLabel("Start:"), 0, 0);
    g->addWidget(MaskEditDataStartDate, 0, 1);
    g->addWidget(MaskEditDataStartTime, 0, 2);
    g->addWidget(new QLabel("Stop:"), 1, 0);
    g->addWidget(MaskEditDataStopDate, 1, 1);
    g->addWidget(MaskEditDataStopTime, 1, 2);
  }

  // ---- "Start/Stop Time Selection" ----
  PanelRangeSelection = Named<QGroupBox>("PanelRangeSelection", nullptr, "Start/Stop Time Selection");
  LabelNote1 = Named<QLabel>("LabelNote1", nullptr);
  RadioButtonSelectDays = Named<QRadioButton>("RadioButtonSelectDays", nullptr, "Select by # of days");
  RadioButtonSelectCustom = Named<QRadioButton>("RadioButtonSelectCustom", nullptr, "Select specific times");
  // Selecting by days is the starting mode; FormShow changes it from a valid selection.
  RadioButtonSelectDays->setChecked(true);

  PanelSelectByDay = Named<QWidget>("PanelSelectByDay", nullptr);
  ComboBoxStartDate = Named<QComboBox>("ComboBoxStartDate", nullptr);
  ComboBoxStartDate->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBoxStartDate->setMinimumContentsLength(11);
  EditNumDays = Named<QLineEdit>("EditNumDays", nullptr);
  // Limits the day count to five characters.
  EditNumDays->setMaxLength(5);
  EditNumDays->setMaximumWidth(60);
  {
    auto* h = new QHBoxLayout(PanelSelectByDay);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel("Start on"));
    h->addWidget(ComboBoxStartDate);
    h->addWidget(new QLabel("and show"));
    h->addWidget(EditNumDays);
    h->addWidget(new QLabel("days"));
    h->addStretch();
  }

  PanelSelectCustom = Named<QWidget>("PanelSelectCustom", nullptr);
  auto maskBox = [](const char* name, const char* mask) {
    auto* e = Named<QLineEdit>(name, nullptr);
    e->setInputMask(mask);
    return e;
  };
  MaskEditReportDate = maskBox("MaskEditReportDate", "00/00/0000; ");
  MaskEditReportTime = maskBox("MaskEditReportTime", "00:00; ");
  MaskEditReportStopDate = maskBox("MaskEditReportStopDate", "00/00/0000; ");
  MaskEditReportStopTime = maskBox("MaskEditReportStopTime", "00:00; ");
  LabelCustomNote = Named<QLabel>("LabelCustomNote", nullptr,
                                  "NOTE: The default start time is where data appears to start.");
  {
    auto* g = new QGridLayout(PanelSelectCustom);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel("Start"), 0, 0);
    g->addWidget(MaskEditReportDate, 0, 1);
    g->addWidget(MaskEditReportTime, 0, 2);
    g->addWidget(new QLabel("Stop"), 1, 0);
    g->addWidget(MaskEditReportStopDate, 1, 1);
    g->addWidget(MaskEditReportStopTime, 1, 2);
    g->addWidget(LabelCustomNote, 2, 0, 1, 3);
  }
  // The custom-time panel stays hidden until its radio button is chosen.
  PanelSelectCustom->hide();

  LabelInterval = Named<QLabel>("LabelInterval", nullptr, "Bin Interval:");
  ComboBoxInterval = Named<QComboBox>("ComboBoxInterval", nullptr);
  {
    auto* v = new QVBoxLayout(PanelRangeSelection);
    v->addWidget(LabelNote1);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioButtonSelectDays);
    radios->addWidget(RadioButtonSelectCustom);
    radios->addStretch();
    v->addLayout(radios);
    v->addWidget(PanelSelectByDay);
    v->addWidget(PanelSelectCustom);
    auto* interval = new QHBoxLayout;
    interval->addWidget(LabelInterval);
    interval->addWidget(ComboBoxInterval);
    interval->addStretch();
    v->addLayout(interval);
  }

  // ---- selection grid ----
  AdvPanelSelection = Named<QGroupBox>("AdvPanelSelection", nullptr, "Report Selection");
  // One row of two columns: column 0 holds a row's label and column 1 its check box.
  AdvStringGridSelection = Named<QTableWidget>("AdvStringGridSelection", nullptr, 1, 2);
  AdvStringGridSelection->horizontalHeader()->hide();
  AdvStringGridSelection->verticalHeader()->hide();
  AdvStringGridSelection->setColumnWidth(0, 94);
  AdvStringGridSelection->setColumnWidth(1, 40);
  AdvStringGridSelection->horizontalHeader()->setStretchLastSection(true);
  AdvStringGridSelection->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  AdvStringGridSelection->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AdvStringGridSelection->setSelectionMode(QAbstractItemView::NoSelection);
  {
    // Wide enough for the longest label in bold, its check box and a scroll bar.
    QFont bold = AdvStringGridSelection->font();
    bold.setBold(true);
    // The label column is the larger of 94 pixels and the bold width of "Speed Enforcement" plus
    // 16; e.g. a 120-pixel text gives 136.
    const int label = std::max(94, QFontMetrics(bold).horizontalAdvance("Speed Enforcement") + 16);
    AdvStringGridSelection->setColumnWidth(0, label);
    // Minimum width is the label column, 40 for the check column, both frame edges and 20 for a
    // vertical scroll bar; the height is at least 300.
    AdvStringGridSelection->setMinimumSize(label + 40 + 2 * AdvStringGridSelection->frameWidth() + 20, 300);
  }
  AdvStringGridSelection->verticalHeader()->setDefaultSectionSize(
      AdvStringGridSelection->fontMetrics().height() + 6);
  ButtonCancel = Named<QPushButton>("ButtonCancel", nullptr, "Cancel");
  ButtonSave = Named<QPushButton>("ButtonSave", nullptr, "Continue");
  ButtonSave->setDefault(true);
  {
    auto* v = new QVBoxLayout(AdvPanelSelection);
    v->addWidget(AdvStringGridSelection);
  }

  // ---- print options ----
  PanelReportOptions = Named<QGroupBox>("PanelReportOptions", nullptr, "Additional Report Options");
  CheckBoxShowComments =
      Named<QCheckBox>("CheckBoxShowComments", nullptr, "Show \"Comments\" field on reports");
  CheckBoxHideFilePath =
      Named<QCheckBox>("CheckBoxHideFilePath", nullptr, "Hide file path info from filename");
  PanelWeeklyReportOptions =
      Named<QGroupBox>("PanelWeeklyReportOptions", nullptr, "Options for Weekly Volume Report");
  ComboBoxWeekStart = Named<QComboBox>("ComboBoxWeekStart", nullptr);
  for (const std::string& s : WeekStartItems()) ComboBoxWeekStart->addItem(Q(s));
  CheckBoxShowAADT = Named<QCheckBox>("CheckBoxShowAADT", nullptr, "Show AADT");
  LabelAADTCorrectionFactor = Named<QLabel>("LabelAADTCorrectionFactor", nullptr, "AADT correction factor:");
  EditAADTCorrectionFactor = Named<QLineEdit>("EditAADTCorrectionFactor", nullptr);
  EditAADTCorrectionFactor->setMaxLength(20);
  // The correction factor stays disabled until "Show AADT" is checked.
  LabelAADTCorrectionFactor->setEnabled(false);
  EditAADTCorrectionFactor->setEnabled(false);
  LabelADTCalculation = Named<QLabel>("LabelADTCalculation", nullptr, "ADT Calculation: (hover for tips)");
  ComboBoxADTCalculation = Named<QComboBox>("ComboBoxADTCalculation", nullptr);
  for (const std::string& s : AdtCalculationItems()) ComboBoxADTCalculation->addItem(Q(s));
  {
    auto* f = new QFormLayout(PanelWeeklyReportOptions);
    f->addRow("Week Start Day:", ComboBoxWeekStart);
    f->addRow(CheckBoxShowAADT);
    f->addRow(LabelAADTCorrectionFactor, EditAADTCorrectionFactor);
    f->addRow(LabelADTCalculation);
    f->addRow(ComboBoxADTCalculation);
    auto* v = new QVBoxLayout(PanelReportOptions);
    v->addWidget(CheckBoxShowComments);
    v->addWidget(CheckBoxHideFilePath);
    v->addWidget(PanelWeeklyReportOptions);
    v->addStretch();
  }
  // The weekly options appear only when UpdateOptionPanels allows them.
  PanelWeeklyReportOptions->hide();

  // ---- export options ----
  PanelExportOptions = Named<QGroupBox>("PanelExportOptions", nullptr);
  ComboBoxExportType = Named<QComboBox>("ComboBoxExportType", nullptr);
  PanelTimestampOptions = Named<QWidget>("PanelTimestampOptions", nullptr);
  ComboBoxTimestampType = Named<QComboBox>("ComboBoxTimestampType", nullptr);
  for (const std::string& s : TimestampFormatItems()) ComboBoxTimestampType->addItem(Q(s));
  {
    auto* h = new QHBoxLayout(PanelTimestampOptions);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel("Timestamp Format:"));
    h->addWidget(ComboBoxTimestampType, 1);
  }

  PanelPRNOptions = Named<QWidget>("PanelPRNOptions", nullptr);
  auto edit = [](const char* name, int maxLength) {
    auto* e = Named<QLineEdit>(name, nullptr);
    e->setMaxLength(maxLength);
    return e;
  };
  EditStationNumber = edit("EditStationNumber", 12);
  EditIDNumber = edit("EditIDNumber", 12);
  EditCity = edit("EditCity", 20);
  EditCounty = edit("EditCounty", 20);
  EditLocation = edit("EditLocation", 40);
  CheckBoxSplitByDay =
      Named<QCheckBox>("CheckBoxSplitByDay", nullptr, "Split each day into a different file");
  LabelPRNDirection1 = Named<QLabel>("LabelPRNDirection1", nullptr, "Primary Direction:");
  ComboBoxPRNDirection1 = Named<QComboBox>("ComboBoxPRNDirection1", nullptr);
  LabelPRNDirection2 = Named<QLabel>("LabelPRNDirection2", nullptr, "Primary Direction:");
  ComboBoxPRNDirection2 = Named<QComboBox>("ComboBoxPRNDirection2", nullptr);
  PanelFilenameOptions = Named<QWidget>("PanelFilenameOptions", nullptr);
  ComboBoxFilenameFormat = Named<QComboBox>("ComboBoxFilenameFormat", nullptr);
  // An item's index is its preset number; ComboBoxFilenameFormatChange and GatherInput hand the
  // index on as the preset.
  for (int i = 0; i < CustomFilenameFormat::kPresetCount; ++i)
    ComboBoxFilenameFormat->addItem(CustomFilenameFormat::PresetName(i));
  LabelCustomText = Named<QLabel>("LabelCustomText", nullptr, "Custom Text:");
  EditCustomText = edit("EditCustomText", 20);
  ButtonEditCustomFilenameFormat =
      Named<QPushButton>("ButtonEditCustomFilenameFormat", nullptr, "Edit Custom Format");
  {
    auto* f = new QFormLayout(PanelFilenameOptions);
    f->setContentsMargins(0, 0, 0, 0);
    f->addRow("Filename Format:", ComboBoxFilenameFormat);
    f->addRow(LabelCustomText, EditCustomText);
    f->addRow(ButtonEditCustomFilenameFormat);
    auto* g = new QFormLayout(PanelPRNOptions);
    g->setContentsMargins(0, 0, 0, 0);
    g->addRow("Station Number:", EditStationNumber);
    g->addRow("ID Number:", EditIDNumber);
    g->addRow("City:", EditCity);
    g->addRow("County:", EditCounty);
    g->addRow("Location Data:", EditLocation);
    g->addRow(CheckBoxSplitByDay);
    g->addRow(LabelPRNDirection1, ComboBoxPRNDirection1);
    g->addRow(LabelPRNDirection2, ComboBoxPRNDirection2);
    g->addRow(PanelFilenameOptions);
  }

  PanelGeocountsOptions = Named<QWidget>("PanelGeocountsOptions", nullptr);
  CheckBoxGCAutoFilename = Named<QCheckBox>("CheckBoxGCAutoFilename", nullptr, "Auto-generate Filename");
  CheckBoxGCAutoFilename->setChecked(true);
  LabelGCStationID = Named<QLabel>("LabelGCStationID", nullptr, "Station ID:");
  EditGCStationID = edit("EditGCStationID", 12);
  ButtonGCCopyFromLocation = Named<QPushButton>("ButtonGCCopyFromLocation", nullptr, "Copy from Location");
  LabelGCTrademark =
      Named<QLabel>("LabelGCTrademark", nullptr, "GEOCOUNTS is a trademark of Transmetric America Inc");
  {
    auto* g = new QGridLayout(PanelGeocountsOptions);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(CheckBoxGCAutoFilename, 0, 0, 1, 3);
    g->addWidget(LabelGCStationID, 1, 0);
    g->addWidget(EditGCStationID, 1, 1);
    g->addWidget(ButtonGCCopyFromLocation, 1, 2);
    g->addWidget(LabelGCTrademark, 2, 0, 1, 3);
  }
  {
    auto* v = new QVBoxLayout(PanelExportOptions);
    auto* type = new QHBoxLayout;
    type->addWidget(new QLabel("Export Type:"));
    type->addWidget(ComboBoxExportType, 1);
    v->addLayout(type);
    v->addStretch();
    v->addWidget(PanelTimestampOptions);
    v->addWidget(PanelPRNOptions);
    v->addWidget(PanelGeocountsOptions);
  }
  // All export panels start hidden; FormShow shows the export box in export mode, and the
  // export-type handler chooses the panels inside it.
  PanelExportOptions->hide();
  PanelTimestampOptions->hide();
  PanelPRNOptions->hide();
  PanelGeocountsOptions->hide();

  // ---- the whole form: ranges and options on the left, the selection and the buttons on the right ----
  auto* left = new QVBoxLayout;
  left->addWidget(PanelDataSummary);
  left->addWidget(PanelRangeSelection);
  left->addWidget(PanelReportOptions);
  left->addWidget(PanelExportOptions);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(AdvPanelSelection, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonCancel);
  buttons->addStretch();
  buttons->addWidget(ButtonSave);
  right->addLayout(buttons);
  auto* main = new QHBoxLayout(this);
  main->addLayout(left, 3);
  // The left column gets 3 parts of the width and the selection grid 2.
  main->addLayout(right, 2);

  // Handlers answer the user only: clicked, activated, textEdited and editingFinished are never emitted
  // when code fills a control.
  connect(RadioButtonSelectDays, &QRadioButton::clicked, this,
          &TRangeSelectionForm::RadioButtonSelectDaysClick);
  connect(RadioButtonSelectCustom, &QRadioButton::clicked, this,
          &TRangeSelectionForm::RadioButtonSelectCustomClick);
  connect(MaskEditReportTime, &QLineEdit::editingFinished, this,
          [this] { MaskEditReportTimeExit(MaskEditReportTime); });
  connect(MaskEditReportStopTime, &QLineEdit::editingFinished, this,
          [this] { MaskEditReportTimeExit(MaskEditReportStopTime); });
  connect(ComboBoxInterval, &QComboBox::activated, this, &TRangeSelectionForm::ComboBoxIntervalChange);
  connect(ComboBoxExportType, &QComboBox::activated, this, &TRangeSelectionForm::ComboBoxExportTypeChange);
  connect(ComboBoxFilenameFormat, &QComboBox::activated, this,
          &TRangeSelectionForm::ComboBoxFilenameFormatChange);
  connect(ButtonEditCustomFilenameFormat, &QPushButton::clicked, this,
          &TRangeSelectionForm::ButtonEditCustomFilenameFormatClick);
  connect(CheckBoxShowAADT, &QCheckBox::clicked, this, &TRangeSelectionForm::CheckBoxShowAADTClick);
  connect(CheckBoxGCAutoFilename, &QCheckBox::clicked, this,
          &TRangeSelectionForm::CheckBoxGCAutoFilenameClick);
  connect(ButtonGCCopyFromLocation, &QPushButton::clicked, this,
          &TRangeSelectionForm::ButtonGCCopyFromLocationClick);
  connect(EditGCStationID, &QLineEdit::editingFinished, this, &TRangeSelectionForm::EditGCStationIDExit);
  connect(ButtonSave, &QPushButton::clicked, this, &TRangeSelectionForm::ButtonSaveClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The grid starts with one default row until a show fills it.
  ShowRows(SelectionRows(1));
}

TRangeSelectionForm::~TRangeSelectionForm() = default;

// Only stores the pointers; the controls change at the next show. The study and the selection may
// be null, and every use checks them. `exportFields` is handed on to ApplyContinue as given.
void TRangeSelectionForm::Setup(DeviceData* study, RangeSelection* selection, bool exportMode,
                                ExportFields* exportFields) {
  study_ = study;
  selection_ = selection;
  exportMode_ = exportMode;
  exportFields_ = exportFields;
}

// Model 0 when no study is set.
int32_t TRangeSelectionForm::ModelNumber() const {
  return study_ ? study_->Header.ModelNumber : 0;
}

// 0 when nothing is chosen; each item's data is its export code.
int32_t TRangeSelectionForm::SelectedExportCode() const {
  return ComboBoxExportType->currentIndex() < 0 ? 0 : ComboBoxExportType->currentData().toInt();
}

// 60 when no interval is chosen; each item's data is the interval value.
int32_t TRangeSelectionForm::SelectedInterval() const {
  return ComboBoxInterval->currentIndex() < 0 ? 60 : ComboBoxInterval->currentData().toInt();
}

// ---- grid ----

void TRangeSelectionForm::ClearGrid() {
  // Resets both `rows_` and the grid to a single default row.
  rows_ = SelectionRows(1);
  ShowRows(rows_);
}

// Stores the rows first, so `rows_` and the grid always match. An empty list still gives one blank
// row, so the grid is never left without rows.
void TRangeSelectionForm::ShowRows(const SelectionRows& rows) {
  rows_ = rows;
  if (rows_.empty()) rows_.emplace_back();
  QTableWidget* grid = AdvStringGridSelection;
  grid->clearContents();
  grid->setRowCount(static_cast<int>(rows_.size()));
  const QBrush headerBrush = palette().brush(QPalette::Button);
  for (int r = 0; r < grid->rowCount(); ++r) {
    const SelectionRow& row = rows_[static_cast<size_t>(r)];
    auto* label = new QTableWidgetItem(Q(row.Label));
    label->setFlags(Qt::ItemIsEnabled);
    // The type bit and lane bit ride along in Qt::UserRole of the two cells.
    label->setData(Qt::UserRole, row.TypeBit);
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsEnabled);
    check->setData(Qt::UserRole, static_cast<qulonglong>(row.LaneBit));
    // Header rows and single-row types look like fixed header cells.
    if (row.LaneBit == 0 && !row.Label.empty()) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
      label->setBackground(headerBrush);
      check->setBackground(headerBrush);
    }
    grid->setItem(r, 0, label);
    grid->setItem(r, 1, check);
    // Only rows that ask for a check box get one; the other rows show just their label.
    if (row.HasCheckBox) {
      auto* box = new QCheckBox;
      box->setObjectName(QString("CheckBoxRow%1").arg(r));
      box->setChecked(row.Checked);
      box->setStyleSheet("margin-left: 6px;");
      // The lambda captures the row index, and the handler checks that index against `rows_`
      // before use.
      connect(box, &QCheckBox::clicked, this,
              [this, r](bool on) { AdvStringGridSelectionCheckBoxClick(r, on); });
      grid->setCellWidget(r, 1, box);
    }
  }
}

// Ignores indexes outside `rows_`. After the change, the loop reloads every box from `rows_`, not
// only `row`, so the grid shows whatever SetRowChecked left in all rows. Each box's signals are
// blocked while its state is set.
void TRangeSelectionForm::AdvStringGridSelectionCheckBoxClick(int row, bool checked) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  SetRowChecked(rows_, static_cast<size_t>(row), checked);
  for (int r = 0; r < AdvStringGridSelection->rowCount(); ++r)
    if (auto* box = qobject_cast<QCheckBox*>(AdvStringGridSelection->cellWidget(r, 1))) {
      const QSignalBlocker block(box);
      box->setChecked(rows_[static_cast<size_t>(r)].Checked);
    }
  UpdateOptionPanels();
}

// ---- showing ----

void TRangeSelectionForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

// Rebuilds the interval and export lists on every show. The export list starts as the general list
// (model 0); LoadExportOptions swaps in the list for kCsvPdfOnlyModel when that model is loaded.
void TRangeSelectionForm::FormShow() {
  ComboBoxInterval->clear();
  for (const ListItem& item : IntervalItems()) ComboBoxInterval->addItem(item.Text, item.Value);
  ComboBoxExportType->clear();
  for (const ListItem& item : ExportTypeItems(0)) ComboBoxExportType->addItem(item.Text, item.Value);
  ClearGrid();

  if (exportMode_) {
    PanelReportOptions->hide();
    PanelExportOptions->show();
    ComboBoxPRNDirection1->clear();
    ComboBoxPRNDirection2->clear();
    // This first call fills the grid for the default export type. The call after LoadExportOptions
    // repeats it for the restored type.
    ComboBoxExportTypeChange();
  } else {
    if (study_) ShowRows(PrintRows(*study_));
    PanelExportOptions->hide();
    PanelReportOptions->show();
  }
  AdvPanelSelection->show();
  // Without a study, the summary, the times and the start days keep whatever they last showed.
  if (!study_) return;

  const KMDateTime summaryStart = DataSummaryStart(*study_);
  const KMDateTime summaryStop = DataSummaryStop(*study_);
  MaskEditDataStartDate->setText(Q(summaryStart.FormatShortDate()));
  MaskEditDataStartTime->setText(Q(summaryStart.FormatTimeHM(":")));
  MaskEditDataStopDate->setText(Q(summaryStop.FormatShortDate()));
  MaskEditDataStopTime->setText(Q(summaryStop.FormatTimeHM(":")));

  // Only a Valid value of exactly 1 restores the saved range; any other value uses the study's
  // data range.
  const bool valid = selection_ && selection_->Valid == 1;
  if (valid) {
    MaskEditReportDate->setText(Q(selection_->Start.FormatShortDate()));
    MaskEditReportTime->setText(Q(selection_->Start.FormatTimeHM(":")));
    MaskEditReportStopDate->setText(Q(selection_->Stop.FormatShortDate()));
    MaskEditReportStopTime->setText(Q(selection_->Stop.FormatTimeHM(":")));
    // In custom mode, RadioButtonSelectCustomClick shows the custom panel and may move the ADT
    // choice to 1. The next statement resets the ADT choice from the selection, and
    // RadioButtonSelectDaysClick does nothing unless "by days" is checked.
    if (selection_->SelectByDays) {
      RadioButtonSelectDays->setChecked(true);
    } else {
      RadioButtonSelectCustom->setChecked(true);
      RadioButtonSelectCustomClick();
    }
    RadioButtonSelectDaysClick();
    // The saved ADT method is clamped into the list's range of items.
    ComboBoxADTCalculation->setCurrentIndex(
        std::clamp<int>(selection_->ADTMethod, 0, ComboBoxADTCalculation->count() - 1));
  } else {
    // Without a saved range, stop defaults to the summary's stop and start to the study's first
    // data.
    MaskEditReportStopDate->setText(Q(summaryStop.FormatShortDate()));
    MaskEditReportStopTime->setText(Q(summaryStop.FormatTimeHM(":")));
    MaskEditReportDate->setText(Q(study_->DataStart.FormatShortDate()));
    MaskEditReportTime->setText(Q(study_->DataStart.FormatTimeHM(":")));
    ComboBoxADTCalculation->setCurrentIndex(0);
  }

  ComboBoxStartDate->clear();
  // Each start day carries its raw value as item data; GatherInput turns it back into a
  // KMDateTime.
  for (const KMDateTime& day : StartDays(study_->DataStart, summaryStop))
    ComboBoxStartDate->addItem(Q(day.FormatShortDate()), static_cast<qulonglong>(day.GetValue()));
  const int offered = ComboBoxStartDate->count();
  if (valid) {
    const int i = ComboBoxStartDate->findText(Q(selection_->Start.FormatShortDate()));
    // A saved start day missing from the list falls back to the first day offered.
    ComboBoxStartDate->setCurrentIndex(i < 0 ? 0 : i);
    // In custom mode the day count shows every day offered; e.g. 7 start days give "7".
    EditNumDays->setText(QString::number(selection_->SelectByDays ? selection_->NumDays : offered));
  } else {
    ComboBoxStartDate->setCurrentIndex(0);
    EditNumDays->setText(QString::number(offered));
  }

  // Restoring options comes before the second export-type pass, so the grid and panels follow the
  // restored type.
  if (exportMode_) {
    LoadExportOptions();
    ComboBoxExportTypeChange();
  } else {
    LoadReportOptions();
  }
  // The panels are set once both rows and export type are final. The interval pass then snaps both
  // times to the restored interval.
  UpdateOptionPanels();
  ComboBoxIntervalChange();
  LabelADTCalculation->setToolTip(Q(AdtHint()));
  ComboBoxADTCalculation->setToolTip(Q(AdtHint()));
}

void TRangeSelectionForm::LoadReportOptions() {
  if (!selection_) return;
  if (!SelectByValue(ComboBoxInterval, selection_->Interval)) ComboBoxInterval->setCurrentIndex(0);
  const int week = selection_->WeekStart;
  // A week start outside the list selects the first item.
  ComboBoxWeekStart->setCurrentIndex(week >= 0 && week < ComboBoxWeekStart->count() ? week : 0);
}

void TRangeSelectionForm::LoadExportOptions() {
  if (!selection_) return;
  if (!SelectByValue(ComboBoxInterval, selection_->Interval)) ComboBoxInterval->setCurrentIndex(0);
  // The model's own list goes in before the saved export type is looked up, so that type is
  // matched against the items this model offers.
  if (ModelNumber() == kCsvPdfOnlyModel) {
    ComboBoxExportType->clear();
    for (const ListItem& item : ExportTypeItems(kCsvPdfOnlyModel))
      ComboBoxExportType->addItem(item.Text, item.Value);
  }
  if (!SelectByValue(ComboBoxExportType, selection_->ExportType)) ComboBoxExportType->setCurrentIndex(0);
  const int ts = selection_->TimestampFormat;
  // An out-of-range timestamp format leaves no choice, and SelectFirstIfNone below then picks the
  // first item.
  ComboBoxTimestampType->setCurrentIndex(ts >= 0 && ts < ComboBoxTimestampType->count() ? ts : -1);
  CheckBoxSplitByDay->setChecked(selection_->SplitByDay != 0);
  // File-name settings are restored only when OptionsLoaded is set; the custom text is stored as
  // Windows-1252 and shown as UTF-8.
  if (OptionsLoaded) {
    const int f = ExportSettingsCopy.PRNFileFormat;
    ComboBoxFilenameFormat->setCurrentIndex(f >= 0 && f < ComboBoxFilenameFormat->count() ? f : -1);
    EditCustomText->setText(Q(platform::Cp1252ToUtf8(ExportSettingsCopy.CustomText)));
    CustomTemplate = ExportSettingsCopy.CustomFilenameFormat;
  }
  SelectFirstIfNone(ComboBoxFilenameFormat);
  // Builds WorkingTemplate for the restored preset before the remaining lists are forced to have a
  // choice.
  ComboBoxFilenameFormatChange();
  SelectFirstIfNone(ComboBoxInterval);
  SelectFirstIfNone(ComboBoxExportType);
  SelectFirstIfNone(ComboBoxTimestampType);
}

// ---- panels ----

void TRangeSelectionForm::UpdateOptionPanels() {
  // Continue and the weekly and timestamp panels depend only on the rows and the chosen export
  // code.
  const OptionPanels p = OptionPanelsFor(rows_, SelectedExportCode());
  ButtonSave->setEnabled(p.ContinueEnabled);
  PanelWeeklyReportOptions->setVisible(p.WeeklyOptions);
  PanelTimestampOptions->setVisible(p.TimestampOptions);
}

void TRangeSelectionForm::ComboBoxExportTypeChange() {
  // The grid and panels use the code returned for this model, which may differ from the chosen
  // item.
  const int32_t code = EffectiveExportCode(SelectedExportCode(), ModelNumber());
  if (study_)
    ShowRows(ExportRows(*study_, code));
  else
    ClearGrid();
  // Without a study, default-built panels are used.
  const ExportPanels p = study_ ? ExportPanelsFor(study_->Layout, code) : ExportPanels{};
  // File-name options show for every code from kExportPrn to kExportIndot inclusive, so this
  // depends on the codes' numeric order.
  const bool fileNames = code >= kExportPrn && code <= kExportIndot;
  PanelFilenameOptions->setVisible(fileNames);
  // Only these two types refill the direction boxes and labels; for other types the boxes keep
  // their old items and only their visibility changes.
  if (code == kExportHdot || code == kExportIndot) {
    auto fill = [](QComboBox* box, const std::vector<std::pair<std::string, int32_t>>& items, int index) {
      box->clear();
      for (const auto& [text, value] : items) box->addItem(Q(text), value);
      box->setCurrentIndex(index);
    };
    fill(ComboBoxPRNDirection1, p.Direction1Items, p.Direction1Index);
    fill(ComboBoxPRNDirection2, p.Direction2Items, p.Direction2Index);
    LabelPRNDirection1->setText(Q(p.Direction1Label));
    LabelPRNDirection2->setText(Q(p.Direction2Label));
  }
  LabelPRNDirection1->setVisible(p.Direction1Visible);
  ComboBoxPRNDirection1->setVisible(p.Direction1Visible);
  LabelPRNDirection2->setVisible(p.Direction2Visible);
  ComboBoxPRNDirection2->setVisible(p.Direction2Visible);
  PanelPRNOptions->setVisible(p.Prn);
  PanelGeocountsOptions->setVisible(p.Geocounts);
  UpdateOptionPanels();
}

void TRangeSelectionForm::RadioButtonSelectDaysClick() {
  // FormShow calls this whatever mode is on, so it acts only while "by days" is checked.
  if (!RadioButtonSelectDays->isChecked()) return;
  PanelSelectByDay->show();
  PanelSelectCustom->hide();
}

void TRangeSelectionForm::RadioButtonSelectCustomClick() {
  if (!RadioButtonSelectCustom->isChecked()) return;
  PanelSelectCustom->show();
  PanelSelectByDay->hide();
  // A custom range moves the ADT choice off item 0 to item 1, but leaves any other choice.
  if (ComboBoxADTCalculation->currentIndex() == 0) ComboBoxADTCalculation->setCurrentIndex(1);
}

void TRangeSelectionForm::MaskEditReportTimeExit(QLineEdit* box) {
  // Which box it is tells SnapTime whether to snap a start time or a stop time.
  const bool isStart = box == MaskEditReportTime;
  // displayText keeps the mask's spaces, so a half-typed time reaches SnapTime as typed.
  const SnappedTime snapped = SnapTime(S(box->displayText()), SelectedInterval(), isStart);
  // Nothing is written back when the time already fits the interval.
  if (!snapped.Changed) return;
  box->setText(Q(snapped.Text));
  if (snapped.NextDay)
    MaskEditReportDate->setText(
        Q(NextDayText(S(MaskEditReportDate->displayText()), DateFormats::ShortDateFormat())));
}

// A new interval snaps both times again, the same way as leaving each box.
void TRangeSelectionForm::ComboBoxIntervalChange() {
  MaskEditReportTimeExit(MaskEditReportTime);
  MaskEditReportTimeExit(MaskEditReportStopTime);
}

void TRangeSelectionForm::CheckBoxShowAADTClick() {
  const bool on = CheckBoxShowAADT->isChecked();
  EditAADTCorrectionFactor->setEnabled(on);
  LabelAADTCorrectionFactor->setEnabled(on);
}

// ---- file-name options ----

void TRangeSelectionForm::ComboBoxFilenameFormatChange() {
  // The custom preset shows the edit button in place of the custom text. WorkingTemplate is then a
  // copy of CustomTemplate; any other preset rebuilds it from the preset number and the custom
  // text in Windows-1252.
  const int pos = ComboBoxFilenameFormat->currentIndex();
  const bool custom = pos == CustomFilenameFormat::kCustomPreset;
  EditCustomText->setVisible(!custom);
  LabelCustomText->setVisible(!custom);
  ButtonEditCustomFilenameFormat->setVisible(custom);
  if (custom)
    WorkingTemplate = CustomTemplate;
  else
    WorkingTemplate.SetPresetFormat(pos, platform::Utf8ToCp1252(S(EditCustomText->text())));
}

void TRangeSelectionForm::ButtonEditCustomFilenameFormatClick() {
  // A caller may set FilenameFormatForm beforehand. Otherwise one form owned by this dialog is
  // made on first use and reused after that.
  if (!FilenameFormatForm) {
    if (!ownFilenameForm_) ownFilenameForm_ = std::make_unique<TFilenameFormatForm>(this);
    FilenameFormatForm = ownFilenameForm_.get();
  }
  TFilenameFormatForm& form = *FilenameFormatForm;
  form.Sample.ExportType = SelectedExportCode();
  form.Sample.DirectionName = study_ ? LaneName(study_->Layout, 0) : std::string();
  // The direction choice is the box's index, -1 while the box is empty.
  form.Sample.DirectionChoice = ComboBoxPRNDirection1->currentIndex();
  // An empty custom template starts from the pattern in use, so the user edits that instead of a
  // blank format.
  if (CustomTemplate.FormatString.empty()) CustomTemplate = WorkingTemplate;
  form.Template = CustomTemplate;
  // Only OK copies the edited template back; Cancel leaves both templates as they were.
  if (dialogs_.RunModal(form) == QDialog::Accepted) {
    CustomTemplate = form.Template;
    WorkingTemplate = form.Template;
  }
}

// ---- Geocounts options ----

void TRangeSelectionForm::CheckBoxGCAutoFilenameClick() {
  // The station ID and its copy button work only while the file name is generated automatically.
  const bool on = CheckBoxGCAutoFilename->isChecked();
  EditGCStationID->setEnabled(on);
  LabelGCStationID->setEnabled(on);
  ButtonGCCopyFromLocation->setEnabled(on);
}

void TRangeSelectionForm::ButtonGCCopyFromLocationClick() {
  if (!study_) return;
  const GenericDeviceSettings& s = study_->Settings;
  // strnlen caps the length at the array's size, so a Location filling the whole array still gives
  // a bounded string.
  const std::string location(s.Location, strnlen(s.Location, sizeof s.Location));
  EditGCStationID->setText(Q(StationIdFromLocation(platform::Cp1252ToUtf8(location))));
}

void TRangeSelectionForm::EditGCStationIDExit() {
  // Leaving the box replaces its text with CleanStationId's result.
  EditGCStationID->setText(Q(CleanStationId(S(EditGCStationID->text()))));
}

// ---- Continue ----

ContinueInput TRangeSelectionForm::GatherInput() {
  ContinueInput in;
  // Any state except custom counts as "by days".
  in.SelectByDays = !RadioButtonSelectCustom->isChecked();
  // The start day comes from the chosen item, else from the study's first data; with neither, the
  // default stays.
  if (ComboBoxStartDate->currentIndex() >= 0)
    in.StartDay = KMDateTime::FromValue(ComboBoxStartDate->currentData().toULongLong());
  else if (study_)
    in.StartDay = study_->DataStart;
  in.NumDaysText = S(EditNumDays->text());
  in.StartDate = S(MaskEditReportDate->displayText());
  in.StartTime = S(MaskEditReportTime->displayText());
  in.StopDate = S(MaskEditReportStopDate->displayText());
  in.StopTime = S(MaskEditReportStopTime->displayText());
  in.ShortDateFormat = DateFormats::ShortDateFormat();
  in.Interval = SelectedInterval();
  // An empty list (index -1) is passed as 0; the same holds for the ADT method and the timestamp
  // format below.
  in.WeekStart = std::max(0, ComboBoxWeekStart->currentIndex());
  in.ShowAADT = CheckBoxShowAADT->isChecked();
  in.AadtFactorText = S(EditAADTCorrectionFactor->text());
  in.ShowComments = CheckBoxShowComments->isChecked();
  in.HideFilePath = CheckBoxHideFilePath->isChecked();
  in.AdtMethod = std::max(0, ComboBoxADTCalculation->currentIndex());
  in.Rows = rows_;
  in.ExportType = SelectedExportCode();
  in.TimestampFormat = std::max(0, ComboBoxTimestampType->currentIndex());
  in.SplitByDay = CheckBoxSplitByDay->isChecked();
  // A ready-made pattern takes the custom text as it stands now, also when it was typed after the
  // pattern was chosen.
  const int pos = ComboBoxFilenameFormat->currentIndex();
  if (pos >= 0 && pos != CustomFilenameFormat::kCustomPreset)
    WorkingTemplate.SetPresetFormat(pos, platform::Utf8ToCp1252(S(EditCustomText->text())));
  in.Template = WorkingTemplate;
  in.StationNumber = S(EditStationNumber->text());
  in.IdNumber = S(EditIDNumber->text());
  in.City = S(EditCity->text());
  in.County = S(EditCounty->text());
  in.Location = S(EditLocation->text());
  in.Direction1 = S(ComboBoxPRNDirection1->currentText());
  in.Direction2 = S(ComboBoxPRNDirection2->currentText());
  in.GeocountsAutoFilename = CheckBoxGCAutoFilename->isChecked();
  in.GeocountsStationId = S(EditGCStationID->text());
  return in;
}

void TRangeSelectionForm::ButtonSaveClick() {
  // Returns when Continue is disabled, even if this slot is reached.
  if (!ButtonSave->isEnabled()) return;
  // Without a selection to write, the dialog just closes as accepted.
  if (!selection_) {
    accept();
    return;
  }
  const ContinueResult result =
      ApplyContinue(GatherInput(), *selection_, exportMode_ ? exportFields_ : nullptr);
  // The day count from ApplyContinue is written back before the result is checked, so the box
  // shows it whether or not Continue succeeds.
  EditNumDays->setText(Q(result.NumDaysText));
  if (!result.Accepted) {
    ui_.ShowMessage(result.Message, result.Caption, platform::MessageButtons::Ok,
                    platform::MessageIcon::Warning);
    return;
  }
  accept();
}

// Every way of closing passes through done, so the grid is emptied after accept, reject and
// closing the window alike.
void TRangeSelectionForm::done(int result) {
  ClearGrid();
  QDialog::done(result);
}

}  // namespace lwb
