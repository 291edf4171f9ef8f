/*
 * Builds the main window: a black client area with the program picture, a bottom bar of glyph
 * buttons, a status bar, the floating panels and their fixed contents, the frames, the route
 * table, the menus and the timers. The constructor's order matters: panels need PanelPositions and
 * the background, and CreateRoutes needs both the panels and the frames. The first show connects
 * the unit thread to the window, loads stored panel positions, shows the change log after a
 * version change and asks the auto-update question once. Closing saves the recent files and the
 * panel positions.
 */
#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "device/LWBBase.h"
#include "dialogs/RangeSelectionForm.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "ui/DesktopForms.h"
#include "ui/DeviceFrames.h"
#include "ui/HelpPanel.h"
#include "ui/LogPanel.h"
#include "ui/MainFormFile.h"
#include "ui/PanelPositions.h"
#include "ui/ProgramIcon.h"
#include "ui/RecentFiles.h"
#include "ui/SetupFrameFactory.h"
#include "ui/SmallFrames.h"
#include "ui/UpdateCommands.h"
#include "views/FrameClassificationRules.h"
#include "views/FrameTimestampGraphical.h"
#include "views/FrameTimestampList.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"
#include "widgets/Named.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {


// The client area: black, with the program's picture in the middle.
class MainBackground : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The picture is half the smaller side, capped at 256 pixels. An 800 by 600 area gives 256,
    // and a 400 by 300 area gives 150. A null picture draws nothing.
    const QPixmap picture = ProgramPicture(std::min(256, std::min(width(), height()) / 2));
    if (!picture.isNull())
      p.drawPixmap((width() - picture.width()) / 2, (height() - picture.height()) / 2, picture);
  }
};

QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = Named<QAction>(name, menu, caption);
  menu->addAction(a);
  return a;
}

QMenu* AddSubmenu(QMenu* menu, const char* name, const QString& caption) {
  QMenu* sub = Named<QMenu>(name, menu, caption);
  menu->addMenu(sub);
  // The submenu's action gets its own object name, the submenu's name plus "Action".
  sub->menuAction()->setObjectName(QString(name) + "Action");
  return sub;
}

