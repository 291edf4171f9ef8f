// The classification scheme editor as the user drives it (offscreen platform, no modal waits): files,
// classes, spacings, rules, unclassified handling, saving in inches, failed saves, the access code, the
// CSV export, and a scheme made with the controls that processes a study as the same scheme built in code.
#include <gtest/gtest.h>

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
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "device/LWBBase.h"
#include "dialogs/DialogFixtures.h"
#include "fixtures/TempHome.h"
#include "platform/BinaryIO.h"
#include "platform/UiServices.h"
#include "study/ClassificationScheme.h"
#include "study/DeviceData.h"
#include "views/FrameClassificationRules.h"
#include "views/SchemeEditorHost.h"
#include "views/SchemeRuleFixtures.h"
#include "views/SetupFrameFixtures.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A missing file gives an empty string, so byte comparisons
// simply differ.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped schemes in the source tree; SetUp copies them and TearDown compares the copies
// against them.
fs::path ShippedSchemes() { return fs::path(LWB_TEST_SOURCE_DIR) / "data" / "default"; }

// The main window's two calls, as it answers them: the application's list is reloaded from the folders;
// re-applying gives the current study the list's copy of its scheme and processes it again.
class RecordingHost : public SchemeEditorHost {
 public:
  // Holds a reference, so the base must outlive the host; the fixture declares base before host.
  explicit RecordingHost(LWBBase& base) : base_(base) {}
  // Rebuilds the application's list from both folders, so files the editor wrote, renamed or
  // deleted show up there.
  int ReloadSchemeList() override {
    ++reloads;
    base_.schemeList.SetFolders(base_.schemesFolder, base_.defaultFolder);
    return 0;
  }
  // Because it reloads first, every reapply also adds to reloads. It finds the list entry for the
  // study's loaded scheme and returns -1 if there is none. The study then takes that entry's
  // scheme and name and is processed again, and any non-zero ProcessData result becomes -1.
  int ReapplySchemeAndProcess() override {
    ++reapplies;
    ReloadSchemeList();
    DeviceData* study = base_.currentStudy;
    const int index = base_.schemeList.FindScheme(study->LoadedScheme.get());
    if (index < 0) return -1;
    const ClassificationSchemeExtended* e = base_.schemeList.GetItem(index);
    study->SetScheme(&e->Scheme, e->GetName());
    return study->ProcessData(false, nullptr) == 0 ? 0 : -1;
  }
  int reloads = 0;
  int reapplies = 0;

 private:
  LWBBase& base_;
};

using testing::Rule;

// The frame under test, given a temporary home and a recording host. The shipped folder is copied
// in, so that each test can be checked for never writing to it.
class FrameClassificationRulesTest : public ::testing::Test {
 protected:
  // Copies each shipped scheme into the home's default folder and points the base's three folders
  // into the home, so the frame reads and writes only there.
  void SetUp() override {
    const fs::path root = home.Root();
    fs::create_directories(root / "default");
    for (const auto& f : fs::directory_iterator(ShippedSchemes())) fs::copy_file(f.path(), root / "default" / f.path().filename());
    fs::create_directories(root / "schemes");
    fs::create_directories(root / "export");
    base.schemesFolder = (root / "schemes").string();
    base.defaultFolder = (root / "default").string();
    base.exportFolder = (root / "export").string();
    // ui records each message box in ui.messages and answers it with ui.answer, so no dialog waits
    // for input.
    frame = std::make_unique<TFrameClassificationRules>(base, ui);
    frame->SetHost(&host);
    frame->resize(1300, 740);
    // The frame must be shown and exposed for isVisible checks to mean anything, since a child of
    // a hidden widget always reports itself hidden.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }

  // The frame is destroyed first, so anything it writes on closing is caught by the checks below.
  // Failing renames are switched off even if a test stopped halfway.
  void TearDown() override {
    frame.reset();
    platform::FailAtomicRenamesForTesting(false);
    // The shipped folder is never written.
    for (const auto& f : fs::directory_iterator(ShippedSchemes()))
      EXPECT_EQ(ReadBytes(home.Root() / "default" / f.path().filename()), ReadBytes(f.path())) << f.path();
    // Together with the byte comparison above, the file count catches files added to the default
    // folder as well as files changed in it.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.Root() / "default"), fs::directory_iterator()),
              std::distance(fs::directory_iterator(ShippedSchemes()), fs::directory_iterator()));
  }

  // User schemes live in the home's schemes folder as "<name>.lwq".
  fs::path UserFile(const std::string& name) const { return home.Root() / "schemes" / (name + ".lwq"); }
  // Saves straight to the user folder, past the editor, to set up a test's starting file.
  void WriteScheme(const std::string& name, ClassificationScheme s) {
    ASSERT_EQ(ClassificationScheme::SaveToFile(s, UserFile(name).string()), 0);
  }
  // A failed load is reported, but the scheme is still returned so the test can go on.
  ClassificationScheme ReadScheme(const std::string& name) const {
    ClassificationScheme s;
    EXPECT_EQ(s.LoadFromFile(UserFile(name).string()), 0);
    return s;
  }

