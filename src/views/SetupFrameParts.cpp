/*
 * Builds the widgets the two study setup frames share into one SetupControls, and supplies the
 * small load and save steps that read or fill them. The build steps must run in order.
 * BuildCommonPanel comes first, then BuildClassSpacingPage, whose returned grid goes to
 * BuildSpacingControls. BuildFactorsPage follows, because it adds its page to the layout
 * PanelTimestamp got in BuildClassSpacingPage, and BuildButtonRow comes last. On Continue, the
 * check helpers show a warning through UiServices and return false so that the frame stops.
 */
#include "views/SetupFrameParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstring>

#include "platform/Text.h"
#include "platform/UiServices.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorButton.h"
#include "widgets/ScreenScale.h"

namespace lwb {

using namespace setupmodel;

// Zero margins let the row sit flush in a grid cell, and the trailing stretch pushes the widgets
// left. The layout is returned without a parent, so the caller's addLayout has to take it.
QBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) row->addWidget(w);
  row->addStretch(1);
  return row;
}

void BuildCommonPanel(SetupControls& c, QWidget* parent, const char* speedNote, bool speedUnitLabel) {
  c.PanelCommon = Named<QFrame>("PanelCommon", parent);
  // The "#PanelCommon" selector matches by object name, so only this frame turns white and not the
  // QFrames inside it.
  c.PanelCommon->setStyleSheet("QFrame#PanelCommon { background: white; }");
  QWidget* panel = c.PanelCommon;
  auto* grid = new QGridLayout(panel);
  c.LabelLocation = Named<QLabel>("LabelLocation", panel, "Location");
  c.EditLocation = Named<QLineEdit>("EditLocation", panel);
  // The 127-character limit matches what StoreTexts keeps in the 128-byte settings fields.
  c.EditLocation->setMaxLength(127);
  c.LabelComments = Named<QLabel>("LabelComments", panel, "Comments");
  c.EditComments = Named<QLineEdit>("EditComments", panel);
  c.EditComments->setMaxLength(127);
  c.LabelPostedSpeed = Named<QLabel>("LabelPostedSpeed", panel, "Posted Speed");
  c.EditPostedSpeed = Named<QLineEdit>("EditPostedSpeed", panel);
  c.EditPostedSpeed->setMaxLength(3);
  c.EditPostedSpeed->setFixedWidth(Scaled(50));
  // When speedUnitLabel is false the pointer stays null, and the row below is built without it.
  c.LabelSpeedUnits = speedUnitLabel ? Named<QLabel>("LabelSpeedUnits", panel, "MPH") : nullptr;
  c.LabelPostedSpeedNote = Named<QLabel>("LabelPostedSpeedNote", panel, speedNote);
  grid->addWidget(c.LabelLocation, 0, 0);
  grid->addWidget(c.EditLocation, 0, 1);
  grid->addWidget(c.LabelComments, 1, 0);
  grid->addWidget(c.EditComments, 1, 1);
  grid->addWidget(c.LabelPostedSpeed, 2, 0);
  if (c.LabelSpeedUnits)
    grid->addLayout(Row({c.EditPostedSpeed, c.LabelSpeedUnits, c.LabelPostedSpeedNote}), 2, 1);
  else
    grid->addLayout(Row({c.EditPostedSpeed, c.LabelPostedSpeedNote}), 2, 1);
  // The edit column takes all the spare width.
  grid->setColumnStretch(1, 1);
}

// PanelTimestamp stacks its pages in a vertical layout. The returned grid is where the frame adds
// its own rows under the spacing controls.
QGridLayout* BuildClassSpacingPage(SetupControls& c, QWidget* parent) {
  c.PanelTimestamp = Named<QFrame>("PanelTimestamp", parent);
  auto* pages = new QVBoxLayout(c.PanelTimestamp);
  c.AdvPanelClassSpacing = Named<QFrame>("AdvPanelClassSpacing", c.PanelTimestamp);
  pages->addWidget(c.AdvPanelClassSpacing);
  return new QGridLayout(c.AdvPanelClassSpacing);
}

