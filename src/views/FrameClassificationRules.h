// The classification scheme editor: lists the schemes of the user's and the shipped folders, creates,
// copies, renames, deletes and saves them, and edits a scheme's classes, axle spacings, rule tree and
// handling of unclassified clusters. The editor keeps a scheme list of its own; every control changes
// the chosen entry's scheme in place and only the file buttons touch the disk. After a file changed it
// tells the main window through SchemeEditorHost.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "study/ClassificationScheme.h"
#include "study/ClassificationSchemeList.h"
#include "widgets/BitmapButton.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lwb {

class LWBBase;
class SchemeEditorHost;
namespace platform {
class UiServices;
}

// Every button of the frame is a bitmap button used as a plain caption button.
using SchemeButton = TBitmapButton;

class TFrameClassificationRules : public QWidget {
  Q_OBJECT

 public:
  // Folders, the current study and the export folder come from `base`; messages and questions go
  // through `ui`. Both must outlive the frame.
  TFrameClassificationRules(LWBBase& base, platform::UiServices& ui, QWidget* parent = nullptr);
  ~TFrameClassificationRules() override;

  void SetHost(SchemeEditorHost* host) { host_ = host; }

  // Reloads the editor's list from the folders and shows the alphabetically first scheme; the unit
  // index (0 inches, 1 centimetres) is taken only on the first call. Returns 0.
  int LoadSchemeList(int unitIndex);
  // The menu command: asks before unsaved edits would be dropped; false when the user keeps them
  // (nothing is reloaded then).
  bool ReopenSchemeList(int unitIndex);
  void ShowScheme(ClassificationScheme* scheme);
  int CmToDisplay(int cm) const;
  int DisplayToCm(int value) const;
  // A stored length as its edit shows it (empty for no limit).
  QString LengthQText(uint32_t cm) const;
  std::string RuleText(const RULE_DATA& rule) const;
  void BuildRuleTree(RULE_DATA* root);
  void ShowRule(RULE_DATA* rule);

  ClassificationScheme* EditedSchemePtr() const { return EditedScheme; }
  const ClassificationSchemeList& SchemeList() const { return EditorSchemeList; }
  const std::string& SchemeName() const { return EditedSchemeName; }
  bool InHiddenMode() const { return HiddenMode; }
  bool InRenameMode() const;
  // The rule of the selected tree node, or null.
  RULE_DATA* SelectedRule() const;
  // The tree node of a rule, or null.
  QTreeWidgetItem* ItemOfRule(const RULE_DATA* rule) const;

  // The text that reveals the Advanced tab when typed into EditHidden.
  std::string AccessCode = "quorbin";

  // ---- top bar ----
  QWidget* AdvPanelTop;
  QComboBox* ComboBoxScheme;
  QLineEdit* EditSchemeName;
  SchemeButton* BitmapButtonNewScheme;
  SchemeButton* BitmapButtonCopyScheme;
  SchemeButton* BitmapButtonDeleteScheme;
  SchemeButton* BitmapButtonRenameScheme;
  SchemeButton* BitmapButtonRenameCancel;
  QLabel* Label1;
  QComboBox* ComboBoxMeasure;
  QLineEdit* EditHidden;

  // ---- pages ----
  QTabWidget* AdvPageControlMain;
  QWidget* AdvTabSheetClasses;
  QWidget* AdvTabSheetClassRules;
  QWidget* AdvTabSheetUnclassifiedRules;
  QWidget* AdvTabSheetAdvanced;

  // Classifications
  QLineEdit* EditNumClasses;
  QTableWidget* AdvStringGridClasses;
  QLabel* Label9;
  QLabel* Label18;
  QLabel* Label17;
  QLabel* Label10;
  QLabel* Label13;
  QLabel* Label14;

  // Classification Rules
  QLineEdit* EditMaxAxleSpacing;
  QLineEdit* EditGroupAxleSpacing;
  QLabel* LabelMaxAxleSpacingUnits;
  QLabel* LabelGroupAxleSpacingUnits;
  SchemeButton* BitmapButtonExpandAll;
  SchemeButton* BitmapButtonCollapseAll;
  QTreeWidget* TreeView1;
  SchemeButton* BitmapButtonNewRule;
  SchemeButton* BitmapButtonNewSubRule;
  SchemeButton* BitmapButtonDeleteRule;
  QGroupBox* AdvPanelRuleDetails;
  QCheckBox* CheckBoxElse;
  QCheckBox* CheckBoxNot;
  QComboBox* ComboBoxTestType;
  QLabel* LabelTarget;
  QLineEdit* EditTestTarget;
  QLabel* LabelMin;
  QLineEdit* EditTestMin;
  QLabel* LabelMinUnits;
  QLabel* LabelMax;
  QLineEdit* EditTestMax;
  QLabel* LabelMaxUnits;
  QComboBox* ComboBoxResultType;
  QLineEdit* EditResult;
  QGroupBox* PanelMoveRule;
  SchemeButton* BitmapButtonMoveUp;
  SchemeButton* BitmapButtonMoveDown;
  SchemeButton* BitmapButtonMoveLeft;
  SchemeButton* BitmapButtonMoveRight;
  SchemeButton* BitmapButtonDuplicateRule;
  QCheckBox* CheckBoxDuplicateSubRules;
  SchemeButton* ButtonRefresh;