TBitmapButton* NamedButton(const char* name, QWidget* parent, const QString& text) {
  auto* b = Named<TBitmapButton>(name, parent, text);
  b->setMinimumSize(Scaled(90), Scaled(27));
  // With autoDefault off, a focused button does not become a dialog's default button.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// forms and setupFrames may be null. forms_ is checked before each use, and a null setupFrames
// selects the local factory.
TMainForm::TMainForm(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs, DesktopForms* forms,
                     SetupFrameFactory* setupFrames, QWidget* parent)
    : QMainWindow(parent), base_(base), ui_(ui), dialogs_(dialogs), forms_(forms) {
  // The scale the views draw their design sizes at, fixed before the first frame is built.
  FixScreenScale();
  setObjectName("MainForm");
  setWindowTitle("Larkspur Workbook");
  setWindowIcon(ProgramIcon());
  CreateStatusBar();
  AdvPanelMain = new MainBackground(this);
  AdvPanelMain->setObjectName("AdvPanelMain");
  // PanelPositions takes the background, so the background must exist before it, and
  // PanelPositions before any panel, since MakePanel registers each panel there.
  positions_ = std::make_unique<PanelPositions>(*this, *AdvPanelMain, base_.registryRoot);
  CreateBottomBar();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Stretch 1 gives the background all the height the bottom bar leaves.
  layout->addWidget(AdvPanelMain, 1);
  layout->addWidget(AdvPanelBottom);
  setCentralWidget(central);
  CreatePanels();
  CreatePanelContents();
  // The local factory is used only when the caller passes none, and it lives until the constructor
  // returns.
  SetupFrameFactory realSetupFrames;
  CreateFrames(setupFrames ? *setupFrames : realSetupFrames);
  // CreateRoutes must follow CreatePanels and CreateFrames: it adds every routed frame to its
  // panel and hides it.
  CreateRoutes();
  CreateMenu();
  CreateTimers();
  CreateFileCommands();
  BindDeviceCommands();
  // The client size is given at design scale, and the menu bar's height is added on top.
  resize(Scaled(954), Scaled(764) + menuBar()->sizeHint().height());

  // A left press anywhere brings the floating panel under it to the front; the press goes on.
  panelRaiser_ = std::make_unique<PanelRaiser>();
  // This application-wide filter sees presses on every widget. The destructor removes it.
  qApp->installEventFilter(panelRaiser_.get());

  // Creation: the recent files as stored.
  recent_ = std::make_unique<RecentFiles>(base_.registryRoot);
  recent_->Load();
}

TMainForm::~TMainForm() {
  // Nothing here may touch the application object: it is gone before the forms.
  if (panelRaiser_) qApp->removeEventFilter(panelRaiser_.get());
}

// ---------------------------------------------------------------------------------------------------
// Controls

void TMainForm::CreateStatusBar() {
  StatusBarMain = new QStatusBar(this);
  StatusBarMain->setObjectName("StatusBarMain");
  StatusBarMain->setSizeGripEnabled(true);
  // Widths are design sizes, scaled. Only the kStatusDevice panel stretches into the spare width.
  const int widths[kStatusPanelCount] = {120, 300, 50};
  for (int i = 0; i < kStatusPanelCount; ++i) {
    StatusPanels[i] = new QLabel(StatusBarMain);
    StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    StatusPanels[i]->setMinimumWidth(Scaled(widths[i]));
    StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBarMain->addWidget(StatusPanels[i], i == kStatusDevice ? 1 : 0);
  }
  setStatusBar(StatusBarMain);
}

void TMainForm::SetStatusText(int panel, const QString& text) {
  // An index out of range is ignored, just as StatusText returns an empty string for it.
  if (panel >= 0 && panel < kStatusPanelCount) StatusPanels[panel]->setText(text);
}

QString TMainForm::StatusText(int panel) const {
  return panel >= 0 && panel < kStatusPanelCount ? StatusPanels[panel]->text() : QString();
}

void TMainForm::CreateBottomBar() {
  AdvPanelBottom = new QWidget(this);
  AdvPanelBottom->setObjectName("AdvPanelBottom");
  AdvPanelBottom->setAutoFillBackground(true);
  // Glyphs of the bar, in this order: download, clear, configure, live, open, preferences, exit.
  const QStyle::StandardPixmap glyphs[] = {
      QStyle::SP_ArrowDown,          QStyle::SP_TrashIcon,         QStyle::SP_FileDialogDetailedView,
      QStyle::SP_MediaPlay,          QStyle::SP_DialogOpenButton,  QStyle::SP_FileDialogContentsView,
      QStyle::SP_DialogCloseButton};
  // Each glyph is rendered at the image list's size. Its position in this list is the glyph index
  // a bar button takes below.
  for (QStyle::StandardPixmap g : glyphs)
    ImageListGlyphs.Add(style()->standardIcon(g).pixmap(ImageListGlyphs.Width(), ImageListGlyphs.Height()));

  auto* bar = new QHBoxLayout(AdvPanelBottom);
  bar->setContentsMargins(Scaled(6), Scaled(4), Scaled(6), Scaled(4));
  bar->setSpacing(Scaled(6));
  struct Def {
    TBitmapButton** button;
    const char* name;
    const char* caption;
  };
  const Def defs[] = {
      {&ButtonDownloadData, "ButtonDownloadData", "Download"},
      {&ButtonResetUnit, "ButtonResetUnit", "Clear Unit Data"},
      {&ButtonUnitSettings, "ButtonUnitSettings", "Configure Unit"},
      {&ButtonShowLive, "ButtonShowLive", "Show Live"},
      {&ButtonOpen, "ButtonOpen", "Open File"},
      {&ButtonPreferences, "ButtonPreferences", "Preferences"},
      {&ButtonClose, "ButtonClose", "Exit"},
  };
  // Glyph indices follow the order of defs, so defs and glyphs must stay in step.
  int glyph = 0;
  for (const Def& d : defs) {
    TBitmapButton* b = NamedButton(d.name, AdvPanelBottom, d.caption);
    b->SetGlyphs(&ImageListGlyphs);
    b->SetGlyphIndex(glyph++);
    b->SetAlignment(taLeftJustify);
    b->setMinimumSize(Scaled(132), Scaled(38));
    *d.button = b;
    // The stretch inserted before Open pushes Open, Preferences and Exit to the right, leaving the
    // device buttons on the left.
    if (d.button == &ButtonOpen) bar->addStretch(1);
    bar->addWidget(b);
  }
  // The device buttons show once a unit is identified.
  for (TBitmapButton* b : {ButtonDownloadData, ButtonResetUnit, ButtonUnitSettings, ButtonShowLive}) b->hide();
  connect(ButtonClose, &QPushButton::clicked, this, &TMainForm::ButtonCloseClick);
  connect(ButtonPreferences, &QPushButton::clicked, this, &TMainForm::ButtonPreferencesClick);
}

FloatingPanel* TMainForm::MakePanel(const char* name, const QString& caption, unsigned buttons, bool sizable) {
  // Every panel is a child of the client area, is registered with PanelPositions (which Panels
  // reads back) and starts hidden.
  auto* panel = new FloatingPanel(name, caption, buttons, sizable, AdvPanelMain);
  positions_->Add(panel);
  panel->hide();
  return panel;
}

QList<FloatingPanel*> TMainForm::Panels() const { return positions_->Panels(); }

void TMainForm::CreatePanels() {
  // Button masks. The communications, data and configuration panels can only be minimised; the
  // others can also be closed, except the preferences and message panels, which have no buttons.
  constexpr unsigned kMin = FloatingPanel::MinimizeButton;
  constexpr unsigned kCloseMin = FloatingPanel::MinimizeButton | FloatingPanel::CloseButton;
  PanelCommunications = MakePanel("PanelCommunications", "Communications", kMin, false);
  PanelDataDetail = MakePanel("PanelDataDetail", "Data Overview", kMin, false);
  PanelDataSetup = MakePanel("PanelDataSetup", "Data Settings", kMin, false);
  PanelDeviceConfiguration = MakePanel("PanelDeviceConfiguration", "Device Configuration", kMin, false);
  PanelPreferences = MakePanel("PanelPreferences", "Preferences", FloatingPanel::NoButtons, false);
  PanelLiveData = MakePanel("PanelLiveData", "Live Data View", kCloseMin, false);
  PanelProgress = MakePanel("PanelProgress", "Progress", kCloseMin, false);
  AdvPanelLog = MakePanel("AdvPanelLog", "Log File", kCloseMin, true);
  AdvPanelTimestampGraphical = MakePanel("AdvPanelTimestampGraphical", "Graphical Timestamp View", kCloseMin, true);
  AdvPanelTimestampList = MakePanel("AdvPanelTimestampList", "Timestamp List", kCloseMin, true);
  AdvPanelDebug = MakePanel("AdvPanelDebug", "Additional Details", kCloseMin, false);
  AdvPanelClassificationRules = MakePanel("AdvPanelClassificationRules", "Classification Rules", kCloseMin, false);
  AdvPanelHelp = MakePanel("AdvPanelHelp", "LarkspurWorkbook Help", kCloseMin, false);
  AdvPanelSoftwareUpdate = MakePanel("AdvPanelSoftwareUpdate", "Larkspur Workbook Update", kCloseMin, false);
  AdvPanelFirmwareUpdate = MakePanel("AdvPanelFirmwareUpdate", "Firmware Update Available", kCloseMin, false);
  AdvPanelUnitProblem = MakePanel("AdvPanelUnitProblem", "WARNING: Unit Problem Detected", kCloseMin, false);
  PanelDatabase = MakePanel("PanelDatabase", "Database View", kMin, false);
  PanelMessageBox = MakePanel("PanelMessageBox", "Status/Error Message", FloatingPanel::NoButtons, false);
  PanelMessageBox->SetMovable(false);

  // Where each panel lies until positions are stored (design places).
  const std::pair<FloatingPanel*, QPoint> places[] = {
      {PanelCommunications, {10, 10}},       {PanelDataDetail, {380, 10}},
      {PanelDataSetup, {380, 40}},           {PanelDeviceConfiguration, {20, 260}},
      {PanelPreferences, {60, 40}},          {PanelLiveData, {20, 420}},
      {PanelProgress, {20, 300}},            {AdvPanelLog, {300, 380}},
      {AdvPanelTimestampGraphical, {40, 60}}, {AdvPanelTimestampList, {420, 80}},
      {AdvPanelDebug, {500, 300}},           {AdvPanelClassificationRules, {40, 30}},
      {AdvPanelHelp, {200, 60}},             {AdvPanelSoftwareUpdate, {300, 200}},
      {AdvPanelFirmwareUpdate, {360, 220}},  {AdvPanelUnitProblem, {360, 320}},
      {PanelDatabase, {100, 100}},           {PanelMessageBox, {300, 300}},
  };
  // Design places are scaled. They are applied before FormShow loads the stored positions.
  for (const auto& [panel, at] : places) panel->move(Scaled(at.x()), Scaled(at.y()));
  // The three sizable panels are the ones that get an expanded size.
  AdvPanelLog->SetExpandedSize(QSize(Scaled(560), Scaled(300)));
  AdvPanelTimestampGraphical->SetExpandedSize(QSize(Scaled(900), Scaled(560)));
  AdvPanelTimestampList->SetExpandedSize(QSize(Scaled(420), Scaled(460)));
  // This is the only panel shown at start; every other panel stays hidden as MakePanel left it.
  PanelCommunications->show();

  // Closing the graphical timestamp panel runs the same frame close step that OverviewOkStep uses.
  connect(AdvPanelTimestampGraphical, &FloatingPanel::Closed, this, &TMainForm::AdvPanelTimestampGraphicalClose);
}

void TMainForm::CreatePanelContents() {
  // Progress of a download or a firmware update.
  auto* progress = new QWidget;
  progress->setObjectName("ProgressContents");
  LabelProgress = Named<QLabel>("LabelProgress", progress, "Progress:");
  ProgressBar = new QProgressBar(progress);
  ProgressBar->setObjectName("ProgressBar");
  // A percentage range, with the text turned off because StaticTextProgress shows the number.
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  StaticTextProgress = Named<QLabel>("StaticTextProgress", progress, "0%");
  StaticTextProgressStatus = Named<QLabel>("StaticTextProgressStatus", progress, "Download Started.");
  ButtonDownloadAbort = NamedButton("ButtonDownloadAbort", progress, "Abort");
  {
    auto* g = new QGridLayout(progress);
    g->setContentsMargins(Scaled(8), Scaled(6), Scaled(8), Scaled(8));
    g->addWidget(LabelProgress, 0, 0);
    g->addWidget(ProgressBar, 0, 1);
    g->addWidget(StaticTextProgress, 0, 2);
    g->addWidget(StaticTextProgressStatus, 1, 0, 1, 3);
    g->addWidget(ButtonDownloadAbort, 2, 0, 1, 3, Qt::AlignRight);
    ProgressBar->setMinimumWidth(Scaled(220));
  }
  // The contents are built without a parent until AddFrame puts them in the panel.
  PanelProgress->AddFrame(progress);

  // The communication log.
  auto* log = new QWidget;
  log->setObjectName("LogContents");
  RichEditLog = new LogView(log);
  RichEditLog->setObjectName("RichEditLog");
  ButtonClearLog = NamedButton("ButtonClearLog", log, "Clear Log");
  {
    auto* v = new QVBoxLayout(log);
    v->setContentsMargins(Scaled(4), Scaled(4), Scaled(4), Scaled(4));
    v->addWidget(RichEditLog, 1);
    v->addWidget(ButtonClearLog, 0, Qt::AlignLeft);
  }
  AdvPanelLog->AddFrame(log);

  // The help panel: the change log.
  auto* help = new QWidget;
  help->setObjectName("HelpContents");
  LabelHelpTitle = Named<QLabel>("LabelHelpTitle", help);
  LabelHelpChangesSince = Named<QLabel>("LabelHelpChangesSince", help, "Show changes after version:");
  ComboBoxChangeLogVersions = new QComboBox(help);
  ComboBoxChangeLogVersions->setObjectName("ComboBoxChangeLogVersions");
  RichEditHelpText = new QTextEdit(help);
  RichEditHelpText->setObjectName("RichEditHelpText");
  RichEditHelpText->setReadOnly(true);
  RichEditHelpText->setMinimumSize(Scaled(460), Scaled(320));
  BitmapButtonChangeLogPrint = NamedButton("BitmapButtonChangeLogPrint", help, "Print");
  {
    auto* g = new QGridLayout(help);
    g->setContentsMargins(Scaled(6), Scaled(6), Scaled(6), Scaled(6));
    g->addWidget(LabelHelpTitle, 0, 0, 1, 3);
    g->addWidget(LabelHelpChangesSince, 1, 0);
    g->addWidget(ComboBoxChangeLogVersions, 1, 1);
    g->addWidget(RichEditHelpText, 2, 0, 1, 3);
    g->addWidget(BitmapButtonChangeLogPrint, 3, 2, Qt::AlignRight);
  }
  AdvPanelHelp->AddFrame(help);

  // Progress of a program update.
  auto* update = new QWidget;
  update->setObjectName("SoftwareUpdateContents");
  AdvSmoothProgressBarLWBUpdate = new QProgressBar(update);
  AdvSmoothProgressBarLWBUpdate->setObjectName("AdvSmoothProgressBarLWBUpdate");
  AdvSmoothProgressBarLWBUpdate->setRange(0, 100);
  AdvSmoothProgressBarLWBUpdate->setMinimumWidth(Scaled(300));
  StaticTextLWBUpdateStatus = Named<QLabel>("StaticTextLWBUpdateStatus", update, "Update Started.");
  // Room for the longest status ("Update finished.  Larkspur Workbook needs to be restarted.") on two lines.
  StaticTextLWBUpdateStatus->setWordWrap(true);
  // Two lines of the label's font plus a small margin, so the wrapped status fits without growing
  // the label.
  StaticTextLWBUpdateStatus->setMinimumHeight(StaticTextLWBUpdateStatus->fontMetrics().lineSpacing() * 2 + Scaled(2));
  BitmapButtonLWBUpdateAbort = NamedButton("BitmapButtonLWBUpdateAbort", update, "Abort");
  {
    auto* v = new QVBoxLayout(update);
    v->setContentsMargins(Scaled(8), Scaled(6), Scaled(8), Scaled(8));
    v->addWidget(AdvSmoothProgressBarLWBUpdate);
    v->addWidget(StaticTextLWBUpdateStatus);
    v->addWidget(BitmapButtonLWBUpdateAbort, 0, Qt::AlignRight);
  }
  AdvPanelSoftwareUpdate->AddFrame(update);

  // The firmware offer.
  auto* firmware = new QWidget;
  firmware->setObjectName("FirmwareUpdateContents");
  LabelUpdateText = Named<QLabel>("LabelUpdateText", firmware);
  LabelFirmwareVersionText = Named<QLabel>("LabelFirmwareVersionText", firmware);
  LabelUpdateWarning = Named<QLabel>(
      "LabelUpdateWarning", firmware,
      "WARNING: ALL DATA WILL BE LOST.  Before you update the firmware be sure you have downloaded and saved "
      "your data first.");
  LabelAfterUpdateNote = Named<QLabel>("LabelAfterUpdateNote", firmware);
  ButtonFirmwareUpdate = NamedButton("ButtonFirmwareUpdate", firmware, "Update Unit");
  for (QLabel* l : {LabelUpdateText, LabelFirmwareVersionText, LabelUpdateWarning, LabelAfterUpdateNote})
    l->setWordWrap(true);
  {
    auto* v = new QVBoxLayout(firmware);
    v->setContentsMargins(Scaled(8), Scaled(6), Scaled(8), Scaled(8));
    v->addWidget(LabelUpdateText);
    v->addWidget(LabelFirmwareVersionText);
    v->addWidget(LabelUpdateWarning);
    v->addWidget(LabelAfterUpdateNote);
    v->addWidget(ButtonFirmwareUpdate, 0, Qt::AlignHCenter);
    firmware->setMinimumWidth(Scaled(320));
  }
  AdvPanelFirmwareUpdate->AddFrame(firmware);

  // The unit-health warning.
  auto* problem = new QWidget;
  problem->setObjectName("UnitProblemContents");
  LabelWarningMessage = Named<QLabel>("LabelWarningMessage", problem);
  LabelWarningMessage->setWordWrap(true);
  {
    auto* v = new QVBoxLayout(problem);
    v->setContentsMargins(Scaled(8), Scaled(6), Scaled(8), Scaled(8));
    v->addWidget(LabelWarningMessage);
    problem->setMinimumWidth(Scaled(320));
  }
  AdvPanelUnitProblem->AddFrame(problem);
}

void TMainForm::CreateFrames(SetupFrameFactory& setupFrames) {
  // The one place where the frames are made (each topic's own frames in its Create...Frames); the route
  // table places them in their panels (CreateRoutes).
  FrameNotConnected1 = new TFrameNotConnected;
  FrameTurningMovementCounter1 = new TFrameTurningMovementCounter;
  FrameUnknownDevice1 = new TFrameUnknownDevice;
  FrameStudySelection1 = new TFrameStudySelection;
  CreateSetupFrames(setupFrames);
  FrameTurningMovementCounterSetup1 = new TFrameTurningMovementCounterSetup;
  FrameTurningMovementLiveView1 = new TFrameTurningMovementLiveView;
  // The graphical frame is given this window as its host.
  FrameTimestampGraphical1 = new TFrameTimestampGraphical(ui_);
  FrameTimestampGraphical1->setObjectName("FrameTimestampGraphical1");
  FrameTimestampGraphical1->SetHost(this);
  FrameTimestampList1 = new TFrameTimestampList(ui_);
  FrameTimestampList1->setObjectName("FrameTimestampList1");
  CreateSchemeEditorFrame();
  CreateViewFrames();
  CreateDeviceFrames();

  // activated fires only on a user's choice, not on programmatic index changes, so
  // BuildPortChoices calls the handler itself.
  connect(FrameNotConnected1->ComboBoxComPort, &QComboBox::activated, this,
          &TMainForm::FrameNotConnected1ComboBoxComPortChange);
}

void TMainForm::CreateMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");

  File1 = bar->addMenu("&File");
  File1->setObjectName("File1");
  Open1 = AddItem(File1, "Open1", "&Open...");
  Save1 = AddItem(File1, "Save1", "&Save");
  ExportData1 = AddItem(File1, "ExportData1", "Export Data");
  PrintReports1 = AddItem(File1, "PrintReports1", "Print Reports");
  File1->addSeparator();
  RecentFileList = AddSubmenu(File1, "RecentFileList", "&Recent Files");
  // RecentFiles::kMax hidden actions are made once. File1Click fills in and shows them each time
  // the File menu opens.
  for (int i = 0; i < RecentFiles::kMax; ++i) {
    // Each action is created with an empty name and then renamed RecentFile1 upward, counting from
    // one.
    RecentFile[i] = AddItem(RecentFileList, "", "");
    RecentFile[i]->setObjectName(QString("RecentFile%1").arg(i + 1));
    RecentFile[i]->setVisible(false);
    connect(RecentFile[i], &QAction::triggered, this, &TMainForm::RecentFileClick);
  }
  // The submenu and its separator stay hidden until File1Click finds a non-empty name.
  RecentFileList->menuAction()->setVisible(false);
  RecentFilesSeparator = File1->addSeparator();
  RecentFilesSeparator->setObjectName("RecentFilesSeparator");
  RecentFilesSeparator->setVisible(false);
  FileAdvanced = AddSubmenu(File1, "FileAdvanced", "&Advanced");
  SaveDataVersion3 = AddItem(FileAdvanced, "SaveDataVersion3", "Save data in v1.3.x.x format");
  File1->addSeparator();
  Preferences1 = AddItem(File1, "Preferences1", "&Preferences");
  Exit1 = AddItem(File1, "Exit1", "E&xit");
  // aboutToShow refreshes the recent entries just before the menu opens.
  connect(File1, &QMenu::aboutToShow, this, &TMainForm::File1Click);
  connect(Preferences1, &QAction::triggered, this, &TMainForm::ButtonPreferencesClick);
  connect(Exit1, &QAction::triggered, this, &TMainForm::ButtonCloseClick);

  Communications1 = bar->addMenu("&Communications");
  Communications1->setObjectName("Communications1");
  ScanForUnit1 = AddItem(Communications1, "ScanForUnit1", "&Auto-Detect/Connect");
  Connect1 = AddSubmenu(Communications1, "Connect1", "Connect To...");
  Disconnect1 = AddItem(Communications1, "Disconnect1", "Disconnect");
  Communications1->addSeparator();
  ConfigureUnit1 = AddItem(Communications1, "ConfigureUnit1", "&Configure Unit");
  DownloadData1 = AddItem(Communications1, "DownloadData1", "&Download Data");
  ResetUnit1 = AddItem(Communications1, "ResetUnit1", "Cl&ear Unit Data");
  ShowLive1 = AddItem(Communications1, "ShowLive1", "Show &Live");
  Communications1->addSeparator();

  View1 = bar->addMenu("&View");
  View1->setObjectName("View1");
  LogFiles1 = AddItem(View1, "LogFiles1", "&Log File");
  LogFiles1->setCheckable(true);
  Advanced1 = AddSubmenu(View1, "Advanced1", "Advanced");
  DebugMode1 = AddItem(Advanced1, "DebugMode1", "Show Additional Details");
  DebugMode1->setCheckable(true);
  GraphicalTimestampView1 = AddItem(Advanced1, "GraphicalTimestampView1", "Graphical Timestamp View");
  ShowTimestampList1 = AddItem(Advanced1, "ShowTimestampList1", "Show Timestamp List");
  View1->addSeparator();
  CascadePanels1 = AddItem(View1, "CascadePanels1", "Cascade/Minimize Panels");
  ResetPanels1 = AddItem(View1, "ResetPanels1", "Move Off-Screen Panels");
  connect(DebugMode1, &QAction::triggered, this, &TMainForm::DebugMode1Click);
  connect(GraphicalTimestampView1, &QAction::triggered, this, &TMainForm::GraphicalTimestampView1Click);
  connect(ShowTimestampList1, &QAction::triggered, this, &TMainForm::ShowTimestampList1Click);
  connect(CascadePanels1, &QAction::triggered, this, &TMainForm::CascadePanels1Click);
  connect(ResetPanels1, &QAction::triggered, this, &TMainForm::ResetPanels1Click);

  Online1 = bar->addMenu("&Online");
  Online1->setObjectName("Online1");
  CheckForUpdate1 = AddItem(Online1, "CheckForUpdate1", "&Check For Updates");
  DownloadorShareSchemes1 = AddItem(Online1, "DownloadorShareSchemes1", "Download or Share Schemes");
  SendBugReport1 = AddItem(Online1, "SendBugReport1", "&Report Problem/Request Help");
  SendDataFile1 = AddItem(Online1, "SendDataFile1", "&Send Data File");

  Advanced3 = bar->addMenu("&Advanced");
  Advanced3->setObjectName("Advanced3");
  EditClassificationRulesSchemes1 =
      AddItem(Advanced3, "EditClassificationRulesSchemes1", "&Edit Classification Rules/Schemes");
  connect(EditClassificationRulesSchemes1, &QAction::triggered, this,
          &TMainForm::EditClassificationRulesSchemes1Click);

  Help1 = bar->addMenu("&Help");
  Help1->setObjectName("Help1");
  AboutLarkspurWorkbook1 = AddItem(Help1, "AboutLarkspurWorkbook1", "&About Larkspur Workbook");
  ViewChangeLog1 = AddItem(Help1, "ViewChangeLog1", "&View Change Log");
  LarkspurWorkbookWebsite1 = AddItem(Help1, "LarkspurWorkbookWebsite1", "Larkspur Workbook &Website");
  OnlineDocumentation1 = AddItem(Help1, "OnlineDocumentation1", "Online &Documentation");
  ContactBrindlewood1 = AddItem(Help1, "ContactBrindlewood1", "Contact &Brindlewood");
  Contactyourdistributor1 = AddItem(Help1, "Contactyourdistributor1", "C&ontact Your Distributor");

  // Disabled until their time: the study commands (while the data overview is shown), the connected
  // and identified unit's commands, and the placeholders that have no action.
  SetStudyCommandsEnabled(false);
  for (QAction* a : {Disconnect1, ConfigureUnit1, DownloadData1, ResetUnit1, ShowLive1, DownloadorShareSchemes1,
                     SendBugReport1, SendDataFile1, ContactBrindlewood1, Contactyourdistributor1})
    a->setEnabled(false);
}

