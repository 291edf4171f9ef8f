// The program's one top-level window. Every view is a frame inside a floating panel on the client area
// `AdvPanelMain`; below them lie the bar of large buttons and the status bar, above them the menu. The
// window receives the communication thread's events and hands the file, print and export commands on.
//
// Layout of the code: MainForm.cpp builds the controls (CreatePanels / CreateFrames / CreateMenu) and
// holds the window's own handlers (first show, closing, positions, recent files, panels, view menu);
// FrameRouter.cpp holds ShowPanelFrame / ClosePanelFrame and the shared OK and Cancel handlers; each
// topic of the window keeps its handlers in a file of its own (MainForm<Topic>.cpp), and the state of a
// topic lives in an owned topic object (RecentFiles, PanelPositions, HelpPanel, UpdateCommands, the
// file commands, DeviceState) that the handlers call.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/CommEvents.h"
#include "views/FrameDataOverview.h"
#include "views/FrameDebug.h"
#include "views/FramePreferences.h"
#include "views/OverviewHost.h"
#include "views/SchemeEditorHost.h"
#include "views/TimestampViewHost.h"
#include "widgets/ImageList.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QTextEdit;
class QTimer;

namespace lwb {

class LogView;

class DesktopDialogs;
class DesktopForms;
class DeviceData;
struct MainFormFileCommands;
class FloatingPanel;
class HelpPanel;
class LWBBase;
class PanelPositions;
class PanelRaiser;
class RecentFiles;
class TBitmapButton;
class TFrameAutomaticCounter;
class TFrameAutomaticCounterConfiguration;
class TFrameAutomaticCounterLiveView;
class TFrameDatabaseView;
class TFrameGenericDevice;
class TFrameHPGTables;
class TFrameNotConnected;
class TFrameTurningMovementCounter;
class TFrameTurningMovementCounterSetup;
class TFrameTurningMovementLiveView;
class TFrameStudySelection;
class TFrameAutomaticCounterSetup;
class TFrameAutomaticCounterSetup4Channel;
class SetupFrameFactory;
class TFrameUnknownDevice;
class TFrameClassificationRules;
class UnitPasswordPrompt;
class UpdateCommands;
struct ProgressView;
class TLayoutSelectionForm;
class StudySetupFrame;
class ClassificationScheme;
struct GenericDeviceSettings;
struct LAYOUT_DATA;
struct ProcessingSettings;
class TFrameTimestampGraphical;
class TFrameTimestampList;
namespace platform {
class UiServices;
}

class TMainForm : public QMainWindow, public CommEvents, public TimestampViewHost, public SchemeEditorHost {
  Q_OBJECT

 public:
  // `base`, `ui` and `dialogs` must outlive the window's use of them (the window never touches `base`
  // from its destructor). `forms` holds the program's other forms (may be null in tests).
  // `setupFrames` makes the two study setup frames (null: the real ones); used in the constructor only.
  TMainForm(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs, DesktopForms* forms = nullptr,
            SetupFrameFactory* setupFrames = nullptr, QWidget* parent = nullptr);
  ~TMainForm() override;

  LWBBase& Base() const { return base_; }
  platform::UiServices& Ui() const { return ui_; }
  DesktopDialogs& Dialogs() const { return dialogs_; }

  // ---- status bar ----
  // `panel` is a StatusPanel; another number is passed over.
  void SetStatusText(int panel, const QString& text);
  QString StatusText(int panel) const;

  // ---- client area and bottom bar ----
  QWidget* AdvPanelMain = nullptr;
  QWidget* AdvPanelBottom = nullptr;
  TBitmapButton* ButtonDownloadData = nullptr;
  TBitmapButton* ButtonResetUnit = nullptr;
  TBitmapButton* ButtonUnitSettings = nullptr;
  TBitmapButton* ButtonShowLive = nullptr;
  TBitmapButton* ButtonPreferences = nullptr;
  TBitmapButton* ButtonClose = nullptr;

