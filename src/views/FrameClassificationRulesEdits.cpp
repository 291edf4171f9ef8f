// The scheme editor's pages: classes and their count, the axle spacings, the handling of unclassified
// clusters and the rule tree. Every control writes straight into the edited scheme.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <climits>
#include <set>
#include <unordered_map>

#include "platform/Text.h"
#include "platform/UiServices.h"
#include "views/ClassificationRulesModel.h"
#include "views/FrameClassificationRules.h"

namespace lwb {

using namespace schemeeditor;

namespace {

std::string S(const QString& text) { return text.toStdString(); }

bool IsLengthTest(uint32_t type) {
  return type == kTestAxleSpacing || type == kTestGroupSpacing || type == kTestTotalAxleSpacing ||
         type == kTestSpacingFromFirst;
}

QTableWidgetItem* FixedItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

// Keeps the rule buttons from running inside each other; every way out clears it.
class BusyGuard {
 public:
  explicit BusyGuard(bool& busy) : busy_(busy), owner_(!busy) { busy_ = true; }
  ~BusyGuard() {
    if (owner_) busy_ = false;
  }
  bool Entered() const { return owner_; }

 private:
  bool& busy_;
  bool owner_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Axle spacings

void TFrameClassificationRules::EditMaxAxleSpacingChange() {
  if (LoadingScheme || !EditedScheme) return;
  const FieldValue v = CheckLength(S(EditMaxAxleSpacing->text()), Unit(), "Max Axle Spacing");
  if (v.Ok) EditedScheme->MaxAxleSpacing = v.Value;  // a refused text is reported on leaving the edit
}

void TFrameClassificationRules::SpacingEditExit(QLineEdit* edit, const char* field,
                                                uint32_t ClassificationScheme::*member) {
  if (LoadingScheme || !EditedScheme || !LengthChanged(edit)) return;
  const FieldValue v = CheckLength(S(edit->text()), Unit(), field);
  if (!v.Ok) {
    Refuse(edit, v.Message, LengthQText(EditedScheme->*member));
    edit->setProperty("lwbShownText", edit->text());
  }
}

void TFrameClassificationRules::EditGroupAxleSpacingChange() {
  if (LoadingScheme || !EditedScheme) return;
  const FieldValue v = CheckLength(S(EditGroupAxleSpacing->text()), Unit(), "Group Axle Spacing");
  if (v.Ok) EditedScheme->GroupAxleSpacing = v.Value;
}

// ---------------------------------------------------------------------------------------------------
// Classes

void TFrameClassificationRules::AdvTabSheetClassesShow() {
  const QSignalBlocker block(AdvStringGridClasses);
  fillingGrid_ = true;
  AdvStringGridClasses->clearContents();
  const int count = EditedScheme ? EditedScheme->ClassCount : 0;
  AdvStringGridClasses->setRowCount(count);
  for (int i = 1; i <= count; ++i) {
    const CLASS_DATA* c = EditedScheme->GetClass(i);
    AdvStringGridClasses->setItem(i - 1, 0, FixedItem(QString::number(i)));
    auto* truck = new QTableWidgetItem;
    truck->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    truck->setCheckState(c && c->Truck ? Qt::Checked : Qt::Unchecked);
    AdvStringGridClasses->setItem(i - 1, 1, truck);
    auto* description =
        new QTableWidgetItem(QString::fromStdString(platform::Cp1252ToUtf8(c ? c->GetDescription() : "")));
    description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    AdvStringGridClasses->setItem(i - 1, 2, description);
  }
  fillingGrid_ = false;
}

void TFrameClassificationRules::ClassesGridChanged(int row, int column) {
  if (fillingGrid_ || !EditedScheme) return;
  CLASS_DATA* c = EditedScheme->GetClass(row + 1);
  QTableWidgetItem* item = AdvStringGridClasses->item(row, column);
  if (!c || !item) return;
  if (column == 1) {
    c->Truck = item->checkState() == Qt::Checked ? 1 : 0;
  } else if (column == 2) {
    std::string text = platform::Utf8ToCp1252(S(item->text()));
    if (text.size() > CLASS_DATA::kDescriptionSize - 1) {
      text.resize(CLASS_DATA::kDescriptionSize - 1);
      const QSignalBlocker block(AdvStringGridClasses);
      item->setText(QString::fromStdString(platform::Cp1252ToUtf8(text)));
    }
    c->SetDescription(text);
  }
}

void TFrameClassificationRules::EditNumClassesEnter() {
  if (!EditedScheme) return;
  for (int i = 0; i < EditedScheme->ClassCount && i < static_cast<int>(EditedScheme->Classes.size()); ++i) {
    ClassBuffer[i] = EditedScheme->Classes[i];
    ClassBuffer[i].Description[CLASS_DATA::kDescriptionSize - 1] = 0;
    if (i < static_cast<int>(EditedScheme->ClassTable.size())) ClassTableBuffer[i] = EditedScheme->ClassTable[i];
  }
  classCountEntered_ = true;
}

void TFrameClassificationRules::EditNumClassesChange() {
  if (LoadingScheme || !EditedScheme) return;
  if (!classCountEntered_) EditNumClassesEnter();
  // The arrays follow the count at once, so that nothing reads the scheme with a count its arrays lack.
  const uint8_t count = ClassCountOf(S(EditNumClasses->text()));
  EditedScheme->SetClassCount(count);
  for (int i = 0; i < count; ++i) {
    EditedScheme->Classes[i] = ClassBuffer[i];
    EditedScheme->ClassTable[i] = ClassTableBuffer[i];
  }
  AdvTabSheetClassesShow();
}

void TFrameClassificationRules::EditNumClassesExit() {
  classCountEntered_ = false;
  if (!EditedScheme) return;
  EditNumClasses->setText(QString::number(EditedScheme->ClassCount));
}

// ---------------------------------------------------------------------------------------------------
// Unclassified handling

void TFrameClassificationRules::ShowPanel(QWidget* panel) { PanelsUnclassified->setCurrentWidget(panel); }

void TFrameClassificationRules::AdvTabSheetUnclassifiedRulesShow() {
  FillingUnclassified = true;
  ComboBoxDivideAxlesClass->clear();
  ComboBoxAlwaysClassifyClass->clear();
  {
    const QSignalBlocker block(AdvStringGridClassifyTable);
    AdvStringGridClassifyTable->clearContents();
    const int count = EditedScheme ? EditedScheme->ClassCount : 0;
    AdvStringGridClassifyTable->setRowCount(count);
    for (int i = 1; i <= count; ++i) {
      const QString text = "Class " + QString::number(i);
      ComboBoxDivideAxlesClass->addItem(text);
      ComboBoxAlwaysClassifyClass->addItem(text);
      AdvStringGridClassifyTable->setItem(i - 1, 0, FixedItem(text));
    }
  }
  const int method = EditedScheme ? int{EditedScheme->Unclassified.Method} : int{kUnclassifiedLeave};
  switch (method) {
    case kUnclassifiedLeave:
      RadioButtonLeaveUnclassified->setChecked(true);
      RadioButtonLeaveUnclassifiedClick();
      break;
    case kUnclassifiedRecluster:
      RadioButtonAttemptReclusterIf->setChecked(true);
      RadioButtonAttemptReclusterIfClick();
      break;
    case kUnclassifiedAlwaysClassify:
      RadioButtonAlwaysClassifyAs->setChecked(true);
      RadioButtonAlwaysClassifyAsClick();
      break;
    case kUnclassifiedDivideAxles:
      RadioButtonDivideAxles->setChecked(true);
      RadioButtonDivideAxlesClick();
      break;
    case kUnclassifiedClassTable:
      RadioButtonClassifyTable->setChecked(true);
      RadioButtonClassifyTableClick();
      break;
    default:
      break;
  }
  FillingUnclassified = false;
}

void TFrameClassificationRules::BackClick() {
  for (SchemeButton* b : {BitmapButtonAlwaysClassifyBack, BitmapButtonDivideAxlesBack, BitmapButtonClassifyTableBack})
    b->hide();
  ShowPanel(AdvPanelRecluster);
}

void TFrameClassificationRules::RadioButtonLeaveUnclassifiedClick() {
  BackClick();
  ShowPanel(AdvPanelLeaveUnclassified);
  if (!FillingUnclassified && EditedScheme) EditedScheme->Unclassified.Method = kUnclassifiedLeave;
}

void TFrameClassificationRules::RadioButtonAttemptReclusterIfClick() {
  BackClick();
  FillReclusterPanel();
  if (!FillingUnclassified && EditedScheme) EditedScheme->Unclassified.Method = kUnclassifiedRecluster;
}

void TFrameClassificationRules::RadioButtonAlwaysClassifyAsClick() {
  if (!RadioButtonAlwaysClassifyAs->isChecked()) return;
  BackClick();
  ShowPanel(AdvPanelAlwaysClassify);
  FillAlwaysPanel();
  if (!FillingUnclassified && EditedScheme) EditedScheme->Unclassified.Method = kUnclassifiedAlwaysClassify;
}

void TFrameClassificationRules::RadioButtonDivideAxlesClick() {
  if (!RadioButtonDivideAxles->isChecked()) return;
  BackClick();
  ShowPanel(AdvPanelDivideAxles);
  FillDividePanel();
  if (!FillingUnclassified && EditedScheme) EditedScheme->Unclassified.Method = kUnclassifiedDivideAxles;
}

void TFrameClassificationRules::RadioButtonClassifyTableClick() {
  if (!RadioButtonClassifyTable->isChecked()) return;
  BackClick();
  ShowPanel(AdvPanelClassifyTable);
  FillTablePanel();
  if (!FillingUnclassified && EditedScheme) EditedScheme->Unclassified.Method = kUnclassifiedClassTable;
}

void TFrameClassificationRules::FillReclusterPanel() {
  if (!EditedScheme) return;
  const UNCLASSIFIED_HANDLING& u = EditedScheme->Unclassified;
  const std::pair<QCheckBox*, QLineEdit*> tests[] = {{CheckBoxReclusterNumAxles, EditReclusterNumAxles},
                                                     {CheckBoxReclusterNumAxleGroups, EditReclusterNumAxleGroups},
                                                     {CheckBoxReclusterLength, EditReclusterLength}};
  for (int bit = 0; bit < 3; ++bit) {
    const bool on = (u.ReclusterTests >> bit) & 1;
    tests[bit].first->setChecked(on);
    tests[bit].second->setEnabled(on);
  }
  EditReclusterNumAxles->setText(QString::number(u.ReclusterAxles));
  EditReclusterNumAxleGroups->setText(QString::number(u.ReclusterGroups));
  ShowLength(EditReclusterLength, u.ReclusterLength);
  CheckBoxReclusterUseAllAxles->setChecked(u.UseAllAxles != 0);
  ComboBoxReclusterOtherwiseFurtherTesting->setCurrentIndex(u.Otherwise <= 3 ? u.Otherwise : -1);
  ComboBoxReclusterFurtherTesting->setCurrentIndex(u.AfterRecluster <= 3 ? u.AfterRecluster : -1);
  BitmapButtonReclusterFurtherTesting->setEnabled(ComboBoxReclusterFurtherTesting->currentIndex() > 0);
  const bool anyTest = (u.ReclusterTests & 7) != 0;
  ComboBoxReclusterOtherwiseFurtherTesting->setEnabled(anyTest);
  BitmapButtonReclusterOtherwiseFurtherTesting->setEnabled(anyTest &&
                                                           ComboBoxReclusterOtherwiseFurtherTesting->currentIndex() > 0);
  ShowPanel(AdvPanelRecluster);
}

void TFrameClassificationRules::FillAlwaysPanel() {
  if (!EditedScheme) return;
  const UNCLASSIFIED_HANDLING& u = EditedScheme->Unclassified;
  ComboBoxAlwaysClassifyClass->setCurrentIndex(u.AlwaysClass < ComboBoxAlwaysClassifyClass->count() ? u.AlwaysClass : -1);
  EditAlwaysClassifyNumVehicles->setText(QString::number(u.AlwaysCount));
}

void TFrameClassificationRules::FillDividePanel() {
  if (!EditedScheme) return;
  const UNCLASSIFIED_HANDLING& u = EditedScheme->Unclassified;
  const QString text = QString::fromStdString(DivisorText(u.DivideAxles));
  EditDivieAxlesNumAxles->setText(text);
  EditDivieAxlesNumAxles->setProperty("lwbShownText", text);
  ComboBoxDivideAxlesClass->setCurrentIndex(u.DivideClass < ComboBoxDivideAxlesClass->count() ? u.DivideClass : -1);
  CheckBoxDivideAxlesCarryRemainder->setChecked(u.DivideCarry != 0);
}

void TFrameClassificationRules::FillTablePanel() {
  if (!EditedScheme) return;
  const UNCLASSIFIED_HANDLING& u = EditedScheme->Unclassified;
  CheckBoxClassifyTableNumAxles->setChecked(u.TableTestAxles != 0);
  CheckBoxClassifyTableLength->setChecked(u.TableTestLength != 0);
  UpdateTableColumns();
  const QSignalBlocker block(AdvStringGridClassifyTable);
  fillingGrid_ = true;
  const int rows = AdvStringGridClassifyTable->rowCount();
  for (int r = 0; r < rows && r < static_cast<int>(EditedScheme->ClassTable.size()); ++r) {
    const CLASS_TABLE_ENTRY& t = EditedScheme->ClassTable[r];
    auto cell = [&](int column, const QString& text) {
      AdvStringGridClassifyTable->setItem(r, column, new QTableWidgetItem(text));
    };
    cell(1, t.Share < 128 ? QString::number(t.Share) : QString());
    cell(2, QString::number(t.MinAxles));
    cell(3, QString::number(t.MaxAxles));
    cell(4, LengthQText(t.MinLength));
    cell(5, LengthQText(t.MaxLength));
  }
  fillingGrid_ = false;
}

void TFrameClassificationRules::UpdateTableColumns() {
  const bool axles = CheckBoxClassifyTableNumAxles->isChecked();
  const bool length = CheckBoxClassifyTableLength->isChecked();
  AdvStringGridClassifyTable->setColumnHidden(2, !axles);
  AdvStringGridClassifyTable->setColumnHidden(3, !axles);
  AdvStringGridClassifyTable->setColumnHidden(4, !length);
  AdvStringGridClassifyTable->setColumnHidden(5, !length);
}

void TFrameClassificationRules::TableGridChanged(int row, int column) {
  if (fillingGrid_ || FillingUnclassified || !EditedScheme) return;
  if (row < 0 || row >= static_cast<int>(EditedScheme->ClassTable.size()) || column < 1 || column > 5) return;
  QTableWidgetItem* item = AdvStringGridClassifyTable->item(row, column);
  if (!item) return;
  CLASS_TABLE_ENTRY& t = EditedScheme->ClassTable[row];
  const std::string text = S(item->text());
  FieldValue v;
  QString stored;
  switch (column) {
    case 1:
      v = CheckPercent(text);
      if (v.Ok) t.Share = static_cast<uint8_t>(v.Value);
      stored = t.Share < 128 ? QString::number(t.Share) : QString();
      break;
    case 2:
    case 3: {
      uint8_t& field = column == 2 ? t.MinAxles : t.MaxAxles;
      v = CheckByte(text, column == 2 ? "The minimum number of axles" : "The maximum number of axles");
      if (v.Ok) field = static_cast<uint8_t>(v.Value);
      stored = QString::number(field);
      break;
    }
    default: {
      uint32_t& field = column == 4 ? t.MinLength : t.MaxLength;
      v = column == 4 ? CheckLength(text, Unit(), "The minimum length")
                      : CheckMaxLength(text, Unit(), "The maximum length");
      if (v.Ok) field = v.Value;
      if (!v.Ok) stored = LengthQText(field);
      break;
    }
  }
  if (v.Ok && column > 3) return;  // a typed length stays as typed
  {
    const QSignalBlocker block(AdvStringGridClassifyTable);
    item->setText(stored);
  }
  if (!v.Ok)
    ui_.ShowMessage(v.Message, kInvalidNumberCaption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

void TFrameClassificationRules::CheckBoxClassifyTableNumAxlesClick() {
  if (!FillingUnclassified && EditedScheme)
    EditedScheme->Unclassified.TableTestAxles = CheckBoxClassifyTableNumAxles->isChecked() ? 1 : 0;
  UpdateTableColumns();
}

void TFrameClassificationRules::CheckBoxClassifyTableLengthClick() {
  if (!FillingUnclassified && EditedScheme)
    EditedScheme->Unclassified.TableTestLength = CheckBoxClassifyTableLength->isChecked() ? 1 : 0;
  UpdateTableColumns();
}

void TFrameClassificationRules::ReclusterTestClick(QCheckBox* box, QLineEdit* edit, uint8_t bit,
                                                   void (TFrameClassificationRules::*storeThreshold)()) {
  if (FillingUnclassified || !EditedScheme) return;
  auto& u = EditedScheme->Unclassified;
  const bool on = box->isChecked();
  edit->setEnabled(on);
  if (on) {
    u.ReclusterTests |= bit;
    (this->*storeThreshold)();  // the threshold as the edit shows it
  } else {
    u.ReclusterTests &= ~bit;
  }
  FillReclusterPanel();  // the otherwise choice follows whether any test is on
}

void TFrameClassificationRules::CheckBoxReclusterNumAxlesClick() {
  ReclusterTestClick(CheckBoxReclusterNumAxles, EditReclusterNumAxles, kReclusterTestAxles,
                     &TFrameClassificationRules::EditReclusterNumAxlesExit);
}

void TFrameClassificationRules::CheckBoxReclusterNumAxleGroupsClick() {
  ReclusterTestClick(CheckBoxReclusterNumAxleGroups, EditReclusterNumAxleGroups, kReclusterTestGroups,
                     &TFrameClassificationRules::EditReclusterNumAxleGroupsExit);
}

void TFrameClassificationRules::CheckBoxReclusterLengthClick() {
  ReclusterTestClick(CheckBoxReclusterLength, EditReclusterLength, kReclusterTestLength,
                     &TFrameClassificationRules::EditReclusterLengthExit);
}

void TFrameClassificationRules::EditReclusterNumAxlesExit() {
  if (FillingUnclassified || !EditedScheme) return;
  uint8_t& field = EditedScheme->Unclassified.ReclusterAxles;
  const FieldValue v = CheckByte(S(EditReclusterNumAxles->text()), "The number of axles");
  if (v.Ok)
    field = static_cast<uint8_t>(v.Value);
  else
    Refuse(EditReclusterNumAxles, v.Message, QString::number(field));
}

void TFrameClassificationRules::EditReclusterNumAxleGroupsExit() {
  if (FillingUnclassified || !EditedScheme) return;
  uint8_t& field = EditedScheme->Unclassified.ReclusterGroups;
  const FieldValue v = CheckByte(S(EditReclusterNumAxleGroups->text()), "The number of axle groups");
  if (v.Ok)
    field = static_cast<uint8_t>(v.Value);
  else
    Refuse(EditReclusterNumAxleGroups, v.Message, QString::number(field));
}

void TFrameClassificationRules::EditReclusterLengthExit() {
  if (FillingUnclassified || !EditedScheme || !LengthChanged(EditReclusterLength)) return;
  uint32_t& field = EditedScheme->Unclassified.ReclusterLength;
  const FieldValue v = CheckLength(S(EditReclusterLength->text()), Unit(), "The cluster length");
  if (v.Ok) {
    field = v.Value;
    EditReclusterLength->setProperty("lwbShownText", EditReclusterLength->text());
  } else {
    Refuse(EditReclusterLength, v.Message, QString::number(CmToDisplay(static_cast<int>(field))));
    EditReclusterLength->setProperty("lwbShownText", EditReclusterLength->text());
  }
}

void TFrameClassificationRules::CheckBoxReclusterUseAllAxlesClick() {
  if (FillingUnclassified || !EditedScheme) return;
  EditedScheme->Unclassified.UseAllAxles = CheckBoxReclusterUseAllAxles->isChecked() ? 1 : 0;
}

void TFrameClassificationRules::ComboBoxReclusterOtherwiseFurtherTestingChange() {
  const int index = ComboBoxReclusterOtherwiseFurtherTesting->currentIndex();
  BitmapButtonReclusterOtherwiseFurtherTesting->setEnabled(index > 0);
  if (!FillingUnclassified && EditedScheme && index >= 0)
    EditedScheme->Unclassified.Otherwise = static_cast<uint8_t>(index);
}

void TFrameClassificationRules::ComboBoxReclusterFurtherTestingChange() {
  const int index = ComboBoxReclusterFurtherTesting->currentIndex();
  BitmapButtonReclusterFurtherTesting->setEnabled(index > 0);
  if (!FillingUnclassified && EditedScheme && index >= 0)
    EditedScheme->Unclassified.AfterRecluster = static_cast<uint8_t>(index);
}

namespace {

// The fallback panel a "Configure" button opens for a choice of its combo.
int FallbackPanel(int choice) { return choice >= 1 && choice <= 3 ? choice : 0; }

}  // namespace

void TFrameClassificationRules::BitmapButtonReclusterOtherwiseFurtherTestingClick() {
  const int choice = FallbackPanel(ComboBoxReclusterOtherwiseFurtherTesting->currentIndex());
  if (choice == 0) return;
  FillingUnclassified = true;
  if (choice == kFallbackAlwaysClassify) {
    BitmapButtonAlwaysClassifyBack->show();
    ShowPanel(AdvPanelAlwaysClassify);
    FillAlwaysPanel();
  } else if (choice == kFallbackDivide) {
    BitmapButtonDivideAxlesBack->show();
    ShowPanel(AdvPanelDivideAxles);
    FillDividePanel();
  } else {
    BitmapButtonClassifyTableBack->show();
    ShowPanel(AdvPanelClassifyTable);
    FillTablePanel();
  }
  FillingUnclassified = false;
}

void TFrameClassificationRules::BitmapButtonReclusterFurtherTestingClick() {
  // The same panels, chosen by the second combo.
  const int saved = ComboBoxReclusterOtherwiseFurtherTesting->currentIndex();
  const QSignalBlocker block(ComboBoxReclusterOtherwiseFurtherTesting);
  ComboBoxReclusterOtherwiseFurtherTesting->setCurrentIndex(ComboBoxReclusterFurtherTesting->currentIndex());
  BitmapButtonReclusterOtherwiseFurtherTestingClick();
  ComboBoxReclusterOtherwiseFurtherTesting->setCurrentIndex(saved);
}

void TFrameClassificationRules::ComboBoxAlwaysClassifyClassChange() {
  const int index = ComboBoxAlwaysClassifyClass->currentIndex();
  if (!FillingUnclassified && EditedScheme && index >= 0)
    EditedScheme->Unclassified.AlwaysClass = static_cast<uint8_t>(index);
}

void TFrameClassificationRules::EditAlwaysClassifyNumVehiclesExit() {
  if (FillingUnclassified || !EditedScheme) return;
  uint8_t& field = EditedScheme->Unclassified.AlwaysCount;
  const FieldValue v = CheckByte(S(EditAlwaysClassifyNumVehicles->text()), "The number of vehicles");
  if (v.Ok)
    field = static_cast<uint8_t>(v.Value);
  else
    Refuse(EditAlwaysClassifyNumVehicles, v.Message, QString::number(field));
}

void TFrameClassificationRules::EditDivieAxlesNumAxlesExit() {
  if (FillingUnclassified || !EditedScheme) return;
  // A divisor is checked only once it was typed: a scheme may come with one that is not usable.
  if (EditDivieAxlesNumAxles->text() == EditDivieAxlesNumAxles->property("lwbShownText").toString()) return;
  float& field = EditedScheme->Unclassified.DivideAxles;
  const DivisorValue v = CheckDivisor(S(EditDivieAxlesNumAxles->text()));
  if (v.Ok) {
    field = v.Value;
    EditDivieAxlesNumAxles->setProperty("lwbShownText", EditDivieAxlesNumAxles->text());
  } else {
    Refuse(EditDivieAxlesNumAxles, v.Message, QString::fromStdString(DivisorText(field)));
  }
}

void TFrameClassificationRules::ComboBoxDivideAxlesClassChange() {
  const int index = ComboBoxDivideAxlesClass->currentIndex();
  if (!FillingUnclassified && EditedScheme && index >= 0)
    EditedScheme->Unclassified.DivideClass = static_cast<uint8_t>(index);
}

void TFrameClassificationRules::CheckBoxDivideAxlesCarryRemainderClick() {
  if (FillingUnclassified || !EditedScheme) return;
  EditedScheme->Unclassified.DivideCarry = CheckBoxDivideAxlesCarryRemainder->isChecked() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------
// Rule tree

RULE_DATA* TFrameClassificationRules::SelectedRule() const {
  QTreeWidgetItem* item = TreeView1->currentItem();
  return item ? reinterpret_cast<RULE_DATA*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TFrameClassificationRules::ItemOfRule(const RULE_DATA* rule) const {
  if (!rule) return nullptr;
  for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
    if (reinterpret_cast<const RULE_DATA*>((*it)->data(0, Qt::UserRole).value<quintptr>()) == rule) return *it;
  return nullptr;
}

void TFrameClassificationRules::BuildRuleTree(RULE_DATA* root) {
  const QSignalBlocker block(TreeView1);
  TreeView1->clear();
  std::unordered_map<const RULE_DATA*, QTreeWidgetItem*> items;
  for (RULE_DATA* r = root; r; r = r->NextPreOrder()) {
    auto parent = r->Parent ? items.find(r->Parent) : items.end();
    QTreeWidgetItem* item =
        parent != items.end() ? new QTreeWidgetItem(parent->second) : new QTreeWidgetItem(TreeView1);
    item->setText(0, QString::fromStdString(RuleText(*r)));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(r)));
    items[r] = item;
  }
  TreeView1->setCurrentItem(nullptr);
}

void TFrameClassificationRules::RefillTree(RULE_DATA* select) {
  std::set<const RULE_DATA*> expanded;
  for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
    if ((*it)->isExpanded())
      expanded.insert(reinterpret_cast<const RULE_DATA*>((*it)->data(0, Qt::UserRole).value<quintptr>()));
  BuildRuleTree(EditedScheme ? EditedScheme->GetRootRule() : nullptr);
  for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
    if (expanded.count(reinterpret_cast<const RULE_DATA*>((*it)->data(0, Qt::UserRole).value<quintptr>())))
      (*it)->setExpanded(true);
  SetSelectedRule(select);
}

void TFrameClassificationRules::SetSelectedRule(RULE_DATA* rule) {
  QTreeWidgetItem* item = ItemOfRule(rule);
  for (QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) p->setExpanded(true);
  {
    const QSignalBlocker block(TreeView1);
    TreeView1->setCurrentItem(item);
  }
  ShowRule(item ? rule : nullptr);
}

void TFrameClassificationRules::TreeView1Change() { ShowRule(SelectedRule()); }

void TFrameClassificationRules::UpdateSelectedText() {
  if (QTreeWidgetItem* item = TreeView1->currentItem())
    if (RULE_DATA* r = SelectedRule()) item->setText(0, QString::fromStdString(RuleText(*r)));
}

bool TFrameClassificationRules::ShowsUnits() const { return LabelMinUnits->isVisibleTo(AdvPanelRuleDetails); }

void TFrameClassificationRules::ApplyTestVisibility(uint32_t testType) {
  const bool target = testType == kTestAxleSpacing || testType == kTestGroupSpacing ||
                      testType == kTestNumAxlesInGroup || testType == kTestSpacingFromFirst;
  const bool range = testType != kTestAlways;
  const bool units = IsLengthTest(testType);
  LabelTarget->setVisible(target);
  EditTestTarget->setVisible(target);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelMin, EditTestMin, LabelMax, EditTestMax})
    w->setVisible(range);
  LabelMinUnits->setVisible(units);
  LabelMaxUnits->setVisible(units);
}

void TFrameClassificationRules::ApplyResultVisibility(uint32_t resultType) {
  EditResult->setVisible(resultType == kResultClassify || resultType == kResultJumpToRule);
}

void TFrameClassificationRules::ShowRule(RULE_DATA* rule) {
  if (ShowingRule) return;
  ShowingRule = true;
  if (rule) {
    AdvPanelRuleDetails->show();
    CheckBoxElse->setChecked(rule->ElseFlag != 0);
    CheckBoxNot->setChecked(rule->Invert != 0);
    ComboBoxTestType->setCurrentIndex(ComboBoxTestType->findData(rule->TestType));
    EditTestTarget->setText(QString::number(rule->Target));
    ApplyTestVisibility(rule->TestType);
    if (IsLengthTest(rule->TestType)) {
      EditTestMin->setText(LengthQText(rule->Minimum));
      EditTestMax->setText(LengthQText(rule->Maximum));
    } else {
      EditTestMin->setText(QString::number(rule->Minimum));
      EditTestMax->setText(QString::number(rule->Maximum));
    }
    // A Jump To Rule result (only from scheme files) shows no item; nothing is written while viewing.
    ComboBoxResultType->setCurrentIndex(ComboBoxResultType->findData(rule->ResultType));
    EditResult->setText(QString::number(static_cast<uint32_t>(rule->ResultValue)));
    ApplyResultVisibility(rule->ResultType);
  } else {
    AdvPanelRuleDetails->hide();
    CheckBoxElse->setChecked(false);
    CheckBoxNot->setChecked(false);
    ComboBoxTestType->setCurrentIndex(ComboBoxTestType->count() > 0 ? 0 : -1);
    ComboBoxResultType->setCurrentIndex(ComboBoxResultType->count() > 0 ? 0 : -1);
    for (QLineEdit* e : {EditTestTarget, EditTestMin, EditTestMax, EditResult}) e->clear();
    ApplyResultVisibility(ComboBoxResultType->currentData().toUInt());
  }
  ShowingRule = false;
}

void TFrameClassificationRules::CheckBoxElseClick() {
  if (RULE_DATA* r = SelectedRule()) {
    r->ElseFlag = CheckBoxElse->isChecked() ? 1 : 0;
    UpdateSelectedText();
  }
}

void TFrameClassificationRules::CheckBoxNotClick() {
  if (RULE_DATA* r = SelectedRule()) {
    r->Invert = CheckBoxNot->isChecked() ? 1 : 0;
    UpdateSelectedText();
  }
}

void TFrameClassificationRules::ComboBoxTestTypeChange() {
  RULE_DATA* r = SelectedRule();
  if (!r || ComboBoxTestType->currentIndex() < 0) return;
  const uint32_t code = ComboBoxTestType->currentData().toUInt();
  ApplyTestVisibility(code);
  r->TestType = code;  // min and max stay as stored
  UpdateSelectedText();
}

void TFrameClassificationRules::ComboBoxResultTypeChange() {
  RULE_DATA* r = SelectedRule();
  if (!r || ComboBoxResultType->currentIndex() < 0) return;
  const uint32_t code = ComboBoxResultType->currentData().toUInt();
  ApplyResultVisibility(code);
  r->ResultType = code;
  UpdateSelectedText();
}

void TFrameClassificationRules::EditTestTargetChange() {
  RULE_DATA* r = SelectedRule();
  if (!r || ShowingRule) return;
  const FieldValue v = CheckCount(S(EditTestTarget->text()), "The target");
  if (!v.Ok) return;  // reported on leaving the edit
  r->Target = v.Value;
  UpdateSelectedText();
}

void TFrameClassificationRules::EditTestMinChange() {
  RULE_DATA* r = SelectedRule();
  if (!r || ShowingRule) return;
  const FieldValue v = ShowsUnits() ? CheckLength(S(EditTestMin->text()), Unit(), "Min")
                                    : CheckCount(S(EditTestMin->text()), "Min");
  if (!v.Ok) return;
  r->Minimum = v.Value;
  if (r->Maximum < r->Minimum) {
    r->Maximum = r->Minimum;
    EditTestMax->setText(EditTestMin->text());
  }
  UpdateSelectedText();
}

void TFrameClassificationRules::EditTestMaxChange() {
  RULE_DATA* r = SelectedRule();
  if (!r || ShowingRule) return;
  const FieldValue v = ShowsUnits() ? CheckMaxLength(S(EditTestMax->text()), Unit(), "Max")
                                    : CheckCount(S(EditTestMax->text()), "Max");
  if (!v.Ok) return;
  r->Maximum = v.Value;
  UpdateSelectedText();
}

void TFrameClassificationRules::EditResultChange() {
  RULE_DATA* r = SelectedRule();
  if (!r || ShowingRule) return;
  const auto n = ReadInteger(S(EditResult->text()));
  if (EditResult->text().isEmpty())
    r->ResultValue = 0;
  else if (n && *n >= 0 && *n <= INT32_MAX)
    r->ResultValue = static_cast<int32_t>(*n);
  else
    return;
  UpdateSelectedText();
}

void TFrameClassificationRules::EditTestTargetExit() {
  RULE_DATA* r = SelectedRule();
  if (!r) return;
  const FieldValue v = CheckCount(S(EditTestTarget->text()), "The target");
  if (!v.Ok) Refuse(EditTestTarget, v.Message, QString::number(r->Target));
}

void TFrameClassificationRules::EditTestMinExit() {
  RULE_DATA* r = SelectedRule();
  if (!r) return;
  const bool length = ShowsUnits();
  const FieldValue v = length ? CheckLength(S(EditTestMin->text()), Unit(), "Min") : CheckCount(S(EditTestMin->text()), "Min");
  if (!v.Ok) Refuse(EditTestMin, v.Message, length ? LengthQText(r->Minimum) : QString::number(r->Minimum));
}

void TFrameClassificationRules::EditTestMaxExit() {
  RULE_DATA* r = SelectedRule();
  if (!r) return;
  const bool length = ShowsUnits();
  const FieldValue v =
      length ? CheckMaxLength(S(EditTestMax->text()), Unit(), "Max") : CheckCount(S(EditTestMax->text()), "Max");
  if (!v.Ok) Refuse(EditTestMax, v.Message, length ? LengthQText(r->Maximum) : QString::number(r->Maximum));
}

void TFrameClassificationRules::EditResultExit() {
  RULE_DATA* r = SelectedRule();
  if (!r) return;
  const auto n = ReadInteger(S(EditResult->text()));
  if (!EditResult->text().isEmpty() && !(n && *n >= 0 && *n <= INT32_MAX))
    Refuse(EditResult, "The result must be a whole number from 0 to " + std::to_string(INT32_MAX) + ".",
           QString::number(static_cast<uint32_t>(r->ResultValue)));
}

void TFrameClassificationRules::ButtonRefreshClick() { ShowScheme(EditedScheme); }

void TFrameClassificationRules::BitmapButtonExpandAllClick() { TreeView1->expandAll(); }
void TFrameClassificationRules::BitmapButtonCollapseAllClick() { TreeView1->collapseAll(); }

void TFrameClassificationRules::BitmapButtonNewRuleClick() {
  const BusyGuard busy(RuleBusy);
  if (!busy.Entered() || !EditedScheme) return;
  RULE_DATA values;
  RULE_DATA* node;
  if (RULE_DATA* s = SelectedRule()) {
    values.TestType = s->TestType;
    values.ResultType = s->ResultType;
    values.Invert = s->Invert;
    values.ElseFlag = s->ElseFlag;
    node = EditedScheme->AddRule(values, s->Parent, s);
  } else {
    node = EditedScheme->AddRule(values, nullptr, EditedScheme->LastRule(nullptr));
  }
  RefillTree(node);
}

void TFrameClassificationRules::BitmapButtonNewSubRuleClick() {
  const BusyGuard busy(RuleBusy);
  if (!busy.Entered() || !EditedScheme) return;
  RULE_DATA* s = SelectedRule();
  RULE_DATA* node = EditedScheme->AddRule(RULE_DATA{}, s, EditedScheme->LastRule(s));
  RefillTree(node);
}

void TFrameClassificationRules::BitmapButtonDeleteRuleClick() {
  const BusyGuard busy(RuleBusy);
  RULE_DATA* r = SelectedRule();
  if (!busy.Entered() || !EditedScheme || !r) return;
  RULE_DATA* next = r->NextSibling ? r->NextSibling : (r->PrevSibling ? r->PrevSibling : r->Parent);
  EditedScheme->DeleteRule(r);
  RefillTree(next);
}

void TFrameClassificationRules::BitmapButtonMoveUpClick() {
  const BusyGuard busy(RuleBusy);
  RULE_DATA* r = SelectedRule();
  if (busy.Entered() && EditedScheme && r && EditedScheme->MoveRuleUp(r)) RefillTree(r);
}

void TFrameClassificationRules::BitmapButtonMoveDownClick() {
  const BusyGuard busy(RuleBusy);
  RULE_DATA* r = SelectedRule();
  if (busy.Entered() && EditedScheme && r && EditedScheme->MoveRuleDown(r)) RefillTree(r);
}

void TFrameClassificationRules::BitmapButtonMoveLeftClick() {
  const BusyGuard busy(RuleBusy);
  RULE_DATA* r = SelectedRule();
  if (busy.Entered() && EditedScheme && r && EditedScheme->MoveRuleLeft(r)) RefillTree(r);
}

void TFrameClassificationRules::BitmapButtonMoveRightClick() {
  const BusyGuard busy(RuleBusy);
  RULE_DATA* r = SelectedRule();
  if (busy.Entered() && EditedScheme && r && EditedScheme->MoveRuleRight(r)) RefillTree(r);
}

void TFrameClassificationRules::BitmapButtonDuplicateRuleClick() {
  const BusyGuard busy(RuleBusy);
  RULE_DATA* r = SelectedRule();
  if (!busy.Entered() || !EditedScheme || !r) return;
  EditedScheme->DuplicateRule(r, CheckBoxDuplicateSubRules->isChecked());
  RefillTree(r);
}

}  // namespace lwb