void TMainForm::SetStudyCommandsEnabled(bool on) {
  // These are the commands that need a loaded study. ShowOverviewStep enables them and
  // OverviewOkStep disables them again.
  for (QAction* a : {Save1, SaveDataVersion3, PrintReports1, ExportData1, GraphicalTimestampView1, ShowTimestampList1})
    a->setEnabled(on);
}

void TMainForm::CreateTimers() {
  // All three timers are single-shot: each fires once per start(). FormShow starts
  // TimerUpdateCheck.
  auto make = [this](const char* name, int ms) {
    auto* t = new QTimer(this);
    t->setObjectName(name);
    t->setInterval(ms);
    t->setSingleShot(true);
    return t;
  };
  TimerUpdateCheck = make("TimerUpdateCheck", 500);
  TimerOperatorTimedOut = make("TimerOperatorTimedOut", 500);
  TimerAutoCloseMessagePanel = make("TimerAutoCloseMessagePanel", 5000);
}

// ---------------------------------------------------------------------------------------------------
// First show and closing

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow runs on the first show event only; later show events, such as restoring from
  // minimised, skip it.
  if (!firstShowDone_) {
    firstShowDone_ = true;
    FormShow();
  }
}

void TMainForm::FormShow() {
  // 1. The scale the views draw their design sizes at was fixed when the window was made.
  // 2. From now on the communication thread reports to this window.
  base_.SetMainForm(this);
  // 4. Caption with the version.
  QString caption = "Larkspur Workbook  v" + QString::fromStdString(base_.versionText);
  if (base_.isBeta) caption += " *BETA*";
  setWindowTitle(caption);
  // 6. The port choices.
  BuildPortChoices();
  // 7. The not-connected frame in front of the device frames.
  for (QWidget* f : std::initializer_list<QWidget*>{FrameAutomaticCounter1, FrameTurningMovementCounter1,
                                                    FrameNotConnected1})
    f->lower();
  // This route has neither a show step nor showsPanel nor working, so the frame is only shown and
  // raised, and no frame becomes the open one.
  ShowPanelFrame(FrameNotConnected1);
  // 8.
  positions_->Load();
  // 9. A newer program than last time shows what changed since.
  const std::string stored = base_.ReadCurVersion();
  // A different stored version is overwritten at once. The changes since it are shown only when a
  // version was stored, so a first run shows no change log.
  if (stored != base_.versionText) {
    base_.WriteCurVersion();
    if (!stored.empty()) ShowChangeLog(stored);
  }
  // 10.
  GiveRangeDialogSettings();
  // 11. The automatic-update question, until it has been answered once.
  PreferencesData& prefs = base_.preferences;
  // The answer is kept for this session even when the settings file cannot take it (the user was
  // told about that file at start).
  auto savePrefs = [&] {
    try {
      prefs.SaveToRegistry(base_.registryRoot);
    } catch (const platform::RegistryError&) {
    }
  };
  // The question is asked only once. If auto-update is already on, it is simply marked answered.
  // Otherwise it is asked only with a network connection, and without one it stays unanswered
  // until a later start.
  if (!prefs.AutoUpdateConfirmed) {
    if (prefs.AutoUpdate) {
      prefs.AutoUpdateConfirmed = true;
      savePrefs();
    } else if (dialogs_.NetworkConnected()) {
      const auto answer = ui_.ShowMessage(
          "It is recommended that you allow Larkspur Workbook to automatically check for, download, and install new "
          "updates\nso that you are always using the latest version of software.\n\nWould you like to turn on "
          "automatic updating?\n\n(If you click \"No\" you can always change this later in \"Preferences\")",
          "Larkspur Workbook: Enable auto-updating?", platform::MessageButtons::YesNo,
          platform::MessageIcon::Question);
      if (answer == platform::MessageResult::Yes) {
        prefs.AutoUpdate = true;
        prefs.AutoDownloadUpdate = true;
      }
      // Answering No leaves both settings as they were but still marks the question answered.
      prefs.AutoUpdateConfirmed = true;
      savePrefs();
    }
  }
  // 12. Units of the second kind have no firmware folder here: the offer for them is settled.
  if (!base_.defaultFolder.empty()) {
    std::error_code ec;
    const auto firmware = std::filesystem::path(base_.defaultFolder).parent_path() / "firmware" / "dunlin_6300";
    // The error_code overload counts an unreadable path as no folder instead of throwing.
    if (!std::filesystem::is_directory(firmware, ec) && base_.ReadIgnoreSecondUpdate() != base_.versionText)
      base_.WriteIgnoreSecondUpdate();
  }
  // 13.
  TimerUpdateCheck->start();
}

