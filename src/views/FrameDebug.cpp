/*
 * Shows a processed study's timestamp, cluster, filtering and axle statistics as twelve labelled
 * figures, and lets the user set two processing flags and re-run processing. ShowStudyStatistics
 * stores the study, mirrors its RemoveDwells and HighRes flags into the check boxes and fills the
 * figures from statistics::BuildStatistics over its counters. The check-box handlers write the
 * user's choice straight back into the study. Re-Process Data runs ProcessData, asks the host to
 * refresh the overview and then rebuilds these figures. host_ and ui_ are each checked for null
 * before use, so the frame still works without them.
 */
#include "views/FrameDebug.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "views/DebugStatisticsModel.h"
#include "views/OverviewHost.h"
#include "widgets/Named.h"

namespace lwb {

TFrameDebug::TFrameDebug(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameDebug");
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  int row = 0;
  // Adds one caption and its named value label in the next grid row and returns the value label;
  // row++ advances the row, so the calls stack in order.
  const auto add = [&](const char* caption, const char* name) {
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    auto* text = Named<QLabel>(name, this);
    text->setTextFormat(Qt::PlainText);
    text->setMinimumWidth(60);
    grid->addWidget(label, row, 0, Qt::AlignRight);
    grid->addWidget(text, row++, 1);
    return text;
  };
  StaticTextATimestamps = add("A Timestamps:", "StaticTextATimestamps");
  StaticTextBTimestamps = add("B Timestamps:", "StaticTextBTimestamps");
  StaticTextTotalTimestamps = add("Total:", "StaticTextTotalTimestamps");
  StaticTextEchosRemoved = add("Echos Removed:", "StaticTextEchosRemoved");
  StaticTextTimestampsAdded = add("Timestamps added:", "StaticTextTimestampsAdded");
  StaticTextTotalClusters = add("Clusters:", "StaticTextTotalClusters");
  StaticTextClustersAfterReclustering = add("After Reclustering:", "StaticTextClustersAfterReclustering");
  StaticTextTotalFiltered = add("Total Hits Filtered:", "StaticTextTotalFiltered");
  StaticTextAFiltered = add("Filtered A Hits:", "StaticTextAFiltered");
  StaticTextBFiltered = add("Filtered B Hits:", "StaticTextBFiltered");
  StaticTextTotalAxles = add("Total Axles:", "StaticTextTotalAxles");
  StaticTextUnusedAxles = add("Unused Axles:", "StaticTextUnusedAxles");
  outer->addLayout(grid);

  ButtonTimestampList = new QPushButton(QStringLiteral("Timestamp List"), this);
  ButtonTimestampList->setObjectName("ButtonTimestampList");
  ButtonTimestampGraph = new QPushButton(QStringLiteral("Graphical Timestamp View"), this);
  ButtonTimestampGraph->setObjectName("ButtonTimestampGraph");
  ButtonTimestampGraph->hide();
  outer->addWidget(ButtonTimestampList);
  outer->addWidget(ButtonTimestampGraph);

  AdvPanel1 = new QGroupBox(this);
  AdvPanel1->setObjectName("AdvPanel1");
  auto* switches = new QVBoxLayout(AdvPanel1);
  // Adds a check box to the group box's column in call order and returns it, so the order of calls
  // is the order on screen.
  const auto addSwitch = [&](const char* caption) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), AdvPanel1);
    switches->addWidget(box);
    return box;
  };
  addSwitch("3-point Correction");
  addSwitch("Remove Echos");
  addSwitch("2 Pass");
  CheckBoxRemoveDwells = addSwitch("Remove Dwells");
  CheckBoxRemoveDwells->setObjectName("CheckBoxRemoveDwells");
  addSwitch("New Hit Filtering");
  addSwitch("Use tailgating rules");
  addSwitch("Remove Fake Axles");
  addSwitch("Improved Veh Merge");
  CheckBoxHighRes = addSwitch("High Res Timestamp");
  CheckBoxHighRes->setObjectName("CheckBoxHighRes");
  CheckBoxHighRes->setEnabled(false);
  addSwitch("Pattern Matching");
  ButtonProcessData = new QPushButton(QStringLiteral("Re-Process Data"), AdvPanel1);
  ButtonProcessData->setObjectName("ButtonProcessData");
  switches->addWidget(ButtonProcessData);
  AdvPanel1->hide();
  outer->addWidget(AdvPanel1);
  outer->addStretch(1);

  connect(ButtonTimestampList, &QPushButton::clicked, this, &TFrameDebug::ButtonTimestampListClick);
  connect(ButtonTimestampGraph, &QPushButton::clicked, this, &TFrameDebug::ButtonTimestampGraphClick);
  connect(CheckBoxRemoveDwells, &QCheckBox::clicked, this, &TFrameDebug::CheckBoxRemoveDwellsClick);
  connect(CheckBoxHighRes, &QCheckBox::clicked, this, &TFrameDebug::CheckBoxHighResClick);
  connect(ButtonProcessData, &QPushButton::clicked, this, &TFrameDebug::ButtonProcessDataClick);
}