  // Unclassified Handling
  QRadioButton* RadioButtonLeaveUnclassified;
  QRadioButton* RadioButtonAttemptReclusterIf;
  QRadioButton* RadioButtonAlwaysClassifyAs;
  QRadioButton* RadioButtonDivideAxles;
  QRadioButton* RadioButtonClassifyTable;
  QStackedWidget* PanelsUnclassified;
  QGroupBox* AdvPanelLeaveUnclassified;
  QGroupBox* AdvPanelRecluster;
  QGroupBox* AdvPanelAlwaysClassify;
  QGroupBox* AdvPanelDivideAxles;
  QGroupBox* AdvPanelClassifyTable;
  QCheckBox* CheckBoxReclusterNumAxles;
  QLineEdit* EditReclusterNumAxles;
  QCheckBox* CheckBoxReclusterNumAxleGroups;
  QLineEdit* EditReclusterNumAxleGroups;
  QCheckBox* CheckBoxReclusterLength;
  QLineEdit* EditReclusterLength;
  QLabel* LabelReclusterUnits;
  QComboBox* ComboBoxReclusterOtherwiseFurtherTesting;
  SchemeButton* BitmapButtonReclusterOtherwiseFurtherTesting;
  QCheckBox* CheckBoxReclusterUseAllAxles;
  QComboBox* ComboBoxReclusterFurtherTesting;
  SchemeButton* BitmapButtonReclusterFurtherTesting;
  QComboBox* ComboBoxAlwaysClassifyClass;
  QLineEdit* EditAlwaysClassifyNumVehicles;
  SchemeButton* BitmapButtonAlwaysClassifyBack;
  QLineEdit* EditDivieAxlesNumAxles;
  QComboBox* ComboBoxDivideAxlesClass;
  QCheckBox* CheckBoxDivideAxlesCarryRemainder;
  SchemeButton* BitmapButtonDivideAxlesBack;
  QCheckBox* CheckBoxClassifyTableNumAxles;
  QCheckBox* CheckBoxClassifyTableLength;
  QTableWidget* AdvStringGridClassifyTable;
  SchemeButton* BitmapButtonClassifyTableBack;

  // Advanced
  QLabel* LabelWarning;
  QLineEdit* EditSchemeID;
  QLineEdit* EditCopiedFromID;
  QLineEdit* EditOriginalID;

  // ---- bottom bar ----
  QWidget* AdvPanelBottom;
  SchemeButton* BitmapButtonPrintScheme;
  SchemeButton* BitmapButtonSaveScheme;

 public slots:
  // top bar and files
  void ComboBoxSchemeChange();
  void BitmapButtonNewSchemeClick();
  void BitmapButtonCopySchemeClick();
  void BitmapButtonDeleteSchemeClick();
  void BitmapButtonRenameSchemeClick();
  void BitmapButtonRenameCancelClick();
  void BitmapButtonSaveSchemeClick();
  void BitmapButtonPrintSchemeClick();
  void ComboBoxMeasureChange();
  void EditHiddenKeyPress(char key);
  // classes and spacings
  void EditMaxAxleSpacingChange();
  void EditGroupAxleSpacingChange();
  void EditNumClassesEnter();
  void EditNumClassesChange();
  void EditNumClassesExit();
  void AdvTabSheetClassesShow();
  // rule tree
  void TreeView1Change();
  void BitmapButtonExpandAllClick();
  void BitmapButtonCollapseAllClick();
  void BitmapButtonNewRuleClick();
  void BitmapButtonNewSubRuleClick();
  void BitmapButtonDeleteRuleClick();
  void BitmapButtonMoveUpClick();
  void BitmapButtonMoveDownClick();
  void BitmapButtonMoveLeftClick();
  void BitmapButtonMoveRightClick();
  void BitmapButtonDuplicateRuleClick();
  void CheckBoxElseClick();
  void CheckBoxNotClick();
  void ComboBoxTestTypeChange();
  void ComboBoxResultTypeChange();
  void EditTestTargetChange();
  void EditTestMinChange();
  void EditTestMaxChange();
  void EditResultChange();
  void EditTestTargetExit();
  void EditTestMinExit();
  void EditTestMaxExit();
  void EditResultExit();
  void ButtonRefreshClick();
  // unclassified handling
  void AdvTabSheetUnclassifiedRulesShow();
  void RadioButtonLeaveUnclassifiedClick();
  void RadioButtonAttemptReclusterIfClick();
  void RadioButtonAlwaysClassifyAsClick();
  void RadioButtonDivideAxlesClick();
  void RadioButtonClassifyTableClick();
  void CheckBoxReclusterNumAxlesClick();
  void CheckBoxReclusterNumAxleGroupsClick();
  void CheckBoxReclusterLengthClick();
  void EditReclusterNumAxlesExit();
  void EditReclusterNumAxleGroupsExit();
  void EditReclusterLengthExit();
  void CheckBoxReclusterUseAllAxlesClick();
  void ComboBoxReclusterOtherwiseFurtherTestingChange();
  void ComboBoxReclusterFurtherTestingChange();
  void BitmapButtonReclusterOtherwiseFurtherTestingClick();
  void BitmapButtonReclusterFurtherTestingClick();
  void BackClick();
  void ComboBoxAlwaysClassifyClassChange();
  void EditAlwaysClassifyNumVehiclesExit();
  void EditDivieAxlesNumAxlesExit();
  void ComboBoxDivideAxlesClassChange();
  void CheckBoxDivideAxlesCarryRemainderClick();
  void CheckBoxClassifyTableNumAxlesClick();
  void CheckBoxClassifyTableLengthClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTopBar();
  void BuildClassesTab();
  void BuildRulesTab();
  void BuildUnclassifiedTab();
  void BuildAdvancedTab();
  void ConnectHandlers();