  // Entries are matched by their full text, which includes the " (*)" of user schemes. The change
  // handler is then called directly after the index is set.
  void Choose(const QString& text) {
    const int item = frame->ComboBoxScheme->findText(text);
    ASSERT_GE(item, 0) << text.toStdString();
    frame->ComboBoxScheme->setCurrentIndex(item);
    frame->ComboBoxSchemeChange();
  }
  void Page(QWidget* tab) { frame->AdvPageControlMain->setCurrentWidget(tab); }
  // Types into an edit as the user does (the edit's own change signal fires), then leaves it.
  void Type(QLineEdit* e, const QString& text, bool leave = true) {
    // Clearing first and typing key by key makes the edit's change signal fire for every
    // intermediate text. editingFinished is emitted by hand because no focus change happens. With
    // leave false the last text stays unconfirmed.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
    if (leave) emit e->editingFinished();
  }
  // EditNumClassesEnter is called before typing, as happens when the user enters that edit.
  void SetClassCount(int n) {
    frame->EditNumClassesEnter();
    Type(frame->EditNumClasses, QString::number(n));
  }
  // setCurrentIndex never emits activated, which stands for a user's choice, so the signal is
  // emitted by hand.
  void Pick(QComboBox* c, const QString& text) {
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  QStringList ComboItems() const {
    QStringList items;
    for (int i = 0; i < frame->ComboBoxScheme->count(); ++i) items << frame->ComboBoxScheme->itemText(i);
    return items;
  }
  // True if any recorded message had this caption, whatever was answered.
  bool Asked(const std::string& caption) const {
    for (const auto& m : ui.messages)
      if (m.caption == caption) return true;
    return false;
  }

  // Members are built in declaration order: the application before any widget, ui before the base
  // that takes it, and the base before the host that refers to it. The frame is made in SetUp once
  // the folders exist.
  QApplication& app = testing::App();
  testing::TempHome home;
  platform::RecordingUiServices ui;
  LWBBase base{&ui};
  RecordingHost host{base};
  std::unique_ptr<TFrameClassificationRules> frame;
};

// ---------------------------------------------------------------------------------------------------

TEST_F(FrameClassificationRulesTest, SchemeMadeWithTheControlsProcessesAsTheSameSchemeBuiltInCode) {
  // The argument picks the unit, 1 for centimetres and 0 for inches. Shipped schemes are listed
  // without a marker, and Delete is off while one is chosen.
  frame->LoadSchemeList(1);  // centimetres
  EXPECT_EQ(ComboItems(), (QStringList{"AustRoads", "FHWA"}));
  EXPECT_EQ(frame->ComboBoxScheme->currentText(), "AustRoads");
  EXPECT_FALSE(frame->BitmapButtonDeleteScheme->isEnabled());  // a shipped scheme

  // New writes its file at once and selects it; the list entry carries " (*)".
  frame->BitmapButtonNewSchemeClick();
  EXPECT_TRUE(fs::exists(UserFile("New Scheme")));
  EXPECT_EQ(frame->ComboBoxScheme->currentText(), "New Scheme (*)");
  EXPECT_TRUE(frame->BitmapButtonDeleteScheme->isEnabled());
  EXPECT_EQ(host.reloads, 0);  // New does not touch the application's list

  // Classes: count, names (one outside ASCII), truck flags.
  Page(frame->AdvTabSheetClasses);
  // Three classes give three grid rows. Column 2 holds the name and column 1's check state is the
  // truck flag.
  SetClassCount(3);
  ASSERT_EQ(frame->AdvStringGridClasses->rowCount(), 3);
  frame->AdvStringGridClasses->item(0, 2)->setText("Cars");
  frame->AdvStringGridClasses->item(1, 2)->setText("Trucks");
  // The accented name must reach the file in the one-byte form the code-built scheme below uses,
  // or CompareClasses would differ.
  frame->AdvStringGridClasses->item(2, 2)->setText(QString::fromUtf8("Caf\u00e9"));
  frame->AdvStringGridClasses->item(1, 1)->setCheckState(Qt::Checked);

  // Spacings and rules, made with the buttons and the detail edits.
  Page(frame->AdvTabSheetClassRules);
  Type(frame->EditMaxAxleSpacing, "1000");
  Type(frame->EditGroupAxleSpacing, "200");
  // With no rule selected, the new rule becomes the root and the details panel appears.
  QTest::mouseClick(frame->BitmapButtonNewRule, Qt::LeftButton);  // nothing selected: the root
  EXPECT_TRUE(frame->AdvPanelRuleDetails->isVisible());
  Pick(frame->ComboBoxTestType, "Num Axles");
  // Typing 2 into the minimum while the maximum is 0 pushes the maximum up to 2.
  Type(frame->EditTestMin, "2");
  EXPECT_EQ(frame->EditTestMax->text(), "2");  // a min above the max raises it
  Pick(frame->ComboBoxResultType, "Classify");
  Type(frame->EditResult, "1");
  // The new rule copies the selected rule's Num Axles test and Classify result; its values start
  // at zero.
  frame->BitmapButtonNewRuleClick();  // after the root, same test and result type
  Type(frame->EditTestMin, "3");
  Type(frame->EditTestMax, "9");
  Pick(frame->ComboBoxResultType, "Continue Testing");
  // The sub-rule goes under the selected second rule. Switching to Axle Spacing shows the target
  // edit and the units label in the loaded unit.
  frame->BitmapButtonNewSubRuleClick();
  Pick(frame->ComboBoxTestType, "Axle Spacing");
  EXPECT_TRUE(frame->EditTestTarget->isVisible());
  EXPECT_TRUE(frame->LabelMinUnits->isVisible());
  EXPECT_EQ(frame->LabelMinUnits->text(), "cm");
  Type(frame->EditTestTarget, "1");
  // The minimum is left at 0, so the range is 0..400 cm.
  Type(frame->EditTestMax, "400");
  Type(frame->EditResult, "2");
  frame->BitmapButtonNewRuleClick();
  Pick(frame->ComboBoxTestType, "Always");
  EXPECT_FALSE(frame->EditTestMin->isVisible());
  Type(frame->EditResult, "3");
  // The tree items use the RuleText wording, so the Continue Testing rule ends after "then ".
  ASSERT_EQ(frame->TreeView1->topLevelItemCount(), 2);
  EXPECT_EQ(frame->TreeView1->topLevelItem(0)->text(0), "if Num Axles is 2 then Classify as 1");
  EXPECT_EQ(frame->TreeView1->topLevelItem(1)->text(0), "if Num Axles is between 3 and 9 then ");
  ASSERT_EQ(frame->TreeView1->topLevelItem(1)->childCount(), 2);
  EXPECT_EQ(frame->TreeView1->topLevelItem(1)->child(0)->text(0),
            "if Axle Spacing #1 is between 0 and 400 then Classify as 2");
  EXPECT_EQ(frame->TreeView1->topLevelItem(1)->child(1)->text(0), "Classify as 3");

  // Unclassified clusters: always one vehicle of class 3.
  Page(frame->AdvTabSheetUnclassifiedRules);
  // The click lands near the left edge at half height, inside the button whatever width the layout
  // gives it.
  QTest::mouseClick(frame->RadioButtonAlwaysClassifyAs, Qt::LeftButton, {}, QPoint(5, frame->RadioButtonAlwaysClassifyAs->height() / 2));
  EXPECT_EQ(frame->PanelsUnclassified->currentWidget(), frame->AdvPanelAlwaysClassify);
  // "Class 3" is stored as AlwaysClass 2, the zero-based position, as the code-built scheme shows.
  Pick(frame->ComboBoxAlwaysClassifyClass, "Class 3");
  Type(frame->EditAlwaysClassifyNumVehicles, "1");

  // The scheme is not the current study's, so the save reloads the application's list once and
  // reapplies nothing.
  frame->BitmapButtonSaveSchemeClick();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(host.reloads, 1);

  // The same scheme, built in code.
  ClassificationScheme code;
  // Each field mirrors what was typed or picked above, in centimetres.
  code.MaxAxleSpacing = 1000;
  code.GroupAxleSpacing = 200;
  code.SetClassCount(3);
  code.Classes[0].SetDescription("Cars");
  code.Classes[1].SetDescription("Trucks");
  code.Classes[1].Truck = 1;
  code.Classes[2].SetDescription("Caf\xE9");
  code.Unclassified.Method = kUnclassifiedAlwaysClassify;
  code.Unclassified.AlwaysClass = 2;
  code.Unclassified.AlwaysCount = 1;
  // Root: 2 axles, Classify 1. Second: 3..9 axles, Continue Testing, with two sub-rules: Axle
  // Spacing #1 0..400 Classify 2, then Always Classify 3.
  RULE_DATA* first = code.AddRule(Rule(kTestNumAxles, 2, 2, kResultClassify, 1), nullptr, nullptr);
  RULE_DATA* second = code.AddRule(Rule(kTestNumAxles, 3, 9, kResultContinueTesting, 0), nullptr, first);
  RULE_DATA* sub = code.AddRule(Rule(kTestAxleSpacing, 0, 400, kResultClassify, 2, 1), second, nullptr);
  code.AddRule(Rule(kTestAlways, 0, 0, kResultClassify, 3), second, sub);

  // Reopened from the file, it is the scheme built in code.
  frame->LoadSchemeList(0);
  // Reloading and choosing again reads the scheme back from its file, so the four comparisons test
  // what was saved.
  Choose("New Scheme (*)");
  const ClassificationScheme& saved = *frame->EditedSchemePtr();
  EXPECT_EQ(saved.CompareHeader(&code), 0);
  EXPECT_EQ(saved.CompareClasses(&code), 0);
  EXPECT_EQ(saved.CompareUnclassified(&code), 0);
  EXPECT_EQ(saved.CompareRules(&code), 0);
  EXPECT_EQ(frame->ComboBoxMeasure->currentIndex(), 1);  // the unit of the first load stays

  // Saving the current study's scheme processes the study again with the list's copy of it.
  auto study = testing::SetupStudy(testing::Traffic::TwoLane, 1.0);
  // With the current study using this scheme, a save counts as saving the study's scheme and makes
  // the host reapply it.
  study->SetScheme(&saved, "New Scheme");
  base.currentStudy = study.get();
  Page(frame->AdvTabSheetClasses);
  // A name change alone is still an edit to save, and it does not change classification.
  frame->AdvStringGridClasses->item(0, 2)->setText("Passenger cars");
  frame->BitmapButtonSaveSchemeClick();
  EXPECT_EQ(host.reapplies, 1);

  // The reference study is processed with the code-built scheme. Its non-zero totals rule out an
  // empty result, and comparing the whole counter block shows the scheme saved from the controls
  // classifies exactly the same way.
  auto reference = testing::SetupStudy(testing::Traffic::TwoLane, 1.0);
  reference->SetScheme(&code, "code");
  ASSERT_EQ(reference->ProcessData(false, nullptr), 0);
  EXPECT_GT(reference->Counters.TotalVehicles, 100);
  EXPECT_GT(reference->Counters.ClassCounts[1], 0);
  EXPECT_GT(reference->Counters.ClassCounts[2] + reference->Counters.ClassCounts[3], 0);
  EXPECT_EQ(std::memcmp(&study->Counters, &reference->Counters, sizeof(COUNTER_DATA)), 0);
  // Cleared before the study is destroyed at the end of the test, so the base holds no pointer to
  // it when the frame is torn down.
  base.currentStudy = nullptr;
}

TEST_F(FrameClassificationRulesTest, TenSavesInInchesKeepEveryStoredLength) {
  ClassificationScheme s;
  s.MaxAxleSpacing = 1219;  // shows as 479 in; read back it would be 1217
  s.GroupAxleSpacing = 34;  // shows as 13 in; read back it would be 33, then 28 ...
  s.SetClassCount(2);
  // The entry's fifth and sixth values are MinLength and MaxLength, checked after the loop.
  s.ClassTable[0] = {40, 2, 3, 0, 91, 1219};
  s.Unclassified.Method = kUnclassifiedRecluster;
  s.Unclassified.ReclusterTests = kReclusterTestLength;
  s.Unclassified.ReclusterLength = 1219;
  s.Unclassified.Otherwise = kFallbackClassTable;
  s.AddRule(Rule(kTestAxleSpacing, 91, 1219, kResultClassify, 1, 1), nullptr, nullptr);
  WriteScheme("Lengths", s);

  // The first load sets the unit to inches for all ten passes.
  frame->LoadSchemeList(0);
  // Each pass shows, leaves and saves every length edit. An edit that wrote back its shown inches
  // on leaving would turn 1219 into 1217 on the first pass and keep drifting, so exact values
  // after ten saves show that untouched edits keep the stored centimetres.
  for (int i = 0; i < 10; ++i) {
    frame->LoadSchemeList(0);
    Choose("Lengths (*)");
    EXPECT_EQ(frame->EditMaxAxleSpacing->text(), "479");
    // Visit every length edit, leave the ones that are read on leaving, make an unrelated edit.
    Page(frame->AdvTabSheetUnclassifiedRules);
    EXPECT_EQ(frame->EditReclusterLength->text(), "479");
    emit frame->EditReclusterLength->editingFinished();
    // Opens the class-table panel, where column 5 shows the maximum length; BackClick returns to
    // the previous panel.
    frame->BitmapButtonReclusterOtherwiseFurtherTestingClick();
    EXPECT_EQ(frame->PanelsUnclassified->currentWidget(), frame->AdvPanelClassifyTable);
    EXPECT_EQ(frame->AdvStringGridClassifyTable->item(0, 5)->text(), "479");
    frame->BackClick();
    Page(frame->AdvTabSheetClassRules);
    frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(0));
    // 91 cm shows as 35 in.
    EXPECT_EQ(frame->EditTestMin->text(), "35");
    emit frame->EditTestMin->editingFinished();
    emit frame->EditMaxAxleSpacing->editingFinished();
    Page(frame->AdvTabSheetClasses);
    // The name change is what makes each save write the file, so every pass saves and reloads
    // once.
    frame->AdvStringGridClasses->item(0, 2)->setText(QString("Pass %1").arg(i));
    frame->BitmapButtonSaveSchemeClick();
  }
  EXPECT_EQ(host.reloads, 10);
  EXPECT_TRUE(ui.messages.empty());
  const ClassificationScheme back = ReadScheme("Lengths");
  EXPECT_EQ(back.Classes[0].GetDescription(), "Pass 9");
  EXPECT_EQ(back.MaxAxleSpacing, 1219u);
  EXPECT_EQ(back.GroupAxleSpacing, 34u);
  EXPECT_EQ(back.Unclassified.ReclusterLength, 1219u);
  EXPECT_EQ(back.ClassTable[0].MinLength, 91u);
  EXPECT_EQ(back.ClassTable[0].MaxLength, 1219u);
  EXPECT_EQ(back.GetRootRule()->Minimum, 91u);
  EXPECT_EQ(back.GetRootRule()->Maximum, 1219u);