void TMainForm::GiveRangeDialogSettings() {
  // Without the range form nothing is copied, so its settings are refreshed only when it exists.
  if (!forms_ || !forms_->RangeSelectionForm) return;
  forms_->RangeSelectionForm->ReportSettingsCopy = base_.preferences.ReportOptions;
  forms_->RangeSelectionForm->ExportSettingsCopy = base_.preferences.ExportOptions;
}

void TMainForm::ReloadRangeDialogOptions() {
  if (forms_ && forms_->RangeSelectionForm) forms_->RangeSelectionForm->OptionsLoaded = true;
}

void TMainForm::BuildPortChoices() {
  QComboBox* combo = FrameNotConnected1->ComboBoxComPort;
  // The menu and the combo are rebuilt together, each item carrying its port number as data.
  Connect1->clear();
  combo->clear();
  for (int32_t n : base_.PortNumbers()) {
    const QString name = QString::fromStdString(base_.Ports().DisplayName(n));
    QAction* item = Connect1->addAction(name);
    item->setObjectName(QString("ComPort%1").arg(n));
    item->setData(n);  // the item's tag
    combo->addItem(name, n);
  }
  // The first port is preselected. The handler is then called directly, because setCurrentIndex
  // does not emit activated.
  if (combo->count() > 0) combo->setCurrentIndex(0);
  Disconnect1->setEnabled(false);
  FrameNotConnected1ComboBoxComPortChange();
}