  // ---- floating panels on AdvPanelMain ----
  FloatingPanel* PanelCommunications = nullptr;
  FloatingPanel* PanelDataDetail = nullptr;
  FloatingPanel* PanelDataSetup = nullptr;
  FloatingPanel* PanelDeviceConfiguration = nullptr;
  FloatingPanel* PanelPreferences = nullptr;
  FloatingPanel* PanelLiveData = nullptr;
  FloatingPanel* PanelProgress = nullptr;
  FloatingPanel* AdvPanelLog = nullptr;
  FloatingPanel* AdvPanelTimestampGraphical = nullptr;
  FloatingPanel* AdvPanelTimestampList = nullptr;
  FloatingPanel* AdvPanelDebug = nullptr;
  FloatingPanel* AdvPanelClassificationRules = nullptr;
  FloatingPanel* AdvPanelHelp = nullptr;
  FloatingPanel* AdvPanelSoftwareUpdate = nullptr;
  FloatingPanel* AdvPanelFirmwareUpdate = nullptr;
  // Every floating panel, in creation order.
  QList<FloatingPanel*> Panels() const;

  // ---- frames in the panels ----
  // Each is created in CreateFrames() and placed in its panel by the route table (FrameRouter.cpp); the
  // frames of counters this program does not serve are plain frames of their own (SmallFrames.h).
  TFrameNotConnected* FrameNotConnected1 = nullptr;
  TFrameAutomaticCounter* FrameAutomaticCounter1 = nullptr;
  TFrameTurningMovementCounter* FrameTurningMovementCounter1 = nullptr;
  TFrameUnknownDevice* FrameUnknownDevice1 = nullptr;
  TFrameGenericDevice* FrameGenericDevice1 = nullptr;
  TFrameDataOverview* FrameDataOverview1 = nullptr;
  TFrameStudySelection* FrameStudySelection1 = nullptr;
  TFrameAutomaticCounterSetup* FrameAutomaticCounterSetup1 = nullptr;
  TFrameAutomaticCounterSetup4Channel* FrameAutomaticCounterSetup4Channel1 = nullptr;
  TFrameTurningMovementCounterSetup* FrameTurningMovementCounterSetup1 = nullptr;
  TFrameAutomaticCounterConfiguration* FrameAutomaticCounterConfiguration1 = nullptr;
  TFrameHPGTables* FrameHPGTables1 = nullptr;
  TFramePreferences* FramePreferences1 = nullptr;
  TFrameAutomaticCounterLiveView* FrameAutomaticCounterLiveView1 = nullptr;
  TFrameTurningMovementLiveView* FrameTurningMovementLiveView1 = nullptr;
  TFrameTimestampGraphical* FrameTimestampGraphical1 = nullptr;
  TFrameTimestampList* FrameTimestampList1 = nullptr;
  TFrameDebug* FrameDebug1 = nullptr;
  TFrameClassificationRules* FrameClassificationRules1 = nullptr;

  // ---- controls of the panels that hold no frame ----
  QProgressBar* ProgressBar = nullptr;
  QLabel* StaticTextProgress = nullptr;
  QLabel* StaticTextProgressStatus = nullptr;
  TBitmapButton* ButtonDownloadAbort = nullptr;
  LogView* RichEditLog = nullptr;  // AdvPanelLog
  TBitmapButton* ButtonClearLog = nullptr;
  QLabel* LabelHelpTitle = nullptr;  // AdvPanelHelp
  QLabel* LabelHelpChangesSince = nullptr;
  QComboBox* ComboBoxChangeLogVersions = nullptr;
  QTextEdit* RichEditHelpText = nullptr;
  QProgressBar* AdvSmoothProgressBarLWBUpdate = nullptr;  // AdvPanelSoftwareUpdate
  QLabel* StaticTextLWBUpdateStatus = nullptr;
  TBitmapButton* BitmapButtonLWBUpdateAbort = nullptr;
  QLabel* LabelFirmwareVersionText = nullptr;
  TBitmapButton* ButtonFirmwareUpdate = nullptr;