  // A length the user types is taken: 480 in is 1219 cm, 36 in is 91 cm.
  Type(frame->EditMaxAxleSpacing, "480");
  Type(frame->EditGroupAxleSpacing, "36");
  // 480 in is 1219.2 cm, stored as 1219; 36 in is 91.44 cm, stored as 91 in place of 34.
  frame->BitmapButtonSaveSchemeClick();
  EXPECT_EQ(ReadScheme("Lengths").MaxAxleSpacing, 1219u);
  EXPECT_EQ(ReadScheme("Lengths").GroupAxleSpacing, 91u);
  // Switching to centimetres shows the stored values as they are: 91, not the 36 typed.
  frame->ComboBoxMeasure->setCurrentIndex(1);
  frame->ComboBoxMeasureChange();
  EXPECT_EQ(frame->EditGroupAxleSpacing->text(), "91");
  EXPECT_EQ(frame->LabelReclusterUnits->text(), "cm");
}

TEST_F(FrameClassificationRulesTest, AFailedSaveKeepsTheOldFileAndTheEdits) {
  ClassificationScheme s;
  s.SetClassCount(2);
  s.Classes[0].SetDescription("Cars");
  WriteScheme("Keep", s);
  // The bytes are kept so the file can be shown unchanged after the failed save.
  const std::string before = ReadBytes(UserFile("Keep"));

  frame->LoadSchemeList(1);
  Choose("Keep (*)");
  Page(frame->AdvTabSheetClasses);
  frame->EditNumClassesEnter();
  // The count is left pending, so Save itself must take the five classes from the edit.
  Type(frame->EditNumClasses, "5", false);  // not left: Save must still see five classes
  frame->AdvStringGridClasses->item(0, 2)->setText("Edited");
  // With atomic renames failing, the new file cannot replace the old one. Renames are switched
  // back on right away so the retry below can succeed.
  platform::FailAtomicRenamesForTesting(true);
  frame->BitmapButtonSaveSchemeClick();
  platform::FailAtomicRenamesForTesting(false);

  EXPECT_EQ(ReadBytes(UserFile("Keep")), before);
  // Exactly one message, naming the file. There is no reload or reapply, since nothing was
  // written.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Save Scheme");
  EXPECT_NE(ui.messages[0].text.find("Keep.lwq"), std::string::npos);
  EXPECT_EQ(host.reloads + host.reapplies, 0);
  // The scheme being edited, its combo entry and every typed value survive the failure.
  ASSERT_NE(frame->EditedSchemePtr(), nullptr);
  EXPECT_EQ(frame->ComboBoxScheme->currentText(), "Keep (*)");
  EXPECT_EQ(frame->EditedSchemePtr()->ClassCount, 5);
  EXPECT_EQ(frame->AdvStringGridClasses->item(0, 2)->text(), "Edited");
  EXPECT_EQ(frame->EditNumClasses->text(), "5");

  // The edits are still edits: the next Save writes them and stamps the classes.
  frame->BitmapButtonSaveSchemeClick();
  // The retry writes all five classes, and the added class's table entry holds the empty share
  // marker. Class and header times are stamped, while RulesTime stays 0 because no rule changed.
  const ClassificationScheme back = ReadScheme("Keep");
  EXPECT_EQ(back.ClassCount, 5);
  EXPECT_EQ(back.Classes.size(), 5u);
  EXPECT_EQ(back.ClassTable[4].Share, CLASS_TABLE_ENTRY::kEmptyShare);
  EXPECT_EQ(back.Classes[0].GetDescription(), "Edited");
  EXPECT_GT(back.ClassesTime, 0);
  EXPECT_GT(back.HeaderTime, 0);  // the class count is part of the header
  EXPECT_EQ(back.RulesTime, 0);
}