void TMainForm::FrameNotConnected1ComboBoxComPortChange() {
  QComboBox* combo = FrameNotConnected1->ComboBoxComPort;
  // With no ports, currentIndex is -1 and the selected port becomes 0.
  base_.selectedPort = combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Closing cannot be cancelled; asked while the window waits for the unit, it runs when the wait ends.
  if (DeferCloseWhileBusy()) {
    event->ignore();
    return;
  }
  event->accept();
  // closed_ makes the save steps run once, even if another close event arrives after one was
  // accepted.
  if (closed_) return;
  closed_ = true;
  StopUpdateDownload();  // a running program update ends without a question
  // The unsaved-data question comes before the recent files and positions are saved.
  PromptSaveUnsavedData();
  recent_->Save();
  positions_->Save();
}

// close() goes through closeEvent, so Exit and the window's own close take the same path.
void TMainForm::ButtonCloseClick() { close(); }

// ShowPanelFrame first closes any open working frame, dropping its edits. The preferences then
// load and become the open frame.
void TMainForm::ButtonPreferencesClick() { ShowPanelFrame(FramePreferences1); }

// ---------------------------------------------------------------------------------------------------
// Positions

void TMainForm::CascadePanels1Click() { positions_->Cascade(); }

void TMainForm::ResetPanels1Click() { positions_->BringOnScreen(); }