  // ---- menu ----
  QMenu* File1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* ExportData1 = nullptr;
  QAction* PrintReports1 = nullptr;
  QMenu* RecentFileList = nullptr;
  std::array<QAction*, 10> RecentFile{};  // RecentFile1 .. RecentFile10
  QAction* SaveDataVersion3 = nullptr;
  QAction* Preferences1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Communications1 = nullptr;
  QAction* ScanForUnit1 = nullptr;
  QMenu* Connect1 = nullptr;
  QAction* Disconnect1 = nullptr;
  QAction* ConfigureUnit1 = nullptr;
  QAction* DownloadData1 = nullptr;
  QAction* ResetUnit1 = nullptr;
  QAction* ShowLive1 = nullptr;
  QMenu* View1 = nullptr;
  QAction* LogFiles1 = nullptr;
  QAction* DebugMode1 = nullptr;
  QAction* GraphicalTimestampView1 = nullptr;
  QAction* ShowTimestampList1 = nullptr;
  QAction* CascadePanels1 = nullptr;
  QAction* ResetPanels1 = nullptr;
  QMenu* Online1 = nullptr;
  QAction* CheckForUpdate1 = nullptr;
  QMenu* Advanced3 = nullptr;
  QAction* EditClassificationRulesSchemes1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* AboutLarkspurWorkbook1 = nullptr;
  QAction* ViewChangeLog1 = nullptr;
  QAction* LarkspurWorkbookWebsite1 = nullptr;
  QAction* OnlineDocumentation1 = nullptr;

  // ---- state ----
  // The frame "Configure Unit" opens: the device configuration frame, the simulator tables frame or
  // none (set when a unit is identified).
  QWidget* UnitSettingsFrame() const { return unitSettingsFrame_; }
  // "Show Additional Details" is ticked.
  bool ShowAdditionalDetails() const { return showAdditionalDetails_; }
  // The open working frame; null when none is open.
  QWidget* OpenFrame() const { return openFrame_; }

  // ---- own operations ----
  // The recent files (read at creation, written at exit) and where the panels stand.
  const RecentFiles& Recent() const { return *recent_; }
  PanelPositions& Positions() { return *positions_; }
  // The help panel (change log, quality-meter help) and the update check and installation.
  HelpPanel& Help() { return *help_; }
  UpdateCommands& Updates() { return *updates_; }
  // Puts `path` at the front of the recent files (moving it there when present), at most 10 kept.
  void AddRecentFile(const QString& path);

  // ---- frame router (FrameRouter.cpp) ----
  // How a frame ends: closed without its steps, by its OK, or by its Cancel.
  enum class FrameClose { Close = 0, Ok = 1, Cancel = 2 };
  // Brings the frame's panel to the front and shows the frame; a working frame closes the one open.
  void ShowPanelFrame(QWidget* frame);
  // Runs the frame's OK or Cancel step (a refused OK keeps it open) and hides it and its panel.
  void ClosePanelFrame(QWidget* frame, FrameClose mode);
  // The shared OK of the frames, for `sender` (a button on a frame).
  void FrameOkButtonClickFrom(QObject* sender);

  // ---- files, print, export, log, web pages, About, change log, update check (MainFormFile.cpp) ----
  // The command objects, the web addresses and the About box.
  std::unique_ptr<MainFormFileCommands> FileCommands;
  // Binds Print Reports and Export Data to the range, daily-report, custom-report and save-multiple-files
  // dialogs, which the program's forms make after the window; until then both commands do nothing.
  void BindPrintExportDialogs();