TEST_F(FrameClassificationRulesTest, NewCopyRenameDeleteAndSaveOfAShippedScheme) {
  ClassificationScheme test;
  test.SchemeId = 5000;
  test.SetClassCount(1);
  // ID 5000 lets the copy's CopiedFromId and the renamed file's kept ID be checked.
  WriteScheme("Test", test);
  const std::string testBytes = ReadBytes(UserFile("Test"));
  frame->LoadSchemeList(0);

  // Each New takes the first free name, appending "(1)", "(2)" with no space.
  for (int i = 0; i < 3; ++i) frame->BitmapButtonNewSchemeClick();
  for (const char* name : {"New Scheme", "New Scheme(1)", "New Scheme(2)"}) EXPECT_TRUE(fs::exists(UserFile(name))) << name;
  EXPECT_EQ(frame->ComboBoxScheme->currentText(), "New Scheme(2) (*)");

  Choose("Test (*)");
  // Copy writes "<name> Copy" with a new ID of at least 1000 and the source's ID as CopiedFromId.
  // The source file stays byte for byte, and the list reloads once.
  frame->BitmapButtonCopySchemeClick();
  EXPECT_EQ(frame->ComboBoxScheme->currentText(), "Test Copy (*)");
  const ClassificationScheme copy = ReadScheme("Test Copy");
  EXPECT_EQ(copy.CopiedFromId, 5000u);
  EXPECT_GE(copy.SchemeId, 1000u);
  EXPECT_NE(copy.SchemeId, 5000u);
  EXPECT_EQ(ReadBytes(UserFile("Test")), testBytes);
  EXPECT_EQ(host.reloads, 1);

  // Rename: a name that cleans to nothing is refused and rename mode stays.
  Choose("Test (*)");
  // In rename mode the name edit is filled, New is hidden, Cancel is shown and the button reads
  // Done.
  frame->BitmapButtonRenameSchemeClick();
  EXPECT_TRUE(frame->InRenameMode());
  EXPECT_EQ(frame->EditSchemeName->text(), "Test");
  EXPECT_FALSE(frame->BitmapButtonNewScheme->isVisible());
  EXPECT_TRUE(frame->BitmapButtonRenameCancel->isVisible());
  EXPECT_EQ(frame->BitmapButtonRenameScheme->text(), "Done");
  // A blank name is refused with a Rename Scheme message, and rename mode stays on.
  frame->EditSchemeName->setText("   ");
  frame->BitmapButtonRenameSchemeClick();
  EXPECT_TRUE(frame->InRenameMode());
  EXPECT_TRUE(Asked("Rename Scheme"));
  // A 300-character name is refused too, and no file with an empty name appears.
  frame->EditSchemeName->setText(QString(300, 'x'));
  frame->BitmapButtonRenameSchemeClick();
  EXPECT_TRUE(frame->InRenameMode());
  EXPECT_FALSE(fs::exists(home.Root() / "schemes" / ".lwq"));
  // To another user file's name: "(1)" is appended; the file is renamed and keeps its ID.
  frame->EditSchemeName->setText("Test Copy");
  // The name of another user file gets "(1)" appended. The file is moved with its ID kept, and the
  // list reloads.
  frame->BitmapButtonRenameSchemeClick();
  EXPECT_FALSE(frame->InRenameMode());
  EXPECT_FALSE(fs::exists(UserFile("Test")));
  EXPECT_EQ(ReadScheme("Test Copy(1)").SchemeId, 5000u);
  EXPECT_EQ(frame->ComboBoxScheme->currentText(), "Test Copy(1) (*)");
  EXPECT_EQ(host.reloads, 2);
  // The same name only ends rename mode.
  frame->BitmapButtonRenameSchemeClick();
  // The first click enters rename mode with the current name; the second, with the name unchanged,
  // only leaves it, without a reload.
  frame->BitmapButtonRenameSchemeClick();
  EXPECT_FALSE(frame->InRenameMode());
  EXPECT_EQ(host.reloads, 2);

  // Delete asks first; No keeps the file, Yes deletes it and reloads the application's list.
  ui.answer = platform::MessageResult::No;
  // ui.answer decides the confirmation. After Yes, the combo goes back to its first entry.
  frame->BitmapButtonDeleteSchemeClick();
  EXPECT_TRUE(fs::exists(UserFile("Test Copy(1)")));
  ui.answer = platform::MessageResult::Yes;
  frame->BitmapButtonDeleteSchemeClick();
  EXPECT_FALSE(fs::exists(UserFile("Test Copy(1)")));
  EXPECT_EQ(host.reloads, 3);
  EXPECT_EQ(frame->ComboBoxScheme->currentIndex(), 0);

  // Saving a shipped scheme writes a user copy of the same name with a new ID.
  Choose("FHWA");
  const uint32_t shippedId = frame->EditedSchemePtr()->SchemeId;
  // A save with no edits writes nothing, so no user file named FHWA appears.
  frame->BitmapButtonSaveSchemeClick();  // nothing changed: nothing written
  EXPECT_FALSE(fs::exists(UserFile("FHWA")));
  Page(frame->AdvTabSheetClasses);
  frame->AdvStringGridClasses->item(0, 2)->setText("Motorcycles!");
  // After an edit, the save writes a user file with the shipped name, a new ID and the shipped ID
  // as CopiedFromId. The ID edit shows the new ID as a signed 32-bit number.
  frame->BitmapButtonSaveSchemeClick();
  const ClassificationScheme user = ReadScheme("FHWA");
  EXPECT_EQ(user.CopiedFromId, shippedId);
  EXPECT_NE(user.SchemeId, shippedId);
  EXPECT_EQ(frame->ComboBoxScheme->currentText(), "FHWA (*)");
  EXPECT_EQ(frame->EditSchemeID->text(), QString::number(static_cast<int32_t>(user.SchemeId)));
  EXPECT_EQ(host.reloads, 4);
}