// ---------------------------------------------------------------------------------------------------
// Recent files

void TMainForm::AddRecentFile(const QString& path) { recent_->Add(path); }

void TMainForm::File1Click() {
  const QStringList& names = recent_->Names();
  // Only non-empty names set their action's text and make it visible; an empty name leaves its
  // action as it was.
  for (int i = 0; i < names.size() && i < RecentFiles::kMax; ++i) {
    if (names[i].isEmpty()) continue;
    RecentFilesSeparator->setVisible(true);
    RecentFileList->menuAction()->setVisible(true);
    RecentFile[i]->setText(names[i]);
    RecentFile[i]->setVisible(true);
  }
}

void TMainForm::RecentFileClick() {
  auto* item = qobject_cast<QAction*>(sender());
  // The sender's position in RecentFile picks the name at the same index, matching the order
  // File1Click fills them in.
  const int index = static_cast<int>(std::find(RecentFile.begin(), RecentFile.end(), item) - RecentFile.begin());
  if (index < recent_->Names().size()) OpenDataFile(recent_->Names()[index]);
}

// ---------------------------------------------------------------------------------------------------
// View menu

void TMainForm::DebugMode1Click() {
  // The checked state is stored even while the overview is hidden, and ShowOverviewStep reads it
  // when the overview is next shown.
  showAdditionalDetails_ = DebugMode1->isChecked();
  if (!PanelDataDetail->isVisible()) return;
  if (showAdditionalDetails_) {
    FrameDebug1ShowStudyStatistics();
    FrameDebug1->show();
    AdvPanelDebug->show();
    AdvPanelDebug->raise();
  } else {
    AdvPanelDebug->hide();
    // Unchecking also hides the timestamp list panel.
    AdvPanelTimestampList->hide();
  }
}

