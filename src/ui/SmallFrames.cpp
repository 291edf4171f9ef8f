#include "ui/SmallFrames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "widgets/ColorButton.h"
#include "widgets/NamedLabel.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new TColorButton(caption, parent);
  b->setObjectName(name);
  b->setMinimumSize(Scaled(90), Scaled(25));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TFrameUnknownDevice::TFrameUnknownDevice(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameUnknownDevice1");
  FrameGenericUnitInfo1 = new TFrameGenericUnitInfo(this);
  PanelUnknown =
      NamedLabel("PanelUnknown",
                 "LarkspurWorkbook does not know how to handle this type of device.  Please be sure you are "
                 "using the correct software to communicate with this device.",
                 this);
  PanelUnknown->setWordWrap(true);
  PanelUnknown->setAlignment(Qt::AlignCenter);
  PanelUnknown->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PanelUnknown->setMinimumHeight(Scaled(70));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(FrameGenericUnitInfo1);
  v->addWidget(PanelUnknown);
  v->addStretch();
}

TFrameTurningMovementCounter::TFrameTurningMovementCounter(QWidget* parent) : TFrameAutomaticCounter(parent) {
  setObjectName("FrameTurningMovementCounter1");
}

TFrameTurningMovementLiveView::TFrameTurningMovementLiveView(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameTurningMovementLiveView1");
  LabelAHits = NamedLabel("LabelAHits", "A Hits", this);
  LabelBHits = NamedLabel("LabelBHits", "B Hits", this);
  StaticTextAHits = MakeStaticText(this, "StaticTextAHits");
  StaticTextBHits = MakeStaticText(this, "StaticTextBHits");
  auto* g = new QGridLayout(this);
  g->addWidget(LabelAHits, 0, 0);
  g->addWidget(StaticTextAHits, 0, 1);
  g->addWidget(LabelBHits, 1, 0);
  g->addWidget(StaticTextBHits, 1, 1);
  g->setColumnMinimumWidth(1, Scaled(90));
}

TFrameTurningMovementCounterSetup::TFrameTurningMovementCounterSetup(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameTurningMovementCounterSetup1");
}

TFrameStudySelection::TFrameStudySelection(QWidget* parent) : QFrame(parent) {
  setObjectName("FrameStudySelection1");
  LabelNumberOfStudies = NamedLabel("LabelNumberOfStudies", "Number of Studies:", this);
  EditNumberOfStudies = new QLineEdit("1", this);
  EditNumberOfStudies->setObjectName("EditNumberOfStudies");
  EditNumberOfStudies->setMaxLength(3);
  EditNumberOfStudies->setFixedWidth(Scaled(40));
  ButtonSetNumberOfStudies = Button(this, "ButtonSetNumberOfStudies", "Set");
  GridStudies = new QTableWidget(1, 6, this);
  GridStudies->setObjectName("GridStudies");
  GridStudies->setHorizontalHeaderLabels({"Study", "Start Date", "Start Time", "Location", "Comments", "Headers"});
  GridStudies->verticalHeader()->hide();
  GridStudies->setMinimumSize(Scaled(520), Scaled(140));
  ButtonEditForAllStudies = Button(this, "ButtonEditForAllStudies", "Edit for All Studies");
  ButtonSave = Button(this, "ButtonSave", "Save");
  ButtonCancel = Button(this, "ButtonCancel", "Cancel");
  ButtonMergeStudies = Button(this, "ButtonMergeStudies", "Merge Studies");
  ButtonMergeStudies->hide();
  PanelStudyList = new QFrame(this);
  PanelStudyList->setObjectName("PanelStudyList");
  PanelStudyList->setFrameStyle(QFrame::Panel | QFrame::Raised);
  LabelStudyList = NamedLabel("LabelStudyList", "List of studies in device", PanelStudyList);
  ButtonAdjustStudies = Button(PanelStudyList, "ButtonAdjustStudies", "Adjust Studies");
  ButtonAutoGuessStudies = Button(PanelStudyList, "ButtonAutoGuessStudies", "Auto-Guess Studies");
  ButtonContinue = Button(PanelStudyList, "ButtonContinue", "Continue >>");

  auto* list = new QHBoxLayout(PanelStudyList);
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
  v->addWidget(GridStudies, 1);
  v->addLayout(buttons);
}

}  // namespace lwb