// 4294967295 cm is a maximum without limit: shown empty in both units, never refused, saved unchanged.
TEST_F(FrameClassificationRulesTest, LengthsWithoutUpperLimitShowEmptyAndStay) {
  // 0xFFFFFFFF is set both as the rule's maximum and as the class-table entry's MaxLength.
  ClassificationScheme s;
  s.SetClassCount(2);
  s.ClassTable[0] = {40, 2, 3, 0, 91, 0xFFFFFFFFu};
  s.Unclassified.Method = kUnclassifiedRecluster;
  s.Unclassified.Otherwise = kFallbackClassTable;
  s.AddRule(Rule(kTestAxleSpacing, 91, 0xFFFFFFFFu, kResultClassify, 1, 1), nullptr, nullptr);
  WriteScheme("Open", s);
  // Inches first, then centimetres. Each pass reloads, so it starts from the file the last pass
  // wrote.
  for (const int unit : {0, 1}) {
    SCOPED_TRACE(unit == 0 ? "inches" : "centimetres");
    frame->LoadSchemeList(0);
    Choose("Open (*)");
    frame->ComboBoxMeasure->setCurrentIndex(unit);
    frame->ComboBoxMeasureChange();
    Page(frame->AdvTabSheetClassRules);
    frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(0));
    // The minimum still converts (91 cm is 35 in); only the maximum without limit shows empty.
    EXPECT_EQ(frame->EditTestMin->text(), unit == 0 ? "35" : "91");
    EXPECT_EQ(frame->EditTestMax->text(), "");
    // Leaving the empty maximum must neither refuse it nor store 0.
    emit frame->EditTestMax->editingFinished();
    Page(frame->AdvTabSheetUnclassifiedRules);
    frame->BitmapButtonReclusterOtherwiseFurtherTestingClick();
    EXPECT_EQ(frame->AdvStringGridClassifyTable->item(0, 5)->text(), "");
    frame->BackClick();
    Page(frame->AdvTabSheetClasses);
    // The name change makes the save write the file, so the maxima can be read back.
    frame->AdvStringGridClasses->item(0, 2)->setText(QString("Unit %1").arg(unit));
    frame->BitmapButtonSaveSchemeClick();
    EXPECT_TRUE(ui.messages.empty());
    const ClassificationScheme back = ReadScheme("Open");
    EXPECT_EQ(back.GetRootRule()->Maximum, 0xFFFFFFFFu);
    EXPECT_EQ(back.ClassTable[0].MaxLength, 0xFFFFFFFFu);
  }
  // A maximum emptied by the user is no limit again.
  frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(0));
  // The last pass left the unit at centimetres, so 120 is stored as is. Emptying the edit then
  // stores 0xFFFFFFFF again.
  Type(frame->EditTestMax, "120");
  EXPECT_EQ(frame->EditedSchemePtr()->GetRootRule()->Maximum, 120u);
  Type(frame->EditTestMax, "");
  EXPECT_EQ(frame->EditedSchemePtr()->GetRootRule()->Maximum, 0xFFFFFFFFu);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FrameClassificationRulesTest, ReloadsAskBeforeDroppingUnsavedEdits) {
  frame->LoadSchemeList(0);
  Choose("FHWA");
  Page(frame->AdvTabSheetClassRules);
  // The second top-level rule is moved up.
  frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(1));
  frame->BitmapButtonMoveUpClick();  // a moved rule is an edit, though no byte sum changes
  // Switching to another scheme asks nothing and keeps FHWA's edit pending.
  Choose("AustRoads");
  ui.answer = platform::MessageResult::No;
  // New must reload the list, so it asks first. The No answer cancels New, so no file is written.
  frame->BitmapButtonNewSchemeClick();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Unsaved changes");
  EXPECT_EQ(ui.messages[0].buttons, platform::MessageButtons::YesNoKeep);  // Return keeps the edits
  EXPECT_NE(ui.messages[0].text.find("FHWA"), std::string::npos);
  EXPECT_FALSE(fs::exists(UserFile("New Scheme")));
  // Declining again returns false and leaves the list and the edits as they were.
  EXPECT_FALSE(frame->ReopenSchemeList(0));
  Choose("FHWA");  // switching back shows the edits
  ClassificationScheme asShipped;
  ASSERT_EQ(asShipped.LoadFromFile((ShippedSchemes() / "FHWA.lwq").string()), 0);
  // The FHWA being edited still differs from the shipped file's rules.
  EXPECT_NE(frame->EditedSchemePtr()->CompareRules(&asShipped), 0);
  ui.answer = platform::MessageResult::Yes;
  // Yes drops the edits and reopens the list. There are three messages in all, one per question.
  EXPECT_TRUE(frame->ReopenSchemeList(0));
  EXPECT_EQ(ui.messages.size(), 3u);
}