void TMainForm::GraphicalTimestampView1Click() {
  // The data is loaded into the frame before its panel is shown and raised.
  FrameTimestampGraphical1OpenData();
  FrameTimestampGraphical1->show();
  AdvPanelTimestampGraphical->show();
  AdvPanelTimestampGraphical->raise();
}

void TMainForm::ShowTimestampList1Click() {
  FrameTimestampList1OpenData();
  FrameTimestampList1->show();
  AdvPanelTimestampList->show();
  AdvPanelTimestampList->raise();
}

void TMainForm::AdvPanelTimestampGraphicalClose() {
  FrameTimestampGraphical1ButtonCloseClick();
  AdvPanelTimestampGraphical->hide();
}

void TMainForm::EditClassificationRulesSchemes1Click() {
  // An open editor with unsaved edits the user keeps is only brought to the front.
  if (FrameClassificationRules1LoadSchemeList()) FrameClassificationRules1->show();
  AdvPanelClassificationRules->show();
  AdvPanelClassificationRules->raise();
  // The panel is fitted into the window after it is shown, as ShowSetupStep does for the setup
  // panel.
  positions_->FitInWindow(AdvPanelClassificationRules);
}

void TMainForm::wheelEvent(QWheelEvent* event) {
  // The wheel belongs to the graphical view's drawing only; elsewhere it does nothing here.
  event->ignore();
}

}  // namespace lwb
