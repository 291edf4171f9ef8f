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

QBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) row->addWidget(w);
  row->addStretch(1);
  return row;
}

CommonPanel BuildCommonPanel(QWidget* parent, const char* speedNote, bool speedUnitLabel) {
  CommonPanel c{};
  c.Panel = new QFrame(parent);
  c.Panel->setObjectName("PanelCommon");
  c.Panel->setStyleSheet("QFrame#PanelCommon { background: white; }");
  auto* grid = new QGridLayout(c.Panel);
  c.LabelLocation = Named<QLabel>("LabelLocation", c.Panel, "Location");
  c.EditLocation = Named<QLineEdit>("EditLocation", c.Panel);
  c.EditLocation->setMaxLength(127);
  c.LabelComments = Named<QLabel>("LabelComments", c.Panel, "Comments");
  c.EditComments = Named<QLineEdit>("EditComments", c.Panel);
  c.EditComments->setMaxLength(127);
  c.LabelPostedSpeed = Named<QLabel>("LabelPostedSpeed", c.Panel, "Posted Speed");
  c.EditPostedSpeed = Named<QLineEdit>("EditPostedSpeed", c.Panel);
  c.EditPostedSpeed->setMaxLength(3);
  c.EditPostedSpeed->setFixedWidth(Scaled(50));
  c.LabelSpeedUnits = speedUnitLabel ? Named<QLabel>("LabelSpeedUnits", c.Panel, "MPH") : nullptr;
  c.LabelPostedSpeedNote = Named<QLabel>("LabelPostedSpeedNote", c.Panel, speedNote);
  grid->addWidget(c.LabelLocation, 0, 0);
  grid->addWidget(c.EditLocation, 0, 1);
  grid->addWidget(c.LabelComments, 1, 0);
  grid->addWidget(c.EditComments, 1, 1);
  grid->addWidget(c.LabelPostedSpeed, 2, 0);
  if (c.LabelSpeedUnits)
    grid->addLayout(Row({c.EditPostedSpeed, c.LabelSpeedUnits, c.LabelPostedSpeedNote}), 2, 1);
  else
    grid->addLayout(Row({c.EditPostedSpeed, c.LabelPostedSpeedNote}), 2, 1);
  grid->setColumnStretch(1, 1);
  return c;
}

SpacingControls BuildSpacingControls(QWidget* parent) {
  SpacingControls s{};
  s.LabelMeasure = Named<QLabel>("LabelMeasure", parent, "Measure");
  s.ComboBoxMeasure = new QComboBox(parent);
  s.ComboBoxMeasure->setObjectName("ComboBoxMeasure");
  s.ComboBoxMeasure->addItems({"English", "Metric"});
  s.LabelClassMode = Named<QLabel>("LabelClassMode", parent, "Classification Scheme");
  s.ComboBoxClassScheme = new QComboBox(parent);
  s.ComboBoxClassScheme->setObjectName("ComboBoxClassScheme");
  s.ComboBoxClassScheme->setMinimumWidth(Scaled(200));
  s.LabelHoseSpacing = Named<QLabel>("LabelHoseSpacing", parent, "Hose Spacing");
  s.EditHoseSpacing = Named<QLineEdit>("EditHoseSpacing", parent);
  s.EditHoseSpacing->setFixedWidth(Scaled(60));
  s.LabelUnits = Named<QLabel>("LabelUnits", parent, "inches");
  s.CheckBoxSpacingUnknown = new QCheckBox("Spacing Unknown or Axle Hits Only", parent);
  s.CheckBoxSpacingUnknown->setObjectName("CheckBoxSpacingUnknown");
  s.ButtonAxlesPerVehicle = new TBitmapButton("Edit Axles/Vehicle", parent);
  s.ButtonAxlesPerVehicle->setObjectName("ButtonAxlesPerVehicle");
  return s;
}

