/*
 * Builds the Qt frames of the device screens and maps prepared views onto them. Each constructor
 * creates its named child widgets and lays them out. The Show and Fill methods only copy texts,
 * colours and visibility flags from a DeviceInfoView or DeviceData onto those widgets.
 * TFrameAutomaticCounter and TFrameGenericDevice each embed a TFrameGenericUnitInfo, and
 * TFrameAutomaticCounter::Show forwards to it first. The status fields share the sunken
 * static-text style, whose background colour shows a firmware colour or whether a value is
 * plausible.
 */
#include "ui/DeviceFrames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "study/DeviceData.h"
#include "widgets/Named.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

// Converts the UTF-8 text of the views into a QString.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The background for a value with no warning, and for any firmware colour other than yellow or
// red.
const QColor kSilver(0xC0, 0xC0, 0xC0);

// The entries of the password choice, each carrying its option.
void FillPasswordOptions(QComboBox* combo, const std::vector<PasswordOption>& options) {
  // Clearing first lets ShowUnitOptions replace the list. Each item's data is the option as an
  // int, which ChosenPasswordOption casts back.
  combo->clear();
  for (PasswordOption option : options) combo->addItem(PasswordOptionText(option), static_cast<int>(option));
}

}  // namespace

// Status fields are sunken panels whose background carries meaning; the colour is set later
// through SetTextBackground.
QLabel* MakeStaticText(const char* name, QWidget* parent) {
  auto* label = Named<QLabel>(name, parent);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setTextFormat(Qt::PlainText);  // texts from the unit are never markup
  // Without auto-fill a label does not paint its palette's Window colour, and SetTextBackground
  // would then have no visible effect.
  label->setAutoFillBackground(true);
  label->setMinimumHeight(Scaled(20));
  return label;
}

// Yellow and Red map to those Qt colours, and every other FirmwareColour value gives silver.
void SetTextBackground(QLabel* label, FirmwareColour colour) {
  QPalette p = label->palette();
  const QColor c = colour == FirmwareColour::Yellow ? QColor(Qt::yellow)
                   : colour == FirmwareColour::Red  ? QColor(Qt::red)
                                                    : kSilver;
  p.setColor(QPalette::Window, c);
  label->setPalette(p);
}

// An implausible value keeps its text but gets a red background. The hint becomes the tooltip, and
// an empty hint leaves no tooltip.
void ShowCheckedText(QLabel* label, const CheckedText& value) {
  label->setText(Q(value.text));
  SetTextBackground(label, value.Plausible() ? FirmwareColour::Silver : FirmwareColour::Red);
  label->setToolTip(Q(value.hint));
}

// ---------------------------------------------------------------------------------------------------

TFrameNotConnected::TFrameNotConnected(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameNotConnected1");
  Label1 = Named<QLabel>(
      "Label1", this,
      "Make sure you have a counter plugged in to your computer and click on the \"Auto-Detect\" "
      "button below, or choose your com port and click on \"Connect\".");
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignCenter);
  // The title stays hidden until ShowReason fills it.
  LabelTitle = Named<QLabel>("LabelTitle", this, "Operator Timed Out");
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  // The title is drawn at 1.4 times the frame's normal point size; for example, 9pt becomes
  // 12.6pt.
  bold.setPointSizeF(bold.pointSizeF() * 1.4);
  LabelTitle->setFont(bold);
  LabelTitle->setAlignment(Qt::AlignCenter);
  LabelTitle->setWordWrap(true);  // a longer reason keeps the panel its width
  // The width limit is what makes word wrap break a long title instead of widening the panel.
  LabelTitle->setMaximumWidth(Scaled(340));
  LabelTitle->hide();
  ButtonScan = Named<QPushButton>("ButtonScan", this, "Auto-Detect");
  ComboBoxComPort = new QComboBox(this);
  ComboBoxComPort->setObjectName("ComboBoxComPort");
  ComboBoxComPort->setMinimumWidth(Scaled(150));
  ButtonConnect = Named<QPushButton>("ButtonConnect", this, "Connect");
  ButtonAdvanced = Named<QPushButton>("ButtonAdvanced", this, "Advanced");
  // Nothing in this file shows or enables the Advanced button.
  ButtonAdvanced->hide();
  ButtonAdvanced->setEnabled(false);

  // The title sits over the instructions, followed by two rows centred by stretches on both sides.
  // The last stretch keeps everything at the top.
  auto* v = new QVBoxLayout(this);
  v->addWidget(LabelTitle);
  v->addWidget(Label1);
  auto* scan = new QHBoxLayout;
  scan->addStretch();
  scan->addWidget(ButtonScan);
  scan->addStretch();
  v->addLayout(scan);
  auto* port = new QHBoxLayout;
  port->addStretch();
  port->addWidget(ComboBoxComPort);
  port->addWidget(ButtonConnect);
  port->addWidget(ButtonAdvanced);
  port->addStretch();
  v->addLayout(port);
  v->addStretch();
}

