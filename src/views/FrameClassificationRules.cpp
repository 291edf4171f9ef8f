// The scheme editor's controls: built in code with the captions and texts the screen shows, and bound
// to the handlers that only the user's actions fire.
#include "views/FrameClassificationRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Text.h"
#include "widgets/Named.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

// Builds the whole scheme editor in code: a top bar for choosing, creating, copying, deleting and
// renaming schemes and for picking the display unit, a tab widget with four pages (class list,
// rule tree, unclassified handling and a hidden advanced page), and a bottom bar for export and
// save. The helpers in the unnamed namespace give every label, button and numeric edit the same
// setup. The constructor builds the parts in a fixed order, then connects the handlers, then calls
// ShowScheme with no scheme. An event filter sends key presses in the hidden edit and focus-in on
// the class-count edit to their handlers.
QLabel* Text(const char* text, QWidget* parent, bool wrap = true, const char* name = nullptr) {
  auto* l = Named<QLabel>(name, parent, QString::fromUtf8(text));
  l->setWordWrap(wrap);
  return l;
}

// Builds a wrapped label through Text, then copies its current font, turns on bold and assigns the
// font back, so only the weight changes and the size and family stay as they were.
QLabel* Heading(const char* text, QWidget* parent, const char* name = nullptr) {
  QLabel* l = Text(text, parent, true, name);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// Auto-default is turned off so that, when this view sits inside a dialog, pressing Enter in an
// edit does not click the button.
SchemeButton* Button(const char* caption, QWidget* parent, const char* name) {
  auto* b = Named<SchemeButton>(name, parent, QString::fromUtf8(caption));
  b->setAutoDefault(false);
  return b;
}

// The validator is parented to the edit, so it is destroyed with it. Qt matches the pattern
// against the whole text, so the default accepts only digits, and it also accepts an empty string:
// an empty field is never refused. maxLength caps the digits, e.g. 6 allows at most 999999. The
// width set here is a default that callers may override.
QLineEdit* NumberEdit(QWidget* parent, const char* name, int maxLength, const char* pattern = "[0-9]*") {
  auto* e = Named<QLineEdit>(name, parent);
  e->setMaxLength(maxLength);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
  e->setFixedWidth(Scaled(70));
  return e;
}

// Fills both re-cluster fallback combos in this order, so in each combo an item's index equals its
// index in this array.
const char* const kFallbackItems[] = {"Do nothing, cluster is unclassified", "Always classify as...",
                                      "Divide unclassified axles by...", "Use table to decide..."};

}  // namespace