TEST_F(FrameClassificationRulesTest, NumbersOutsideTheirFieldAreRefusedAndTheStoredValueKept) {
  ClassificationScheme s;
  s.SetClassCount(2);
  s.MaxAxleSpacing = 1000;
  s.Unclassified.Method = kUnclassifiedRecluster;
  s.Unclassified.ReclusterTests = kReclusterTestAxles;
  s.Unclassified.ReclusterAxles = 12;
  s.Unclassified.DivideAxles = 2.5f;
  WriteScheme("Numbers", s);
  frame->LoadSchemeList(0);
  Choose("Numbers (*)");

  Page(frame->AdvTabSheetUnclassifiedRules);
  // 300 does not fit the 0..255 field. It is refused with a message, the stored 12 is kept, and
  // the edit is reset to show it.
  Type(frame->EditReclusterNumAxles, "300");
  EXPECT_TRUE(Asked("Invalid number"));
  EXPECT_EQ(frame->EditedSchemePtr()->Unclassified.ReclusterAxles, 12);
  EXPECT_EQ(frame->EditReclusterNumAxles->text(), "12");
  Type(frame->EditReclusterNumAxles, "200");
  EXPECT_EQ(frame->EditedSchemePtr()->Unclassified.ReclusterAxles, 200);

  // With the otherwise combo on its first entry, the further-testing button leaves the recluster
  // panel shown.
  frame->BitmapButtonReclusterOtherwiseFurtherTestingClick();  // otherwise combo at 0: nothing
  EXPECT_EQ(frame->PanelsUnclassified->currentWidget(), frame->AdvPanelRecluster);
  // The stored 2.5 shows through DivisorText. Zero is refused and 2.5 is kept, while 3.25 is
  // taken.
  frame->RadioButtonDivideAxles->click();
  EXPECT_EQ(frame->EditDivieAxlesNumAxles->text(), "2.5");
  ui.messages.clear();
  Type(frame->EditDivieAxlesNumAxles, "0");
  EXPECT_TRUE(Asked("Invalid number"));
  EXPECT_FLOAT_EQ(frame->EditedSchemePtr()->Unclassified.DivideAxles, 2.5f);
  Type(frame->EditDivieAxlesNumAxles, "3.25");
  EXPECT_FLOAT_EQ(frame->EditedSchemePtr()->Unclassified.DivideAxles, 3.25f);

  // The table method is stored at once. A row whose share is the empty marker shows an empty share
  // cell.
  frame->RadioButtonClassifyTable->click();
  EXPECT_EQ(frame->EditedSchemePtr()->Unclassified.Method, kUnclassifiedClassTable);
  EXPECT_EQ(frame->AdvStringGridClassifyTable->item(0, 1)->text(), "");  // an empty row
  // 150 is held to 100 and the cell is rewritten; empty text stores the empty-share marker.
  frame->AdvStringGridClassifyTable->item(0, 1)->setText("150");
  EXPECT_EQ(frame->EditedSchemePtr()->ClassTable[0].Share, 100);
  EXPECT_EQ(frame->AdvStringGridClassifyTable->item(0, 1)->text(), "100");
  frame->AdvStringGridClassifyTable->item(0, 1)->setText("");
  EXPECT_EQ(frame->EditedSchemePtr()->ClassTable[0].Share, CLASS_TABLE_ENTRY::kEmptyShare);
  ui.messages.clear();
  // 256 does not fit a byte, so it is refused and the cell is reset to 0.
  frame->AdvStringGridClassifyTable->item(1, 3)->setText("256");
  EXPECT_TRUE(Asked("Invalid number"));
  EXPECT_EQ(frame->AdvStringGridClassifyTable->item(1, 3)->text(), "0");
  // The axle-count column stays hidden until its check box is on, and ticking the box also sets
  // TableTestAxles.
  EXPECT_TRUE(frame->AdvStringGridClassifyTable->isColumnHidden(2));
  frame->CheckBoxClassifyTableNumAxles->click();
  EXPECT_FALSE(frame->AdvStringGridClassifyTable->isColumnHidden(2));
  EXPECT_EQ(frame->EditedSchemePtr()->Unclassified.TableTestAxles, 1);

  // A spacing beyond the field is refused at Save; nothing is written.
  const std::string before = ReadBytes(UserFile("Numbers"));
  Page(frame->AdvTabSheetClassRules);
  ui.messages.clear();
  // Left unconfirmed, so Save reads the pending text and refuses it.
  Type(frame->EditMaxAxleSpacing, "900000000", false);
  frame->BitmapButtonSaveSchemeClick();
  EXPECT_TRUE(Asked("Invalid number"));
  EXPECT_EQ(ReadBytes(UserFile("Numbers")), before);
  // The edit shows what is stored (the last number typed that fit; each keystroke is taken as it comes).
  const uint32_t stored = frame->EditedSchemePtr()->MaxAxleSpacing;
  // If each keystroke is taken, 90000000 in (228600000 cm) is the last prefix that fits, while the
  // full number, 2286000000 cm, does not.
  EXPECT_LE(stored, 2147483647u);
  EXPECT_EQ(frame->EditMaxAxleSpacing->text(), QString::number(frame->CmToDisplay(static_cast<int>(stored))));

  // The class count is held to 1..255.
  Page(frame->AdvTabSheetClasses);
  // 0 is raised to 1 and 300 is held to 255. The class list is resized with the count each time.
  for (auto [typed, count] : {std::pair{"0", 1}, {"300", 255}, {"3", 3}}) {
    frame->EditNumClassesEnter();
    Type(frame->EditNumClasses, typed);
    EXPECT_EQ(frame->EditedSchemePtr()->ClassCount, count) << typed;
    EXPECT_EQ(frame->EditNumClasses->text(), QString::number(count));
    EXPECT_EQ(frame->EditedSchemePtr()->Classes.size(), static_cast<size_t>(count));
  }
}