// Both texts are HTML-escaped before they go into rich text, so a character such as < in a reason
// shows literally. The reason is set in normal weight at the frame's own size, which undoes the
// title's bold and 1.4 scale for that line.
void TFrameNotConnected::ShowReason(const QString& title, const QString& reason) {
  // pointSize() is -1 for a font given in pixels, and 9pt is used in that case.
  const int size = font().pointSize() > 0 ? font().pointSize() : 9;
  LabelTitle->setTextFormat(Qt::RichText);
  LabelTitle->setText(title.toHtmlEscaped() + "<br><span style=\"font-weight:normal; font-size:" +
                      QString::number(size) + "pt\">" + reason.toHtmlEscaped() + "</span>");
  LabelTitle->show();
}

// ---------------------------------------------------------------------------------------------------

TFrameGenericUnitInfo::TFrameGenericUnitInfo(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameGenericUnitInfo1");
  LabelConnectionDateTime = Named<QLabel>("LabelConnectionDateTime", this, "Connection Dates/Times");
  LabelUnitDateTime = Named<QLabel>("LabelUnitDateTime", this, "Unit");
  LabelPCDateTime = Named<QLabel>("LabelPCDateTime", this, "PC");
  LabelSN = Named<QLabel>("LabelSN", this, "s/n:");
  LabelID = Named<QLabel>("LabelID", this, "ID:");
  StaticTextUnitModel = MakeStaticText("StaticTextUnitModel", this);
  StaticTextUnitVersion = MakeStaticText("StaticTextUnitVersion", this);
  StaticTextUnitSerialNumber = MakeStaticText("StaticTextUnitSerialNumber", this);
  StaticTextUnitID = MakeStaticText("StaticTextUnitID", this);
  StaticTextUnitDate = MakeStaticText("StaticTextUnitDate", this);
  StaticTextUnitTime = MakeStaticText("StaticTextUnitTime", this);
  StaticTextPCDate = MakeStaticText("StaticTextPCDate", this);
  StaticTextPCTime = MakeStaticText("StaticTextPCTime", this);
  StaticTextUnitMode = MakeStaticText("StaticTextUnitMode", this);
  // The mode field is placed in the grid but stays hidden; Show never makes it visible.
  StaticTextUnitMode->hide();
  QFont bold = StaticTextUnitModel->font();
  bold.setBold(true);
  StaticTextUnitModel->setFont(bold);
  StaticTextUnitModel->setMinimumWidth(Scaled(200));
  StaticTextUnitID->setMinimumWidth(Scaled(150));
  for (QLabel* l : {StaticTextUnitVersion, StaticTextUnitDate, StaticTextUnitTime, StaticTextPCDate,
                    StaticTextPCTime})
    l->setAlignment(Qt::AlignCenter);

  // Four columns: labels sit in column 0, and values span columns 1 to 3. The stretch on columns 1
  // and 2 gives extra width to the date fields, while version and time keep column 3.
  auto* g = new QGridLayout(this);
  g->addWidget(StaticTextUnitModel, 0, 0, 1, 3);
  g->addWidget(StaticTextUnitVersion, 0, 3);
  g->addWidget(LabelSN, 1, 0);
  g->addWidget(StaticTextUnitSerialNumber, 1, 1, 1, 3);
  g->addWidget(LabelID, 2, 0);
  g->addWidget(StaticTextUnitID, 2, 1, 1, 3);
  g->addWidget(LabelConnectionDateTime, 3, 0, 1, 4);
  g->addWidget(LabelUnitDateTime, 4, 0);
  g->addWidget(StaticTextUnitDate, 4, 1, 1, 2);
  g->addWidget(StaticTextUnitTime, 4, 3);
  g->addWidget(LabelPCDateTime, 5, 0);
  g->addWidget(StaticTextPCDate, 5, 1, 1, 2);
  g->addWidget(StaticTextPCTime, 5, 3);
  g->addWidget(StaticTextUnitMode, 6, 0, 1, 4);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(2, 1);
}