void BuildSpacingControls(SetupControls& c, QGridLayout* grid) {
  // This relies on BuildClassSpacingPage having set AdvPanelClassSpacing.
  QWidget* page = c.AdvPanelClassSpacing;
  c.LabelMeasure = Named<QLabel>("LabelMeasure", page, "Measure");
  c.ComboBoxMeasure = Named<QComboBox>("ComboBoxMeasure", page);
  c.ComboBoxMeasure->addItems({"English", "Metric"});
  c.LabelClassMode = Named<QLabel>("LabelClassMode", page, "Classification Scheme");
  c.ComboBoxClassScheme = Named<QComboBox>("ComboBoxClassScheme", page);
  c.ComboBoxClassScheme->setMinimumWidth(Scaled(200));
  c.LabelHoseSpacing = Named<QLabel>("LabelHoseSpacing", page, "Hose Spacing");
  c.EditHoseSpacing = Named<QLineEdit>("EditHoseSpacing", page);
  c.EditHoseSpacing->setFixedWidth(Scaled(60));
  c.LabelUnits = Named<QLabel>("LabelUnits", page, "inches");
  c.CheckBoxSpacingUnknown =
      Named<QCheckBox>("CheckBoxSpacingUnknown", page, "Spacing Unknown or Axle Hits Only");
  c.ButtonAxlesPerVehicle = Named<TBitmapButton>("ButtonAxlesPerVehicle", page, "Edit Axles/Vehicle");
  grid->addWidget(c.LabelMeasure, 0, 0);
  grid->addWidget(c.ComboBoxMeasure, 0, 1);
  grid->addWidget(c.LabelClassMode, 0, 2);
  // The scheme combo spans columns 3 to 5.
  grid->addWidget(c.ComboBoxClassScheme, 0, 3, 1, 3);
  grid->addWidget(c.LabelHoseSpacing, 1, 0);
  grid->addLayout(Row({c.EditHoseSpacing, c.LabelUnits}), 1, 1);
  grid->addWidget(c.CheckBoxSpacingUnknown, 1, 2, 1, 2);
  grid->addWidget(c.ButtonAxlesPerVehicle, 1, 4, 1, 2);
}

