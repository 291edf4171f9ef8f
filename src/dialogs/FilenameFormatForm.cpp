/*
 * Builds the custom file-name format dialog: the template editor with its direction and type texts
 * on the left, a grid of tag help on the right, and a live sample name underneath. Every edit a
 * user makes goes through one slot that writes a single field of `Template` and then calls
 * UpdateSampleFilename, so the sample always shows what `Template` holds. Each time the dialog is
 * shown, FormShow copies `Template` into the controls before the base show event runs. The setters
 * it uses emit none of the connected signals, so loading never writes back into `Template`.
 */
#include "dialogs/FilenameFormatForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "widgets/Named.h"

namespace lwb {

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Converts back to UTF-8 bytes with toStdString.
std::string S(const QString& s) {
  return s.toStdString();
}

// One tag of the help grid and the tool-tip shown when the mouse rests on it.
struct TagHelp {
  const char* tag;
  const char* hint;
};

// The order sets each tag's grid cell: the grid is filled column by column, seven to a column, so
// these 14 entries make two columns, %STATION% to %MM% in the first and %DD% to %D% in the second.
const TagHelp kTagHelp[] = {
    {"%STATION%", "Replaced with the value of the \"Station Number\" field."},
    {"%IDNUM%", "Replaced with the value of the \"ID Number\" field."},
    {"%AUTOINC%",
     "This is replaced with a value that will be automatically incremented for each file with the same name "
     "(for example: multiple directions or days that have the same name)."},
    {"%DIRNAME%", "Replaced with the first letter of the direction name."},
    {"%DIRCODE%", "Replaced with the PRN direction code."},
    {"%YY%", "Replaced with the study's starting year (2-digits)."},
    {"%MM%", "Replaced with the study's starting month (always 2-digits)."},
    {"%DD%", "Replaced with the study's starting day (always 2-digits)."},
    {"%DIRTEXT%",
     "Replaced with a value you entered on the left (depending on what direction it is).  In class setups, "
     "DIR1 is A->B and DIR2 is B->A."},
    {"%TYPETEXT%",
     "Replaced with the value enterd on the left for the type of data being exported "
     "(volume/class/speed/all-in-one)"},
    {"%LOCATION%", "Replaced with the value of the \"Location\" field (from the edit header screen)."},
    {"%YYYY%", "Replaced with the study's starting year (always 4-digits)."},
    {"%M%", "Replaced with the study's starting month (no leading zero, 1-2 digits)."},
    {"%D%", "Replaced with the study's starting day (no leading zero, 1-2 digits)."},
};

}  // namespace