void PlaceSpacingControls(QGridLayout* grid, const SpacingControls& s) {
  grid->addWidget(s.LabelMeasure, 0, 0);
  grid->addWidget(s.ComboBoxMeasure, 0, 1);
  grid->addWidget(s.LabelClassMode, 0, 2);
  grid->addWidget(s.ComboBoxClassScheme, 0, 3, 1, 3);
  grid->addWidget(s.LabelHoseSpacing, 1, 0);
  grid->addLayout(Row({s.EditHoseSpacing, s.LabelUnits}), 1, 1);
  grid->addWidget(s.CheckBoxSpacingUnknown, 1, 2, 1, 2);
  grid->addWidget(s.ButtonAxlesPerVehicle, 1, 4, 1, 2);
}

FactorsPage BuildFactorsPage(QWidget* parent, const char* backCaption) {
  static constexpr const char* kLabels[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kEdits[7] = {"EditSun", "EditMon", "EditTue", "EditWed",
                                            "EditThu", "EditFri", "EditSat"};
  FactorsPage f{};
  f.Panel = new QFrame(parent);
  f.Panel->setObjectName("AdvPanelCorrectionFactors");
  auto* box = new QVBoxLayout(f.Panel);
  f.Title = Named<QLabel>("LabelCorrectionTitle", f.Panel, "Axle Correction Factors");
  QFont bold = f.Title->font();
  bold.setBold(true);
  f.Title->setFont(bold);
  f.Note =
      Named<QLabel>("LabelCorrectionNote", f.Panel, "(average # of axles/vehicle for each day of the week)");
  box->addWidget(f.Title);
  box->addWidget(f.Note);
  auto* days = new QGridLayout;
  for (int d = 0; d < 7; ++d) {
    days->addWidget(Named<QLabel>(kLabels[d], f.Panel, kLabels[d]), 0, d, Qt::AlignHCenter);
    f.Days[static_cast<size_t>(d)] = Named<QLineEdit>(kEdits[d], f.Panel);
    f.Days[static_cast<size_t>(d)]->setFixedWidth(Scaled(50));
    days->addWidget(f.Days[static_cast<size_t>(d)], 1, d);
  }
  days->setColumnStretch(7, 1);
  box->addLayout(days);
  f.Back = new TBitmapButton(backCaption, f.Panel);
  f.Back->setObjectName("ButtonBackToClassSpacing");
  box->addLayout(Row({f.Back}));
  return f;
}

ButtonRow BuildButtonRow(QWidget* parent) {
  ButtonRow b{};
  b.Panel = new QFrame(parent);
  b.Panel->setObjectName("PanelButtons");
  auto* row = new QHBoxLayout(b.Panel);
  row->addStretch(1);
  b.Cancel = new TColorButton("Cancel", b.Panel);
  b.Cancel->setObjectName("ButtonCancel");
  b.Save = new TColorButton("Continue", b.Panel);
  b.Save->setObjectName("ButtonSave");
  for (TColorButton* button : {b.Cancel, b.Save}) {
    button->setMinimumWidth(Scaled(90));
    row->addWidget(button);
  }
  return b;
}

void FillSchemeCombo(QComboBox* combo, const SchemeChoice& choice) {
  combo->clear();
  for (const SchemeItem& item : choice.Items) combo->addItem(QString::fromStdString(item.Text), item.Value);
  combo->setCurrentIndex(choice.Selected);
}

int SelectedSchemeIndex(const QComboBox* combo) {
  if (combo->currentIndex() < 0) return -1;
  return combo->currentData().toInt() - 1;
}

void SetSpacingControlsEnabled(QLineEdit* spacing, std::initializer_list<QWidget*> others, bool enabled) {
  spacing->setEnabled(enabled);
  QPalette p = spacing->palette();
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  spacing->setPalette(p);
  for (QWidget* w : others) w->setEnabled(enabled);
}

void RaiseToMinimum(std::initializer_list<QLineEdit*> edits, int minimum) {
  for (QLineEdit* e : edits)
    if (ParseWhole(e->text().toStdString()) < minimum) e->setText(QString::number(minimum));
}

bool ReadAxleFactors(const std::array<QLineEdit*, 7>& edits, platform::UiServices& ui,
                     std::array<float, 7>& out) {
  for (size_t d = 0; d < 7; ++d) {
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
    if (text.size() > 127) text.resize(127);
    std::memset(field, 0, 128);
    std::memcpy(field, text.data(), text.size());
  };
  store(settings.Location, location);
  store(settings.Comments, comments);
}

}  // namespace lwb