// Model, serial, ID and PC date and time are copied as text only. The version also gets the view's
// colour and hint.
void TFrameGenericUnitInfo::Show(const DeviceInfoView& view) {
  StaticTextUnitModel->setText(Q(view.model));
  StaticTextUnitVersion->setText(Q(view.version));
  SetTextBackground(StaticTextUnitVersion, view.versionColour);
  StaticTextUnitVersion->setToolTip(Q(view.versionHint));
  StaticTextUnitSerialNumber->setText(Q(view.serial));
  StaticTextUnitID->setText(Q(view.unitId));
  StaticTextPCDate->setText(Q(view.pcDate));
  StaticTextPCTime->setText(Q(view.pcTime));
  for (QWidget* w :
       std::initializer_list<QWidget*>{LabelUnitDateTime, StaticTextUnitDate, StaticTextUnitTime})
    w->setVisible(view.clockShown);
  // Unit date and time are filled only while they are shown; while hidden they keep their last
  // text.
  if (view.clockShown) {
    ShowCheckedText(StaticTextUnitDate, view.unitDate);
    ShowCheckedText(StaticTextUnitTime, view.unitTime);
  }
}

// ---------------------------------------------------------------------------------------------------

TFrameAutomaticCounter::TFrameAutomaticCounter(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameAutomaticCounter1");
  FrameGenericUnitInfo1 = new TFrameGenericUnitInfo(this);
  PanelAdditionalUnitInfo = new QFrame(this);
  PanelAdditionalUnitInfo->setObjectName("PanelAdditionalUnitInfo");
  // The start and memory widgets below are children of this panel, not of the frame.
  QWidget* p = PanelAdditionalUnitInfo;
  LabelStartTime = Named<QLabel>("LabelStartTime", p, "Start Time");
  StaticTextStartTime = MakeStaticText("StaticTextStartTime", p);
  LabelStartDate = Named<QLabel>("LabelStartDate", p, "Start Date");
  StaticTextStartDate = MakeStaticText("StaticTextStartDate", p);
  LabelMemoryUsage = Named<QLabel>("LabelMemoryUsage", p, "Memory Usage");
  StaticTextMemoryUsage = MakeStaticText("StaticTextMemoryUsage", p);
  ProgressBarMemoryUsage = new QProgressBar(p);
  ProgressBarMemoryUsage->setObjectName("ProgressBarMemoryUsage");
  // The bar takes a percent from 0 to 100 and hides its own text. LabelMemoryUsageText shows the
  // view's text instead.
  ProgressBarMemoryUsage->setRange(0, 100);
  ProgressBarMemoryUsage->setTextVisible(false);
  LabelMemoryUsageText = Named<QLabel>("LabelMemoryUsageText", p);
  LabelMemoryUsageText->setAlignment(Qt::AlignCenter);
  for (QLabel* l : {StaticTextStartTime, StaticTextStartDate, StaticTextMemoryUsage})
    l->setAlignment(Qt::AlignCenter);

  auto* g = new QGridLayout(p);
  g->addWidget(LabelStartTime, 0, 0);
  g->addWidget(StaticTextStartTime, 0, 1);
  g->addWidget(LabelStartDate, 1, 0);
  g->addWidget(StaticTextStartDate, 1, 1);
  g->addWidget(LabelMemoryUsage, 2, 0);
  g->addWidget(StaticTextMemoryUsage, 2, 1);
  g->addWidget(ProgressBarMemoryUsage, 3, 0, 1, 2);
  g->addWidget(LabelMemoryUsageText, 4, 0, 1, 2);
  g->setColumnStretch(1, 1);
  auto* v = new QVBoxLayout(this);
  // With no margins, the embedded info frame lines up with this frame's own edges.
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(FrameGenericUnitInfo1);
  v->addWidget(PanelAdditionalUnitInfo);
  v->addStretch();
}