// Every control is created here, before any handler is connected and before ShowScheme runs, so no
// handler can find a member pointer that is not set yet.
TFrameClassificationRules::TFrameClassificationRules(LWBBase& base, platform::UiServices& ui, QWidget* parent)
    : QWidget(parent), base_(base), ui_(ui) {
  setObjectName("FrameClassificationRules");
  ClearBuffers();
  auto* main = new QVBoxLayout(this);
  // BuildTopBar sets AdvPanelTop, so it must run before the panel is added on the next line.
  BuildTopBar();
  main->addWidget(AdvPanelTop);

  // The tab widget has to exist before the Build*Tab calls, which each add their page to it. Their
  // call order fixes the tab order: Classifications, Classification Rules, Unclassified Handling,
  // Advanced.
  AdvPageControlMain = Named<QTabWidget>("AdvPageControlMain", this);
  BuildClassesTab();
  BuildRulesTab();
  BuildUnclassifiedTab();
  BuildAdvancedTab();
  // Stretch factor 1 gives the tabs all of the spare height, so the top and bottom bars keep their
  // natural height.
  main->addWidget(AdvPageControlMain, 1);

  AdvPanelBottom = Named<QWidget>("AdvPanelBottom", this);
  auto* bottom = new QHBoxLayout(AdvPanelBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  BitmapButtonPrintScheme = Button("Export Scheme to CSV", AdvPanelBottom, "BitmapButtonPrintScheme");
  BitmapButtonSaveScheme = Button("Save Scheme", AdvPanelBottom, "BitmapButtonSaveScheme");
  bottom->addWidget(BitmapButtonPrintScheme);
  // The stretch pushes Export to the left edge and Save to the right edge.
  bottom->addStretch(1);
  bottom->addWidget(BitmapButtonSaveScheme);
  main->addWidget(AdvPanelBottom);

  // ConnectHandlers dereferences every control, so it can only run after all the Build steps.
  // ShowScheme is called after the connections are made.
  ConnectHandlers();
  ShowScheme(nullptr);
  // Scaled keeps the minimum size in step with the screen scale used for every other fixed width
  // here.
  setMinimumSize(Scaled(1290), Scaled(640));
}

// disconnect(this) removes only the connections whose receiver is this object, so links between
// the children are untouched. findChildren searches recursively, so it reaches the controls on
// every tab and panel.
TFrameClassificationRules::~TFrameClassificationRules() {
  // The controls are destroyed after this object's own part: none of their signals may reach a handler.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void TFrameClassificationRules::BuildTopBar() {
  AdvPanelTop = Named<QWidget>("AdvPanelTop", this);
  auto* bar = new QHBoxLayout(AdvPanelTop);
  bar->setContentsMargins(0, 0, 0, 0);
  // AdjustToContents lets the combo grow to fit long scheme names. The minimum width keeps it from
  // shrinking below 260 scaled pixels when the names are short.
  ComboBoxScheme = Named<QComboBox>("ComboBoxScheme", AdvPanelTop);
  ComboBoxScheme->setMinimumWidth(Scaled(260));
  ComboBoxScheme->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  EditSchemeName = Named<QLineEdit>("EditSchemeName", AdvPanelTop);
  EditSchemeName->setMinimumWidth(Scaled(260));
  // Starts hidden and is used only in rename mode. Cancel below starts hidden for the same reason.
  EditSchemeName->hide();
  BitmapButtonNewScheme = Button("New", AdvPanelTop, "BitmapButtonNewScheme");
  BitmapButtonCopyScheme = Button("Copy", AdvPanelTop, "BitmapButtonCopyScheme");
  BitmapButtonDeleteScheme = Button("Delete", AdvPanelTop, "BitmapButtonDeleteScheme");
  BitmapButtonRenameScheme = Button("Rename", AdvPanelTop, "BitmapButtonRenameScheme");
  BitmapButtonRenameCancel = Button("Cancel", AdvPanelTop, "BitmapButtonRenameCancel");
  BitmapButtonRenameCancel->hide();
  Label1 = Text("Display/Enter in:", AdvPanelTop, false, "Label1");
  ComboBoxMeasure = Named<QComboBox>("ComboBoxMeasure", AdvPanelTop);
  ComboBoxMeasure->addItems({"Inches", "Centimeters"});
  // A read-only, frameless, transparent edit that takes focus only on a click. Its key presses are
  // caught by eventFilter before the edit can handle them.
  EditHidden = Named<QLineEdit>("EditHidden", AdvPanelTop);
  EditHidden->setReadOnly(true);
  EditHidden->setFrame(false);
  EditHidden->setFocusPolicy(Qt::ClickFocus);
  EditHidden->setFixedWidth(Scaled(40));
  EditHidden->setStyleSheet("QLineEdit { background: transparent; border: none; }");
  EditHidden->installEventFilter(this);
  // In rename mode the name edit stands where the combo was, Done where New was and Cancel where Copy
  // was: hiding the other controls of the row puts them there.
  for (QWidget* w :
       {static_cast<QWidget*>(ComboBoxScheme), static_cast<QWidget*>(EditSchemeName),
        static_cast<QWidget*>(BitmapButtonNewScheme), static_cast<QWidget*>(BitmapButtonCopyScheme),
        static_cast<QWidget*>(BitmapButtonDeleteScheme), static_cast<QWidget*>(BitmapButtonRenameScheme),
        static_cast<QWidget*>(BitmapButtonRenameCancel)})
    bar->addWidget(w);
  // The stretch keeps the scheme controls at the left and pushes the unit selector and the hidden
  // edit to the right.
  bar->addStretch(1);
  bar->addWidget(Label1);
  bar->addWidget(ComboBoxMeasure);
  bar->addWidget(EditHidden);
}

void TFrameClassificationRules::BuildClassesTab() {
  // Created without a parent: addTab reparents the page into the tab widget, which then owns it.
  // The other three tab pages are created the same way.
  AdvTabSheetClasses = Named<QWidget>("AdvTabSheetClasses", nullptr);
  AdvPageControlMain->addTab(AdvTabSheetClasses, "Classifications");
  auto* row = new QHBoxLayout(AdvTabSheetClasses);
  auto* left = new QVBoxLayout;
  auto* count = new QHBoxLayout;
  count->addWidget(Text("Number of Classes:", AdvTabSheetClasses, false));
  EditNumClasses = NumberEdit(AdvTabSheetClasses, "EditNumClasses", 6);
  // The filter lets eventFilter call EditNumClassesEnter when this edit gains focus. The edit
  // itself still receives the event.
  EditNumClasses->installEventFilter(this);
  count->addWidget(EditNumClasses);
  count->addStretch(1);
  left->addLayout(count);
  // Starts with zero rows and three columns. Column 2 stretches to fill the width, and the
  // vertical scroll bar is always shown so the columns keep their width when rows overflow.
  AdvStringGridClasses = Named<QTableWidget>("AdvStringGridClasses", AdvTabSheetClasses, 0, 3);
  AdvStringGridClasses->setHorizontalHeaderLabels({"Class", "Truck?", "Brief Description"});
  AdvStringGridClasses->verticalHeader()->hide();
  AdvStringGridClasses->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  AdvStringGridClasses->setColumnWidth(0, Scaled(50));
  AdvStringGridClasses->setColumnWidth(1, Scaled(60));
  AdvStringGridClasses->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  AdvStringGridClasses->setSelectionMode(QAbstractItemView::SingleSelection);
  AdvStringGridClasses->setMinimumWidth(Scaled(460));
  left->addWidget(AdvStringGridClasses, 1);
  // A 3:2 stretch splits the tab between the class grid and the help text.
  row->addLayout(left, 3);

  auto* right = new QVBoxLayout;
  Label9 = Heading("Schemes and how processing works:", AdvTabSheetClasses, "Label9");
  Label18 = Text(
      "On the left side of this window you can specify how many classes are in this scheme and you can give "
      "a brief description for each and if the class should be used in truck statistics.  These short "
      "descriptions will show on classificaiton reports.",
      AdvTabSheetClasses, true, "Label18");
  Label17 = Text(
      "For those that care, our schemes allow the ultimate customization.  All aspects of the rules can be "
      "changed.",
      AdvTabSheetClasses, true, "Label17");
  Label10 = Text(
      "During processing data is grouped into \"clusters\".  Clusters are just groupings of axles, which "
      "generally try to represent one vehicle (without knowing yet what it is).  After all clusters have "
      "been determined each cluster is attempted to be classified.",
      AdvTabSheetClasses, true, "Label10");
  Label13 = Text(
      "When classifying the entire cluster is passed through the classification rules.  When going through "
      "those rules if it comes out with a classificaiton then that cluster is done.  It is stored as a "
      "vehicle of that class.",
      AdvTabSheetClasses, true, "Label13");
  Label14 = Text(
      "When vehicles are traveling closer together (within \"Max Axle Spacing\"), then they will end up in "
      "the same cluster.  As long as that cluster is not classified as a vehilcle in the rules, then the "
      "\"Unclassified Handling\" will determine what happens next.",
      AdvTabSheetClasses, true, "Label14");
  // The labels are stacked in the order listed, which is not their order of creation. The stretch
  // below keeps them at the top.
  for (QLabel* l : {Label9, Label18, Label17, Label10, Label13, Label14}) right->addWidget(l);
  right->addStretch(1);
  row->addLayout(right, 2);
}

void TFrameClassificationRules::BuildRulesTab() {
  AdvTabSheetClassRules = Named<QWidget>("AdvTabSheetClassRules", nullptr);
  AdvPageControlMain->addTab(AdvTabSheetClassRules, "Classification Rules");
  QWidget* tab = AdvTabSheetClassRules;
  auto* page = new QVBoxLayout(tab);

  auto* spacings = new QGridLayout;
  // Both spacing edits accept up to nine digits. Their unit labels start as "in" and are kept as
  // members so they stay reachable after construction.
  EditMaxAxleSpacing = NumberEdit(tab, "EditMaxAxleSpacing", 9);
  EditGroupAxleSpacing = NumberEdit(tab, "EditGroupAxleSpacing", 9);
  LabelMaxAxleSpacingUnits = Text("in", tab, false, "LabelMaxAxleSpacingUnits");
  LabelGroupAxleSpacingUnits = Text("in", tab, false, "LabelGroupAxleSpacingUnits");
  spacings->addWidget(Text("Max Axle Spacing:", tab, false), 0, 0);
  spacings->addWidget(EditMaxAxleSpacing, 0, 1);
  spacings->addWidget(LabelMaxAxleSpacingUnits, 0, 2);
  spacings->addWidget(
      Text("A vehicle cannot have a spacing longer than this.  This is used to create axle clusters.", tab,
           false),
      0, 3);
  spacings->addWidget(Text("Group Axle Spacing:", tab, false), 1, 0);
  spacings->addWidget(EditGroupAxleSpacing, 1, 1);
  spacings->addWidget(LabelGroupAxleSpacingUnits, 1, 2);
  spacings->addWidget(
      Text("Axles with spacings less than this will be put in to the same \"axle group\".", tab, false), 1,
      3);
  // Column 3 takes all spare width, so the long explanations do not widen the edit columns.
  spacings->setColumnStretch(3, 1);
  page->addLayout(spacings);

  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* expand = new QHBoxLayout;
  BitmapButtonExpandAll = Button("Expand All", tab, "BitmapButtonExpandAll");
  BitmapButtonCollapseAll = Button("Collapse All", tab, "BitmapButtonCollapseAll");
  expand->addWidget(BitmapButtonExpandAll);
  expand->addWidget(BitmapButtonCollapseAll);
  expand->addStretch(1);
  left->addLayout(expand);
  // The tree is read-only and has no drag and drop, so the structure changes only through the
  // buttons on this tab.
  TreeView1 = Named<QTreeWidget>("TreeView1", tab);
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setDragDropMode(QAbstractItemView::NoDragDrop);
  TreeView1->setMinimumWidth(Scaled(520));
  left->addWidget(TreeView1, 1);
  body->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  BitmapButtonNewRule = Button("New Rule", tab, "BitmapButtonNewRule");
  BitmapButtonNewSubRule = Button("New Sub-Rule", tab, "BitmapButtonNewSubRule");
  BitmapButtonDeleteRule = Button("Delete Rule", tab, "BitmapButtonDeleteRule");
  auto* ruleButtons = new QHBoxLayout;
  ruleButtons->addWidget(BitmapButtonNewRule);
  ruleButtons->addWidget(BitmapButtonNewSubRule);
  ruleButtons->addWidget(BitmapButtonDeleteRule);
  right->addLayout(ruleButtons);

  // A grid with six rows: special flags, test type, target, min, max and result. The test type and
  // result controls span several columns.
  AdvPanelRuleDetails = Named<QGroupBox>("AdvPanelRuleDetails", tab);
  auto* d = new QGridLayout(AdvPanelRuleDetails);
  CheckBoxElse = Named<QCheckBox>("CheckBoxElse", AdvPanelRuleDetails, "ELSE");
  CheckBoxNot = Named<QCheckBox>("CheckBoxNot", AdvPanelRuleDetails, "Invert Test");
  ComboBoxTestType = Named<QComboBox>("ComboBoxTestType", AdvPanelRuleDetails);
  LabelTarget = Text("Target:", AdvPanelRuleDetails, false, "LabelTarget");
  EditTestTarget = NumberEdit(AdvPanelRuleDetails, "EditTestTarget", 10);
  LabelMin = Text("Min:", AdvPanelRuleDetails, false, "LabelMin");
  EditTestMin = NumberEdit(AdvPanelRuleDetails, "EditTestMin", 10);
  LabelMinUnits = Text("in", AdvPanelRuleDetails, false, "LabelMinUnits");
  LabelMax = Text("Max:", AdvPanelRuleDetails, false, "LabelMax");
  EditTestMax = NumberEdit(AdvPanelRuleDetails, "EditTestMax", 10);
  LabelMaxUnits = Text("in", AdvPanelRuleDetails, false, "LabelMaxUnits");
  ComboBoxResultType = Named<QComboBox>("ComboBoxResultType", AdvPanelRuleDetails);
  EditResult = NumberEdit(AdvPanelRuleDetails, "EditResult", 10);
  d->addWidget(Text("Special:", AdvPanelRuleDetails, false), 0, 0);
  d->addWidget(CheckBoxElse, 0, 1);
  d->addWidget(CheckBoxNot, 0, 2, 1, 2);
  d->addWidget(Text("Test Type:", AdvPanelRuleDetails, false), 1, 0);
  d->addWidget(ComboBoxTestType, 1, 1, 1, 3);
  d->addWidget(LabelTarget, 2, 0);
  d->addWidget(EditTestTarget, 2, 1);
  d->addWidget(LabelMin, 3, 0);
  d->addWidget(EditTestMin, 3, 1);
  d->addWidget(LabelMinUnits, 3, 2);
  d->addWidget(LabelMax, 4, 0);
  d->addWidget(EditTestMax, 4, 1);
  d->addWidget(LabelMaxUnits, 4, 2);
  d->addWidget(Text("Result:", AdvPanelRuleDetails, false), 5, 0);
  d->addWidget(ComboBoxResultType, 5, 1, 1, 2);
  d->addWidget(EditResult, 5, 3);
  d->setColumnStretch(3, 1);
  // Hidden parts of the panel keep their room, so that the panel does not jump between rules.
  for (QWidget* w :
       std::initializer_list<QWidget*>{LabelTarget, EditTestTarget, LabelMin, EditTestMin, LabelMinUnits,
                                       LabelMax, EditTestMax, LabelMaxUnits, EditResult}) {
    // sizePolicy returns a copy, so the policy is changed and then written back. Without this,
    // hiding a field would let the rows around it close up.
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
  }
  // The details panel starts hidden. Because it keeps its space, the move and duplicate controls
  // below it do not shift when it appears.
  AdvPanelRuleDetails->hide();
  QSizePolicy keep = AdvPanelRuleDetails->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  AdvPanelRuleDetails->setSizePolicy(keep);
  right->addWidget(AdvPanelRuleDetails);

  PanelMoveRule = Named<QGroupBox>("PanelMoveRule", tab, "Move Rule");
  auto* m = new QGridLayout(PanelMoveRule);
  BitmapButtonMoveUp = Button("Up", PanelMoveRule, "BitmapButtonMoveUp");
  BitmapButtonMoveDown = Button("Down", PanelMoveRule, "BitmapButtonMoveDown");
  BitmapButtonMoveLeft = Button("Left", PanelMoveRule, "BitmapButtonMoveLeft");
  BitmapButtonMoveRight = Button("Right", PanelMoveRule, "BitmapButtonMoveRight");
  // The four buttons sit in a cross on a 3x3 grid: Up at (0,1), Left at (1,0), Right at (1,2),
  // Down at (2,1).
  m->addWidget(BitmapButtonMoveUp, 0, 1);
  m->addWidget(BitmapButtonMoveLeft, 1, 0);
  m->addWidget(BitmapButtonMoveRight, 1, 2);
  m->addWidget(BitmapButtonMoveDown, 2, 1);
  right->addWidget(PanelMoveRule);

  auto* dup = new QHBoxLayout;
  BitmapButtonDuplicateRule = Button("Duplicate Rule", tab, "BitmapButtonDuplicateRule");
  CheckBoxDuplicateSubRules = Named<QCheckBox>("CheckBoxDuplicateSubRules", tab, "Duplicate Sub-rules too");
  dup->addWidget(BitmapButtonDuplicateRule);
  dup->addWidget(CheckBoxDuplicateSubRules);
  dup->addStretch(1);
  right->addLayout(dup);
  // Hidden and placed in no layout. Its click is still connected in ConnectHandlers.
  ButtonRefresh = Button("Refresh", tab, "ButtonRefresh");
  ButtonRefresh->hide();
  right->addStretch(1);
  body->addLayout(right);
  page->addLayout(body, 1);
}

void TFrameClassificationRules::BuildUnclassifiedTab() {
  AdvTabSheetUnclassifiedRules = Named<QWidget>("AdvTabSheetUnclassifiedRules", nullptr);
  AdvPageControlMain->addTab(AdvTabSheetUnclassifiedRules, "Unclassified Handling");
  QWidget* tab = AdvTabSheetUnclassifiedRules;
  auto* row = new QHBoxLayout(tab);

  auto* left = new QVBoxLayout;
  left->addWidget(Heading("Handling of unclassifed clusters:", tab));
  left->addWidget(
      Text("Unclassified clusters may be unclassified due a hit being missed or another anomaly.  Or they "
           "may be tailgating vehicles.  Or a legit vehicle which simply did not fall into any of the "
           "classification rules.  Or an interference from 2 passing vehicles.",
           tab));
  RadioButtonLeaveUnclassified = Named<QRadioButton>("RadioButtonLeaveUnclassified", tab,
                                                     "Do nothing.  Leave cluster unclassified/unhandled.");
  RadioButtonAttemptReclusterIf =
      Named<QRadioButton>("RadioButtonAttemptReclusterIf", tab, "Attempt to re-cluster...");
  RadioButtonAlwaysClassifyAs =
      Named<QRadioButton>("RadioButtonAlwaysClassifyAs", tab, "Always classify as...");
  RadioButtonDivideAxles =
      Named<QRadioButton>("RadioButtonDivideAxles", tab,
                          "Divide unclassified axles by a specified value and put into a specified class...");
  RadioButtonClassifyTable = Named<QRadioButton>("RadioButtonClassifyTable", tab,
                                                 "Use a table to decide classes using percentages...");
  // All five radio buttons end up children of leftBox once its layout is set, so Qt's
  // auto-exclusivity treats them as one group. Leave Unclassified is the starting choice.
  RadioButtonLeaveUnclassified->setChecked(true);
  for (QRadioButton* r : {RadioButtonLeaveUnclassified, RadioButtonAttemptReclusterIf,
                          RadioButtonAlwaysClassifyAs, RadioButtonDivideAxles, RadioButtonClassifyTable})
    left->addWidget(r);
  left->addStretch(1);
  // The left column is built as a layout with no parent, then installed on leftBox, which
  // reparents the widgets. The fixed width stops the stacked panel from squeezing the option
  // texts.
  auto* leftBox = new QWidget(tab);
  leftBox->setLayout(left);
  leftBox->setFixedWidth(Scaled(530));
  row->addWidget(leftBox);

  // Pages are added later, after all of them are built. Stretch 1 gives the stacked panel all the
  // width left over by leftBox.
  PanelsUnclassified = Named<QStackedWidget>("PanelsUnclassified", tab);
  row->addWidget(PanelsUnclassified, 1);

  // Do nothing
  AdvPanelLeaveUnclassified = Named<QGroupBox>("AdvPanelLeaveUnclassified", PanelsUnclassified);
  {
    auto* v = new QVBoxLayout(AdvPanelLeaveUnclassified);
    v->addWidget(Heading("Do nothing.", AdvPanelLeaveUnclassified));
    v->addWidget(
        Text("If you choose to do nothing with unclassified clusters then this data will not be included in "
             "any results as vehicles.  Reports and summary screens will not show this data.  The \"Data "
             "Quality Meter\", however, will still reflect data that is unclassified.",
             AdvPanelLeaveUnclassified));
    v->addStretch(1);
  }

  // Re-cluster
  AdvPanelRecluster = Named<QGroupBox>("AdvPanelRecluster", PanelsUnclassified, "Attempt to re-cluster...");
  {
    QWidget* p = AdvPanelRecluster;
    auto* v = new QVBoxLayout(p);
    v->addWidget(
        Text("Attempting to re-cluster is generally a recommended option.  This will try to see if the "
             "cluster is multiple vehicles (which can happen when vehicles are closer together than \"Max "
             "Axle Spacing\") by seeing if one or more classes fit in the cluster.",
             p));
    v->addWidget(Text("Only attempt to re-cluster if:", p));
    auto* g = new QGridLayout;
    // Each test is a check box followed by a threshold edit: three digits for axles and axle
    // groups, five for the length.
    CheckBoxReclusterNumAxles =
        Named<QCheckBox>("CheckBoxReclusterNumAxles", p, "# of axles is greater than");
    EditReclusterNumAxles = NumberEdit(p, "EditReclusterNumAxles", 3);
    CheckBoxReclusterNumAxleGroups =
        Named<QCheckBox>("CheckBoxReclusterNumAxleGroups", p, "# of axle groups is greater than");
    EditReclusterNumAxleGroups = NumberEdit(p, "EditReclusterNumAxleGroups", 3);
    CheckBoxReclusterLength =
        Named<QCheckBox>("CheckBoxReclusterLength", p, "Cluster length is greater than");
    EditReclusterLength = NumberEdit(p, "EditReclusterLength", 5);
    LabelReclusterUnits = Text("in", p, false, "LabelReclusterUnits");
    g->addWidget(CheckBoxReclusterNumAxles, 0, 0);
    g->addWidget(EditReclusterNumAxles, 0, 1);
    g->addWidget(Text("axles", p, false), 0, 2);
    g->addWidget(CheckBoxReclusterNumAxleGroups, 1, 0);
    g->addWidget(EditReclusterNumAxleGroups, 1, 1);
    g->addWidget(Text("groups", p, false), 1, 2);
    g->addWidget(CheckBoxReclusterLength, 2, 0);
    g->addWidget(EditReclusterLength, 2, 1);
    g->addWidget(LabelReclusterUnits, 2, 2);
    g->setColumnStretch(3, 1);
    // The three threshold edits start disabled, before any check box has been ticked.
    for (QLineEdit* e : {EditReclusterNumAxles, EditReclusterNumAxleGroups, EditReclusterLength})
      e->setEnabled(false);
    v->addLayout(g);
    v->addWidget(
        Text("If more than one of these 3 tests are checked, then if ANY of checked tests pass, it will "
             "attempt a re-cluster.  So, it could be read: \"If it has more than 12 axles OR greater than "
             "600 inches\", then re-cluster.",
             p));
    auto* other = new QHBoxLayout;
    other->addWidget(Text("Otherwise:", p, false));
    ComboBoxReclusterOtherwiseFurtherTesting =
        Named<QComboBox>("ComboBoxReclusterOtherwiseFurtherTesting", p);
    BitmapButtonReclusterOtherwiseFurtherTesting =
        Button("Configure", p, "BitmapButtonReclusterOtherwiseFurtherTesting");
    // The Otherwise combo and its Configure button both start disabled. Further down, only the
    // second Configure button starts disabled; its combo does not.
    ComboBoxReclusterOtherwiseFurtherTesting->setEnabled(false);
    BitmapButtonReclusterOtherwiseFurtherTesting->setEnabled(false);
    other->addWidget(ComboBoxReclusterOtherwiseFurtherTesting);
    other->addWidget(BitmapButtonReclusterOtherwiseFurtherTesting);
    other->addStretch(1);
    v->addLayout(other);
    CheckBoxReclusterUseAllAxles =
        Named<QCheckBox>("CheckBoxReclusterUseAllAxles", p,
                         "Only allow a re-cluster if ALL axles in the new clusters are part of classified "
                         "vehicles (allow no \"leftover\" axles)");
    v->addWidget(CheckBoxReclusterUseAllAxles);
    v->addWidget(Text("After attempting to re-cluster, if no vehicles are classified:", p));
    auto* after = new QHBoxLayout;
    ComboBoxReclusterFurtherTesting = Named<QComboBox>("ComboBoxReclusterFurtherTesting", p);
    BitmapButtonReclusterFurtherTesting = Button("Configure", p, "BitmapButtonReclusterFurtherTesting");
    BitmapButtonReclusterFurtherTesting->setEnabled(false);
    after->addWidget(ComboBoxReclusterFurtherTesting);
    after->addWidget(BitmapButtonReclusterFurtherTesting);
    after->addStretch(1);
    v->addLayout(after);
    // Both combos are filled before ConnectHandlers runs. activated is emitted only on user
    // choices in any case, so filling them calls no handler.
    for (QComboBox* c : {ComboBoxReclusterOtherwiseFurtherTesting, ComboBoxReclusterFurtherTesting})
      for (const char* item : kFallbackItems) c->addItem(item);
    v->addStretch(1);
  }

  // Always classify
  AdvPanelAlwaysClassify =
      Named<QGroupBox>("AdvPanelAlwaysClassify", PanelsUnclassified, "Always classify as...");
  {
    QWidget* p = AdvPanelAlwaysClassify;
    auto* v = new QVBoxLayout(p);
    v->addWidget(
        Text("This is the most simple ways of handling unclassified clusters.  Each unclassified cluster "
             "will be classified as the the number of vehicles and class specified.",
             p));
    v->addWidget(Text("Common uses for this might be:", p));
    v->addWidget(
        Text(" - Specify a class which you have set-up to be \"unclassified vehicles\", such as a Class 15, "
             "and specify 1 vehicle.  Each unclassified cluster will increment the number of class 15 "
             "(unclassified) vehicles by 1.",
             p));
    v->addWidget(Text(
        " - Set it to classify as 2 class 2 vehicles.  This would assume that each unclassified cluster "
        "would always be two class 2 vehicles interfering with each other (such as passing in two lanes).",
        p));
    auto* g = new QGridLayout;
    ComboBoxAlwaysClassifyClass = Named<QComboBox>("ComboBoxAlwaysClassifyClass", p);
    // The vehicle count accepts up to three digits, so 1 to 999 can be typed, and an empty field
    // is also accepted.
    EditAlwaysClassifyNumVehicles = NumberEdit(p, "EditAlwaysClassifyNumVehicles", 3);
    g->addWidget(Text("Classify as:", p, false), 0, 0);
    g->addWidget(ComboBoxAlwaysClassifyClass, 0, 1);
    g->addWidget(Text("Count as:", p, false), 1, 0);
    g->addWidget(EditAlwaysClassifyNumVehicles, 1, 1);
    g->addWidget(Text("vehicle(s)", p, false), 1, 2);
    g->setColumnStretch(3, 1);
    v->addLayout(g);
    BitmapButtonAlwaysClassifyBack = Button("<< Back", p, "BitmapButtonAlwaysClassifyBack");
    v->addStretch(1);
    v->addWidget(BitmapButtonAlwaysClassifyBack, 0, Qt::AlignLeft);
  }

  // Divide axles
  AdvPanelDivideAxles =
      Named<QGroupBox>("AdvPanelDivideAxles", PanelsUnclassified, "Divide unclassified axles by...");
  {
    QWidget* p = AdvPanelDivideAxles;
    auto* v = new QVBoxLayout(p);
    v->addWidget(
        Text("This can be used as a very simple approach to handling unclassified clusters.  You can enter a "
             "value, just like an Axle Correction Factor in volume-only counts, and axles in unclassified "
             "clusters will be divided by this number.",
             p));
    v->addWidget(
        Text("The result will be the class you choose.  If, for example, you entered 2.5 for the number of "
             "axles and you specified class 2 then an unclassified cluster with 7 axles will be reported as "
             "being 2 class 2 vehicles.",
             p));
    auto* h = new QHBoxLayout;
    // The pattern allows at most one decimal point: "2.5" and "12." are accepted, "2.5.1" is
    // refused, and ten characters is the limit.
    EditDivieAxlesNumAxles = NumberEdit(p, "EditDivieAxlesNumAxles", 10, "[0-9]*[.]?[0-9]*");
    ComboBoxDivideAxlesClass = Named<QComboBox>("ComboBoxDivideAxlesClass", p);
    h->addWidget(Text("Divide unclassified cluster's number of axles by", p, false));
    h->addWidget(EditDivieAxlesNumAxles);
    h->addWidget(Text("and classify as", p, false));
    h->addWidget(ComboBoxDivideAxlesClass);
    h->addStretch(1);
    v->addLayout(h);
    CheckBoxDivideAxlesCarryRemainder =
        Named<QCheckBox>("CheckBoxDivideAxlesCarryRemainder", p,
                         "Carry any remainder left from the division over to next unclassified cluster");
    v->addWidget(CheckBoxDivideAxlesCarryRemainder);
    BitmapButtonDivideAxlesBack = Button("<< Back", p, "BitmapButtonDivideAxlesBack");
    v->addStretch(1);
    v->addWidget(BitmapButtonDivideAxlesBack, 0, Qt::AlignLeft);
  }

  // Class table
  AdvPanelClassifyTable =
      Named<QGroupBox>("AdvPanelClassifyTable", PanelsUnclassified, "Use a table to decide class...");
  {
    QWidget* p = AdvPanelClassifyTable;
    auto* v = new QVBoxLayout(p);
    v->addWidget(
        Text("This option may be useful if you have an idea of what the general traffic is on the street you "
             "are studying.  This will take unclassified clusters and classify them based on the information "
             "entered in the table.",
             p));
    CheckBoxClassifyTableNumAxles =
        Named<QCheckBox>("CheckBoxClassifyTableNumAxles", p,
                         "Use # of axles testing to determine if a class should be used or not");
    CheckBoxClassifyTableLength =
        Named<QCheckBox>("CheckBoxClassifyTableLength", p,
                         "Use cluster length testing to determine if a class should be used or not");
    v->addWidget(CheckBoxClassifyTableNumAxles);
    v->addWidget(CheckBoxClassifyTableLength);
    // Six columns with no rows at start. Column 0 (Class) is 80 scaled pixels wide and the five
    // numeric columns are 75 each.
    AdvStringGridClassifyTable = Named<QTableWidget>("AdvStringGridClassifyTable", p, 0, 6);
    AdvStringGridClassifyTable->setHorizontalHeaderLabels(
        {"Class", "%", "min axles", "max axles", "min length", "max length"});
    AdvStringGridClassifyTable->verticalHeader()->hide();
    for (int c = 0; c < 6; ++c) AdvStringGridClassifyTable->setColumnWidth(c, Scaled(c == 0 ? 80 : 75));
    v->addWidget(AdvStringGridClassifyTable, 1);
    BitmapButtonClassifyTableBack = Button("<< Back", p, "BitmapButtonClassifyTableBack");
    v->addWidget(BitmapButtonClassifyTableBack, 0, Qt::AlignLeft);
  }

  // The order of addWidget fixes the stacked page indexes 0 to 4: Leave, Re-cluster, Always,
  // Divide, Table. This is the same order as the radio buttons.
  for (QGroupBox* g : {AdvPanelLeaveUnclassified, AdvPanelRecluster, AdvPanelAlwaysClassify,
                       AdvPanelDivideAxles, AdvPanelClassifyTable})
    PanelsUnclassified->addWidget(g);
  // The three Back buttons start hidden. All three are connected to the same BackClick handler.
  for (SchemeButton* b :
       {BitmapButtonAlwaysClassifyBack, BitmapButtonDivideAxlesBack, BitmapButtonClassifyTableBack})
    b->hide();
}

void TFrameClassificationRules::BuildAdvancedTab() {
  AdvTabSheetAdvanced = Named<QWidget>("AdvTabSheetAdvanced", nullptr);
  // addTab returns the new page's index, and setTabVisible uses it to hide the tab. The page and
  // its edits still exist and can be reached by other code.
  const int index = AdvPageControlMain->addTab(AdvTabSheetAdvanced, "Advanced");
  AdvPageControlMain->setTabVisible(index, false);
  QWidget* tab = AdvTabSheetAdvanced;
  auto* v = new QVBoxLayout(tab);
  LabelWarning = Heading(
      "WARNING: Only modify the settings on this page if you know what you are doing.  They can cause "
      "problems.",
      tab, "LabelWarning");
  v->addWidget(LabelWarning);
  auto* g = new QGridLayout;
  // The pattern accepts an optional leading minus followed by digits. Eleven characters leave room
  // for a minus sign and ten digits.
  EditSchemeID = NumberEdit(tab, "EditSchemeID", 11, "-?[0-9]*");
  EditCopiedFromID = NumberEdit(tab, "EditCopiedFromID", 11, "-?[0-9]*");
  EditOriginalID = NumberEdit(tab, "EditOriginalID", 11, "-?[0-9]*");
  int r = 0;
  // Each pair gives a caption and its edit. r counts grid rows 0 to 2, and the fixed width of 110
  // replaces the 70 set by NumberEdit.
  for (auto [label, edit] :
       {std::pair{"Scheme ID:", EditSchemeID}, std::pair{"Copied from ID:", EditCopiedFromID},
        std::pair{"Original ID:", EditOriginalID}}) {
    edit->setFixedWidth(Scaled(110));
    g->addWidget(Text(label, tab, false), r, 0);
    g->addWidget(edit, r, 1);
    ++r;
  }
  g->setColumnStretch(2, 1);
  v->addLayout(g);
  v->addStretch(1);
}

// Four small lambdas attach handlers that take no arguments to four signal kinds: clicked,
// textEdited (typing only, not setText), editingFinished (Return or focus loss) and activated
// (user choice only, even when the same item is picked again). Qt drops the signal arguments the
// handlers do not take.
void TFrameClassificationRules::ConnectHandlers() {
  using T = TFrameClassificationRules;
  auto click = [this](QAbstractButton* b, void (T::*handler)()) {
    connect(b, &QAbstractButton::clicked, this, handler);
  };
  auto edited = [this](QLineEdit* e, void (T::*handler)()) {
    connect(e, &QLineEdit::textEdited, this, handler);
  };
  auto left = [this](QLineEdit* e, void (T::*handler)()) {
    connect(e, &QLineEdit::editingFinished, this, handler);
  };
  auto chosen = [this](QComboBox* c, void (T::*handler)()) {
    connect(c, &QComboBox::activated, this, handler);
  };

  chosen(ComboBoxScheme, &T::ComboBoxSchemeChange);
  click(BitmapButtonNewScheme, &T::BitmapButtonNewSchemeClick);
  click(BitmapButtonCopyScheme, &T::BitmapButtonCopySchemeClick);
  click(BitmapButtonDeleteScheme, &T::BitmapButtonDeleteSchemeClick);
  click(BitmapButtonRenameScheme, &T::BitmapButtonRenameSchemeClick);
  click(BitmapButtonRenameCancel, &T::BitmapButtonRenameCancelClick);
  click(BitmapButtonSaveScheme, &T::BitmapButtonSaveSchemeClick);
  click(BitmapButtonPrintScheme, &T::BitmapButtonPrintSchemeClick);
  chosen(ComboBoxMeasure, &T::ComboBoxMeasureChange);

  edited(EditMaxAxleSpacing, &T::EditMaxAxleSpacingChange);
  edited(EditGroupAxleSpacing, &T::EditGroupAxleSpacingChange);
  // One spacing handler serves both edits. Each lambda tells it which edit to read, which caption
  // to use and which ClassificationScheme member to use.
  connect(EditMaxAxleSpacing, &QLineEdit::editingFinished, this, [this] {
    SpacingEditExit(EditMaxAxleSpacing, "Max Axle Spacing", &ClassificationScheme::MaxAxleSpacing);
  });
  connect(EditGroupAxleSpacing, &QLineEdit::editingFinished, this, [this] {
    SpacingEditExit(EditGroupAxleSpacing, "Group Axle Spacing", &ClassificationScheme::GroupAxleSpacing);
  });
  // Typing goes to the Change handler and leaving the edit goes to the Exit handler. Entering it
  // reaches EditNumClassesEnter through eventFilter.
  edited(EditNumClasses, &T::EditNumClassesChange);
  left(EditNumClasses, &T::EditNumClassesExit);
  // The check compares pages, not indexes. Only the Classifications and Unclassified Handling
  // pages have a show handler; switching to the other two pages calls nothing.
  connect(AdvPageControlMain, &QTabWidget::currentChanged, this, [this](int) {
    if (AdvPageControlMain->currentWidget() == AdvTabSheetClasses) AdvTabSheetClassesShow();
    if (AdvPageControlMain->currentWidget() == AdvTabSheetUnclassifiedRules)
      AdvTabSheetUnclassifiedRulesShow();
  });
  // Unlike the other signals here, cellChanged is also emitted when code sets a cell's text, so
  // filling either grid in code reaches these handlers.
  connect(AdvStringGridClasses, &QTableWidget::cellChanged, this, &T::ClassesGridChanged);
  connect(AdvStringGridClassifyTable, &QTableWidget::cellChanged, this, &T::TableGridChanged);

  // currentItemChanged also fires when the current item changes through code, not only when the
  // user clicks.
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, &T::TreeView1Change);
  click(BitmapButtonExpandAll, &T::BitmapButtonExpandAllClick);
  click(BitmapButtonCollapseAll, &T::BitmapButtonCollapseAllClick);
  click(BitmapButtonNewRule, &T::BitmapButtonNewRuleClick);
  click(BitmapButtonNewSubRule, &T::BitmapButtonNewSubRuleClick);
  click(BitmapButtonDeleteRule, &T::BitmapButtonDeleteRuleClick);
  click(BitmapButtonMoveUp, &T::BitmapButtonMoveUpClick);
  click(BitmapButtonMoveDown, &T::BitmapButtonMoveDownClick);
  click(BitmapButtonMoveLeft, &T::BitmapButtonMoveLeftClick);
  click(BitmapButtonMoveRight, &T::BitmapButtonMoveRightClick);
  click(BitmapButtonDuplicateRule, &T::BitmapButtonDuplicateRuleClick);
  // clicked is emitted for user toggles but not for setChecked, so setting these check boxes in
  // code does not reach their handlers.
  click(CheckBoxElse, &T::CheckBoxElseClick);
  click(CheckBoxNot, &T::CheckBoxNotClick);
  chosen(ComboBoxTestType, &T::ComboBoxTestTypeChange);
  chosen(ComboBoxResultType, &T::ComboBoxResultTypeChange);
  edited(EditTestTarget, &T::EditTestTargetChange);
  edited(EditTestMin, &T::EditTestMinChange);
  edited(EditTestMax, &T::EditTestMaxChange);
  edited(EditResult, &T::EditResultChange);
  left(EditTestTarget, &T::EditTestTargetExit);
  left(EditTestMin, &T::EditTestMinExit);
  left(EditTestMax, &T::EditTestMaxExit);
  left(EditResult, &T::EditResultExit);
  click(ButtonRefresh, &T::ButtonRefreshClick);

  click(RadioButtonLeaveUnclassified, &T::RadioButtonLeaveUnclassifiedClick);
  click(RadioButtonAttemptReclusterIf, &T::RadioButtonAttemptReclusterIfClick);
  click(RadioButtonAlwaysClassifyAs, &T::RadioButtonAlwaysClassifyAsClick);
  click(RadioButtonDivideAxles, &T::RadioButtonDivideAxlesClick);
  click(RadioButtonClassifyTable, &T::RadioButtonClassifyTableClick);
  click(CheckBoxReclusterNumAxles, &T::CheckBoxReclusterNumAxlesClick);
  click(CheckBoxReclusterNumAxleGroups, &T::CheckBoxReclusterNumAxleGroupsClick);
  click(CheckBoxReclusterLength, &T::CheckBoxReclusterLengthClick);
  left(EditReclusterNumAxles, &T::EditReclusterNumAxlesExit);
  left(EditReclusterNumAxleGroups, &T::EditReclusterNumAxleGroupsExit);
  left(EditReclusterLength, &T::EditReclusterLengthExit);
  click(CheckBoxReclusterUseAllAxles, &T::CheckBoxReclusterUseAllAxlesClick);
  chosen(ComboBoxReclusterOtherwiseFurtherTesting, &T::ComboBoxReclusterOtherwiseFurtherTestingChange);
  chosen(ComboBoxReclusterFurtherTesting, &T::ComboBoxReclusterFurtherTestingChange);
  click(BitmapButtonReclusterOtherwiseFurtherTesting, &T::BitmapButtonReclusterOtherwiseFurtherTestingClick);
  click(BitmapButtonReclusterFurtherTesting, &T::BitmapButtonReclusterFurtherTestingClick);
  // All three Back buttons share one handler.
  click(BitmapButtonAlwaysClassifyBack, &T::BackClick);
  click(BitmapButtonDivideAxlesBack, &T::BackClick);
  click(BitmapButtonClassifyTableBack, &T::BackClick);
  chosen(ComboBoxAlwaysClassifyClass, &T::ComboBoxAlwaysClassifyClassChange);
  left(EditAlwaysClassifyNumVehicles, &T::EditAlwaysClassifyNumVehiclesExit);
  left(EditDivieAxlesNumAxles, &T::EditDivieAxlesNumAxlesExit);
  chosen(ComboBoxDivideAxlesClass, &T::ComboBoxDivideAxlesClassChange);
  click(CheckBoxDivideAxlesCarryRemainder, &T::CheckBoxDivideAxlesCarryRemainderClick);
  click(CheckBoxClassifyTableNumAxles, &T::CheckBoxClassifyTableNumAxlesClick);
  click(CheckBoxClassifyTableLength, &T::CheckBoxClassifyTableLengthClick);
}

// Handles only two cases: key presses in EditHidden and focus-in on EditNumClasses. Every other
// event and every other watched object goes to the base class unchanged.
bool TFrameClassificationRules::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditHidden && event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // The code is 8-bit text: the key's character in the same code page.
    const std::string key =
        text.isEmpty() ? std::string() : platform::Utf8ToCp1252(text.left(1).toStdString());
    // Only the first byte of the converted text is passed on. Keys with no text, such as arrows or
    // Shift, give an empty string and call nothing.
    if (!key.empty()) EditHiddenKeyPress(key[0]);
    // The key press is consumed whether or not it produced a character, so the edit itself never
    // reacts to keys.
    return true;
  }
  // The focus event is not consumed: after the handler runs, it still goes to the base filter, so
  // the edit gains focus normally.
  if (watched == EditNumClasses && event->type() == QEvent::FocusIn) EditNumClassesEnter();
  return QWidget::eventFilter(watched, event);
}

}  // namespace lwb
