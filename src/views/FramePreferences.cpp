/*
 * Builds the Preferences screen as a tab control of seven pages and moves preferences between the
 * settings store and its widgets. LoadPreferences reads the stored record into EditedPrefs and
 * fills every widget from it. The speed bins, gap bins, quality meters, custom filename format and
 * both default layouts are edited in member copies rather than in widgets. ButtonSaveClick gathers
 * the widgets and those copies into a SaveInput, lets CheckSaveInput refuse it, applies it to a
 * copy of EditedPrefs and writes that copy to the store; EditedPrefs stays unchanged when any step
 * fails. The filling_ flag is raised whenever cells are set by code, so the grid change handlers
 * ignore those changes, and SetSources must come before LoadPreferences because loading reads the
 * store root and the scheme list it sets.
 */
#include "views/FramePreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "dialogs/FilenameFormatForm.h"
#include "platform/Environment.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "study/ClassificationSchemeList.h"
#include "study/ExportReportSettings.h"
#include "study/KMDateTime.h"
#include "views/ColorConversion.h"
#include "views/LayoutSelectionForm.h"
#include "views/OverviewHost.h"
#include "views/PreferencesModel.h"
#include "widgets/BitmapButton.h"
#include "widgets/DesktopDialogs.h"
#include "widgets/Named.h"
#include "widgets/ScreenScale.h"

namespace lwb {

using namespace prefscreen;

namespace {

// Caption of the screen's own refusal and store-failure messages.
const char* const kCaption = "Preferences";

// UTF-8 both ways: QString::fromStdString and toStdString treat std::string as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string S(const QString& s) {
  return s.toStdString();
}

// A wrapping label for the explanatory notes under the groups.
QLabel* Note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// A width of 0 leaves the edit's width to the layout; any other width is fixed after screen
// scaling.
QLineEdit* Edit(const char* name, QWidget* parent, int width = 0) {
  auto* edit = Named<QLineEdit>(name, parent);
  if (width > 0) edit->setFixedWidth(Scaled(width));
  return edit;
}

// The bitmap-faced kind for the buttons named so, the owner-drawn push button for the rest.
QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  const QString caption = QString::fromUtf8(text);
  // The cast gives both branches of the conditional the same type; the choice rests only on the
  // name's prefix.
  QPushButton* button = std::string_view(name).starts_with("BitmapButton")
                            ? static_cast<QPushButton*>(Named<TBitmapButton>(name, parent, caption))
                            : Named<TColorButton>(name, parent, caption);
  return button;
}

// Widths are applied to columns in order after scaling; a grid given fewer widths than headers
// keeps default widths for the rest.
QTableWidget* Table(const char* name, const QStringList& headers, std::initializer_list<int> widths,
                    QWidget* parent) {
  auto* grid = Named<QTableWidget>(name, parent);
  grid->setColumnCount(headers.size());
  grid->setHorizontalHeaderLabels(headers);
  // The row header is hidden; the bin grids show their own row numbers in column 0.
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(Scaled(20));
  int col = 0;
  for (int w : widths) grid->setColumnWidth(col++, Scaled(w));
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Typing any key starts editing, besides double click and the edit key.
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  return grid;
}

}  // namespace