void TFrameAutomaticCounter::Show(const DeviceInfoView& view) {
  FrameGenericUnitInfo1->Show(view);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelStartTime, LabelStartDate, StaticTextStartTime,
                                                    StaticTextStartDate})
    w->setVisible(view.startShown);
  // The start time text is set even while startShown is false, unlike the unit clock fields.
  StaticTextStartTime->setText(Q(view.startTime));
  ShowCheckedText(StaticTextStartDate, view.startDate);
  ShowCheckedText(StaticTextMemoryUsage, view.memoryText);
  // The memory percent goes through ProgressView::BarPosition to become the bar's value.
  ProgressBarMemoryUsage->setValue(ProgressView{view.memory.percent, {}}.BarPosition());
  LabelMemoryUsageText->setText(Q(view.memory.text));
}

// ---------------------------------------------------------------------------------------------------

TFrameGenericDevice::TFrameGenericDevice(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameGenericDevice1");
  FrameGenericUnitInfo1 = new TFrameGenericUnitInfo(this);
  PanelNote = Named<QLabel>(
      "PanelNote", this,
      "<P align=\"center\">This device is supported by Larkspur Workbook for purposes of updating unit "
      "firmware.   If your device has a firmware update  available  you will see a red and yellow panel on "
      "the "
      "screen with a button to \"Update Unit\".</P>");
  PanelNote->setTextFormat(Qt::RichText);
  PanelNote->setWordWrap(true);
  PanelNote->setFrameStyle(QFrame::Panel | QFrame::Raised);
  PanelNote->setMargin(Scaled(6));
  // The panel takes its size from its frames: a wrapped note needs its height for a fixed width.
  PanelNote->setFixedWidth(Scaled(300));
  // heightForWidth depends on the text, wrap and margin set above, so it must come after them.
  // Four scaled pixels are added on top.
  PanelNote->setMinimumHeight(PanelNote->heightForWidth(Scaled(300)) + Scaled(4));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(FrameGenericUnitInfo1);
  v->addWidget(PanelNote);
  v->addStretch();
}

// ---------------------------------------------------------------------------------------------------

TFrameAutomaticCounterLiveView::TFrameAutomaticCounterLiveView(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameAutomaticCounterLiveView1");
  LabelAHits = Named<QLabel>("LabelAHits", this, "A Hits");
  LabelBHits = Named<QLabel>("LabelBHits", this, "B Hits");
  LabelCHits = Named<QLabel>("LabelCHits", this, "C Hits");
  LabelDHits = Named<QLabel>("LabelDHits", this, "D Hits");
  StaticTextAHits = MakeStaticText("StaticTextAHits", this);
  StaticTextBHits = MakeStaticText("StaticTextBHits", this);
  StaticTextCHits = MakeStaticText("StaticTextCHits", this);
  StaticTextDHits = MakeStaticText("StaticTextDHits", this);
  ButtonRestartLive = Named<QPushButton>("ButtonRestartLive", this, "Restart Live View");
  ButtonLeaveLive = Named<QPushButton>("ButtonLeaveLive", this, "Leave Live View");
  // Leave Live View starts hidden, and nothing in this file shows it.
  ButtonLeaveLive->hide();
  LabelUnitLost = Named<QLabel>("LabelUnitLost", this,
                                "Live view ended: the unit was disconnected. The counts shown are the last "
                                "ones it sent.");
  LabelUnitLost->setWordWrap(true);
  LabelUnitLost->setAlignment(Qt::AlignCenter);
  QFont bold = LabelUnitLost->font();
  bold.setBold(true);
  LabelUnitLost->setFont(bold);
  // The lost-unit message is bold dark red and stays hidden until ShowUnitLost.
  QPalette warning = LabelUnitLost->palette();
  warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
  LabelUnitLost->setPalette(warning);
  LabelUnitLost->hide();
  auto* g = new QGridLayout(this);
  const QLabel* labels[] = {LabelAHits, LabelBHits, LabelCHits, LabelDHits};
  QLabel* texts[] = {StaticTextAHits, StaticTextBHits, StaticTextCHits, StaticTextDHits};
  // Row 0 holds the channel names and row 1 their counts, in columns 0 to 3. Below them, each
  // button spans two columns and the lost message spans all four.
  for (int i = 0; i < 4; ++i) {
    g->addWidget(const_cast<QLabel*>(labels[i]), 0, i, Qt::AlignHCenter);
    texts[i]->setAlignment(Qt::AlignCenter);
    texts[i]->setMinimumWidth(Scaled(70));
    g->addWidget(texts[i], 1, i);
  }
  g->addWidget(ButtonRestartLive, 2, 0, 1, 2);
  g->addWidget(ButtonLeaveLive, 2, 2, 1, 2);
  g->addWidget(LabelUnitLost, 3, 0, 1, 4);
}