  // ---- study setup (MainFormSetup.cpp) ----
  // The layout chooser made at start-up, for "Change Layout" of the four-channel frame.
  void SetLayoutChooser(TLayoutSelectionForm* chooser);
  // Fills the study's setup frame (with the preference "DwellCalcSpacing") and shows it: after a
  // download and for "Data Settings".
  void ShowStudySetup(DeviceData* study, const LAYOUT_DATA& layout, const std::string& fileSchemeName,
                      const ClassificationScheme* fileScheme, int schemeIndex, const GenericDeviceSettings& setup,
                      const ProcessingSettings& processing);

  // Empty path: asks with the open dialog.
  void OpenDataFile(const QString& path);
  // Empty or "All versions": the complete change log.
  void ShowChangeLog(const std::string& sinceVersion);
  // After the scheme editor changed the scheme files; 0.
  int ReloadSchemeList() override;
  // After the scheme editor saved the current study's scheme; -1 when it is no longer in the list.
  int ReapplySchemeAndProcess() override;
  // Asks first; an empty address does nothing.
  void OpenWebPage(const std::string& address);
  // The update download's progress (UpdateCommands::FileProgress).
  void WebUpdateMainFileProgress(const QString& fileName, qint64 size, qint64 position);
  // Fills FrameDebug1 from the current study.
  void FrameDebug1ShowStudyStatistics();
  // The graphical view's own close: closes the view and hides its panel.
  void FrameTimestampGraphical1ButtonCloseClick() override;

  // ---- counter connection, thread events and unit commands (MainFormDevice.cpp) ----
  void OnThreadStarted() override;
  void OnThreadEnded() override;
  void OnPortOpened(const std::string& port) override;
  void OnPortClosed(const std::string& port) override;
  void OnDeviceConnected() override;
  void OnDeviceDisconnected(bool operatorTimedOut) override;
  void OnDeviceInfoRead(DeviceData& unit) override;
  void OnDeviceInfoError(const std::string& text) override;
  void OnStatusMessage(const std::string& text) override;
  void OnUnitAnswersSpoilt(const std::string& text) override;
  void OnUnitInBootLoader(const std::string& text) override;
  void OnDownloadStarted() override;
  void OnDownloadProgress(DeviceData& unit, int32_t block, int32_t page, int32_t retry) override;
  void OnDownloadError(DeviceData& unit, const std::string& text) override;
  void OnDownloadComplete(DeviceData& unit) override;
  void OnFirmwareUpdateStarted() override;
  void OnFirmwareUpdateProgress(const UPLOAD_PROGRESS& progress) override;
  void OnFirmwareUpdateMessage(const std::string& text) override;
  void OnFirmwareUpdateComplete() override;
  void OnLiveDataChanged(DeviceData& unit) override;
  void OnLiveViewStarted(DeviceData& unit) override;
  void OnLiveViewEnded(DeviceData& unit) override;
  void OnTablesRead(DeviceData& unit) override;
  // The password dialog of the unit commands; null puts the window's own dialog back (tests script it).
  void SetUnitPasswordPrompt(UnitPasswordPrompt* prompt);
  // A wait for the communication thread runs (a request, Connect, Auto-Detect or Disconnect).
  bool DeviceBusy() const;
  // Auto-Detect runs; a firmware update runs.
  bool ScanBusy() const { return scanBusy_; }
  bool FirmwareUpdateBusy() const { return firmwareUpdateBusy_; }

 public slots:
  // The handlers that tests and the desktop walk call directly; the others are private below.
  void ButtonPreferencesClick();
  void FrameOkButtonClick();
  void FrameCancelButtonClick();
  void FrameNotConnected1ButtonScanClick();
  void FrameNotConnected1ButtonConnectClick();
  void FrameDataOverview1ButtonEditHeaderClick();
  void TimerUpdateCheckTimer();

