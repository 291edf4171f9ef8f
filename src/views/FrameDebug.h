// The processing statistics frame ("Additional Details"): how processing treated the hits of a study,
// and a button that opens the timestamp list of the same study.
#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace lwb {

namespace platform {
class UiServices;
}
class DeviceData;
class OverviewHost;

class TFrameDebug : public QWidget {
  Q_OBJECT

 public:
  explicit TFrameDebug(QWidget* parent = nullptr);

  // The main window and the message boxes of a re-processing run; both may be null (tests).
  void SetHost(OverviewHost* host, platform::UiServices* ui) {
    host_ = host;
    ui_ = ui;
  }

  // Stores the study (also none) and shows its figures. Returns 1 without a study (the figures are
  // blanked), else 0.
  int ShowStudyStatistics(DeviceData* study);
  DeviceData* Study() const { return study_; }

  QLabel* StaticTextATimestamps;
  QLabel* StaticTextBTimestamps;
  QLabel* StaticTextTotalTimestamps;
  QLabel* StaticTextEchosRemoved;
  QLabel* StaticTextTimestampsAdded;
  QLabel* StaticTextTotalClusters;
  QLabel* StaticTextClustersAfterReclustering;
  QLabel* StaticTextTotalFiltered;
  QLabel* StaticTextAFiltered;
  QLabel* StaticTextBFiltered;
  QLabel* StaticTextTotalAxles;
  QLabel* StaticTextUnusedAxles;
  QPushButton* ButtonTimestampList;
  QPushButton* ButtonTimestampGraph;  // hidden
  // The processing switches; hidden, nothing shows them.
  QGroupBox* AdvPanel1;
  QCheckBox* CheckBoxRemoveDwells;
  QCheckBox* CheckBoxHighRes;
  QPushButton* ButtonProcessData;

 public slots:
  void ButtonTimestampListClick();
  void ButtonTimestampGraphClick() {}
  void CheckBoxRemoveDwellsClick();
  void CheckBoxHighResClick();
  void ButtonProcessDataClick();

 private:
  DeviceData* study_ = nullptr;
  OverviewHost* host_ = nullptr;
  platform::UiServices* ui_ = nullptr;
};

}  // namespace lwb