  int Unit() const;
  void ClearBuffers();
  void RefillSchemeCombo();
  // Selects the combo item of a list entry (item 0 when it has none) and switches to it.
  void ChooseEntry(int listIndex);
  int SelectedEntryIndex() const;
  void SetRenameMode(bool on);
  // Asks before a reload drops unsaved edits of entries other than `skipIndex`; true to go on.
  bool ConfirmDropEdits(int skipIndex);
  // Reloads the list (as LoadSchemeList) and chooses the entry with this user file name.
  void ReloadAndChoose(const std::string& name);
  // After a failed write: the entry of `name` gets `edits` back and is chosen again.
  void RestoreEdits(const std::string& name, bool shipped, const ClassificationScheme& edits);
  int FindEntry(const std::string& fileName, bool userFile) const;
  void Tell(const std::string& text, const std::string& caption);
  void NotifyHost(uint32_t savedId);

  // A length edit: the text last shown for the stored value, so that an untouched text is never
  // converted back (inches are shown truncated).
  void ShowLength(QLineEdit* edit, uint32_t cm);
  bool LengthChanged(QLineEdit* edit) const;
  // Reads a checked number from an edit; on refusal says why, puts the stored value back and returns
  // false.
  bool Refuse(QLineEdit* edit, const std::string& message, const QString& restore);
  bool ReadHeaderEdits();
  // Leaving a spacing edit: a changed text that does not fit the field is refused.
  void SpacingEditExit(QLineEdit* edit, const char* field, uint32_t ClassificationScheme::*member);

  void FillReclusterPanel();
  void ReclusterTestClick(QCheckBox* box, QLineEdit* edit, uint8_t bit,
                          void (TFrameClassificationRules::*storeThreshold)());
  void FillAlwaysPanel();
  void FillDividePanel();
  void FillTablePanel();
  void UpdateTableColumns();
  void ClassesGridChanged(int row, int column);
  void TableGridChanged(int row, int column);
  void RefillTree(RULE_DATA* select);
  void SetSelectedRule(RULE_DATA* rule);
  void ApplyTestVisibility(uint32_t testType);
  void ApplyResultVisibility(uint32_t resultType);
  void UpdateSelectedText();
  bool ShowsUnits() const;
  void ShowPanel(QWidget* panel);

  LWBBase& base_;
  platform::UiServices& ui_;
  SchemeEditorHost* host_ = nullptr;

  bool RuleBusy = false;
  bool ShowingRule = false;
  bool LoadingScheme = false;
  ClassificationSchemeList EditorSchemeList;
  ClassificationScheme* EditedScheme = nullptr;
  std::unique_ptr<ClassificationScheme> UneditedScheme;
  std::string EditedSchemeName;
  bool FirstLoad = true;
  std::vector<CLASS_DATA> ClassBuffer;
  std::vector<CLASS_TABLE_ENTRY> ClassTableBuffer;
  bool FillingUnclassified = false;
  int AccessCodePosition = 0;
  bool HiddenMode = false;

  int editedIndex_ = -1;
  std::vector<std::unique_ptr<ClassificationScheme>> asRead_;  // each entry as read, for the edit check
  bool classCountEntered_ = false;
  bool fillingGrid_ = false;
  bool refusing_ = false;
};

}  // namespace lwb