void BuildFactorsPage(SetupControls& c, const char* backCaption) {
  static constexpr const char* kLabels[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kEdits[7] = {"EditSun", "EditMon", "EditTue", "EditWed",
                                            "EditThu", "EditFri", "EditSat"};
  c.AdvPanelCorrectionFactors = Named<QFrame>("AdvPanelCorrectionFactors", c.PanelTimestamp);
  QWidget* page = c.AdvPanelCorrectionFactors;
  auto* box = new QVBoxLayout(page);
  c.LabelCorrectionTitle = Named<QLabel>("LabelCorrectionTitle", page, "Axle Correction Factors");
  QFont bold = c.LabelCorrectionTitle->font();
  bold.setBold(true);
  c.LabelCorrectionTitle->setFont(bold);
  c.LabelCorrectionNote =
      Named<QLabel>("LabelCorrectionNote", page, "(average # of axles/vehicle for each day of the week)");
  box->addWidget(c.LabelCorrectionTitle);
  box->addWidget(c.LabelCorrectionNote);
  auto* days = new QGridLayout;
  for (size_t d = 0; d < 7; ++d) {
    days->addWidget(Named<QLabel>(kLabels[d], page, kLabels[d]), 0, static_cast<int>(d), Qt::AlignHCenter);
    c.DayEdits[d] = Named<QLineEdit>(kEdits[d], page);
    c.DayEdits[d]->setFixedWidth(Scaled(50));
    days->addWidget(c.DayEdits[d], 1, static_cast<int>(d));
  }
  days->setColumnStretch(7, 1);
  box->addLayout(days);
  c.ButtonBackToClassSpacing = Named<TBitmapButton>("ButtonBackToClassSpacing", page, backCaption);
  box->addLayout(Row({c.ButtonBackToClassSpacing}));
  // The factor page is appended under the class-spacing page and hidden, so only the first page
  // shows until the frame swaps them.
  c.PanelTimestamp->layout()->addWidget(page);
  page->hide();
}

void BuildButtonRow(SetupControls& c, QWidget* parent) {
  c.PanelButtons = Named<QFrame>("PanelButtons", parent);
  auto* row = new QHBoxLayout(c.PanelButtons);
  row->addStretch(1);
  c.ButtonCancel = Named<TColorButton>("ButtonCancel", c.PanelButtons, "Cancel");
  c.ButtonSave = Named<TColorButton>("ButtonSave", c.PanelButtons, "Continue");
  // The stretch comes first, so Cancel and then Continue sit at the right edge.
  for (TColorButton* button : {c.ButtonCancel, c.ButtonSave}) {
    button->setMinimumWidth(Scaled(90));
    row->addWidget(button);
  }
}

bool SpeedAndSpacingAccepted(platform::UiServices& ui, bool speedValid, bool spacingValid) {
  // Speed is checked before spacing, so when both are invalid only the speed message appears.
  const char* message = !speedValid ? kSpeedMessage : !spacingValid ? kSpacingMessage : nullptr;
  if (message == nullptr) return true;
  ui.ShowMessage(message, !speedValid ? kSpeedCaption : kSpacingCaption, platform::MessageButtons::Ok,
                 platform::MessageIcon::Warning);
  return false;
}

void FillSchemeCombo(QComboBox* combo, const SchemeChoice& choice) {
  combo->clear();
  // Each item's Value is attached as its data, and SelectedSchemeIndex later reads it back.
  for (const SchemeItem& item : choice.Items) combo->addItem(QString::fromStdString(item.Text), item.Value);
  combo->setCurrentIndex(choice.Selected);
}

int SelectedSchemeIndex(const QComboBox* combo) {
  // With no selection the data is not read. Otherwise an attached value of 3 gives index 2, and a
  // value of 0 gives -1, the stored scheme.
  if (combo->currentIndex() < 0) return -1;
  return combo->currentData().toInt() - 1;
}

void SetSpacingControlsEnabled(QLineEdit* spacing, std::initializer_list<QWidget*> others, bool enabled) {
  spacing->setEnabled(enabled);
  QPalette p = spacing->palette();
  // The disabled background is silver, and the text gets a darker grey so it stays readable.
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  // The spacing stays readable on silver: the desktop's usual disabled grey is nearly silver itself.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6D, 0x6D, 0x6D));
  spacing->setPalette(p);
  for (QWidget* w : others) w->setEnabled(enabled);
}

void RaiseToMinimum(std::initializer_list<QLineEdit*> edits, int minimum) {
  for (QLineEdit* e : edits)
    if (ParseWhole(e->text().toStdString()) < minimum) e->setText(QString::number(minimum));
}

// Reading stops at the first refused day. The days before it are already in out, and the later
// ones are left untouched. The message gets the day's position, with 0 for EditSun.
bool ReadAxleFactors(const std::array<QLineEdit*, 7>& edits, platform::UiServices& ui,
                     std::array<float, 7>& out) {
  for (size_t d = 0; d < 7; ++d) {
    // The factor is read with setupmodel's AxleFactorFromText, which can refuse a text.
    const auto factor = AxleFactorFromText(edits[d]->text().toStdString());
    if (!factor) {
      ui.ShowMessage(AxleMessage(static_cast<int>(d)), kAxleCaption, platform::MessageButtons::Ok,
                     platform::MessageIcon::Warning);
      return false;
    }
    out[d] = *factor;
  }
  return true;
}

void StoreTexts(GenericDeviceSettings& settings, const QLineEdit* location, const QLineEdit* comments) {
  auto store = [](char* field, const QLineEdit* edit) {
    std::string text = platform::Utf8ToCp1252(edit->text().toStdString());
    // The cut is made on the 8-bit text, so at most 127 bytes are kept.
    if (text.size() > 127) text.resize(127);
    // Zeroing all 128 bytes first leaves no old bytes behind and keeps the text terminated.
    std::memset(field, 0, 128);
    std::memcpy(field, text.data(), text.size());
  };
  store(settings.Location, location);
  store(settings.Comments, comments);
}

}  // namespace lwb