// Only exactly four channels show C and D; any other count, such as 2, hides them. A and B are
// left as they are.
void TFrameAutomaticCounterLiveView::ShowChannels(int channels) {
  const bool four = channels == 4;
  for (QWidget* w : std::initializer_list<QWidget*>{LabelCHits, LabelDHits, StaticTextCHits, StaticTextDHits})
    w->setVisible(four);
}

// At most four texts are written, in channel order. With only two texts, C and D keep whatever
// they showed before.
void TFrameAutomaticCounterLiveView::ShowCounts(const DeviceData& unit) {
  const std::vector<std::string> counts = LiveCountTexts(unit);
  QLabel* texts[] = {StaticTextAHits, StaticTextBHits, StaticTextCHits, StaticTextDHits};
  for (size_t i = 0; i < counts.size() && i < 4; ++i) texts[i]->setText(Q(counts[i]));
}

// The restart button is hidden while the message is shown. HideUnitLost hides only the message and
// leaves the button as it is.
void TFrameAutomaticCounterLiveView::ShowUnitLost() {
  ButtonRestartLive->hide();
  LabelUnitLost->show();
}

void TFrameAutomaticCounterLiveView::HideUnitLost() {
  LabelUnitLost->hide();
}

// This frame gets only an object name, with no child widgets or layout.
TFrameDatabaseView::TFrameDatabaseView(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameDatabaseView1");
}

// ---------------------------------------------------------------------------------------------------