TFramePreferences::TFramePreferences(platform::UiServices& ui, DesktopDialogs& dialogs, QWidget* parent)
    : QWidget(parent), ui_(ui), dialogs_(dialogs) {
  setObjectName("FramePreferences");
  // Every tab's caption in view at once.
  setMinimumSize(Scaled(740), Scaled(560));
  // EditedPrefs gets a default record at once so handlers that read it, such as the Browse
  // buttons, find a value before LoadPreferences runs.
  EditedPrefs.emplace();
  auto* outer = new QVBoxLayout(this);
  AdvPageControl = new QTabWidget(this);
  AdvPageControl->setObjectName("AdvPageControl");
  outer->addWidget(AdvPageControl, 1);
  // Tabs appear in the order they are built.
  BuildGeneralTab();
  BuildProcessingTab();
  BuildSpeedBinsTab();
  BuildGapBinsTab();
  BuildExportsTab();
  BuildSecurityTab();
  BuildQualityMetersTab();
  // The gap bins tab is built and filled like the others, but its tab is hidden.
  AdvPageControl->setTabVisible(AdvPageControl->indexOf(AdvTabSheetGapBins), false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonSave = Button("ButtonSave", "Save", this);
  ButtonCancel = Button("ButtonCancel", "Cancel", this);
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  outer->addLayout(buttons);

  // Opening the exports tab refreshes which of its widgets are enabled and visible.
  connect(AdvPageControl, &QTabWidget::currentChanged, this, [this](int index) {
    if (AdvPageControl->widget(index) == AdvTabSheetExports) AdvTabSheetExportsShow();
  });
}

TFramePreferences::~TFramePreferences() = default;

// Both are only stored here; LoadPreferences and Save read them, and a null scheme list leaves the
// scheme choice empty.
void TFramePreferences::SetSources(const std::string& registryRoot, const ClassificationSchemeList* schemes) {
  registryRoot_ = registryRoot;
  schemes_ = schemes;
}

// ---------------------------------------------------------------------------------------------------
// Building the tabs

void TFramePreferences::BuildGeneralTab() {
  AdvTabSheetGeneral = new QWidget;
  AdvTabSheetGeneral->setObjectName("AdvTabSheetGeneral");
  // addTab reparents the page to the tab control, which then owns it.
  AdvPageControl->addTab(AdvTabSheetGeneral, QStringLiteral("General"));
  auto* page = new QVBoxLayout(AdvTabSheetGeneral);

  auto* folders = new QGridLayout;
  folders->addWidget(new QLabel(QStringLiteral("Data Folder:")), 0, 0);
  EditDataDir = Edit("EditDataDir", AdvTabSheetGeneral);
  folders->addWidget(EditDataDir, 0, 1);
  ButtonBrowse = Button("ButtonBrowse", "Browse", AdvTabSheetGeneral);
  folders->addWidget(ButtonBrowse, 0, 2);
  folders->addWidget(new QLabel(QStringLiteral("Export Folder:")), 1, 0);
  EditExportDir = Edit("EditExportDir", AdvTabSheetGeneral);
  folders->addWidget(EditExportDir, 1, 1);
  ButtonExportBrowse = Button("ButtonExportBrowse", "Browse", AdvTabSheetGeneral);
  folders->addWidget(ButtonExportBrowse, 1, 2);
  folders->addWidget(new QLabel(QStringLiteral("Organization Name")), 2, 0);
  EditCompanyName = Edit("EditCompanyName", AdvTabSheetGeneral);
  folders->addWidget(EditCompanyName, 2, 1, 1, 2);
  // The running program keeps the folders and the name it started with.
  auto* nextStart = new QLabel(
      QStringLiteral("The folders and the organization name take effect the next time the program starts."),
      AdvTabSheetGeneral);
  nextStart->setObjectName("LabelGeneralNextStart");
  nextStart->setWordWrap(true);
  folders->addWidget(nextStart, 3, 1, 1, 2);
  page->addLayout(folders);

  auto* updates = new QGroupBox(QStringLiteral(" Updates "), AdvTabSheetGeneral);
  auto* u = new QVBoxLayout(updates);
  CheckBoxAutoUpdate = Named<QCheckBox>("CheckBoxAutoUpdate", updates, "Check for updates at program start");
  CheckBoxAutoDownloadUpdate =
      Named<QCheckBox>("CheckBoxAutoDownloadUpdate", updates, "Download and install updates automatically");
  auto* row = new QHBoxLayout;
  ButtonUpdateCheck = Button("ButtonUpdateCheck", "Download and Install Updates", updates);
  row->addWidget(ButtonUpdateCheck);
  row->addWidget(new QLabel(QStringLiteral("(Requires an internet connection)"), updates));
  row->addStretch(1);
  u->addWidget(CheckBoxAutoUpdate);
  u->addWidget(CheckBoxAutoDownloadUpdate);
  u->addLayout(row);
  page->addWidget(updates);

  CheckBoxLimitedReleaseUpdates = Named<QCheckBox>("CheckBoxLimitedReleaseUpdates", AdvTabSheetGeneral,
                                                   "Allow limited-release firmware updates for units");
  CheckBoxLimitedReleaseUpdates->setToolTip(QStringLiteral(
      "Any time we create a new firmware version with bug fixes or enhancements, we first update small "
      "groups "
      "of units.  Checking this box will sign you up to upgrade your units to the latest firmware release "
      "before it is issued to all units."));
  page->addWidget(CheckBoxLimitedReleaseUpdates);

  GroupBoxFileAssociations = new QGroupBox(QStringLiteral(" File Associations "), AdvTabSheetGeneral);
  GroupBoxFileAssociations->setObjectName("GroupBoxFileAssociations");
  auto* a = new QVBoxLayout(GroupBoxFileAssociations);
  CheckBoxAssocLWB = Named<QCheckBox>("CheckBoxAssocLWB", GroupBoxFileAssociations,
                                      "Open .lwb files with Larkspur Workbook");
  CheckBoxAssocLWK = Named<QCheckBox>("CheckBoxAssocLWK", GroupBoxFileAssociations,
                                      "Open .lwk files with Larkspur Workbook");
  // The .lwk association is shown but cannot be changed; LoadPreferences and Save touch only the
  // .lwb box.
  CheckBoxAssocLWK->setEnabled(false);
  a->addWidget(CheckBoxAssocLWB);
  a->addWidget(CheckBoxAssocLWK);
  // The whole association group is hidden, though the .lwb box is still loaded and saved.
  GroupBoxFileAssociations->hide();
  page->addWidget(GroupBoxFileAssociations);
  page->addStretch(1);

  connect(ButtonBrowse, &QPushButton::clicked, this, &TFramePreferences::ButtonBrowseClick);
  connect(ButtonExportBrowse, &QPushButton::clicked, this, &TFramePreferences::ButtonExportBrowseClick);
  connect(ButtonUpdateCheck, &QPushButton::clicked, this, &TFramePreferences::ButtonUpdateCheckClick);
  // clicked fires only for user clicks, not for setChecked, which is why LoadPreferences calls
  // CheckBoxAutoUpdateClick itself.
  connect(CheckBoxAutoUpdate, &QCheckBox::clicked, this, &TFramePreferences::CheckBoxAutoUpdateClick);
}

void TFramePreferences::BuildProcessingTab() {
  AdvTabSheetProcessing = new QWidget;
  AdvTabSheetProcessing->setObjectName("AdvTabSheetProcessing");
  AdvPageControl->addTab(AdvTabSheetProcessing, QStringLiteral("Processing Defaults"));
  QWidget* p = AdvTabSheetProcessing;
  auto* page = new QVBoxLayout(p);

  auto* grid = new QGridLayout;
  int r = 0;
  grid->addWidget(new QLabel(QStringLiteral("Measure:")), r, 0);
  ComboBoxMeasure = Named<QComboBox>("ComboBoxMeasure", p);
  // Index 0 is English and 1 Metric; LoadPreferences, ComboBoxMeasureChange, Save and the speed
  // bin unit choice all rely on this order.
  ComboBoxMeasure->addItems({QStringLiteral("English"), QStringLiteral("Metric")});
  grid->addWidget(ComboBoxMeasure, r++, 1);
  grid->addWidget(new QLabel(QStringLiteral("Default Hose Spacing:")), r, 0);
  EditDefaultHoseSpacing = Edit("EditDefaultHoseSpacing", p, 60);
  grid->addWidget(EditDefaultHoseSpacing, r, 1);
  // Replaced with the unit name whenever the measure is loaded or changed.
  LabelUnits = new QLabel(QStringLiteral("inches"), p);
  grid->addWidget(LabelUnits, r, 2);
  auto* spacingNextStart = new QLabel(QStringLiteral("(takes effect at the next start)"), p);
  spacingNextStart->setObjectName("LabelHoseSpacingNextStart");
  grid->addWidget(spacingNextStart, r++, 3);
  grid->addWidget(new QLabel(QStringLiteral("Default Dwell Time")), r, 0);
  EditDwell = Edit("EditDwell", p, 60);
  grid->addWidget(EditDwell, r, 1);
  grid->addWidget(new QLabel(QStringLiteral("ms")), r++, 2);
  grid->addWidget(new QLabel(QStringLiteral("Classification Scheme")), r, 0);
  ComboBoxScheme = Named<QComboBox>("ComboBoxScheme", p);
  ComboBoxScheme->setMinimumWidth(Scaled(180));
  grid->addWidget(ComboBoxScheme, r++, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Default Layouts:")), r, 0);
  auto* layouts = new QHBoxLayout;
  BitmapButton6100Layout = Button("BitmapButton6100Layout", "2-Channel Layout", p);
  BitmapButton6300Layout = Button("BitmapButton6300Layout", "4-Channel Layout", p);
  layouts->addWidget(BitmapButton6100Layout);
  layouts->addWidget(BitmapButton6300Layout);
  grid->addLayout(layouts, r++, 1, 1, 2);
  grid->setColumnStretch(3, 1);
  page->addLayout(grid);

  auto* factors = new QGroupBox(QStringLiteral(" Axle Factors "), p);
  auto* f = new QGridLayout(factors);
  // Index d of these arrays is axle factor d of the processing defaults, Sunday first.
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kNames[7] = {"EditSun", "EditMon", "EditTue", "EditWed",
                                        "EditThu", "EditFri", "EditSat"};
  for (int d = 0; d < 7; ++d) {
    f->addWidget(new QLabel(QString::fromUtf8(kDays[d]), factors), 0, d, Qt::AlignCenter);
    EditAxleFactors[d] = Edit(kNames[d], factors, 50);
    f->addWidget(EditAxleFactors[d], 1, d);
  }
  f->addWidget(
      Note(QStringLiteral("Average # of axles/vehicle for each day of the week.  This is only used for "
                          "non-classification setups."),
           factors),
      2, 0, 1, 7);
  page->addWidget(factors);

  AdvOfficeCheckBoxOldStyleCounterSetup = Named<QCheckBox>(
      "AdvOfficeCheckBoxOldStyleCounterSetup", p, "Use old-style hose setup screen for 2-channel counters");
  page->addWidget(AdvOfficeCheckBoxOldStyleCounterSetup);

  auto* dwellCalc = new QGroupBox(QStringLiteral(" Dwell Calculation "), p);
  auto* d = new QGridLayout(dwellCalc);
  d->addWidget(new QLabel(QStringLiteral("Minimum Spacing"), dwellCalc), 0, 0);
  EditDwellSpacing = Edit("EditDwellSpacing", dwellCalc, 60);
  EditDwellSpacing->setToolTip(QStringLiteral(
      "If the \"Calculate Dwell\" button is pressed, this spacing will be used to calculate a dwell time "
      "based "
      "on the posted speed.  The dwell time will be set to a length of time that will allow this spacing but "
      "will filter out anything with less time than this calculation.  At speeds faster than the posted "
      "speed "
      "this spacing will be filtered out."));
  d->addWidget(EditDwellSpacing, 0, 1);
  LabelDwellSpacingUnits = new QLabel(QStringLiteral("inches"), dwellCalc);
  d->addWidget(LabelDwellSpacingUnits, 0, 2);
  d->setColumnStretch(3, 1);
  d->addWidget(
      Note(QStringLiteral("These are only used if you click on \"Calculate Dwell\" on the roadway layout "
                          "screen."),
           dwellCalc),
      1, 0, 1, 4);
  page->addWidget(dwellCalc);

  CheckBoxAllowMultiStudy =
      Named<QCheckBox>("CheckBoxAllowMultiStudy", p, "Allow multiple studies in timestamp units");
  // The multi-study box is disabled and hidden, yet its checked state is still loaded and saved.
  CheckBoxAllowMultiStudy->setEnabled(false);
  CheckBoxAllowMultiStudy->hide();
  page->addWidget(CheckBoxAllowMultiStudy);
  page->addStretch(1);

  // activated fires only on a choice by the user, not on setCurrentIndex, so loading a measure
  // converts nothing.
  connect(ComboBoxMeasure, &QComboBox::activated, this, &TFramePreferences::ComboBoxMeasureChange);
  connect(BitmapButton6100Layout, &QPushButton::clicked, this,
          &TFramePreferences::BitmapButton6100LayoutClick);
  connect(BitmapButton6300Layout, &QPushButton::clicked, this,
          &TFramePreferences::BitmapButton6300LayoutClick);
}

void TFramePreferences::BuildSpeedBinsTab() {
  AdvTabSheetSpeedBins = new QWidget;
  AdvTabSheetSpeedBins->setObjectName("AdvTabSheetSpeedBins");
  AdvPageControl->addTab(AdvTabSheetSpeedBins, QStringLiteral("Speed Bins"));
  QWidget* p = AdvTabSheetSpeedBins;
  auto* page = new QVBoxLayout(p);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Number of Speed Bins:"), p));
  EditNumSpeedBins = Edit("EditNumSpeedBins", p, 50);
  top->addWidget(EditNumSpeedBins);
  top->addSpacing(Scaled(16));
  top->addWidget(new QLabel(QStringLiteral("Speed Bins For:"), p));
  ComboBoxSpeedBinType = Named<QComboBox>("ComboBoxSpeedBinType", p);
  // Index 1 shows the KPH bins and any other index the MPH bins; LoadPreferences sets this index
  // equal to the measure index.
  ComboBoxSpeedBinType->addItems({QStringLiteral("MPH"), QStringLiteral("KPH")});
  top->addWidget(ComboBoxSpeedBinType);
  top->addStretch(1);
  page->addLayout(top);
  AdvStringGridSpeedBins =
      Table("AdvStringGridSpeedBins", {"", "Min", "Max", "Custom?", "Bin Title"}, {30, 46, 46, 58, 201}, p);
  // The minimum width is the sum of the five column widths plus 24, before scaling.
  AdvStringGridSpeedBins->setMinimumWidth(Scaled(30 + 46 + 46 + 58 + 201 + 24));
  page->addWidget(AdvStringGridSpeedBins, 1);
  auto* bottom = new QHBoxLayout;
  BitmapButtonSpeedBinDefaults = Button("BitmapButtonSpeedBinDefaults", "Reset to Defaults", p);
  bottom->addWidget(BitmapButtonSpeedBinDefaults, 0, Qt::AlignTop);
  bottom->addWidget(
      Note(QStringLiteral("MPH and KPH each have a different set of speed bins (to avoid rounding "
                          "issues).  The \"Number of Speed Bins\" affects both sets of bins.  Speed "
                          "bins must be in order and cannot be duplicated."),
           p),
      1);
  page->addLayout(bottom);

  // textEdited reports typing only, so a count set by LoadPreferences or the defaults button
  // refills nothing by itself; those callers refill the grid themselves.
  connect(EditNumSpeedBins, &QLineEdit::textEdited, this, &TFramePreferences::EditNumSpeedBinsChange);
  connect(ComboBoxSpeedBinType, &QComboBox::activated, this, &TFramePreferences::ComboBoxSpeedBinTypeChange);
  connect(BitmapButtonSpeedBinDefaults, &QPushButton::clicked, this,
          &TFramePreferences::BitmapButtonSpeedBinDefaultsClick);
  // A cell edit goes to the bins of whichever unit is shown at that moment.
  connect(AdvStringGridSpeedBins, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    BinGridChanged(item, ShownSpeedBins(), [this](int i) { return SpeedBinText(i); });
  });
}

void TFramePreferences::BuildGapBinsTab() {
  AdvTabSheetGapBins = new QWidget;
  AdvTabSheetGapBins->setObjectName("AdvTabSheetGapBins");
  AdvPageControl->addTab(AdvTabSheetGapBins, QStringLiteral("Gap Bins"));
  QWidget* p = AdvTabSheetGapBins;
  auto* page = new QVBoxLayout(p);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Number of Gap Bins:"), p));
  EditNumGapBins = Edit("EditNumGapBins", p, 50);
  top->addWidget(EditNumGapBins);
  top->addStretch(1);
  page->addLayout(top);
  AdvStringGridGapBins =
      Table("AdvStringGridGapBins", {"", "Min", "Max", "Custom?", "Bin Title"}, {30, 46, 46, 58, 201}, p);
  page->addWidget(AdvStringGridGapBins, 1);
  BitmapButtonGapBinDefaults = Button("BitmapButtonGapBinDefaults", "Reset to Defaults", p);
  page->addWidget(BitmapButtonGapBinDefaults, 0, Qt::AlignLeft);
  page->addWidget(Note(
      QStringLiteral(
          "Gap bins are in seconds, they cannot overlap or be duplicated, and they need to be in order."),
      p));

  connect(EditNumGapBins, &QLineEdit::textEdited, this, &TFramePreferences::EditNumGapBinsChange);
  connect(BitmapButtonGapBinDefaults, &QPushButton::clicked, this,
          &TFramePreferences::BitmapButtonGapBinDefaultsClick);
  connect(AdvStringGridGapBins, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Gap bins have a single set, so edits always go to EditedGapBins.
    BinGridChanged(item, EditedGapBins.Bins.data(),
                   [this](int i) { return EditedGapBins.GetBinText(i, true); });
  });
}

