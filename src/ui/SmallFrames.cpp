/*
 * Builds small Qt frames for the main window. These are a notice for an unknown device shown under
 * the generic unit information, the turning-movement counter frames, and the study selection frame
 * with its count row, study grid and buttons. Each frame sets its object name, and each widget
 * kept as a member is created with a name of its own. The constructors only create and lay out
 * widgets; they connect no signals.
 */
#include "ui/SmallFrames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "widgets/ColorButton.h"
#include "widgets/Named.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

// Every button of these frames comes from here: a TColorButton of at least 90 by 25 scaled units,
// with autoDefault off so that Enter does not press it when the frame sits in a dialog.
QPushButton* Button(const char* name, QWidget* parent, const QString& caption) {
  auto* b = Named<TColorButton>(name, parent, caption);
  b->setMinimumSize(Scaled(90), Scaled(25));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TFrameUnknownDevice::TFrameUnknownDevice(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameUnknownDevice1");
  FrameGenericUnitInfo1 = new TFrameGenericUnitInfo(this);
  PanelUnknown = Named<QLabel>(
      "PanelUnknown", this,
      "LarkspurWorkbook does not know how to handle this type of device.  Please be sure you are "
      "using the correct software to communicate with this device.");
  PanelUnknown->setWordWrap(true);
  PanelUnknown->setAlignment(Qt::AlignCenter);
  PanelUnknown->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PanelUnknown->setMinimumHeight(Scaled(70));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(FrameGenericUnitInfo1);
  v->addWidget(PanelUnknown);
  // The stretch takes any extra height, which keeps the unit information and the notice at the top
  // of the frame.
  v->addStretch();
}

TFrameTurningMovementCounter::TFrameTurningMovementCounter(QWidget* parent) : TFrameAutomaticCounter(parent) {
  // This frame adds nothing to TFrameAutomaticCounter here except its object name.
  setObjectName("FrameTurningMovementCounter1");
}

TFrameTurningMovementLiveView::TFrameTurningMovementLiveView(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameTurningMovementLiveView1");
  LabelAHits = Named<QLabel>("LabelAHits", this, "A Hits");
  LabelBHits = Named<QLabel>("LabelBHits", this, "B Hits");
  StaticTextAHits = MakeStaticText("StaticTextAHits", this);
  StaticTextBHits = MakeStaticText("StaticTextBHits", this);
  auto* g = new QGridLayout(this);
  g->addWidget(LabelAHits, 0, 0);
  g->addWidget(StaticTextAHits, 0, 1);
  g->addWidget(LabelBHits, 1, 0);
  g->addWidget(StaticTextBHits, 1, 1);
  // Column 1 holds the two hit counts, and its minimum width keeps short values from squeezing the
  // column.
  g->setColumnMinimumWidth(1, Scaled(90));
}

TFrameTurningMovementCounterSetup::TFrameTurningMovementCounterSetup(QWidget* parent) : QFrame(parent) {
  // An empty frame: only its object name is set.
  setObjectName("FrameTurningMovementCounterSetup1");
}

TFrameStudySelection::TFrameStudySelection(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameStudySelection1");
  LabelNumberOfStudies = Named<QLabel>("LabelNumberOfStudies", this, "Number of Studies:");
  // Built directly rather than through Named, so its object name is set on the next line; at most
  // three characters, so counts up to 999 can be typed.
  EditNumberOfStudies = new QLineEdit("1", this);
  EditNumberOfStudies->setObjectName("EditNumberOfStudies");
  EditNumberOfStudies->setMaxLength(3);
  EditNumberOfStudies->setFixedWidth(Scaled(40));
  ButtonSetNumberOfStudies = Button("ButtonSetNumberOfStudies", this, "Set");
  // The grid starts with one row, matching the "1" in the count box; its six columns carry the
  // headers set below.
  GridStudies = new QTableWidget(1, 6, this);
  GridStudies->setObjectName("GridStudies");
  GridStudies->setHorizontalHeaderLabels({"Study", "Start Date", "Start Time", "Location", "Comments", "Headers"});
  GridStudies->verticalHeader()->hide();
  GridStudies->setMinimumSize(Scaled(520), Scaled(140));
  ButtonEditForAllStudies = Button("ButtonEditForAllStudies", this, "Edit for All Studies");
  ButtonSave = Button("ButtonSave", this, "Save");
  ButtonCancel = Button("ButtonCancel", this, "Cancel");
  ButtonMergeStudies = Button("ButtonMergeStudies", this, "Merge Studies");
  // Created but hidden; it still holds its place in the button row.
  ButtonMergeStudies->hide();
  PanelStudyList = new QFrame(this);
  PanelStudyList->setObjectName("PanelStudyList");
  PanelStudyList->setFrameStyle(QFrame::Panel | QFrame::Raised);
  LabelStudyList = Named<QLabel>("LabelStudyList", PanelStudyList, "List of studies in device");
  ButtonAdjustStudies = Button("ButtonAdjustStudies", PanelStudyList, "Adjust Studies");
  ButtonAutoGuessStudies = Button("ButtonAutoGuessStudies", PanelStudyList, "Auto-Guess Studies");
  ButtonContinue = Button("ButtonContinue", PanelStudyList, "Continue >>");

  auto* list = new QHBoxLayout(PanelStudyList);
  // The label's stretch factor pushes the three buttons to the panel's right edge.
  list->addWidget(LabelStudyList, 1);
  list->addWidget(ButtonAdjustStudies);
  list->addWidget(ButtonAutoGuessStudies);
  list->addWidget(ButtonContinue);
  auto* count = new QHBoxLayout;
  count->addWidget(LabelNumberOfStudies);
  count->addWidget(EditNumberOfStudies);
  count->addWidget(ButtonSetNumberOfStudies);
  count->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonEditForAllStudies);
  buttons->addWidget(ButtonMergeStudies);
  buttons->addStretch(1);
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  auto* v = new QVBoxLayout(this);
  v->addWidget(PanelStudyList);
  v->addLayout(count);
  // Only the grid stretches, so the study list takes any extra height.
  v->addWidget(GridStudies, 1);
  v->addLayout(buttons);
}

}  // namespace lwb
