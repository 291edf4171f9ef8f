// The scheme editor's list and files: choosing a scheme, New, Copy, Rename, Delete, Save Scheme, the
// unit choice, the access code and the export of the rule paths.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <system_error>

#include "device/LWBBase.h"
#include "export/ExportFile.h"
#include "platform/UiServices.h"
#include "study/KMDateTime.h"
#include "study/KmxHelperFunctions.h"
#include "views/ClassificationRulesModel.h"
#include "views/FrameClassificationRules.h"
#include "views/SchemeEditorHost.h"

namespace lwb {

namespace fs = std::filesystem;
using namespace schemeeditor;

namespace {

// Q and S convert between std::string holding UTF-8 and QString, in both directions.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QString& text) { return text.toStdString(); }

// Cuts at the last dot only, so "A.b.c" gives "A.b"; a name without a dot comes back whole.
std::string WithoutExtension(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// A Qt dynamic property on each length edit that holds the text ShowLength last put there, so a
// later read can tell typed text from displayed text.
constexpr char kShownProperty[] = "lwbShownText";

}  // namespace

// These unit helpers all take the unit from ComboBoxMeasure at call time, so a unit change alters
// every later conversion and display.
int TFrameClassificationRules::CmToDisplay(int cm) const { return schemeeditor::CmToDisplay(cm, Unit()); }
int TFrameClassificationRules::DisplayToCm(int value) const { return schemeeditor::DisplayToCm(value, Unit()); }
QString TFrameClassificationRules::LengthQText(uint32_t cm) const {
  return QString::fromStdString(schemeeditor::LengthText(cm, Unit()));
}
std::string TFrameClassificationRules::RuleText(const RULE_DATA& rule) const {
  return schemeeditor::RuleText(rule, Unit());
}

// Any index other than kCentimetres, including -1 when the combo is empty, is treated as inches.
int TFrameClassificationRules::Unit() const {
  return ComboBoxMeasure->currentIndex() == kCentimetres ? kCentimetres : kInches;
}

// Shows a warning with a single OK button; the answer is ignored.
void TFrameClassificationRules::Tell(const std::string& text, const std::string& caption) {
  ui_.ShowMessage(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

// The shown text is stored beside the edit so LengthChanged can compare against exactly what was
// displayed.
void TFrameClassificationRules::ShowLength(QLineEdit* edit, uint32_t cm) {
  const QString text = LengthQText(cm);
  edit->setText(text);
  edit->setProperty(kShownProperty, text);
}

// True only when the user typed something different, so a length shown rounded in inches is not
// parsed back and keeps its exact centimetre value.
bool TFrameClassificationRules::LengthChanged(QLineEdit* edit) const {
  return edit->text() != edit->property(kShownProperty).toString();
}

// The refusing_ guard makes a nested call do nothing if setting the text or showing the message
// leads back here. It always returns false, so callers can write "return Refuse(...)".
bool TFrameClassificationRules::Refuse(QLineEdit* edit, const std::string& message, const QString& restore) {
  if (refusing_) return false;
  refusing_ = true;
  edit->setText(restore);
  ui_.ShowMessage(message, kInvalidNumberCaption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  refusing_ = false;
  return false;
}

// Resets both work buffers to 256 entries, with every table entry marked kEmptyShare rather than
// left at a zero share.
void TFrameClassificationRules::ClearBuffers() {
  ClassBuffer.assign(256, CLASS_DATA{});
  CLASS_TABLE_ENTRY empty;
  empty.Share = CLASS_TABLE_ENTRY::kEmptyShare;
  ClassTableBuffer.assign(256, empty);
}

// ---------------------------------------------------------------------------------------------------
// The list and the chosen scheme

int TFrameClassificationRules::LoadSchemeList(int unitIndex) {
  {
    // Signals are blocked so that removing the items does not run the tree's selection handlers on
    // a half-cleared tree.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
  }
  // Each combo is filled by walking the names in alphabetical order and scanning every code for
  // the one whose name matches. The code is stored as item data, so the display order does not
  // depend on the code order. A name with no matching code is skipped.
  ComboBoxTestType->clear();
  ComboBoxResultType->clear();
  // Both combos list their items alphabetically; every item carries its code.
  for (const char* name : {"Always", "Axle Spacing", "Group Spacing", "Num Axles", "Num Axles In Group", "Num Groups",
                           "Spacing From First", "Total Axle Spacing"})
    for (uint32_t code = 0; code <= kTestAlways; ++code)
      if (std::string(RuleTestTypeName(code)) == name) ComboBoxTestType->addItem(name, code);
  // The result types are listed the same way: codes 0 to kResultStopThisRule are matched against
  // these names, and each code is stored as its item's data.
  for (const char* name : {"Classify", "Continue Testing", "Not A Vehicle", "Stop This Rule"})
    for (uint32_t code = 0; code <= kResultStopThisRule; ++code)
      if (std::string(RuleResultTypeName(code)) == name) ComboBoxResultType->addItem(name, code);

  // EditedScheme points into an entry of EditorSchemeList, so it is cleared before the list is set
  // to the folders and read again.
  EditedScheme = nullptr;
  EditorSchemeList.SetFolders(base_.schemesFolder, base_.defaultFolder);
  // asRead_ records the schemes as they were just read; ConfirmDropEdits later compares the
  // in-memory schemes with it to find unsaved edits.
  asRead_ = SnapshotSchemes(EditorSchemeList);
  RefillSchemeCombo();
  ChooseEntry(-1);
  // The caller's unit is applied only on the first load, so later reloads keep the user's choice.
  // ComboBoxMeasureChange still runs every time to relabel the fields.
  if (FirstLoad) ComboBoxMeasure->setCurrentIndex(unitIndex == kCentimetres ? kCentimetres : kInches);
  ComboBoxMeasureChange();
  SetRenameMode(false);
  FirstLoad = false;
  return 0;
}

bool TFrameClassificationRules::ReopenSchemeList(int unitIndex) {
  // On the first load there is nothing to lose. Later, if the user declines, the list is left
  // untouched and false is returned.
  if (!FirstLoad && !ConfirmDropEdits(-1)) return false;
  LoadSchemeList(unitIndex);
  return true;
}

void TFrameClassificationRules::RefillSchemeCombo() {
  // Item data is the list index plus one: entry 0 is stored as 1. An item without data then reads
  // as 0 and maps to -1 in SelectedEntryIndex.
  ComboBoxScheme->clear();
  for (const SchemeItem& item : SchemeComboItems(EditorSchemeList, HiddenMode))
    ComboBoxScheme->addItem(Q(item.Text), item.Index + 1);
}

int TFrameClassificationRules::SelectedEntryIndex() const {
  if (ComboBoxScheme->currentIndex() < 0) return -1;
  return ComboBoxScheme->currentData().toInt() - 1;
}

void TFrameClassificationRules::ChooseEntry(int listIndex) {
  // A negative index, or an entry that is not in the combo (such as a hidden one), falls back to
  // the first item, or to -1 when the combo is empty. ComboBoxSchemeChange is called directly, so
  // the scheme is shown even when the current index did not change.
  const int item = listIndex >= 0 ? ComboBoxScheme->findData(listIndex + 1) : -1;
  ComboBoxScheme->setCurrentIndex(item >= 0 ? item : (ComboBoxScheme->count() > 0 ? 0 : -1));
  ComboBoxSchemeChange();
}

void TFrameClassificationRules::ComboBoxSchemeChange() {
  const int index = SelectedEntryIndex();
  // EditedScheme is the scheme inside the list entry itself, so edits change the list in memory
  // until they are saved or the list is reloaded.
  ClassificationSchemeExtended* entry = EditorSchemeList.GetItem(index);
  EditedScheme = entry ? &entry->Scheme : nullptr;
  editedIndex_ = entry ? index : -1;
  // Delete and Rename are enabled only for entries that have a user file.
  const bool userFile = entry && !entry->UserFileName.empty();
  BitmapButtonDeleteScheme->setEnabled(userFile);
  BitmapButtonRenameScheme->setEnabled(userFile);
  // UneditedScheme is the baseline that Save compares each section against when deciding which
  // timestamps to renew.
  UneditedScheme = EditedScheme ? EditedScheme->Clone() : nullptr;
  EditedSchemeName.clear();
  if (entry)
    EditedSchemeName = WithoutExtension(entry->Scheme.FromDefault ? entry->ShippedFileName : entry->UserFileName);
  classCountEntered_ = false;
  ClearBuffers();
  ShowScheme(EditedScheme);
}

int TFrameClassificationRules::FindEntry(const std::string& fileName, bool userFile) const {
  for (int i = 0; i < EditorSchemeList.GetCount(); ++i) {
    const ClassificationSchemeExtended* e = EditorSchemeList.GetItem(i);
    // A shipped file matches only an entry without a user file, so a shipped scheme overridden by
    // a user file of the same name is not returned. The result is -1 when nothing matches.
    if (userFile ? e->UserFileName == fileName : (e->UserFileName.empty() && e->ShippedFileName == fileName))
      return i;
  }
  return -1;
}

void TFrameClassificationRules::ShowScheme(ClassificationScheme* scheme) {
  // LoadingScheme stays true while the fields are filled by code and is reset once the fill is
  // finished. Only the tab currently visible is refreshed here.
  LoadingScheme = true;
  if (AdvPageControlMain->currentWidget() == AdvTabSheetUnclassifiedRules)
    AdvTabSheetUnclassifiedRulesShow();
  else if (AdvPageControlMain->currentWidget() == AdvTabSheetClasses)
    AdvTabSheetClassesShow();
  if (scheme) {
    ShowLength(EditMaxAxleSpacing, scheme->MaxAxleSpacing);
    ShowLength(EditGroupAxleSpacing, scheme->GroupAxleSpacing);
    EditNumClasses->setText(QString::number(scheme->ClassCount));
    // The three IDs are shown as signed 32-bit values, so 4294967295 shows as -1; ReadHeaderEdits
    // restores refused IDs in the same form.
    EditSchemeID->setText(QString::number(static_cast<int32_t>(scheme->SchemeId)));
    EditCopiedFromID->setText(QString::number(static_cast<int32_t>(scheme->CopiedFromId)));
    EditOriginalID->setText(QString::number(static_cast<int32_t>(scheme->OriginalId)));
    BuildRuleTree(scheme->GetRootRule());
    ShowRule(scheme->GetRootRule());
    AdvPanelRuleDetails->hide();
  } else {
    // In rename mode the name edit holds what the user is typing, so it is kept.
    if (!InRenameMode()) EditSchemeName->clear();
    for (QLineEdit* e : {EditMaxAxleSpacing, EditGroupAxleSpacing}) {
      e->clear();
      // The shown-text property is reset too, so an empty edit does not count as changed.
      e->setProperty(kShownProperty, QString());
    }
    EditNumClasses->clear();
    {
      const QSignalBlocker block(TreeView1);
      TreeView1->clear();
    }
    CheckBoxElse->setChecked(false);
    CheckBoxNot->setChecked(false);
    ComboBoxTestType->setCurrentIndex(ComboBoxTestType->count() > 0 ? 0 : -1);
    ComboBoxResultType->setCurrentIndex(ComboBoxResultType->count() > 0 ? 0 : -1);
    for (QLineEdit* e : {EditTestTarget, EditTestMin, EditTestMax, EditResult, EditSchemeID, EditCopiedFromID,
                         EditOriginalID})
      e->clear();
    AdvPanelRuleDetails->hide();
  }
  LoadingScheme = false;
}

bool TFrameClassificationRules::ConfirmDropEdits(int skipIndex) {
  // The names are those of schemes whose contents differ from asRead_, with skipIndex left out.
  // True when there are none or the user answers Yes; any other answer returns false.
  const std::vector<std::string> names = EditedSchemeNames(EditorSchemeList, asRead_, skipIndex);
  if (names.empty()) return true;
  std::string text = "These schemes have changes that are not saved:\r\n";
  for (const auto& n : names) text += "\r\n" + n;
  text += "\r\n\r\nTheir changes will be lost.  Do you want to go on?";
  return ui_.ShowMessage(text, "Unsaved changes", platform::MessageButtons::YesNoKeep,
                         platform::MessageIcon::Warning) == platform::MessageResult::Yes;
}

void TFrameClassificationRules::SetRenameMode(bool on) {
  // The combo and the name edit swap places, and New, Copy and Delete are hidden. The button
  // caption doubles as the mode flag.
  ComboBoxScheme->setVisible(!on);
  EditSchemeName->setVisible(on);
  BitmapButtonNewScheme->setVisible(!on);
  BitmapButtonCopyScheme->setVisible(!on);
  BitmapButtonDeleteScheme->setVisible(!on);
  BitmapButtonRenameCancel->setVisible(on);
  BitmapButtonRenameScheme->setText(on ? "Done" : "Rename");
}

// The mode is read from the caption, so the "Done" text here and in SetRenameMode must stay the
// same.
bool TFrameClassificationRules::InRenameMode() const { return BitmapButtonRenameScheme->text() == "Done"; }

void TFrameClassificationRules::ReloadAndChoose(const std::string& name) {
  EditedScheme = nullptr;
  asRead_ = SnapshotSchemes(EditorSchemeList);
  RefillSchemeCombo();
  // An index with no combo item falls back to the first item in ChooseEntry.
  ChooseEntry(EditorSchemeList.FindByFileName(name + ClassificationSchemeList::kSchemeExtension));
}

void TFrameClassificationRules::RestoreEdits(const std::string& name, bool shipped, const ClassificationScheme& edits) {
  EditedScheme = nullptr;
  // The snapshot is taken before the edits are put back, so the restored scheme counts as unsaved
  // and ConfirmDropEdits will list it.
  asRead_ = SnapshotSchemes(EditorSchemeList);
  RefillSchemeCombo();
  const int index = FindEntry(name + ClassificationSchemeList::kSchemeExtension, !shipped);
  if (ClassificationSchemeExtended* e = EditorSchemeList.GetItem(index)) {
    const uint8_t fromDefault = e->Scheme.FromDefault;
    e->Scheme.Assign(edits);
    // The entry keeps the FromDefault flag it was read with, not the one carried by the edits.
    e->Scheme.FromDefault = fromDefault;
  }
  // The scheme is the one the user was editing: it keeps the copy its edits are compared with.
  std::unique_ptr<ClassificationScheme> comparison = std::move(UneditedScheme);
  // ChooseEntry would make the baseline a clone of the restored edits; putting the old baseline
  // back keeps them showing as changes at the next Save.
  ChooseEntry(index);
  if (comparison && EditedScheme) UneditedScheme = std::move(comparison);
}

void TFrameClassificationRules::NotifyHost(uint32_t savedId) {
  if (!host_) return;
  const DeviceData* study = base_.currentStudy;
  // A zero ID never matches. Only the study whose loaded scheme has the saved ID is reprocessed;
  // otherwise the host just reloads its scheme list.
  if (study && study->LoadedScheme && study->LoadedScheme->SchemeId != 0 && study->LoadedScheme->SchemeId == savedId)
    host_->ReapplySchemeAndProcess();
  else
    host_->ReloadSchemeList();
}

// ---------------------------------------------------------------------------------------------------
// New, Copy, Rename, Delete

void TFrameClassificationRules::BitmapButtonNewSchemeClick() {
  // No index is skipped, since the write reloads the list and drops the edits of every scheme. The
  // previous name and origin are kept so that scheme can be chosen again if the write fails.
  if (!ConfirmDropEdits(-1)) return;
  const std::string previous = EditedSchemeName;
  const bool previousShipped = EditedScheme && EditedScheme->FromDefault;
  const std::string name = UniqueSchemeFileName(base_.schemesFolder, "New Scheme");
  ClassificationScheme scheme;  // all-zero record with a new Scheme ID
  const double now = KMDateTime::Now().ToDateTime();
  // All four section times start at the creation time.
  scheme.HeaderTime = scheme.UnclassifiedTime = scheme.RulesTime = scheme.ClassesTime = now;
  // Cleared before the write, because a failed SaveScheme still reloads the list.
  EditedScheme = nullptr;
  if (EditorSchemeList.SaveScheme(name + ClassificationSchemeList::kSchemeExtension, scheme) != 0) {
    asRead_ = SnapshotSchemes(EditorSchemeList);
    RefillSchemeCombo();
    ChooseEntry(FindEntry(previous + ClassificationSchemeList::kSchemeExtension, !previousShipped));
    Tell("The new scheme could not be written to the folder \"" + base_.schemesFolder + "\".", "New Scheme");
    return;
  }
  ReloadAndChoose(name);
}

void TFrameClassificationRules::BitmapButtonCopySchemeClick() {
  if (!EditedScheme) return;
  // This scheme's own edits are skipped, since they travel with the copy.
  if (!ConfirmDropEdits(editedIndex_)) return;
  const std::string name = UniqueSchemeFileName(base_.schemesFolder, EditedSchemeName + " Copy");
  if (const std::string problem = SchemeFileNameProblem(name); !problem.empty()) {
    Tell(problem, "Copy Scheme");
    return;
  }
  const std::string source = EditedSchemeName;
  const bool sourceShipped = EditedScheme->FromDefault;
  // The copy takes the unsaved edits along; the source returns to what its file holds.
  std::unique_ptr<ClassificationScheme> edits = EditedScheme->Clone();
  std::unique_ptr<ClassificationScheme> copy = EditedScheme->Clone();
  // The copy records the source's ID as the one it was copied from and gets a fresh ID of its own;
  // the source keeps its ID.
  copy->CopiedFromId = copy->SchemeId;
  copy->SchemeId = ClassificationScheme::NewSchemeId();
  EditedScheme = nullptr;
  if (EditorSchemeList.SaveScheme(name + ClassificationSchemeList::kSchemeExtension, *copy) != 0) {
    RestoreEdits(source, sourceShipped, *edits);
    Tell("The copy could not be written to the folder \"" + base_.schemesFolder + "\".", "Copy Scheme");
    return;
  }
  ReloadAndChoose(name);
  // Only the host's list is reloaded: the copy has a new ID, so no loaded study can be using it.
  if (host_) host_->ReloadSchemeList();
}

void TFrameClassificationRules::BitmapButtonRenameSchemeClick() {
  if (!EditedScheme) return;
  // The first click enters rename mode with the trimmed current name; the second click validates
  // the cleaned text and applies it.
  if (!InRenameMode()) {
    EditSchemeName->setText(Q(TrimText(EditedSchemeName)));
    SetRenameMode(true);
    EditSchemeName->setFocus();
    return;
  }
  const std::string cleaned = CleanFileName(S(EditSchemeName->text()));
  if (const std::string problem = SchemeFileNameProblem(cleaned); !problem.empty()) {
    Tell(problem, "Rename Scheme");
    return;
  }
  const std::string old = EditedSchemeName;
  // An unchanged name simply leaves rename mode.
  if (cleaned == old) {
    SetRenameMode(false);
    return;
  }
  std::error_code ec;
  const fs::path oldFile = fs::path(base_.schemesFolder) / (old + ClassificationSchemeList::kSchemeExtension);
  // A file under the old name in the schemes folder marks a user scheme. If the check fails, it
  // counts as no file, and the scheme is written anew.
  const bool userFile = fs::exists(oldFile, ec);
  // Renaming a file reloads the list, which drops the edits of every scheme, this one's too.
  if (!ConfirmDropEdits(userFile ? -1 : editedIndex_)) return;
  const std::string name = UniqueSchemeFileName(base_.schemesFolder, cleaned);
  // The final name is checked again, as it can differ from the cleaned text.
  if (const std::string problem = SchemeFileNameProblem(name); !problem.empty()) {
    Tell(problem, "Rename Scheme");
    return;
  }
  // Rename mode is left before the file work, so the combo shows again whether that work succeeds
  // or fails.
  SetRenameMode(false);
  if (userFile) {
    fs::rename(oldFile, fs::path(base_.schemesFolder) / (name + ClassificationSchemeList::kSchemeExtension), ec);
    // On a rename failure nothing has been reloaded, so the edits in memory stay as they are.
    if (ec) {
      Tell("The scheme file could not be renamed: " + ec.message() + ".", "Rename Scheme");
      return;
    }
    EditedScheme = nullptr;
    EditorSchemeList.Reload();
  } else {
    // A shipped scheme is written under the new name as a user scheme of its own.
    const bool shipped = EditedScheme->FromDefault;
    std::unique_ptr<ClassificationScheme> edits = EditedScheme->Clone();
    // The IDs are changed on the list's own scheme. The clone taken just before holds the old IDs,
    // so a failed write restores them.
    EditedScheme->CopiedFromId = EditedScheme->SchemeId;
    EditedScheme->SchemeId = ClassificationScheme::NewSchemeId();
    ClassificationScheme& scheme = *EditedScheme;
    EditedScheme = nullptr;
    if (EditorSchemeList.SaveScheme(name + ClassificationSchemeList::kSchemeExtension, scheme) != 0) {
      RestoreEdits(old, shipped, *edits);
      Tell("The scheme could not be written to the folder \"" + base_.schemesFolder + "\".", "Rename Scheme");
      return;
    }
  }
  ReloadAndChoose(name);
  if (host_) host_->ReloadSchemeList();
}

void TFrameClassificationRules::BitmapButtonRenameCancelClick() { SetRenameMode(false); }

void TFrameClassificationRules::BitmapButtonDeleteSchemeClick() {
  const int index = SelectedEntryIndex();
  const ClassificationSchemeExtended* entry = EditorSchemeList.GetItem(index);
  // Only schemes with a user file can be deleted.
  if (!entry || entry->UserFileName.empty()) return;
  if (ui_.ShowMessage("You are about to delete a classificaiton scheme.\r\n\r\nYou will not be able to recover this "
                      "scheme after you delete it.  You can only attempt to re-create it from scratch.\r\n\r\nAre "
                      "you sure you want to delete this scheme?",
                      "Delete scheme?", platform::MessageButtons::YesNo,
                      platform::MessageIcon::Question) != platform::MessageResult::Yes)
    return;
  // The scheme being deleted is skipped, since its edits go with it.
  if (!ConfirmDropEdits(index)) return;
  // The file name is copied first, because the message needs it after the entry has been deleted.
  const std::string file = entry->UserFileName;
  if (EditorSchemeList.DeleteScheme(index) != 0) {
    Tell("The scheme file \"" + file + "\" could not be deleted.", "Delete scheme");
    return;
  }
  EditedScheme = nullptr;
  asRead_ = SnapshotSchemes(EditorSchemeList);
  RefillSchemeCombo();
  ChooseEntry(-1);
  if (host_) host_->ReloadSchemeList();
}

// ---------------------------------------------------------------------------------------------------
// Save Scheme

bool TFrameClassificationRules::ReadHeaderEdits() {
  // A class count still being typed is committed first.
  if (classCountEntered_) EditNumClassesExit();
  ClassificationScheme& s = *EditedScheme;
  // Lengths are read back only when their text was changed: inches are shown truncated.
  uint32_t spacing[2] = {s.MaxAxleSpacing, s.GroupAxleSpacing};
  QLineEdit* spacingEdits[2] = {EditMaxAxleSpacing, EditGroupAxleSpacing};
  const char* spacingNames[2] = {"Max Axle Spacing", "Group Axle Spacing"};
  for (int i = 0; i < 2; ++i) {
    if (!LengthChanged(spacingEdits[i])) continue;
    const FieldValue v = CheckLength(S(spacingEdits[i]->text()), Unit(), spacingNames[i]);
    if (!v.Ok) {
      Refuse(spacingEdits[i], v.Message, LengthQText(spacing[i]));
      // After a refusal the restored text is marked as shown, so the next read does not parse it
      // again.
      spacingEdits[i]->setProperty(kShownProperty, spacingEdits[i]->text());
      return false;
    }
    spacing[i] = v.Value;
  }
  uint32_t ids[3] = {s.SchemeId, s.CopiedFromId, s.OriginalId};
  QLineEdit* idEdits[3] = {EditSchemeID, EditCopiedFromID, EditOriginalID};
  const char* idNames[3] = {"The Scheme ID", "The Copied from ID", "The Original ID"};
  for (int i = 0; i < 3; ++i) {
    const FieldValue v = CheckSchemeId(S(idEdits[i]->text()), idNames[i]);
    // Refuse always returns false, which ends the read. Unlike the lengths, the IDs are parsed
    // every time.
    if (!v.Ok) return Refuse(idEdits[i], v.Message, QString::number(static_cast<int32_t>(ids[i])));
    ids[i] = v.Value;
  }
  s.MaxAxleSpacing = spacing[0];
  s.GroupAxleSpacing = spacing[1];
  s.SchemeId = ids[0];
  s.CopiedFromId = ids[1];
  s.OriginalId = ids[2];
  return true;
}

void TFrameClassificationRules::BitmapButtonSaveSchemeClick() {
  if (!EditedScheme) return;
  if (!ReadHeaderEdits()) return;
  ClassificationScheme& s = *EditedScheme;
  const double now = KMDateTime::Now().ToDateTime();
  bool changed = false;
  // A nonzero comparison result renews that section's time and marks the scheme as changed.
  auto stamp = [&](int difference, double& time) {
    if (difference == 0) return;
    time = now;
    changed = true;
  };
  const ClassificationScheme* before = UneditedScheme.get();
  stamp(s.CompareHeader(before), s.HeaderTime);
  stamp(s.CompareUnclassified(before), s.UnclassifiedTime);
  stamp(s.CompareRules(before), s.RulesTime);
  stamp(s.CompareClasses(before), s.ClassesTime);
  // Nothing is written when no section differs and the stored checksum still matches; a stale
  // checksum alone forces a write.
  if (!changed && ClassificationScheme::ComputeChecksum(s) == s.Checksum) return;
  if (!ConfirmDropEdits(editedIndex_)) return;

  const std::string name = EditedSchemeName;
  const bool shipped = s.FromDefault;
  std::unique_ptr<ClassificationScheme> edits = s.Clone();  // put back if the write fails
  // A shipped scheme is saved as a user scheme with a fresh ID, and the old ID is kept as
  // CopiedFromId.
  if (shipped) {
    s.CopiedFromId = s.SchemeId;
    s.SchemeId = ClassificationScheme::NewSchemeId();
  }
  const uint32_t savedId = s.SchemeId;
  const std::string fileName = name + ClassificationSchemeList::kSchemeExtension;
  EditedScheme = nullptr;
  if (EditorSchemeList.SaveScheme(fileName, s) != 0) {  // reloads the list either way
    RestoreEdits(name, shipped, *edits);
    Tell("The scheme could not be saved as \"" + (fs::path(base_.schemesFolder) / fileName).string() +
             "\".\r\n\r\nThe file keeps what it held before; your changes are still shown.",
         "Save Scheme");
    return;
  }

  asRead_ = SnapshotSchemes(EditorSchemeList);
  RefillSchemeCombo();
  const int index = FindEntry(fileName, true);
  const ClassificationSchemeExtended* entry = EditorSchemeList.GetItem(index);
  std::unique_ptr<ClassificationScheme> comparison = std::move(UneditedScheme);
  // A saved file that the list cannot use leaves nothing chosen, and the user is told why the
  // scheme is missing from the list.
  if (!entry || entry->State != kSchemeUsable) {
    ComboBoxScheme->setCurrentIndex(-1);
    ComboBoxSchemeChange();
    Tell("The scheme was saved as \"" + fileName +
             "\", but the scheme list cannot use the file it read back, so the scheme is not listed.",
         "Save Scheme");
    if (host_) host_->ReloadSchemeList();
    return;
  }
  ChooseEntry(index);
  // The baseline is carried over only when a scheme ended up chosen.
  if (EditedScheme) UneditedScheme = std::move(comparison);  // later saves still compare with it
  // The list may give the saved scheme a different ID when another scheme already has it; the user
  // is told the new number.
  if (entry->Scheme.SchemeId != savedId)
    Tell("The scheme was saved.  Another scheme has the same ID, so the scheme list gave this one the new ID " +
             std::to_string(static_cast<int32_t>(entry->Scheme.SchemeId)) + ".",
         "Save Scheme");
  NotifyHost(savedId);
}

// ---------------------------------------------------------------------------------------------------
// Units, access code, export

void TFrameClassificationRules::ComboBoxMeasureChange() {
  // The unit labels are relabelled first. The lengths and rule texts are then redisplayed from
  // their centimetre values, so switching units never converts displayed text.
  const QString unit = Unit() == kInches ? "in" : "cm";
  for (QLabel* l : {LabelMinUnits, LabelMaxUnits, LabelMaxAxleSpacingUnits, LabelGroupAxleSpacingUnits,
                    LabelReclusterUnits})
    l->setText(unit);
  if (EditedScheme) {
    LoadingScheme = true;
    ShowLength(EditMaxAxleSpacing, EditedScheme->MaxAxleSpacing);
    ShowLength(EditGroupAxleSpacing, EditedScheme->GroupAxleSpacing);
    RefillTree(SelectedRule());
    LoadingScheme = false;
  }
  // On the unclassified tab, only the panels currently in use are refilled.
  if (AdvPageControlMain->currentWidget() == AdvTabSheetUnclassifiedRules) {
    FillingUnclassified = true;
    if (RadioButtonAttemptReclusterIf->isChecked()) FillReclusterPanel();
    if (PanelsUnclassified->currentWidget() == AdvPanelClassifyTable) FillTablePanel();
    FillingUnclassified = false;
  }
}

void TFrameClassificationRules::EditHiddenKeyPress(char key) {
  if (AccessCode.empty()) return;
  // After a full match the position equals the code length, so the next key starts over.
  if (AccessCodePosition >= static_cast<int>(AccessCode.size())) AccessCodePosition = 0;
  // A wrong key resets the position, and that key is not counted as a new start.
  if (key != AccessCode[AccessCodePosition]) {
    AccessCodePosition = 0;
    return;
  }
  if (++AccessCodePosition < static_cast<int>(AccessCode.size())) return;
  // The advanced tab is shown on every full match. The hidden schemes are added to the combo only
  // the first time.
  AdvPageControlMain->setTabVisible(AdvPageControlMain->indexOf(AdvTabSheetAdvanced), true);
  if (HiddenMode) return;
  HiddenMode = true;
  // The list already holds the flagged schemes; the combo now offers them too. The scheme being
  // edited stays chosen with its edits.
  const int current = editedIndex_;
  RefillSchemeCombo();
  const int item = current >= 0 ? ComboBoxScheme->findData(current + 1) : -1;
  ComboBoxScheme->setCurrentIndex(item >= 0 ? item : (ComboBoxScheme->count() > 0 ? 0 : -1));
  // ComboBoxSchemeChange runs only when the current scheme could not be kept, so its edits and
  // baseline stay untouched.
  if (item < 0) ComboBoxSchemeChange();
}

void TFrameClassificationRules::BitmapButtonPrintSchemeClick() {
  if (!EditedScheme || !EditedScheme->HasRules()) return;
  const char* caption = "Export Scheme to CSV";
  std::error_code ec;
  // The export folder must exist as a directory; nothing is created.
  if (base_.exportFolder.empty() || !fs::is_directory(fs::path(base_.exportFolder), ec)) {
    Tell("There is no export folder to write the scheme's rules into.  Please choose one in the preferences.",
         caption);
    return;
  }
  const std::string path =
      (fs::path(base_.exportFolder) / RulePathFileName(S(ComboBoxScheme->currentText()))).string();
  if (fs::exists(fs::path(path), ec) &&
      ui_.ShowMessage("The file \"" + path + "\" already exists.\r\n\r\nDo you want to replace it?", caption,
                      platform::MessageButtons::YesNo,
                      platform::MessageIcon::Question) != platform::MessageResult::Yes)
    return;
  // The CSV is built from the rule tree in the unit currently chosen.
  const std::string csv = RulePathCsv(BuildRulePathTable(EditedScheme->GetRootRule(), Unit()));
  std::string error;
  std::unique_ptr<ExportFile> file = ExportFile::Create(path, &error);
  if (file) {
    file->Write(csv);
    if (file->Commit(&error)) {
      ui_.ShowMessage("The scheme's rules were exported to \"" + path + "\".", caption,
                      platform::MessageButtons::Ok, platform::MessageIcon::Information);
      return;
    }
  }
  // The message carries whatever text Create or Commit left in error.
  Tell("The scheme's rules could not be exported to \"" + path + "\": " + error, caption);
}

}  // namespace lwb