void TFramePreferences::BuildExportsTab() {
  AdvTabSheetExports = new QWidget;
  AdvTabSheetExports->setObjectName("AdvTabSheetExports");
  // A doubled ampersand shows as one & in a tab caption.
  AdvPageControl->addTab(AdvTabSheetExports, QStringLiteral("Reports && Exports"));
  QWidget* p = AdvTabSheetExports;
  auto* page = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  int r = 0;
  grid->addWidget(new QLabel(QStringLiteral("Export Type:"), p), r, 0);
  // The export type and interval lists are filled on each LoadPreferences, not here.
  ComboBoxExportType = Named<QComboBox>("ComboBoxExportType", p);
  grid->addWidget(ComboBoxExportType, r++, 1);
  grid->addWidget(new QLabel(QStringLiteral("Bin Interval:"), p), r, 0);
  ComboBoxInterval = Named<QComboBox>("ComboBoxInterval", p);
  grid->addWidget(ComboBoxInterval, r++, 1);
  grid->addWidget(new QLabel(QStringLiteral("Timestamp Format:"), p), r, 0);
  ComboBoxTimestampType = Named<QComboBox>("ComboBoxTimestampType", p);
  // The item index is the stored timestamp format number.
  for (const char* t : kTimestampTypes) ComboBoxTimestampType->addItem(QString::fromUtf8(t));
  grid->addWidget(ComboBoxTimestampType, r++, 1);
  grid->addWidget(new QLabel(QStringLiteral("Number of Axle Spacings:"), p), r, 0);
  EditNumAxleSpacings = Edit("EditNumAxleSpacings", p, 50);
  EditNumAxleSpacings->setToolTip(
      QStringLiteral("The number of axle spacings to export in the vehicle timestamp export, if you don't "
                     "use them at all, you "
                     "can enter 0 here."));
  grid->addWidget(EditNumAxleSpacings, r++, 1, Qt::AlignLeft);
  LabelFilenameFormat = new QLabel(QStringLiteral("Filename Format:"), p);
  grid->addWidget(LabelFilenameFormat, r, 0);
  ComboBoxFilenameFormat = Named<QComboBox>("ComboBoxFilenameFormat", p);
  // The item index is the stored filename pattern number.
  for (int i = 0; i < CustomFilenameFormat::kPresetCount; ++i)
    ComboBoxFilenameFormat->addItem(QString::fromUtf8(CustomFilenameFormat::PresetName(i)));
  grid->addWidget(ComboBoxFilenameFormat, r, 1);
  ButtonEditCustomFilenameFormat = Button("ButtonEditCustomFilenameFormat", "Edit Custom Format", p);
  grid->addWidget(ButtonEditCustomFilenameFormat, r++, 2);
  LabelCustomText = new QLabel(QStringLiteral("Custom Text:"), p);
  grid->addWidget(LabelCustomText, r, 0);
  EditCustomText = Edit("EditCustomText", p);
  // At most 20 characters may be typed.
  EditCustomText->setMaxLength(20);
  grid->addWidget(EditCustomText, r++, 1);
  CheckBoxSplitByDay = Named<QCheckBox>("CheckBoxSplitByDay", p, "Split each day into a different file");
  grid->addWidget(CheckBoxSplitByDay, r++, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Week Start Day:"), p), r, 0);
  ComboBoxWeekStart = Named<QComboBox>("ComboBoxWeekStart", p);
  // The item index is the stored week start number.
  for (const char* t : kWeekStarts) ComboBoxWeekStart->addItem(QString::fromUtf8(t));
  grid->addWidget(ComboBoxWeekStart, r++, 1);
  grid->setColumnStretch(3, 1);
  page->addLayout(grid);

  auto* program = new QGroupBox(QStringLiteral(" After Export "), p);
  auto* g = new QGridLayout(program);
  CheckBoxCallExternalProgram =
      Named<QCheckBox>("CheckBoxCallExternalProgram", program, "Call external program after export");
  g->addWidget(CheckBoxCallExternalProgram, 0, 0, 1, 3);
  CheckBoxCallExternalMultiple =
      Named<QCheckBox>("CheckBoxCallExternalMultiple", program, "If multiple files, call for each file");
  g->addWidget(CheckBoxCallExternalMultiple, 1, 0, 1, 3);
  LabelExternalProgram = new QLabel(QStringLiteral("Program to run:"), program);
  g->addWidget(LabelExternalProgram, 2, 0);
  EditExternalProgram = Edit("EditExternalProgram", program);
  g->addWidget(EditExternalProgram, 2, 1);
  BitmapButtonExternalProgram = Button("BitmapButtonExternalProgram", "Browse", program);
  g->addWidget(BitmapButtonExternalProgram, 2, 2);
  LabelExternalProgramParameters = new QLabel(QStringLiteral("Program parameters:"), program);
  g->addWidget(LabelExternalProgramParameters, 3, 0);
  EditExternalProgramParameters = Edit("EditExternalProgramParameters", program);
  g->addWidget(EditExternalProgramParameters, 3, 1, 1, 2);
  page->addWidget(program);
  page->addStretch(1);

  connect(ComboBoxExportType, &QComboBox::activated, this, &TFramePreferences::ComboBoxExportTypeChange);
  connect(ComboBoxFilenameFormat, &QComboBox::activated, this,
          &TFramePreferences::ComboBoxFilenameFormatChange);
  connect(CheckBoxSplitByDay, &QCheckBox::clicked, this, &TFramePreferences::CheckBoxSplitByDayClick);
  connect(ButtonEditCustomFilenameFormat, &QPushButton::clicked, this,
          &TFramePreferences::ButtonEditCustomFilenameFormatClick);
  connect(CheckBoxCallExternalProgram, &QCheckBox::clicked, this,
          &TFramePreferences::CheckBoxCallExternalProgramClick);
  connect(BitmapButtonExternalProgram, &QPushButton::clicked, this,
          &TFramePreferences::BitmapButtonExternalProgramClick);
}

void TFramePreferences::BuildSecurityTab() {
  AdvTabSheetSecurity = new QWidget;
  AdvTabSheetSecurity->setObjectName("AdvTabSheetSecurity");
  AdvPageControl->addTab(AdvTabSheetSecurity, QStringLiteral("Security"));
  QWidget* p = AdvTabSheetSecurity;
  auto* page = new QVBoxLayout(p);
  page->addWidget(Note(
      QStringLiteral("Units may have passwords set in them to help prevent an unauthorized person from "
                     "gaining access to the data.  If a unit has a password set, the password entered here "
                     "will be tried first, if it fails you will be prompted to enter the password when you "
                     "attempt to access the unit's data."),
      p));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Default Unit Password:"), p));
  EditDefaultUnitPassword = Edit("EditDefaultUnitPassword", p, 140);
  // The field holds at most 12 characters and hides what is typed.
  EditDefaultUnitPassword->setMaxLength(12);
  EditDefaultUnitPassword->setEchoMode(QLineEdit::Password);
  row->addWidget(EditDefaultUnitPassword);
  row->addWidget(new QLabel(QStringLiteral("(up to 12 characters)"), p));
  row->addStretch(1);
  page->addLayout(row);
  page->addStretch(1);
}

void TFramePreferences::BuildQualityMetersTab() {
  AdvTabSheetQualityMeters = new QWidget;
  AdvTabSheetQualityMeters->setObjectName("AdvTabSheetQualityMeters");
  AdvPageControl->addTab(AdvTabSheetQualityMeters, QStringLiteral("Quality Meters"));
  QWidget* p = AdvTabSheetQualityMeters;
  auto* page = new QVBoxLayout(p);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Quality Meter:"), p));
  ComboBoxQualityMeterType = Named<QComboBox>("ComboBoxQualityMeterType", p);
  // The item index selects EditedMeters.Meters[index] in every quality meter handler.
  ComboBoxQualityMeterType->addItems({QStringLiteral("Data Quality"),
                                      QStringLiteral("Classification Quality"),
                                      QStringLiteral("Channel Quality")});
  top->addWidget(ComboBoxQualityMeterType);
  AdvOfficeCheckBoxQualityMeterEnabled =
      Named<QCheckBox>("AdvOfficeCheckBoxQualityMeterEnabled", p, "Show this meter");
  top->addWidget(AdvOfficeCheckBoxQualityMeterEnabled);
  top->addStretch(1);
  page->addLayout(top);
  AdvStringGridQualityMeters =
      Table("AdvStringGridQualityMeters", {"%", "Meter Text", "Back", "Font"}, {30, 175, 40, 40}, p);
  // The text column takes the spare width.
  AdvStringGridQualityMeters->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // The row count is fixed at the meter level count; ComboBoxQualityMeterTypeChange sets it again
  // on each fill.
  AdvStringGridQualityMeters->setRowCount(QualityMeter::kLevels);
  // Room for seven 20-pixel rows plus 8, before scaling.
  AdvStringGridQualityMeters->setMinimumHeight(Scaled(20 * 7 + 8));
  page->addWidget(AdvStringGridQualityMeters);
  BitmapButtonQualityMeterDefaults = Button("BitmapButtonQualityMeterDefaults", "Reset to Defaults", p);
  page->addWidget(BitmapButtonQualityMeterDefaults, 0, Qt::AlignLeft);
  page->addWidget(
      Note(QStringLiteral("When the quality percent for this meter is the value entered in the % column "
                          "or higher (without reaching the next) that color and text will be displayed."),
           p));
  page->addWidget(
      Note(QStringLiteral("If you don't want to use all 6 possible tests you can make some the same."), p));
  page->addStretch(1);

  connect(ComboBoxQualityMeterType, &QComboBox::activated, this,
          &TFramePreferences::ComboBoxQualityMeterTypeChange);
  connect(AdvOfficeCheckBoxQualityMeterEnabled, &QCheckBox::clicked, this,
          &TFramePreferences::AdvOfficeCheckBoxQualityMeterEnabledClick);
  connect(BitmapButtonQualityMeterDefaults, &QPushButton::clicked, this,
          &TFramePreferences::BitmapButtonQualityMeterDefaultsClick);
  // Typing changes percents and texts; a click on a colour column opens the colour chooser
  // instead, since those cells are not editable.
  connect(AdvStringGridQualityMeters, &QTableWidget::itemChanged, this, &TFramePreferences::MeterGridChanged);
  connect(AdvStringGridQualityMeters, &QTableWidget::cellClicked, this, &TFramePreferences::MeterGridClicked);
}

// ---------------------------------------------------------------------------------------------------
// Load

void TFramePreferences::LoadPreferences() {
  // Raised for the whole fill so that the itemChanged handlers ignore the cells set below; lowered
  // again at the end.
  filling_ = true;
  // A fresh copy of what is stored; a value of the wrong type takes its default.
  PreferencesData loaded;
  try {
    LoadPreferencesPassingWrongTypes(loaded, registryRoot_, nullptr);
  } catch (const platform::RegistryError& e) {
    // The screen shows the program's defaults; Save will meet the same file and refuse as well.
    loaded = PreferencesData();
    // The default-constructed record gets its bins and meters reset explicitly, so the grids show
    // their defaults too.
    loaded.SpeedBinSet.SetDefaults();
    loaded.GapBinSet.SetDefaults();
    loaded.QualityMeters.SetDefaults();
    ReportStoreFailure(std::string("The preferences could not be read (") + e.what() + ").");
  }
  // A settings file that cannot be read leaves the defaults on the screen; the user is told again here,
  // since Save will be refused.
  if (const std::string error = platform::RegistryStore::Default()->LoadError(); !error.empty())
    ReportStoreFailure("The preferences could not be read (" + error + ").");
  // EditedPrefs now holds the loaded record; Save starts from it, so preferences without a widget
  // keep their stored values.
  EditedPrefs.emplace(loaded);
  const PreferencesData& p = *EditedPrefs;

  // Rebuilt on each load; every item carries its minutes or export code as data, so the stored
  // value is selected with findData.
  ComboBoxInterval->clear();
  for (int32_t minutes : kOfferedIntervals) ComboBoxInterval->addItem(Q(IntervalText(minutes)), minutes);
  ComboBoxExportType->clear();
  for (const ExportTypeItem& item : kExportTypes)
    ComboBoxExportType->addItem(QString::fromUtf8(item.text), item.code);

  EditDataDir->setText(Q(p.DataDir));
  EditExportDir->setText(Q(p.ExportDir));
  EditCompanyName->setText(Q(p.CompanyName));

  const bool metric = p.SetupDefaults.Metric != 0;
  ComboBoxMeasure->setCurrentIndex(metric ? 1 : 0);
  // Remembered so ComboBoxMeasureChange can tell a real change of measure from choosing the same
  // entry again.
  LastMeasureIndex = ComboBoxMeasure->currentIndex();
  EditDefaultHoseSpacing->setText(Q(LengthText(p.HoseSpacingCM, metric, "91", "36")));
  EditDwell->setText(Q(DwellText(p.ProcessingDefaults.DwellA)));
  AdvOfficeCheckBoxOldStyleCounterSetup->setChecked(p.UseOldSetup);
  // Both length fields share one unit label text.
  const QString units = metric ? QStringLiteral("centimeters") : QStringLiteral("inches");
  LabelUnits->setText(units);
  LabelDwellSpacingUnits->setText(units);
  EditDwellSpacing->setText(Q(LengthText(p.DwellCalcSpacing, metric, "91", "48")));

  // The two default layouts are built from the stored preset values with 2 and 4 hoses; the layout
  // buttons then edit these copies and Save takes them.
  DefaultLayout6100.SetHoseCount(2);
  DefaultLayout6300.SetHoseCount(4);
  DefaultLayout6100.BuildPreset(p.TwoChannelLayoutType, static_cast<uint8_t>(p.TwoChannelNumLanes),
                                static_cast<uint8_t>(p.TwoChannelNumHoses), p.TwoChannelHasMedian ? 1 : 0);
  DefaultLayout6300.BuildPreset(p.FourChannelLayoutType, static_cast<uint8_t>(p.FourChannelNumLanes),
                                static_cast<uint8_t>(p.FourChannelNumHoses), p.FourChannelHasMedian ? 1 : 0);

  for (int d = 0; d < 7; ++d)
    EditAxleFactors[d]->setText(Q(AxleFactorText(p.ProcessingDefaults.AxleFactors[d])));

  CheckBoxAssocLWB->setChecked(p.AssocLWB);
  CheckBoxAllowMultiStudy->setChecked(p.AllowMultiStudy);
  CheckBoxAutoUpdate->setChecked(p.AutoUpdate);
  // Called by hand because setChecked emits no clicked; it enables the download box to match
  // before that box's own state is set.
  CheckBoxAutoUpdateClick();
  CheckBoxAutoDownloadUpdate->setChecked(p.AutoDownloadUpdate);
  CheckBoxLimitedReleaseUpdates->setChecked(p.LimitedReleaseFirmwareUpdates);

  ComboBoxScheme->clear();
  // Only usable schemes are offered, each with its list index plus 1 as data; Save subtracts 1
  // again.
  if (schemes_) {
    for (int i = 0; i < schemes_->GetCount(); ++i) {
      const ClassificationSchemeExtended* entry = schemes_->GetItem(i);
      if (entry->State == kSchemeUsable) ComboBoxScheme->addItem(Q(entry->GetName()), i + 1);
    }
    // The stored scheme is found by ID first and by name only when the ID is not in the list.
    // Example: list entries 0 and 2 usable and 1 not give combo data 1 and 3, so a stored scheme
    // at list index 2 selects combo item 1; a scheme not offered selects the first item, or none
    // when the combo is empty.
    int index = schemes_->FindById(static_cast<uint32_t>(p.SchemeID));
    if (index < 0) index = schemes_->FindByName(p.SchemeName);
    const int item = index < 0 ? -1 : ComboBoxScheme->findData(index + 1);
    ComboBoxScheme->setCurrentIndex(item >= 0 ? item : (ComboBoxScheme->count() > 0 ? 0 : -1));
  }

  const ExportSettings& ex = p.ExportOptions;
  // A stored number outside the list falls back to the first item, as for the timestamp format and
  // the week start below.
  ComboBoxFilenameFormat->setCurrentIndex(
      ex.PRNFileFormat >= 0 && ex.PRNFileFormat < ComboBoxFilenameFormat->count() ? ex.PRNFileFormat : 0);
  EditCustomText->setText(Q(platform::Cp1252ToUtf8(ex.CustomText)));
  CheckBoxSplitByDay->setChecked(ex.PRNSplitByDay);
  ComboBoxTimestampType->setCurrentIndex(
      ex.TimestampFormat >= 0 && ex.TimestampFormat < ComboBoxTimestampType->count() ? ex.TimestampFormat
                                                                                     : 0);
  const int typeItem = ComboBoxExportType->findData(ex.ExportType);
  // An export type or interval that is not among the items falls back to the first item.
  ComboBoxExportType->setCurrentIndex(typeItem >= 0 ? typeItem : 0);
  const int intervalItem = ComboBoxInterval->findData(ex.Interval);
  ComboBoxInterval->setCurrentIndex(intervalItem >= 0 ? intervalItem : 0);
  const int week = p.ReportOptions.WeekStart;
  ComboBoxWeekStart->setCurrentIndex(week >= 0 && week < ComboBoxWeekStart->count() ? week : 0);
  // Shows or hides the custom text and the edit button for the loaded pattern, since
  // setCurrentIndex does not emit activated.
  ComboBoxFilenameFormatChange();
  EditNumAxleSpacings->setText(QString::number(ex.NumAxleSpacings));

  EditedSpeedBins = p.SpeedBinSet;
  EditNumSpeedBins->setText(QString::number(EditedSpeedBins.NumBins));
  // The speed bin unit follows the measure, so Metric shows the KPH bins; the call after it fills
  // the grid.
  ComboBoxSpeedBinType->setCurrentIndex(ComboBoxMeasure->currentIndex());
  ComboBoxSpeedBinTypeChange();
  EditedGapBins = p.GapBinSet;
  EditNumGapBins->setText(QString::number(EditedGapBins.NumBins));
  // The gap bins grid is filled although its tab is hidden.
  FillGapBinsGrid();
  EditedMeters = p.QualityMeters;
  // Fills the grid for the meter now chosen in the combo; a load does not reset that choice.
  ComboBoxQualityMeterTypeChange();

  EditDefaultUnitPassword->setText(Q(p.DefaultUnitPassword));
  // The custom filename format is edited only through its dialog, on this copy.
  EditedFilenameFormat = ex.CustomFilenameFormat;

  CheckBoxCallExternalProgram->setChecked(ex.RunProgramAfterExport);
  CheckBoxCallExternalMultiple->setChecked(ex.RunProgramAfterEachFile);
  EditExternalProgram->setText(Q(platform::Cp1252ToUtf8(ex.ProgramToRun)));
  EditExternalProgramParameters->setText(Q(platform::Cp1252ToUtf8(ex.ProgramParameters)));
  // Enables the external-program widgets to match the loaded box.
  CheckBoxCallExternalProgramClick();
  // The parameters hint is shown, trimmed, as the tooltip.
  EditExternalProgramParameters->setToolTip(QString::fromUtf8(kParametersHint).trimmed());
  filling_ = false;
}

// ---------------------------------------------------------------------------------------------------
// Save

bool TFramePreferences::ButtonSaveClick() {
  // Every widget is read first; nothing is stored until CheckSaveInput has accepted the whole
  // input.
  SaveInput in;
  in.dataDir = S(EditDataDir->text());
  in.exportDir = S(EditExportDir->text());
  in.companyName = S(EditCompanyName->text());
  // Any index above 0 counts as Metric.
  in.measureIndex = ComboBoxMeasure->currentIndex() > 0 ? 1 : 0;
  in.useOldSetup = AdvOfficeCheckBoxOldStyleCounterSetup->isChecked();
  in.hoseSpacing = S(EditDefaultHoseSpacing->text());
  in.dwellSpacing = S(EditDwellSpacing->text());
  in.dwell = S(EditDwell->text());
  in.autoUpdate = CheckBoxAutoUpdate->isChecked();
  in.autoDownloadUpdate = CheckBoxAutoDownloadUpdate->isChecked();
  in.limitedRelease = CheckBoxLimitedReleaseUpdates->isChecked();
  for (int d = 0; d < 7; ++d) in.axleFactors[d] = S(EditAxleFactors[d]->text());
  // With no scheme offered, the scheme fields keep SaveInput's defaults.
  if (ComboBoxScheme->currentIndex() >= 0) {
    in.schemeListIndex = ComboBoxScheme->currentData().toInt() - 1;
    in.schemeText = S(ComboBoxScheme->currentText());
  }
  in.layout6100 = DefaultLayout6100;
  in.layout6300 = DefaultLayout6300;
  in.allowMultiStudy = CheckBoxAllowMultiStudy->isChecked();
  in.assocLWB = CheckBoxAssocLWB->isChecked();
  // std::max maps no selection (-1) to the first item, here and for the timestamp format and the
  // week start.
  in.filenamePattern = std::max(0, ComboBoxFilenameFormat->currentIndex());
  in.customText = S(EditCustomText->text());
  in.splitByDay = CheckBoxSplitByDay->isChecked();
  in.timestampFormat = std::max(0, ComboBoxTimestampType->currentIndex());
  // No selection saves export type 0 and an interval of 60 minutes.
  in.exportTypeCode = ComboBoxExportType->currentIndex() >= 0 ? ComboBoxExportType->currentData().toInt() : 0;
  in.intervalMinutes = ComboBoxInterval->currentIndex() >= 0 ? ComboBoxInterval->currentData().toInt() : 60;
  in.weekStart = std::max(0, ComboBoxWeekStart->currentIndex());
  in.numAxleSpacings = S(EditNumAxleSpacings->text());
  in.runProgram = CheckBoxCallExternalProgram->isChecked();
  in.runProgramEachFile = CheckBoxCallExternalMultiple->isChecked();
  in.programToRun = S(EditExternalProgram->text());
  in.programParameters = S(EditExternalProgramParameters->text());
  in.speedBins = EditedSpeedBins;
  in.gapBins = EditedGapBins;
  in.meters = EditedMeters;
  in.filenameFormat = EditedFilenameFormat;
  in.password = S(EditDefaultUnitPassword->text());

  // A refusal leaves EditedPrefs and every widget as they are so the user can correct the entry.
  if (const std::string refusal = CheckSaveInput(in); !refusal.empty()) {
    ui_.ShowMessage(refusal, kCaption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  // Clears the box on screen only; in was read before this.
  if (!in.autoUpdate) CheckBoxAutoDownloadUpdate->setChecked(false);

  // Applied to a copy, so a failed store write below leaves EditedPrefs as it was.
  PreferencesData next(*EditedPrefs);
  ApplySaveInput(in, next, schemes_);

  // The data folder is made when missing; saving goes on when that fails.
  if (!next.DataDir.empty()) {
    // The error_code overloads report failure instead of throwing; create_directory makes one
    // level only, so a folder whose parent is missing is not made and the message appears.
    std::error_code ec;
    const std::filesystem::path dir(next.DataDir);
    if (!std::filesystem::is_directory(dir, ec) && !std::filesystem::create_directory(dir, ec))
      ui_.ShowMessage("Error!\nCould not create directory: " + next.DataDir,
                      "Error: Could not create directory!", platform::MessageButtons::Ok,
                      platform::MessageIcon::Error);
  }

  try {
    next.SaveToRegistry(registryRoot_);
  } catch (const platform::RegistryError& e) {
    // ReportStoreFailure returns false, which becomes Save's result.
    return ReportStoreFailure(std::string("The preferences could not be saved (") + e.what() + ").");
  }
  // Only after a successful write does EditedPrefs become the saved record.
  EditedPrefs.emplace(next);
  return true;
}

// Always returns false, so callers can return its result as their own failure.
bool TFramePreferences::ReportStoreFailure(const std::string& what) {
  // The default store's file, named without opening the store (which fails on a file it cannot read).
  const std::string file = (platform::ConfigHome() / "LarkspurWorkbook" / "registry.reg").string();
  ui_.ShowMessage(what + "\n\nSettings file: " + file, kCaption, platform::MessageButtons::Ok,
                  platform::MessageIcon::Error);
  return false;
}

// ---------------------------------------------------------------------------------------------------
// General and processing handlers

void TFramePreferences::ComboBoxMeasureChange() {
  const int index = ComboBoxMeasure->currentIndex();
  // Choosing the entry already shown converts nothing; otherwise the lengths would be converted
  // again although the unit did not change.
  if (index == LastMeasureIndex) return;
  LastMeasureIndex = index;
  const bool toMetric = index != 0;
  const QString units = toMetric ? QStringLiteral("centimeters") : QStringLiteral("inches");
  LabelUnits->setText(units);
  LabelDwellSpacingUnits->setText(units);
  // Both length fields are rewritten in the new unit; the speed bin unit choice is left as it is.
  for (QLineEdit* edit : {EditDefaultHoseSpacing, EditDwellSpacing})
    edit->setText(Q(ConvertLengthText(S(edit->text()), toMetric)));
}

void TFramePreferences::ButtonBrowseClick() {
  EditDataDir->setFocus();
  // The dialog starts at the folder of the loaded or last saved preferences, not at the typed one;
  // an empty answer means cancelled and leaves the field.
  const std::string folder =
      dialogs_.ChooseFolder("Select the directory where you want to save data files", "", EditedPrefs->DataDir);
  if (!folder.empty()) EditDataDir->setText(Q(folder));
}

void TFramePreferences::ButtonExportBrowseClick() {
  EditExportDir->setFocus();
  const std::string folder =
      dialogs_.ChooseFolder("Select the directory where you want to export files", "", EditedPrefs->ExportDir);
  if (!folder.empty()) EditExportDir->setText(Q(folder));
}

void TFramePreferences::CheckBoxAutoUpdateClick() {
  // The download box can be changed only while checking at start is on.
  CheckBoxAutoDownloadUpdate->setEnabled(CheckBoxAutoUpdate->isChecked());
}

void TFramePreferences::ButtonUpdateCheckClick() {
  // Only the two update choices and the time of this check are stored here, so that Cancel still
  // leaves every other preference as it was.
  const bool autoUpdate = CheckBoxAutoUpdate->isChecked();
  // Turning off checking also clears automatic download before both are written.
  if (!autoUpdate) CheckBoxAutoDownloadUpdate->setChecked(false);
  try {
    platform::Registry reg;
    reg.OpenKey(registryRoot_, true);
    reg.WriteBool("AutoUpdate", autoUpdate);
    reg.WriteBool("AutoDownloadUpdate", CheckBoxAutoDownloadUpdate->isChecked());
    // The time of this check is stored as a floating-point date and time.
    reg.WriteFloat("LastChecked", KMDateTime::Now().ToDateTime());
    reg.CloseKey();
  } catch (const platform::RegistryError& e) {
    ReportStoreFailure(std::string("The update settings could not be saved (") + e.what() + ").");
    return;
  }
  // A store failure returns before this, so no check runs; without a host nothing runs either.
  if (host_) host_->CheckForUpdates();
}

void TFramePreferences::ChooseDefaultLayout(int numHoses, LAYOUT_DATA& layout) {
  // A chooser made here is owned by ownChooser_ and reused on later clicks; when layoutChooser_ is
  // already set, that chooser is used as is.
  if (!layoutChooser_) {
    ownChooser_ = std::make_unique<TLayoutSelectionForm>(this);
    layoutChooser_ = ownChooser_.get();
  }
  // The chooser is window-modal and answers after this returns; the stored values change only at Save.
  layoutChooser_->Choose(numHoses, layout, [&layout](const LAYOUT_DATA& chosen) { layout = chosen; });
}

void TFramePreferences::BitmapButton6100LayoutClick() {
  // The reference handed on is a member, so it stays valid when the chooser answers later.
  ChooseDefaultLayout(2, DefaultLayout6100);
}

void TFramePreferences::BitmapButton6300LayoutClick() {
  ChooseDefaultLayout(4, DefaultLayout6300);
}

// ---------------------------------------------------------------------------------------------------
// Reports and exports handlers

void TFramePreferences::ComboBoxExportTypeChange() {
  // No selection counts as export code 0.
  const int32_t code =
      ComboBoxExportType->currentIndex() >= 0 ? ComboBoxExportType->currentData().toInt() : 0;
  // The custom text and filename format widgets are enabled only for export types that use the PRN
  // options.
  const bool prn = UsesPrnOptions(code);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelCustomText, EditCustomText, LabelFilenameFormat,
                                                    ComboBoxFilenameFormat})
    w->setEnabled(prn);
}

void TFramePreferences::ComboBoxFilenameFormatChange() {
  // In the custom-button state the edit button takes the place of the custom text; otherwise the
  // text is shown and enabled only in the text-enabled state.
  const PatternState state = FilenamePatternState(ComboBoxFilenameFormat->currentIndex());
  ButtonEditCustomFilenameFormat->setVisible(state == PatternState::CustomButton);
  LabelCustomText->setVisible(state != PatternState::CustomButton);
  EditCustomText->setVisible(state != PatternState::CustomButton);
  if (state != PatternState::CustomButton) {
    LabelCustomText->setEnabled(state == PatternState::TextEnabled);
    EditCustomText->setEnabled(state == PatternState::TextEnabled);
  }
}

// The three refreshes depend only on widget states, so they are repeated each time the tab is
// opened.
void TFramePreferences::AdvTabSheetExportsShow() {
  ComboBoxExportTypeChange();
  ComboBoxFilenameFormatChange();
  CheckBoxCallExternalProgramClick();
}

void TFramePreferences::ButtonEditCustomFilenameFormatClick() {
  TFilenameFormatForm form(this);
  form.Template = EditedFilenameFormat;
  // The dialog edits its own copy; only an accepted dialog replaces EditedFilenameFormat.
  if (dialogs_.RunModal(form) == QDialog::Accepted) EditedFilenameFormat = form.Template;
}

void TFramePreferences::CheckBoxCallExternalProgramClick() {
  const bool on = CheckBoxCallExternalProgram->isChecked();
  // The six dependent widgets follow the box; their contents are kept while disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{
           CheckBoxCallExternalMultiple, LabelExternalProgram, EditExternalProgram,
           BitmapButtonExternalProgram, LabelExternalProgramParameters, EditExternalProgramParameters})
    w->setEnabled(on);
}