TEST_F(FrameClassificationRulesTest, RuleButtonsAndDetails) {
  ClassificationScheme s;
  // The root is a Jump To Rule rule, a result type the combo has no entry for.
  s.AddRule(Rule(kTestNumAxles, 2, 2, kResultJumpToRule, 4), nullptr, nullptr);
  WriteScheme("Rules", s);
  frame->LoadSchemeList(1);
  Choose("Rules (*)");
  Page(frame->AdvTabSheetClassRules);
  // The details panel stays hidden until a rule is selected.
  EXPECT_FALSE(frame->AdvPanelRuleDetails->isVisible());

  // Viewing a Jump To Rule changes nothing: no result item, the value edit shown.
  frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(0));
  // With no combo entry for Jump To Rule, the selection is -1 and the value edit shows. Just
  // viewing the rule must not rewrite its ResultType.
  EXPECT_EQ(frame->ComboBoxResultType->currentIndex(), -1);
  EXPECT_TRUE(frame->EditResult->isVisible());
  EXPECT_EQ(frame->TreeView1->topLevelItem(0)->text(0), "if Num Axles is 2 then Jump to rule #4");
  EXPECT_EQ(frame->EditedSchemePtr()->GetRootRule()->ResultType, kResultJumpToRule);

  // ELSE, then New Rule takes the selected rule's test type, result type and flags, with zero values.
  frame->CheckBoxElse->click();
  // ELSE was just set on the root, so the new rule copies it along with the test and result types.
  frame->BitmapButtonNewRuleClick();
  RULE_DATA* root = frame->EditedSchemePtr()->GetRootRule();
  RULE_DATA* added = root->NextSibling;
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(frame->SelectedRule(), added);
  EXPECT_EQ(added->ElseFlag, 1);
  EXPECT_EQ(added->ResultType, kResultJumpToRule);
  EXPECT_EQ(added->Minimum, 0u);
  EXPECT_EQ(frame->TreeView1->topLevelItem(1)->text(0), "otherwise if Num Axles is 0 then Jump to rule #0");

  // A max below the min is taken as typed.
  Type(frame->EditTestMin, "5");
  // Only a minimum above the maximum moves the other bound, as in the first test; the reverse is
  // kept as typed.
  Type(frame->EditTestMax, "3");
  EXPECT_EQ(added->Minimum, 5u);
  EXPECT_EQ(added->Maximum, 3u);

  // Moves and duplicates go through the scheme; the tree follows.
  frame->CheckBoxDuplicateSubRules->setChecked(true);
  // Moving right makes the added rule the root's only sub-rule. Duplicate sub-rules is on, so the
  // next duplicate takes that sub-rule along.
  frame->BitmapButtonMoveRightClick();
  EXPECT_EQ(root->FirstChild, added);
  EXPECT_EQ(frame->TreeView1->topLevelItem(0)->childCount(), 1);
  frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(0));
  // The copy lands after the root with its sub-rule, for four rules, and the selection stays on
  // the original.
  frame->BitmapButtonDuplicateRuleClick();
  EXPECT_EQ(frame->SelectedRule(), root);
  ASSERT_EQ(frame->TreeView1->topLevelItemCount(), 2);
  EXPECT_EQ(frame->TreeView1->topLevelItem(1)->childCount(), 1);
  EXPECT_EQ(frame->EditedSchemePtr()->RuleCount(), 4u);

  // Delete with nothing selected does nothing and leaves the buttons working.
  frame->TreeView1->setCurrentItem(nullptr);
  // With nothing selected, Delete does nothing.
  frame->BitmapButtonDeleteRuleClick();
  EXPECT_EQ(frame->EditedSchemePtr()->RuleCount(), 4u);
  frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(1));
  // Deleting the copy removes its sub-rule too, so four rules become two.
  frame->BitmapButtonDeleteRuleClick();
  EXPECT_EQ(frame->EditedSchemePtr()->RuleCount(), 2u);
  frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(0)->child(0));
  // The root's sub-rule moves left to become a top-level rule after the root. It is then deleted,
  // and the root after it.
  frame->BitmapButtonMoveLeftClick();
  EXPECT_EQ(frame->TreeView1->topLevelItemCount(), 2);
  frame->BitmapButtonDeleteRuleClick();
  frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(0));
  frame->BitmapButtonDeleteRuleClick();
  EXPECT_FALSE(frame->EditedSchemePtr()->HasRules());
  EXPECT_FALSE(frame->AdvPanelRuleDetails->isVisible());
  // With no rules left, the sub-rule button adds a top-level root, and the details panel appears
  // for it.
  frame->BitmapButtonNewSubRuleClick();  // nothing selected: a top-level rule, the root
  EXPECT_TRUE(frame->EditedSchemePtr()->HasRules());
  EXPECT_EQ(frame->TreeView1->topLevelItemCount(), 1);
}

