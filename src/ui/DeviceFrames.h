// The device panels of the main window: the not-connected frame with the port choice, the panels that
// show a connected unit (automatic counter, generic device) with their identity block, the live view,
// the unit-configuration frame with its password options and the simulator's table editor. The frames
// only build their controls; the main window fills them and answers their buttons.
#pragma once

#include <QFrame>
#include <QWidget>
#include <string>

#include "ui/DevicePanelModel.h"
#include "views/PanelFrame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace lwb {

class DeviceData;

// A sunken one-line text of a device panel.
QLabel* MakeStaticText(const char* name, QWidget* parent);
// Silver background when the figure is plausible, red with the hint as its tooltip when not.
void ShowCheckedText(QLabel* label, const CheckedText& value);
void SetTextBackground(QLabel* label, FirmwareColour colour);

class TFrameNotConnected : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameNotConnected(QWidget* parent = nullptr);

  // Shows `title` in LabelTitle with `reason` under it in the body's font: why the last connection
  // ended and what to do. Hiding LabelTitle hides both.
  void ShowReason(const QString& title, const QString& reason);

  QLabel* Label1;
  QLabel* LabelTitle;
  QPushButton* ButtonScan;
  QComboBox* ComboBoxComPort;
  QPushButton* ButtonConnect;
  QPushButton* ButtonAdvanced;
};

// Model, firmware, serial number, unit ID and the unit's and the computer's clock.
class TFrameGenericUnitInfo : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameGenericUnitInfo(QWidget* parent = nullptr);

  QLabel* LabelConnectionDateTime;
  QLabel* LabelUnitDateTime;
  QLabel* LabelPCDateTime;
  QLabel* LabelSN;
  QLabel* LabelID;
  QLabel* StaticTextUnitModel;
  QLabel* StaticTextUnitVersion;
  QLabel* StaticTextUnitSerialNumber;
  QLabel* StaticTextUnitID;
  QLabel* StaticTextUnitDate;
  QLabel* StaticTextUnitTime;
  QLabel* StaticTextPCDate;
  QLabel* StaticTextPCTime;
  QLabel* StaticTextUnitMode;

  // Writes the identity block and the clocks.
  void Show(const DeviceInfoView& view);
};

class TFrameAutomaticCounter : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameAutomaticCounter(QWidget* parent = nullptr);

  TFrameGenericUnitInfo* FrameGenericUnitInfo1;
  QFrame* PanelAdditionalUnitInfo;
  QLabel* LabelStartTime;
  QLabel* StaticTextStartTime;
  QLabel* LabelStartDate;
  QLabel* StaticTextStartDate;
  QLabel* LabelMemoryUsage;
  QLabel* StaticTextMemoryUsage;
  QProgressBar* ProgressBarMemoryUsage;
  QLabel* LabelMemoryUsageText;

  // Writes the start, the memory figures and the identity block.
  void Show(const DeviceInfoView& view);
};

class TFrameGenericDevice : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameGenericDevice(QWidget* parent = nullptr);

  TFrameGenericUnitInfo* FrameGenericUnitInfo1;
  QLabel* PanelNote;
};

class TFrameAutomaticCounterLiveView : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameAutomaticCounterLiveView(QWidget* parent = nullptr);

  QLabel* LabelAHits;
  QLabel* LabelBHits;
  QLabel* LabelCHits;
  QLabel* LabelDHits;
  QLabel* StaticTextAHits;
  QLabel* StaticTextBHits;
  QLabel* StaticTextCHits;
  QLabel* StaticTextDHits;
  QPushButton* ButtonRestartLive;
  QPushButton* ButtonLeaveLive;
  QLabel* LabelUnitLost;  // hidden until the unit is lost during the live view

  // Shows channels C and D or hides them.
  void ShowChannels(int channels);
  // Writes the counts of the channels shown.
  void ShowCounts(const DeviceData& unit);
  // The unit went away during the live view: the counts stay as its last ones, said so, and there is
  // nothing to restart. A new live view takes the note away.
  void ShowUnitLost();
  void HideUnitLost();
};

// Never shown.
class TFrameDatabaseView : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameDatabaseView(QWidget* parent = nullptr);
};

class TFrameAutomaticCounterConfiguration : public QFrame, public PanelFrame {
  Q_OBJECT

 public:
  explicit TFrameAutomaticCounterConfiguration(QWidget* parent = nullptr);

  QLabel* LabelUnitID;
  QLineEdit* EditUnitID;
  QLabel* LabelDwell;
  QLineEdit* EditDwell;
  QLabel* LabelDwellUnits;
  QLabel* LabelDwellNotes;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;
  QFrame* AdvPanelPasswords;
  QLabel* LabelPasswordStatusPrompt;
  QLabel* LabelPasswordStatus;
  QComboBox* ComboBoxPasswordOptions;
  QLabel* LabelPasswordHelp;
  QFrame* AdvPanelPasswordEntry;
  QLabel* LabelWorkingPassword;
  QLineEdit* EditWorkingPassword;
  QLabel* LabelAdminPassword;
  QLineEdit* EditAdminPassword;

  // The window applies the frame; the frame itself keeps nothing.
  bool ButtonSaveClick() override { return true; }
  void ButtonCancelClick() override {}

  // Hides the dwell lines and the password panel (before a unit's information is shown).
  void HideUnitOptions();
  // Shows the dwell and password options that the unit offers.
  void ShowUnitOptions(const DeviceInfoView& view);
  // The selected entry of the password choice; "Leave passwords unchanged" when none is.
  PasswordOption ChosenPasswordOption() const;

 public slots:
  // Shows the help and the password lines of the selected option.
  void ComboBoxPasswordOptionsChange();
};

class TFrameHPGTables : public QFrame, public PanelFrame {
  Q_OBJECT

 public:
  static constexpr int kPatternColumns = 33;
  static constexpr int kVehicleColumns = 12;

  explicit TFrameHPGTables(QWidget* parent = nullptr);

  QLabel* Label1;
  QTableWidget* AdvStringGridPatterns;
  QLabel* Label2;
  QTableWidget* AdvStringGridVehicles;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;
  QPushButton* BitmapButtonResetToDefaults;

  bool ButtonSaveClick() override { return true; }
  void ButtonCancelClick() override {}

  // Fills both grids from the simulator's tables (the window's Save reads them back).
  void FillTables(const DeviceData& unit);
};

}  // namespace lwb