void TFramePreferences::BitmapButtonExternalProgramClick() {
  EditExternalProgram->setFocus();
  // An empty answer means cancelled and leaves the field.
  const std::string file = dialogs_.ChooseProgram("Select Program");
  if (!file.empty()) EditExternalProgram->setText(Q(file));
}

// ---------------------------------------------------------------------------------------------------
// Bin grids

int TFramePreferences::BinCountFromEdit(QLineEdit* edit) {
  // Text that is no whole number counts as 1 and stays as typed.
  const int64_t n = WholeNumber(S(edit->text())).value_or(1);
  // Zero or less is shown as "1"; a count at or above kMaxBins is shown as "255" and returns
  // kMaxBins - 1. Example: "300" shows "255", while "7" returns 7 unchanged.
  if (n <= 0) {
    edit->setText(QStringLiteral("1"));
    return 1;
  }
  if (n >= kMaxBins) {
    edit->setText(QStringLiteral("255"));
    return kMaxBins - 1;
  }
  return static_cast<int>(n);
}

BinInfo* TFramePreferences::ShownSpeedBins() {
  // Index 1 gives the KPH bins; 0 or no selection gives the MPH bins.
  return ComboBoxSpeedBinType->currentIndex() == 1 ? EditedSpeedBins.KPHBins.data()
                                                   : EditedSpeedBins.MPHBins.data();
}