// Widgets are made without a parent and get one when the layouts holding them are installed on
// this dialog or on a group box, so Qt deletes them with the dialog.
TFilenameFormatForm::TFilenameFormatForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TFilenameFormatForm");
  setWindowTitle("Custom Filename Format");
  setModal(true);

  LabelFilenameFormat = Named<QLabel>("LabelFilenameFormat", nullptr, "File name format:");
  EditFilenameFormat = Named<QLineEdit>("EditFilenameFormat", nullptr);
  // Keeps the format field wide enough to read a typical template without scrolling.
  EditFilenameFormat->setMinimumWidth(320);
  CheckBoxRemoveLeadingZeros = Named<QCheckBox>("CheckBoxRemoveLeadingZeros", nullptr,
                                                "Remove leading zeros from Station and Unit ID");

  AdvGroupBoxDirText = Named<QGroupBox>("AdvGroupBoxDirText", nullptr, " %DIRTEXT% values (optional) ");
  LabelDir1Text = Named<QLabel>("LabelDir1Text", nullptr, "Dir1 Text:");
  EditDir1Text = Named<QLineEdit>("EditDir1Text", nullptr);
  LabelDir2Text = Named<QLabel>("LabelDir2Text", nullptr, "Dir2 Text:");
  EditDir2Text = Named<QLineEdit>("EditDir2Text", nullptr);
  // Passing the group box installs the form layout on it, so the two rows draw inside that box.
  auto* dirLayout = new QFormLayout(AdvGroupBoxDirText);
  dirLayout->addRow(LabelDir1Text, EditDir1Text);
  dirLayout->addRow(LabelDir2Text, EditDir2Text);

  AdvGroupBoxDataTypeText =
      Named<QGroupBox>("AdvGroupBoxDataTypeText", nullptr, " %TYPETEXT% values (optional) ");
  EditTypeTextVolume = Named<QLineEdit>("EditTypeTextVolume", nullptr);
  EditTypeTextClass = Named<QLineEdit>("EditTypeTextClass", nullptr);
  EditTypeTextSpeed = Named<QLineEdit>("EditTypeTextSpeed", nullptr);
  EditTypeTextAllInOne = Named<QLineEdit>("EditTypeTextAllInOne", nullptr);
  auto* typeLayout = new QFormLayout(AdvGroupBoxDataTypeText);
  typeLayout->addRow("Volume Text:", EditTypeTextVolume);
  typeLayout->addRow("Class Text:", EditTypeTextClass);
  typeLayout->addRow("Speed Text:", EditTypeTextSpeed);
  typeLayout->addRow("All-In-One Text:", EditTypeTextAllInOne);

  LabelSampleFilename =
      Named<QLabel>("LabelSampleFilename", nullptr, "Sample filename (based on format above):");
  StaticTextSampleFilename = Named<QLabel>("StaticTextSampleFilename", nullptr);
  // Plain text so that a template holding characters Qt would read as markup is shown exactly as
  // it was typed.
  StaticTextSampleFilename->setTextFormat(Qt::PlainText);
  StaticTextSampleFilename->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The sample can be selected with the mouse, so the user can copy it, but not edited.
  StaticTextSampleFilename->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // One text line plus 8 pixels keeps the sunken panel at full height even while it holds no text.
  StaticTextSampleFilename->setMinimumHeight(StaticTextSampleFilename->fontMetrics().height() + 8);

  BitmapButtonOK = Named<QPushButton>("BitmapButtonOK", nullptr, "OK");
  BitmapButtonCancel = Named<QPushButton>("BitmapButtonCancel", nullptr, "Cancel");
  // Makes Enter press OK.
  BitmapButtonOK->setDefault(true);

  AdvGroupBoxHelp = Named<QGroupBox>("AdvGroupBoxHelp", nullptr, " Available Tags ");
  LabelTagHelp =
      Named<QLabel>("LabelTagHelp", nullptr,
                    "The following \"tags\" have special meaning.  If any of these are entered in the "
                    "\"File name format\" field, they will be replaced with the actual value of the "
                    "variable.  Any other text will show exactly as entered.");
  LabelTagHelp->setWordWrap(true);
  LabelHelpNoteExtension =
      Named<QLabel>("LabelHelpNoteExtension", nullptr,
                    "If you want a file extension (such as .prn) you will need to include that.");
  LabelHelpNoteExtension->setWordWrap(true);
  auto* helpLayout = new QVBoxLayout(AdvGroupBoxHelp);
  helpLayout->addWidget(LabelTagHelp);
  auto* tagGrid = new QGridLayout;
  // Counts the grid slots, one per tag.
  int i = 0;
  for (const TagHelp& t : kTagHelp) {
    auto* label = new QLabel(t.tag);
    // The object name is the tag without its percent signs, e.g. "%YYYY%" gives "LabelTagYYYY".
    label->setObjectName(QString("LabelTag") + QString(t.tag).remove('%'));
    label->setToolTip(t.hint);
    label->setTextFormat(Qt::PlainText);
    // Row is i % 7 and column is i / 7; e.g. i = 9 (%TYPETEXT%) lands in row 2 of column 1.
    tagGrid->addWidget(label, i % 7, i / 7);
    ++i;
  }
  helpLayout->addLayout(tagGrid);
  helpLayout->addWidget(LabelHelpNoteExtension);
  // The stretch pushes the help text to the top of the box when the box is taller than its
  // content.
  helpLayout->addStretch();
  AdvGroupBoxHelp->setMinimumWidth(260);

  // Left: the template and its texts; right: the tag help; bottom: sample and buttons.
  auto* left = new QVBoxLayout;
  left->addWidget(LabelFilenameFormat);
  left->addWidget(EditFilenameFormat);
  left->addWidget(CheckBoxRemoveLeadingZeros);
  auto* groups = new QHBoxLayout;
  groups->addWidget(AdvGroupBoxDirText);
  groups->addWidget(AdvGroupBoxDataTypeText);
  left->addLayout(groups);
  left->addWidget(LabelSampleFilename);
  left->addWidget(StaticTextSampleFilename);
  left->addStretch();
  auto* top = new QHBoxLayout;
  // The left column gets 3 parts of the width and the help box 2.
  top->addLayout(left, 3);
  top->addWidget(AdvGroupBoxHelp, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitmapButtonOK);
  buttons->addWidget(BitmapButtonCancel);
  // Installing the top-level layout on the dialog reparents every widget and layout above it.
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addLayout(buttons);

  // Only what the user does writes the template (textEdited and clicked are never emitted by code).
  connect(EditFilenameFormat, &QLineEdit::textEdited, this, &TFilenameFormatForm::EditFilenameFormatChange);
  connect(CheckBoxRemoveLeadingZeros, &QCheckBox::clicked, this,
          &TFilenameFormatForm::CheckBoxRemoveLeadingZerosClick);
  connect(EditDir1Text, &QLineEdit::textEdited, this, &TFilenameFormatForm::EditDir1TextChange);
  connect(EditDir2Text, &QLineEdit::textEdited, this, &TFilenameFormatForm::EditDir2TextChange);
  connect(EditTypeTextVolume, &QLineEdit::textEdited, this, &TFilenameFormatForm::EditTypeTextVolumeChange);
  connect(EditTypeTextClass, &QLineEdit::textEdited, this, &TFilenameFormatForm::EditTypeTextClassChange);
  connect(EditTypeTextSpeed, &QLineEdit::textEdited, this, &TFilenameFormatForm::EditTypeTextSpeedChange);
  connect(EditTypeTextAllInOne, &QLineEdit::textEdited, this,
          &TFilenameFormatForm::EditTypeTextAllInOneChange);
  // OK and Cancel only close the dialog with a result. Edits have already been written into
  // `Template` by then, so the caller decides from that result whether to keep them.
  connect(BitmapButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitmapButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// FormShow runs before the base class shows the dialog, so a `Template` set by the caller is
// loaded on every opening, not only the first.
void TFilenameFormatForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

// Fills the controls from `Template`: DirText[0] and DirText[1] go to the two direction boxes,
// TypeText[0] to TypeText[3] to volume, class, speed and all-in-one. Then it draws the sample
// once, because these setters do not trigger the change slots that normally redraw it.
void TFilenameFormatForm::FormShow() {
  CheckBoxRemoveLeadingZeros->setChecked(Template.RemoveLeadingZeros);
  EditFilenameFormat->setText(Q(Template.FormatString));
  EditDir1Text->setText(Q(Template.DirText[0]));
  EditDir2Text->setText(Q(Template.DirText[1]));
  EditTypeTextVolume->setText(Q(Template.TypeText[0]));
  EditTypeTextClass->setText(Q(Template.TypeText[1]));
  EditTypeTextSpeed->setText(Q(Template.TypeText[2]));
  EditTypeTextAllInOne->setText(Q(Template.TypeText[3]));
  UpdateSampleFilename();
}

// The whole text of the box replaces FormatString, so any edit, paste or deletion leaves the two
// equal.
void TFilenameFormatForm::EditFilenameFormatChange() {
  Template.FormatString = S(EditFilenameFormat->text());
  UpdateSampleFilename();
}

// Reads the box's state after the click and stores it, then redraws the sample.
void TFilenameFormatForm::CheckBoxRemoveLeadingZerosClick() {
  Template.RemoveLeadingZeros = CheckBoxRemoveLeadingZeros->isChecked();
  UpdateSampleFilename();
}

void TFilenameFormatForm::EditDir1TextChange() {
  Template.DirText[0] = S(EditDir1Text->text());
  UpdateSampleFilename();
}

void TFilenameFormatForm::EditDir2TextChange() {
  Template.DirText[1] = S(EditDir2Text->text());
  UpdateSampleFilename();
}

void TFilenameFormatForm::EditTypeTextVolumeChange() {
  Template.TypeText[0] = S(EditTypeTextVolume->text());
  UpdateSampleFilename();
}

void TFilenameFormatForm::EditTypeTextClassChange() {
  Template.TypeText[1] = S(EditTypeTextClass->text());
  UpdateSampleFilename();
}

void TFilenameFormatForm::EditTypeTextSpeedChange() {
  Template.TypeText[2] = S(EditTypeTextSpeed->text());
  UpdateSampleFilename();
}

void TFilenameFormatForm::EditTypeTextAllInOneChange() {
  Template.TypeText[3] = S(EditTypeTextAllInOne->text());
  UpdateSampleFilename();
}

// FillSampleDefaults changes `Sample` only when no direction name has been set, so values the
// range dialog filled in are kept. A SampleDay whose value is 0 counts as unset, and the name is
// then made for the current date and time.
void TFilenameFormatForm::UpdateSampleFilename() {
  filenamedialog::FillSampleDefaults(Sample);
  const KMDateTime day = SampleDay.GetValue() != 0 ? SampleDay : KMDateTime::Now();
  StaticTextSampleFilename->setText(Q(filenamedialog::SampleFilename(Template, Sample, day)));
}

}  // namespace lwb