 signals:
  // What the window has just been asked to do, for whoever follows it (the tests count these).
  void UnsavedDataChecked();                         // PromptSaveUnsavedData
  void CurrentOverviewShown();                       // ShowDataOverview() of the current study
  void ChangeLogShown(const QString& sinceVersion);  // ShowChangeLog

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // ---- controls only the window's own code reaches ----
  QStatusBar* StatusBarMain = nullptr;
  std::array<QLabel*, kStatusPanelCount> StatusPanels{};  // one label per StatusPanel
  ImageList ImageListGlyphs{24, 24};                      // the bottom bar's glyphs
  TBitmapButton* ButtonOpen = nullptr;
  FloatingPanel* AdvPanelUnitProblem = nullptr;
  FloatingPanel* PanelDatabase = nullptr;
  FloatingPanel* PanelMessageBox = nullptr;
  TFrameDatabaseView* FrameDatabaseView1 = nullptr;
  QLabel* LabelProgress = nullptr;                      // PanelProgress
  TBitmapButton* BitmapButtonChangeLogPrint = nullptr;  // AdvPanelHelp
  QLabel* LabelUpdateText = nullptr;                    // AdvPanelFirmwareUpdate
  QLabel* LabelUpdateWarning = nullptr;
  QLabel* LabelAfterUpdateNote = nullptr;
  QLabel* LabelWarningMessage = nullptr;  // AdvPanelUnitProblem
  QAction* RecentFilesSeparator = nullptr;  // menu
  QMenu* FileAdvanced = nullptr;
  QMenu* Advanced1 = nullptr;
  QAction* DownloadorShareSchemes1 = nullptr;
  QAction* SendBugReport1 = nullptr;
  QAction* SendDataFile1 = nullptr;
  QAction* ContactBrindlewood1 = nullptr;
  QAction* Contactyourdistributor1 = nullptr;
  // Timers, all stopped at start, single shot.
  QTimer* TimerUpdateCheck = nullptr;
  QTimer* TimerOperatorTimedOut = nullptr;
  QTimer* TimerAutoCloseMessagePanel = nullptr;