TFrameAutomaticCounterConfiguration::TFrameAutomaticCounterConfiguration(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameAutomaticCounterConfiguration1");
  LabelUnitID = Named<QLabel>("LabelUnitID", this, "Unit ID:");
  EditUnitID = Named<QLineEdit>("EditUnitID", this);
  LabelDwell = Named<QLabel>("LabelDwell", this, "Dwell:");
  EditDwell = Named<QLineEdit>("EditDwell", this);
  EditDwell->setMaximumWidth(Scaled(60));
  LabelDwellUnits = Named<QLabel>("LabelDwellUnits", this, "ms");
  LabelDwellNotes =
      Named<QLabel>("LabelDwellNotes", this,
                    "This dwell configures the units hardware.  We do not recommend changing this from "
                    "30ms!");
  LabelDwellNotes->setWordWrap(true);
  ButtonSave = Named<QPushButton>("ButtonSave", this, "Save");
  ButtonCancel = Named<QPushButton>("ButtonCancel", this, "Cancel");

  // The password panel and its entry sub-panel hold their own children. The whole panel stays
  // hidden until ShowUnitOptions asks for it.
  AdvPanelPasswords = new QFrame(this);
  AdvPanelPasswords->setObjectName("AdvPanelPasswords");
  AdvPanelPasswords->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  QWidget* pw = AdvPanelPasswords;
  LabelPasswordStatusPrompt =
      Named<QLabel>("LabelPasswordStatusPrompt", pw, "Unit passwords are currently: ");
  LabelPasswordStatus = Named<QLabel>("LabelPasswordStatus", pw);
  QFont bold = LabelPasswordStatus->font();
  bold.setBold(true);
  LabelPasswordStatus->setFont(bold);
  ComboBoxPasswordOptions = new QComboBox(pw);
  ComboBoxPasswordOptions->setObjectName("ComboBoxPasswordOptions");
  // These two options fill the combo only until ShowUnitOptions replaces them with the view's
  // list.
  FillPasswordOptions(ComboBoxPasswordOptions, {PasswordOption::LeaveDisabled, PasswordOption::Enable});
  LabelPasswordHelp = Named<QLabel>("LabelPasswordHelp", pw);
  LabelPasswordHelp->setWordWrap(true);
  LabelPasswordHelp->setTextFormat(Qt::PlainText);
  AdvPanelPasswordEntry = new QFrame(pw);
  AdvPanelPasswordEntry->setObjectName("AdvPanelPasswordEntry");
  QWidget* pe = AdvPanelPasswordEntry;
  LabelWorkingPassword = Named<QLabel>("LabelWorkingPassword", pe, "New working password:");
  EditWorkingPassword = Named<QLineEdit>("EditWorkingPassword", pe);
  LabelAdminPassword = Named<QLabel>("LabelAdminPassword", pe, "New admin password:");
  EditAdminPassword = Named<QLineEdit>("EditAdminPassword", pe);
  // The entry fields stay hidden until the chosen option asks for them.
  AdvPanelPasswordEntry->hide();
  // activated fires only on a user's choice, not on setCurrentIndex. Code that changes the
  // selection therefore calls ComboBoxPasswordOptionsChange itself.
  connect(ComboBoxPasswordOptions, &QComboBox::activated, this,
          &TFrameAutomaticCounterConfiguration::ComboBoxPasswordOptionsChange);

  auto* entry = new QGridLayout(pe);
  entry->setContentsMargins(0, 0, 0, 0);
  entry->addWidget(LabelWorkingPassword, 0, 0);
  entry->addWidget(EditWorkingPassword, 0, 1);
  entry->addWidget(LabelAdminPassword, 1, 0);
  entry->addWidget(EditAdminPassword, 1, 1);
  auto* pv = new QVBoxLayout(pw);
  auto* status = new QHBoxLayout;
  status->addWidget(LabelPasswordStatusPrompt);
  status->addWidget(LabelPasswordStatus);
  status->addStretch();
  pv->addLayout(status);
  pv->addWidget(ComboBoxPasswordOptions);
  pv->addWidget(LabelPasswordHelp);
  pv->addWidget(AdvPanelPasswordEntry);

  // This grid has no parent until addLayout below adopts it. Column 2 stretches, so the units
  // label and the unit ID field take the extra width.
  auto* g = new QGridLayout;
  g->addWidget(LabelUnitID, 0, 0);
  g->addWidget(EditUnitID, 0, 1, 1, 2);
  g->addWidget(LabelDwell, 1, 0);
  g->addWidget(EditDwell, 1, 1);
  g->addWidget(LabelDwellUnits, 1, 2);
  g->addWidget(LabelDwellNotes, 2, 0, 1, 3);
  g->setColumnStretch(2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(g);
  v->addWidget(AdvPanelPasswords);
  v->addLayout(buttons);
  v->addStretch();
  setMinimumWidth(Scaled(360));
  // The frame starts with dwell and passwords hidden, and with the help matching the first option,
  // which addItem made current.
  HideUnitOptions();
  ComboBoxPasswordOptionsChange();
}

void TFrameAutomaticCounterConfiguration::HideUnitOptions() {
  for (QWidget* w : std::initializer_list<QWidget*>{LabelDwell, EditDwell, LabelDwellUnits, LabelDwellNotes,
                                                    AdvPanelPasswords})
    w->hide();
}

// The dwell text is written only when dwell is shown. When the passwords panel is hidden, its
// contents are left untouched.
void TFrameAutomaticCounterConfiguration::ShowUnitOptions(const DeviceInfoView& view) {
  for (QWidget* w : std::initializer_list<QWidget*>{LabelDwell, EditDwell, LabelDwellUnits, LabelDwellNotes})
    w->setVisible(view.dwellShown);
  if (view.dwellShown) EditDwell->setText(Q(view.dwellText));
  AdvPanelPasswords->setVisible(view.passwordsShown);
  if (!view.passwordsShown) return;
  LabelPasswordStatus->setText(Q(view.passwordStatus));
  FillPasswordOptions(ComboBoxPasswordOptions, view.passwordItems);
  // Selecting the first item does not emit activated, so the explicit call after it updates the
  // help and entry fields.
  ComboBoxPasswordOptions->setCurrentIndex(0);
  ComboBoxPasswordOptionsChange();
}

// With no item selected, currentData is invalid and the choice reads as LeaveUnchanged.
PasswordOption TFrameAutomaticCounterConfiguration::ChosenPasswordOption() const {
  const QVariant option = ComboBoxPasswordOptions->currentData();
  return option.isValid() ? static_cast<PasswordOption>(option.toInt()) : PasswordOption::LeaveUnchanged;
}

void TFrameAutomaticCounterConfiguration::ComboBoxPasswordOptionsChange() {
  // An empty combo has index -1, and the help and entry fields then keep what they last showed.
  if (ComboBoxPasswordOptions->currentIndex() < 0) return;
  const PasswordOptionView option = PasswordOptionFor(ChosenPasswordOption());
  LabelPasswordHelp->setText(Q(option.help));
  LabelPasswordHelp->setVisible(option.helpShown);
  AdvPanelPasswordEntry->setVisible(option.entryShown);
  // While the entry panel is hidden, the individual fields keep their previous visibility inside
  // it.
  if (!option.entryShown) return;
  LabelWorkingPassword->setVisible(option.workingShown);
  EditWorkingPassword->setVisible(option.workingShown);
  LabelAdminPassword->setVisible(option.adminShown);
  EditAdminPassword->setVisible(option.adminShown);
}

// ---------------------------------------------------------------------------------------------------

namespace {

// The column count follows the headers. Columns size to their contents, every edit trigger opens a
// cell for editing, and rows are 22 scaled pixels high.
QTableWidget* MakeGrid(const char* name, QWidget* parent, const QStringList& headers, int rows) {
  auto* grid = Named<QTableWidget>(name, parent, rows, static_cast<int>(headers.size()));
  grid->setHorizontalHeaderLabels(headers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid->verticalHeader()->setDefaultSectionSize(Scaled(22));
  return grid;
}

// Each call puts a new item in the cell. The table owns it and drops any item that was there
// before.
void SetCell(QTableWidget* grid, int row, int column, unsigned value) {
  grid->setItem(row, column, new QTableWidgetItem(QString::number(value)));
}

}  // namespace

TFrameHPGTables::TFrameHPGTables(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameHPGTables1");
  Label1 = Named<QLabel>("Label1", this, "Patterns");
  QStringList patterns = {"#", "Hose Config", "Pacing"};
  // Fifteen pairs after the three leading headers give the patterns grid 33 columns.
  for (int i = 0; i < 15; ++i) patterns << "Veh #" << "Speed";
  AdvStringGridPatterns = MakeGrid("AdvStringGridPatterns", this, patterns, DeviceData::kGeneratorPatterns);
  Label2 = Named<QLabel>("Label2", this, "Vehicles");
  QStringList vehicles = {"#", "Class", "Axles"};
  // Nine spacing columns after the three leading headers make 12 columns.
  for (int i = 1; i <= 9; ++i) vehicles << QString("Spacing %1").arg(i);
  AdvStringGridVehicles = MakeGrid("AdvStringGridVehicles", this, vehicles, DeviceData::kGeneratorVehicles);
  // The vehicles grid and its label are built and filled, but nothing in this file shows them.
  Label2->hide();
  AdvStringGridVehicles->hide();
  ButtonSave = Named<QPushButton>("ButtonSave", this, "Save");
  ButtonCancel = Named<QPushButton>("ButtonCancel", this, "Cancel");
  BitmapButtonResetToDefaults = Named<QPushButton>("BitmapButtonResetToDefaults", this, "Reset To Defaults");
  // Reset To Defaults is hidden as well.
  BitmapButtonResetToDefaults->hide();
  AdvStringGridPatterns->setMinimumSize(Scaled(900), Scaled(400));

  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  v->addWidget(AdvStringGridPatterns, 1);
  v->addWidget(Label2);
  v->addWidget(AdvStringGridVehicles, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitmapButtonResetToDefaults);
  buttons->addStretch();
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  v->addLayout(buttons);
}

void TFrameHPGTables::FillTables(const DeviceData& unit) {
  // clearContents drops the items but keeps the headers. The row count is then reset in case it
  // was changed.
  AdvStringGridPatterns->clearContents();
  AdvStringGridPatterns->setRowCount(DeviceData::kGeneratorPatterns);
  for (int i = 0; i < DeviceData::kGeneratorPatterns; ++i) {
    const uint8_t* r = unit.GeneratorPatternTable[i];
    // Column 0 is the 1-based row number, and column c shows byte c-1 of the row. Byte 0 therefore
    // lands under Hose Config.
    SetCell(AdvStringGridPatterns, i, 0, i + 1);
    for (int c = 1; c < kPatternColumns; ++c) SetCell(AdvStringGridPatterns, i, c, r[c - 1]);
  }
  AdvStringGridVehicles->clearContents();
  AdvStringGridVehicles->setRowCount(DeviceData::kGeneratorVehicles);
  for (int i = 0; i < DeviceData::kGeneratorVehicles; ++i) {
    const uint8_t* r = unit.GeneratorVehicleTable[i];
    // The vehicles grid follows the same layout: the row number first, then byte 0 under Class.
    SetCell(AdvStringGridVehicles, i, 0, i + 1);
    for (int c = 1; c < kVehicleColumns; ++c) SetCell(AdvStringGridVehicles, i, c, r[c - 1]);
  }
}

}  // namespace lwb