int TFrameDebug::ShowStudyStatistics(DeviceData* study) {
  study_ = study;
  // texts and values below are in the same order, and entry i of values is shown in entry i of
  // texts, so both lists must change together.
  QLabel* texts[] = {StaticTextATimestamps,
                     StaticTextBTimestamps,
                     StaticTextTotalTimestamps,
                     StaticTextEchosRemoved,
                     StaticTextTimestampsAdded,
                     StaticTextTotalClusters,
                     StaticTextClustersAfterReclustering,
                     StaticTextTotalFiltered,
                     StaticTextAFiltered,
                     StaticTextBFiltered,
                     StaticTextTotalAxles,
                     StaticTextUnusedAxles};
  if (study == nullptr) {
    // No study: no figures of an earlier one stay on screen.
    for (QLabel* text : texts) text->clear();
    StaticTextClustersAfterReclustering->setToolTip(QString());
    return 1;
  }
  // The flags are stored as integers and any non-zero value checks the box. setChecked does not
  // emit clicked, so this does not write back into the study.
  CheckBoxRemoveDwells->setChecked(study->RemoveDwells != 0);
  CheckBoxHighRes->setChecked(study->HighRes != 0);
  // BuildStatistics turns the counters into display strings, so this frame only copies text.
  const statistics::StatisticsTexts t = statistics::BuildStatistics(study->Counters);
  const std::string* values[] = {&t.aTimestamps,
                                 &t.bTimestamps,
                                 &t.totalTimestamps,
                                 &t.echoesRemoved,
                                 &t.timestampsAdded,
                                 &t.clusters,
                                 &t.clustersAfterReclustering,
                                 &t.totalFiltered,
                                 &t.aFiltered,
                                 &t.bFiltered,
                                 &t.totalAxles,
                                 &t.unusedAxles};
  for (size_t i = 0; i < std::size(texts); ++i) texts[i]->setText(QString::fromStdString(*values[i]));
  // The reclustering figure gets its explanation as a tooltip; the null path clears that tooltip.
  StaticTextClustersAfterReclustering->setToolTip(QString::fromStdString(t.reclusteringHint));
  return 0;
}

// Opens the timestamp list only when there is both a study and a host; otherwise the click does
// nothing.
void TFrameDebug::ButtonTimestampListClick() {
  if (study_ != nullptr && host_ != nullptr) host_->OpenTimestampList(study_);
}

// clicked fires only on a user action, so the study's flag follows the box as 1 or 0.
void TFrameDebug::CheckBoxRemoveDwellsClick() {
  if (study_) study_->RemoveDwells = CheckBoxRemoveDwells->isChecked() ? 1 : 0;
}

void TFrameDebug::CheckBoxHighResClick() {
  if (study_) study_->HighRes = CheckBoxHighRes->isChecked() ? 1 : 0;
}

// Sets the status text and the wait cursor before ProcessData, which runs within this click
// handler. Then the host redraws the overview, the status and cursor are reset, and these figures
// are rebuilt from the reprocessed counters.
void TFrameDebug::ButtonProcessDataClick() {
  if (study_ == nullptr) return;
  if (host_) host_->SetStatusText(kStatusDevice, "Processing data, please wait...");
  if (ui_) ui_->SetWaitCursor(true);
  study_->ProcessData(true, ui_);
  if (host_) host_->ShowDataOverview(study_);
  if (host_) host_->SetStatusText(kStatusDevice, "");
  if (ui_) ui_->SetWaitCursor(false);
  ShowStudyStatistics(study_);
}

}  // namespace lwb