  // ---- operations and handlers only the window's own code calls ----
  // Asks to save the current study when it is modified; the answer never stops the caller.
  void PromptSaveUnsavedData();
  // The overview of the current study.
  void ShowDataOverview();
  // Fills the data overview from the study, sizes its panel and shows it; the overview's result.
  int ShowDataOverview(DeviceData* study);
  // The first show's steps, in order (run once by showEvent).
  void FormShow();
  // Cancels the open frame when it holds a choice from the scheme list (the list is about to change).
  void CancelSchemeListUsers();
  // The frame a button lies on: the widget directly in a floating panel's body; null when none.
  static QWidget* FrameOfControl(QObject* control);
  // The shared Cancel of the frames, for `sender` (a button on a frame).
  void FrameCancelButtonClickFrom(QObject* sender);
  // The setup frame for a study, as the widget the router shows: the two-channel one only when the
  // preferences ask for it, the unit is not model 5 and it has at most two channels.
  QWidget* SetupWidgetFor(const DeviceData& study) const;
  // The scheme prompt: 0 file's scheme, 1 the list's, 2 update the list; a button with an empty text is
  // hidden.
  int AskSchemeChoice(const std::string& message, const std::string& caption, const std::string& fileButton,
                      const std::string& listButton, const std::string& updateButton);
  // The update check; interactive when the user asked for it.
  void CheckForUpdate1Click(bool interactive);
  // Ends a running program update without a question (MainFormFile.cpp).
  void StopUpdateDownload();
  void BitmapButtonLWBUpdateAbortClick();
  // Sends one unit request and waits (MainFormDevice.cpp); with `passwordPrompt` a locked unit asks for
  // the password.
  int RequestUnitCommand(std::atomic<uint8_t>& request, bool passwordPrompt);
  // The data overview's own close.
  void FrameDataOverview1ButtonCloseClick();
  void FrameTimestampList1OpenData();
  void FrameTimestampGraphical1OpenData();
  // The scheme editor's list read again (asking first when edits would be dropped); false when the user
  // keeps the unsaved edits (MainFormSchemes.cpp).
  bool FrameClassificationRules1LoadSchemeList();
  // The range-selection dialog takes copies of the preferences' report and export settings.
  void GiveRangeDialogSettings();
  // The device configuration frame's and the simulator tables frame's OK (router branches); false
  // keeps the frame open.
  bool ApplyDeviceConfigurationFrame();
  bool ApplySimulatorTablesFrame();
  void FrameHPGTables1Show();
  // Menu, button and timer handlers.
  void ButtonCloseClick();
  void File1Click();
  void RecentFileClick();
  void DebugMode1Click();
  void GraphicalTimestampView1Click();
  void ShowTimestampList1Click();
  void AdvPanelTimestampGraphicalClose();
  void EditClassificationRulesSchemes1Click();
  void CascadePanels1Click();
  void ResetPanels1Click();
  void FrameNotConnected1ComboBoxComPortChange();
  void ComPortItemClick(QAction* item);
  void Disconnect1Click();
  void ButtonDownloadAbortClick();
  void PanelLiveDataClose();
  void TimerOperatorTimedOutTimer();
  void TimerAutoCloseMessagePanelTimer();
  void ButtonResetUnitClick();
  void ButtonDownloadDataClick();
  void ButtonUnitSettingsClick();
  void ButtonShowLiveClick();
  void FrameAutomaticCounterLiveView1ButtonRestartLiveClick();
  void FrameAutomaticCounterLiveView1ButtonLeaveLiveClick();
  void ButtonFirmwareUpdateClick();
  // MainFormViews.cpp: the quality-meter help in the help panel.
  void FrameDataOverview1BitmapButtonDataQualityHelpClick();
  // MainFormFile.cpp
  void ButtonOpenClick();
  void FrameDataOverview1ButtonSaveClick();
  void SaveDataVersion3Click();
  void FrameDataOverview1ButtonPrintClick();
  void FrameDataOverview1ButtonExportClick();
  void LogFiles1Click();
  void AdvPanelLogClose();
  void ButtonClearLogClick();
  void OnlineDocumentation1Click();
  void LarkspurWorkbookWebsite1Click();
  void AboutLarkspurWorkbook1Click();
  void ViewChangeLog1Click();
  void ComboBoxChangeLogVersionsChange();
  void BitmapButtonChangeLogPrintClick();

  void CreateStatusBar();
  void CreateBottomBar();
  void CreatePanels();
  void CreatePanelContents();
  void CreateFrames(SetupFrameFactory& setupFrames);
  void CreateViewFrames();  // MainFormViews.cpp
  void CreateSetupFrames(SetupFrameFactory& factory);  // MainFormSetup.cpp
  void CreateSchemeEditorFrame();  // MainFormSchemes.cpp
  void CreateMenu();
  void CreateTimers();
  void CreateFileCommands();  // MainFormFile.cpp
  // The window as the file commands see it (MainFormFile.cpp) and as the statistics and preferences
  // frames see it (MainFormViews.cpp): each forwards to one of the calls below, which say
  // what is wanted of the window.
  class FileWindow;
  class ViewsHost;
  void CloseTimestampViews();  // MainFormTimestamps.cpp
  void OpenTimestampList(DeviceData* study);
  void SetDataDetailCaption(const QString& caption);  // MainFormFile.cpp
  // The range dialog refills its file-name options from its export settings when it next opens.
  void ReloadRangeDialogOptions();  // MainForm.cpp
  void BuildPortChoices();
  void SetStudyCommandsEnabled(bool on);
  FloatingPanel* MakePanel(const char* name, const QString& caption, unsigned buttons, bool sizable);

