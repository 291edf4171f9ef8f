/*
 * A dialog that asks for a target folder and one file name per export row, leaving the naming and
 * checking rules to the savefiles helpers. FillFilenameGrid fills list_ and the grid before the
 * dialog is shown. Showing it seeds the folder from LastExportFolder, selects the first base name
 * and builds every name from that base. Each base the user types or picks reruns the rebuild, and
 * each edited cell is cleaned or falls back to its last accepted name, which is kept in the cell's
 * UserRole + 1. Save checks the whole set, writes the checked names back, records the folder and
 * accepts.
 */
#include "dialogs/SaveMultipleFilesForm.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/UiServices.h"
#include "widgets/DesktopDialogs.h"
#include "widgets/Named.h"

namespace lwb {

namespace {

// Every string handed to a widget here passes through this UTF-8 conversion.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

TSaveMultipleFilesForm::TSaveMultipleFilesForm(platform::UiServices& ui, DesktopDialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui_(ui), dialogs_(dialogs) {
  setObjectName("TSaveMultipleFilesForm");
  setWindowTitle("Multiple File Export...");
  setModal(true);

  LabelCurrentDirectory = Named<QLabel>("LabelCurrentDirectory", nullptr, "Current Directory");
  EditCurrentDirectory = Named<QLineEdit>("EditCurrentDirectory", nullptr);
  ButtonBrowse = Named<QPushButton>("ButtonBrowse", nullptr, "Browse");
  LabelBaseFilename = Named<QLabel>("LabelBaseFilename", nullptr, "Base Filename");
  ComboBoxBaseFilename = Named<QComboBox>("ComboBoxBaseFilename", nullptr);
  ComboBoxBaseFilename->setEditable(true);
  // The list holds only the base names FillFilenameGrid adds; a typed base stays as edit text and
  // is neither added as an item nor completed from the items.
  ComboBoxBaseFilename->setCompleter(nullptr);
  ComboBoxBaseFilename->setInsertPolicy(QComboBox::NoInsert);
  ComboBoxBaseFilename->setMinimumWidth(260);

  AdvStringGridFilenames = Named<QTableWidget>("AdvStringGridFilenames", nullptr, 0, 2);
  AdvStringGridFilenames->setHorizontalHeaderLabels({"Type", "Filename"});
  AdvStringGridFilenames->verticalHeader()->hide();
  AdvStringGridFilenames->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  AdvStringGridFilenames->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  AdvStringGridFilenames->setColumnWidth(0, 150);
  AdvStringGridFilenames->setSelectionMode(QAbstractItemView::SingleSelection);
  // Any key press in a name cell starts editing it.
  AdvStringGridFilenames->setEditTriggers(QAbstractItemView::DoubleClicked |
                                          QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
  AdvStringGridFilenames->setMinimumSize(460, 160);

  LabelHelp = Named<QLabel>("LabelHelp", nullptr,
                            "Filenames should leave off the extension.  The filenames on the left will "
                            "automatically get an extension added to them depending on the export type "
                            "(i.e. \".csv\").");
  LabelHelp->setWordWrap(true);
  ButtonSave = Named<QPushButton>("ButtonSave", nullptr, "Save");
  ButtonCancel = Named<QPushButton>("ButtonCancel", nullptr, "Cancel");
  ButtonSave->setDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(LabelCurrentDirectory, 0, 0);
  grid->addWidget(EditCurrentDirectory, 0, 1);
  grid->addWidget(ButtonBrowse, 0, 2);
  grid->addWidget(LabelBaseFilename, 1, 0);
  grid->addWidget(ComboBoxBaseFilename, 1, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addWidget(AdvStringGridFilenames, 1);
  main->addWidget(LabelHelp);
  main->addLayout(buttons);

  // The names follow what the user types or picks as the base; filling the list from code does not.
  connect(ComboBoxBaseFilename->lineEdit(), &QLineEdit::textEdited, this,
          &TSaveMultipleFilesForm::EditBaseFilenameChange);
  connect(ComboBoxBaseFilename, &QComboBox::activated, this, &TSaveMultipleFilesForm::EditBaseFilenameChange);
  // cellChanged also fires for changes made from code, so every programmatic write below blocks
  // the grid's signals first.
  connect(AdvStringGridFilenames, &QTableWidget::cellChanged, this,
          &TSaveMultipleFilesForm::AdvStringGridFilenamesCellValidate);
  connect(ButtonBrowse, &QPushButton::clicked, this, &TSaveMultipleFilesForm::ButtonBrowseClick);
  connect(ButtonSave, &QPushButton::clicked, this, &TSaveMultipleFilesForm::ButtonSaveClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TSaveMultipleFilesForm::FillFilenameGrid(const DeviceData* study, const RangeSelection* range,
                                             bool csvSuffixes) {
  // The clock is read only here, so the other overload can be driven with a fixed time.
  return FillFilenameGrid(study, range, csvSuffixes, KMDateTime::Now());
}

int TSaveMultipleFilesForm::FillFilenameGrid(const DeviceData* study, const RangeSelection* range,
                                             bool csvSuffixes, const KMDateTime& now) {
  // The suffix flag is kept for the later RebuildNames and CheckSave calls. A null study or range
  // gives an empty list, so the grid has no rows and the result is 0.
  csvSuffixes_ = csvSuffixes;
  list_ = study && range ? savefiles::FillFilenameRows(*study, *range, now) : savefiles::FileList{};
  const QSignalBlocker blockCombo(ComboBoxBaseFilename);
  // Blocking keeps the rebuilding of rows from running cell validation on half-filled rows.
  const QSignalBlocker blockGrid(AdvStringGridFilenames);
  ComboBoxBaseFilename->clear();
  for (const std::string& base : list_.BaseNames) ComboBoxBaseFilename->addItem(Q(base));
  AdvStringGridFilenames->clearContents();
  AdvStringGridFilenames->setRowCount(static_cast<int>(list_.Rows.size()));
  for (int r = 0; r < static_cast<int>(list_.Rows.size()); ++r) {
    const savefiles::FileRow& row = list_.Rows[static_cast<size_t>(r)];
    auto* type = new QTableWidgetItem(Q(row.TypeText));
    // The type column is enabled but not editable or selectable; its UserRole carries the row's
    // DataType.
    type->setFlags(Qt::ItemIsEnabled);
    type->setData(Qt::UserRole, row.DataType);
    AdvStringGridFilenames->setItem(r, 0, type);
    auto* name = new QTableWidgetItem(QString());
    name->setData(Qt::UserRole, row.FileLane);
    // Because this starts empty, a typed name refused before any rebuild reverts to an empty cell.
    name->setData(Qt::UserRole + 1, QString());  // the last accepted name
    AdvStringGridFilenames->setItem(r, 1, name);
  }
  return static_cast<int>(list_.Rows.size());
}

// One entry per grid row, in row order, with an empty string where a cell has no item, so each
// index lines up with list_.Rows.
std::vector<std::string> TSaveMultipleFilesForm::FileNames() const {
  std::vector<std::string> names;
  for (int r = 0; r < AdvStringGridFilenames->rowCount(); ++r) {
    const QTableWidgetItem* item = AdvStringGridFilenames->item(r, 1);
    names.push_back(item ? item->text().toStdString() : std::string());
  }
  return names;
}

// Writes only as many rows as both the grid and `names` have. Each written text also becomes that
// cell's last accepted name.
void TSaveMultipleFilesForm::SetNames(const std::vector<std::string>& names) {
  const QSignalBlocker block(AdvStringGridFilenames);
  for (int r = 0; r < AdvStringGridFilenames->rowCount() && r < static_cast<int>(names.size()); ++r) {
    QTableWidgetItem* item = AdvStringGridFilenames->item(r, 1);
    if (!item) continue;
    item->setText(Q(names[static_cast<size_t>(r)]));
    item->setData(Qt::UserRole + 1, item->text());
  }
}

void TSaveMultipleFilesForm::showEvent(QShowEvent* event) {
  // The names are built before the base showEvent, so the dialog first appears already filled.
  FormShow();
  QDialog::showEvent(event);
}

void TSaveMultipleFilesForm::FormShow() {
  EditCurrentDirectory->setText(Q(LastExportFolder));
  // Cleared so that each showing hands RebuildNames no previous base.
  previousBase_.clear();
  {
    const QSignalBlocker block(ComboBoxBaseFilename);
    if (ComboBoxBaseFilename->count() > 0) ComboBoxBaseFilename->setCurrentIndex(0);
  }
  // The handler is called directly because selecting the first item from code triggers neither
  // connected signal.
  EditBaseFilenameChange();
}

void TSaveMultipleFilesForm::EditBaseFilenameChange() {
  std::vector<std::string> names = FileNames();
  // RebuildNames receives the current cell texts, the rows, the lane names, the suffix flag, the
  // base text and previousBase_. Save stays enabled only while it reports success.
  const bool ok = savefiles::RebuildNames(names, list_.Rows, list_.LaneNames, csvSuffixes_,
                                          ComboBoxBaseFilename->currentText().toStdString(), previousBase_);
  SetNames(names);
  ButtonSave->setEnabled(ok);
}

void TSaveMultipleFilesForm::AdvStringGridFilenamesCellValidate(int row, int column) {
  QTableWidgetItem* item = AdvStringGridFilenames->item(row, column);
  // Only the name column is checked; the type column cannot be edited.
  if (!item || column != 1) return;
  const std::optional<std::string> name = savefiles::CleanTypedName(item->text().toStdString());
  // Blocked so that the setText below does not re-enter this handler.
  const QSignalBlocker block(AdvStringGridFilenames);
  // A name that ends up empty is refused: the cell keeps its last accepted name.
  item->setText(name ? Q(*name) : item->data(Qt::UserRole + 1).toString());
  item->setData(Qt::UserRole + 1, item->text());
}

void TSaveMultipleFilesForm::ButtonBrowseClick() {
  EditCurrentDirectory->setFocus();
  // An empty folder box is first set to the working directory, so the chooser opens somewhere. An
  // empty result leaves the box as it was.
  if (EditCurrentDirectory->text().trimmed().isEmpty()) EditCurrentDirectory->setText(QDir::currentPath());
  const std::string chosen = dialogs_.ChooseFolder("Choose a directory to save files in...", "",
                                                    EditCurrentDirectory->text().toStdString());
  if (!chosen.empty()) EditCurrentDirectory->setText(Q(chosen));
}

void TSaveMultipleFilesForm::ButtonSaveClick() {
  const savefiles::SaveCheck check =
      savefiles::CheckSave(EditCurrentDirectory->text().toStdString(), FileNames(), list_.Rows, csvSuffixes_);
  // A refused check shows its warning and keeps the dialog open with nothing stored.
  if (!check.Accepted) {
    ui_.ShowMessage(check.Message, check.Caption, platform::MessageButtons::Ok,
                    platform::MessageIcon::Warning);
    return;
  }
  // The names the check returns replace the cell texts, so callers reading FileNames see the
  // checked set.
  SetNames(check.Names);
  ChosenFolder = check.Folder;
  // FormClose runs before accept, so LastExportFolder already holds the chosen folder when the
  // dialog returns.
  FormClose();
  accept();
}

void TSaveMultipleFilesForm::FormClose() {
  LastExportFolder = ChosenFolder;
}

}  // namespace lwb