std::string TFramePreferences::SpeedBinText(int index) const {
  // Same unit rule as ShownSpeedBins, so the title matches the bins shown.
  return EditedSpeedBins.GetBinText(ComboBoxSpeedBinType->currentIndex() == 1, index, true);
}

void TFramePreferences::FillBinGrid(QTableWidget* grid, BinInfo* bins, int count,
                                    const std::function<std::string(int)>& binText) {
  // The previous flag is restored afterwards, so a fill inside LoadPreferences keeps it raised.
  const bool wasFilling = filling_;
  filling_ = true;
  grid->clearContents();
  // A negative count gives an empty grid.
  grid->setRowCount(std::max(0, count));
  const QBrush fixed = grid->palette().brush(QPalette::Button);
  for (int i = 0; i < count; ++i) {
    const BinInfo& bin = bins[i];
    // Column 0 is a read-only row number counted from 1, in the button colour.
    auto* number = new QTableWidgetItem(QString::number(i + 1));
    number->setFlags(Qt::ItemIsEnabled);
    number->setBackground(fixed);
    grid->setItem(i, 0, number);
    // Min and Max are shown truncated toward zero: 5.7 shows as 5 and -2.5 as -2.
    grid->setItem(i, 1, new QTableWidgetItem(QString::number(static_cast<int64_t>(std::trunc(bin.Min)))));
    grid->setItem(i, 2, new QTableWidgetItem(QString::number(static_cast<int64_t>(std::trunc(bin.Max)))));
    auto* custom = new QTableWidgetItem;
    custom->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Custom? is checked when the bin has its own name, that is when UseRangeAsName is false.
    custom->setCheckState(bin.UseRangeAsName ? Qt::Unchecked : Qt::Checked);
    grid->setItem(i, 3, custom);
    auto* title = new QTableWidgetItem(Q(binText(i)));
    // The title is editable only for a custom bin; otherwise it shows the text from binText.
    title->setFlags(bin.UseRangeAsName ? Qt::ItemIsEnabled
                                       : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
    grid->setItem(i, 4, title);
  }
  filling_ = wasFilling;
}

void TFramePreferences::BinGridChanged(QTableWidgetItem* item, BinInfo* bins,
                                       const std::function<std::string(int)>& binText) {
  // Changes made while filling, including those made by this handler, are ignored.
  if (filling_ || item == nullptr) return;
  QTableWidget* grid = item->tableWidget();
  const int row = item->row();
  // The grid row indexes the bins array directly, so the grid must have been filled from the same
  // array.
  BinInfo& bin = bins[row];
  // Raised while this handler rewrites cells, since those writes raise itemChanged again.
  filling_ = true;
  switch (item->column()) {
    case 1:
    case 2: {
      // Not a number: 0; the cell shows what is stored.
      const auto value = static_cast<float>(WholeNumber(S(item->text())).value_or(0));
      (item->column() == 1 ? bin.Min : bin.Max) = value;
      // The cell shows the stored value, and the title is refreshed since a title made from the
      // range depends on Min and Max.
      item->setText(QString::number(static_cast<int64_t>(value)));
      grid->item(row, 4)->setText(Q(binText(row)));
      break;
    }
    case 3: {
      // Any open editor on the title is closed before its editable flag changes.
      grid->closePersistentEditor(grid->item(row, 4));
      bin.UseRangeAsName = item->checkState() != Qt::Checked;
      QTableWidgetItem* title = grid->item(row, 4);
      title->setText(Q(binText(row)));
      title->setFlags(bin.UseRangeAsName ? Qt::ItemIsEnabled
                                         : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
      // The current cell moves to Min for a range title or to the title for a custom one.
      grid->setCurrentCell(row, bin.UseRangeAsName ? 1 : 4);
      // Lowered before editItem, and the return skips the common lowering below.
      filling_ = false;
      // The editor is not opened while the grid is hidden.
      if (!bin.UseRangeAsName && grid->isVisible()) grid->editItem(title);
      return;
    }
    case 4:
      // A typed name is kept only for a custom bin.
      if (!bin.UseRangeAsName) bin.Name = S(item->text());
      break;
    default:
      break;
  }
  filling_ = false;
}

void TFramePreferences::EditNumSpeedBinsChange() {
  // The corrected count goes into the set and the grid is refilled with it.
  EditedSpeedBins.NumBins = BinCountFromEdit(EditNumSpeedBins);
  ComboBoxSpeedBinTypeChange();
}

void TFramePreferences::ComboBoxSpeedBinTypeChange() {
  // The grid is refilled for the unit now chosen, with EditedSpeedBins.NumBins passed through
  // ClampBinCount as its row count.
  FillBinGrid(AdvStringGridSpeedBins, ShownSpeedBins(), ClampBinCount(EditedSpeedBins.NumBins),
              [this](int i) { return SpeedBinText(i); });
}

void TFramePreferences::BitmapButtonSpeedBinDefaultsClick() {
  // The defaults replace the edited set; its count is shown before the grid is refilled.
  EditedSpeedBins.SetDefaults();
  EditNumSpeedBins->setText(QString::number(EditedSpeedBins.NumBins));
  ComboBoxSpeedBinTypeChange();
}

void TFramePreferences::EditNumGapBinsChange() {
  EditedGapBins.NumBins = BinCountFromEdit(EditNumGapBins);
  FillGapBinsGrid();
}

void TFramePreferences::FillGapBinsGrid() {
  FillBinGrid(AdvStringGridGapBins, EditedGapBins.Bins.data(), ClampBinCount(EditedGapBins.NumBins),
              [this](int i) { return EditedGapBins.GetBinText(i, true); });
}

void TFramePreferences::BitmapButtonGapBinDefaultsClick() {
  EditedGapBins.SetDefaults();
  EditNumGapBins->setText(QString::number(EditedGapBins.NumBins));
  FillGapBinsGrid();
}

// ---------------------------------------------------------------------------------------------------
// Quality meters

void TFramePreferences::ComboBoxQualityMeterTypeChange() {
  // No selection counts as the first meter, as in every quality meter handler.
  const int m = std::max(0, ComboBoxQualityMeterType->currentIndex());
  const QualityMeter& meter = EditedMeters.Meters[m];
  const bool wasFilling = filling_;
  // Raised while rows are set, and the earlier value is restored afterwards.
  filling_ = true;
  AdvOfficeCheckBoxQualityMeterEnabled->setChecked(meter.Show);
  AdvStringGridQualityMeters->clearContents();
  AdvStringGridQualityMeters->setRowCount(QualityMeter::kLevels);
  for (int n = 0; n < QualityMeter::kLevels; ++n) {
    AdvStringGridQualityMeters->setItem(n, 0, new QTableWidgetItem(QString::number(meter.Percent[n])));
    AdvStringGridQualityMeters->setItem(n, 1, new QTableWidgetItem(Q(meter.Text[n])));
    // The two colour columns hold empty, non-editable swatches that PaintMeterRow colours.
    for (int col : {2, 3}) {
      auto* swatch = new QTableWidgetItem;
      swatch->setFlags(Qt::ItemIsEnabled);
      AdvStringGridQualityMeters->setItem(n, col, swatch);
    }
    PaintMeterRow(n);
  }
  filling_ = wasFilling;
}

void TFramePreferences::PaintMeterRow(int row) {
  const QualityMeter& meter = EditedMeters.Meters[std::max(0, ComboBoxQualityMeterType->currentIndex())];
  // Colours come from the current meter: the text cell gets both, column 2 the background colour
  // and column 3 the font colour.
  const QColor back = ToQColor(meter.Color[row]), font = ToQColor(meter.FontColor[row]);
  const bool wasFilling = filling_;
  // Setting colours on an item raises itemChanged, so the flag keeps MeterGridChanged out.
  filling_ = true;
  if (QTableWidgetItem* text = AdvStringGridQualityMeters->item(row, 1)) {
    text->setBackground(back);
    text->setForeground(font);
  }
  if (QTableWidgetItem* b = AdvStringGridQualityMeters->item(row, 2)) b->setBackground(back);
  if (QTableWidgetItem* f = AdvStringGridQualityMeters->item(row, 3)) f->setBackground(font);
  filling_ = wasFilling;
}

void TFramePreferences::AdvOfficeCheckBoxQualityMeterEnabledClick() {
  // The meter's Show follows the box at once; it is stored only by Save.
  EditedMeters.Meters[std::max(0, ComboBoxQualityMeterType->currentIndex())].Show =
      AdvOfficeCheckBoxQualityMeterEnabled->isChecked();
}

void TFramePreferences::MeterGridChanged(QTableWidgetItem* item) {
  if (filling_ || item == nullptr) return;
  QualityMeter& meter = EditedMeters.Meters[std::max(0, ComboBoxQualityMeterType->currentIndex())];
  const int n = item->row();
  if (item->column() == 0) {
    // A percent that is no whole number becomes 0, larger values are clamped to the int32_t range,
    // and the cell is rewritten with the stored value, so "abc" shows 0.
    const int64_t value = WholeNumber(S(item->text())).value_or(0);
    meter.Percent[n] = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    filling_ = true;
    item->setText(QString::number(meter.Percent[n]));
    filling_ = false;
  } else if (item->column() == 1) {
    // Meter text is kept as typed.
    meter.Text[n] = S(item->text());
  }
}

void TFramePreferences::MeterGridClicked(int row, int column) {
  // Only the background (2) and font (3) columns open the colour chooser.
  if (column != 2 && column != 3) return;
  const QualityMeter& meter = EditedMeters.Meters[std::max(0, ComboBoxQualityMeterType->currentIndex())];
  const TColor current = column == 2 ? meter.Color[row] : meter.FontColor[row];
  // A cancelled chooser gives no colour, and nothing changes.
  if (const std::optional<QColor> picked = dialogs_.ChooseColour(ToQColor(current)))
    AdvStringGridQualityMetersColorSelect(row, column, *picked);
}

void TFramePreferences::AdvStringGridQualityMetersColorSelect(int row, int column, const QColor& color) {
  // Rows outside the meter levels and columns other than 2 and 3 change nothing.
  if (row < 0 || row >= QualityMeter::kLevels) return;
  QualityMeter& meter = EditedMeters.Meters[std::max(0, ComboBoxQualityMeterType->currentIndex())];
  if (column == 2)
    meter.Color[row] = FromQColor(color);
  else if (column == 3)
    meter.FontColor[row] = FromQColor(color);
  else
    return;
  // Only this row is repainted.
  PaintMeterRow(row);
}

void TFramePreferences::BitmapButtonQualityMeterDefaultsClick() {
  // Only the meter now chosen is reset; the grid is then refilled from it.
  EditedMeters.SetMeterDefaults(std::max(0, ComboBoxQualityMeterType->currentIndex()));
  ComboBoxQualityMeterTypeChange();
}

}  // namespace lwb