  // The route table of the frame router (FrameRouter.cpp): one row per frame, filled once by
  // CreateRoutes after the frames are made; it is the one place that says which panel a frame lives in.
  struct FrameRoute {
    QWidget* frame = nullptr;
    FloatingPanel* panel = nullptr;  // the frame lives in it
    bool showsPanel = false;         // the router brings the panel to the front with the frame and hides
                                     // it when the frame's work ends
    bool working = false;            // at most one working frame is open
    void (TMainForm::*show)() = nullptr;              // in place of bringing the panel to the front
    bool (TMainForm::*ok)(QWidget* frame) = nullptr;  // false keeps the frame open
    void (TMainForm::*cancel)(QWidget* frame) = nullptr;
    bool schemeListUser = false;  // holds a choice from the scheme list
  };
  // Fills the route table and places every frame, hidden, in its panel.
  void CreateRoutes();
  const FrameRoute* RouteOf(const QWidget* frame) const;
  // The setup side of a setup frame; null for every other frame.
  StudySetupFrame* SetupOf(const QWidget* frame) const;
  void ShowOverviewStep();
  void ShowTwoChannelSetupStep();
  void ShowFourChannelSetupStep();
  void ShowSetupStep(QWidget* otherSetup);
  void ShowPreferencesStep();
  bool OverviewOkStep(QWidget* frame);
  bool SetupOkStep(QWidget* frame);
  bool ConfigurationOkStep(QWidget* frame);
  bool TablesOkStep(QWidget* frame);
  bool PreferencesOkStep(QWidget* frame);
  void SetupCancelStep(QWidget* frame);
  void ConfigurationCancelStep(QWidget* frame);
  void TablesCancelStep(QWidget* frame);
  void PreferencesCancelStep(QWidget* frame);

  // The device frames and the connection's bindings (MainFormDevice.cpp).
  struct DeviceState;
  struct DeviceStateDeleter {
    void operator()(DeviceState* state) const;
  };
  class DeviceWait;
  void CreateDeviceFrames();
  void BindDeviceCommands();
  // A unit command's bar button runs its menu action and shows while the action is enabled; the
  // action is the command's one source (SetUnitCommand turns both on or off).
  void BindBarButton(TBitmapButton* button, QAction* action);
  void SetUnitCommand(QAction* action, bool on);
  UnitPasswordPrompt& PasswordPromptInUse();
  void BeginDeviceWait();
  void EndDeviceWait();
  // Disables the enabled ones of `controls` until the wait ends.
  void HoldForWait(const QList<QWidget*>& controls);
  // Runs `fill`, which sets the states of the frame's controls, so that they keep those states when a
  // running wait ends (a setup filled by a download): the frame's controls stay disabled meanwhile.
  void FillFrameDuringWait(QWidget* frame, const std::function<void()>& fill);
  // Closing during a wait runs when the wait ends: true when the close was put off.
  bool DeferCloseWhileBusy();
  void SetConnectedLook(bool connected);
  void CloseDeviceFrames();
  void ShowNotConnectedLook();
  void ShowProgress(const ProgressView& progress);
  // The progress panel says that a firmware upload that had begun failed, and what to do now.
  void ShowFirmwareFailure(int result);
  void LeaveLiveView();

  LWBBase& base_;
  platform::UiServices& ui_;
  DesktopDialogs& dialogs_;
  DesktopForms* forms_;
  std::unique_ptr<PanelRaiser> panelRaiser_;
  bool firstShowDone_ = false;
  bool scanBusy_ = false;            // Auto-Detect runs
  bool firmwareUpdateBusy_ = false;  // a firmware update runs
  bool closed_ = false;
  std::unique_ptr<DeviceState, DeviceStateDeleter> device_;
  std::vector<FrameRoute> routes_;
  std::unique_ptr<PanelPositions> positions_;
  std::unique_ptr<RecentFiles> recent_;
  std::unique_ptr<HelpPanel> help_;
  std::unique_ptr<UpdateCommands> updates_;
  std::unique_ptr<OverviewHost> viewsHost_;
  QWidget* unitSettingsFrame_ = nullptr;
  bool showAdditionalDetails_ = false;
  QWidget* openFrame_ = nullptr;
  std::vector<std::pair<QAction*, TBitmapButton*>> barButtons_;
};

}  // namespace lwb