TEST_F(FrameClassificationRulesTest, AccessCodeRevealsTheAdvancedTabAndFlaggedSchemes) {
  ClassificationScheme damaged;
  damaged.SetClassCount(1);
  WriteScheme("Damaged", damaged);
  {
    std::string bytes = ReadBytes(UserFile("Damaged"));
    // Flipping a byte inside the saved record breaks its checksum. The list leaves such a scheme
    // out until the access code is entered.
    bytes[40] ^= 0x55;  // inside the record: the checksum no longer fits
    std::ofstream(UserFile("Damaged"), std::ios::binary) << bytes;
  }
  frame->LoadSchemeList(0);
  Choose("FHWA");
  const int advanced = frame->AdvPageControlMain->indexOf(frame->AdvTabSheetAdvanced);
  EXPECT_FALSE(frame->AdvPageControlMain->isTabVisible(advanced));
  EXPECT_FALSE(ComboItems().contains("Damaged (*)"));

  // A wrong key resets the match, so the code must be typed whole and in one go.
  QTest::keyClicks(frame->EditHidden, "quoXrbin");  // a wrong key in the middle starts over
  EXPECT_FALSE(frame->AdvPageControlMain->isTabVisible(advanced));
  QTest::keyClicks(frame->EditHidden, "quorbin");
  EXPECT_TRUE(frame->AdvPageControlMain->isTabVisible(advanced));
  EXPECT_TRUE(frame->InHiddenMode());
  // The access code also lists flagged schemes, keeps the current selection and clears the hidden
  // edit.
  EXPECT_TRUE(ComboItems().contains("Damaged (*)"));
  EXPECT_EQ(frame->ComboBoxScheme->currentText(), "FHWA");
  EXPECT_TRUE(frame->EditHidden->text().isEmpty());

  // IDs show signed and are read back signed.
  Page(frame->AdvTabSheetAdvanced);
  // -2 is stored as 0xFFFFFFFE. Saving the shipped FHWA writes the user copy read back below.
  Type(frame->EditOriginalID, "-2");
  frame->BitmapButtonSaveSchemeClick();
  EXPECT_EQ(ReadScheme("FHWA").OriginalId, 0xFFFFFFFEu);
  EXPECT_EQ(frame->EditOriginalID->text(), "-2");
}

TEST_F(FrameClassificationRulesTest, ExportSchemeToCsvSaysWhereTheFileWent) {
  ClassificationScheme s;
  RULE_DATA* a = s.AddRule(Rule(kTestNumAxles, 2, 2, kResultClassify, 2), nullptr, nullptr);
  s.AddRule(Rule(kTestNumAxles, 3, 3, kResultClassify, 3), nullptr, a);
  WriteScheme("Two", s);
  frame->LoadSchemeList(0);
  Choose("Two (*)");
  const fs::path file = home.Root() / "export" / "Two.csv";

  const std::string exportFolder = base.exportFolder;
  // A missing export folder gets a message, and the folder is not created.
  base.exportFolder = (home.Root() / "missing").string();
  frame->BitmapButtonPrintSchemeClick();
  EXPECT_TRUE(Asked("Export Scheme to CSV"));
  EXPECT_FALSE(fs::exists(home.Root() / "missing"));
  base.exportFolder = exportFolder;

  ui.messages.clear();
  frame->BitmapButtonPrintSchemeClick();
  // The file is the prefix followed by CRLF-ended rows, and the message names its full path.
  EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF" "Class,# Axles\r\n2,2\r\n3,3\r\n");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find(file.string()), std::string::npos);

  // An existing file is replaced only when the user says so.
  std::ofstream(file, std::ios::binary) << "mine";
  // An existing file is replaced only after a Yes; No leaves its bytes as they were.
  ui.answer = platform::MessageResult::No;
  frame->BitmapButtonPrintSchemeClick();
  EXPECT_EQ(ReadBytes(file), "mine");
  ui.answer = platform::MessageResult::Yes;
  frame->BitmapButtonPrintSchemeClick();
  EXPECT_EQ(ReadBytes(file).substr(0, 8), "\xEF\xBB\xBF" "Class");
}

// Every tab, every unclassified panel, rename mode, the Advanced tab and both units, for a look before
// the screen is closed. Written to LWB_SCREENSHOT_DIR when set.
TEST_F(FrameClassificationRulesTest, Screenshots) {
  // Without the variable, the shots are still grabbed and checked but not saved.
  const char* dir = std::getenv("LWB_SCREENSHOT_DIR");
  frame->LoadSchemeList(0);
  Choose("FHWA");
  // processEvents runs pending layout and paint work first, so the grab shows the current state. A
  // null pixmap fails the test.
  auto shot = [&](const char* name) {
    QApplication::processEvents();
    const QPixmap p = frame->grab();
    EXPECT_FALSE(p.isNull());
    if (dir) p.save(QString::fromUtf8(dir) + "/scheme-" + name + ".png");
  };
  Page(frame->AdvTabSheetClasses);
  shot("classes");
  Page(frame->AdvTabSheetClassRules);
  frame->TreeView1->expandAll();
  frame->TreeView1->setCurrentItem(frame->TreeView1->topLevelItem(1)->child(0));
  shot("rules-inches");
  frame->ComboBoxMeasure->setCurrentIndex(1);
  frame->ComboBoxMeasureChange();
  shot("rules-centimetres");
  Page(frame->AdvTabSheetUnclassifiedRules);
  frame->RadioButtonLeaveUnclassified->click();
  shot("unclassified-leave");
  frame->RadioButtonAttemptReclusterIf->click();
  shot("unclassified-recluster");
  frame->RadioButtonAlwaysClassifyAs->click();
  shot("unclassified-always");
  frame->RadioButtonDivideAxles->click();
  shot("unclassified-divide");
  frame->RadioButtonClassifyTable->click();
  frame->CheckBoxClassifyTableNumAxles->click();
  frame->CheckBoxClassifyTableLength->click();
  shot("unclassified-table");
  // The access code reveals the Advanced tab before it is captured.
  QTest::keyClicks(frame->EditHidden, "quorbin");
  Page(frame->AdvTabSheetAdvanced);
  shot("advanced");
  // A user scheme is written and chosen, so rename mode can be shown.
  ClassificationScheme mine;
  WriteScheme("My Scheme", mine);
  frame->LoadSchemeList(0);
  Choose("My Scheme (*)");
  frame->BitmapButtonRenameSchemeClick();
  shot("rename");
}

}  // namespace
}  // namespace lwb
