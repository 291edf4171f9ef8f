// The timestamp list: every decoded hose hit of one day of a study in memory order (counter bytes, hose
// letter, seconds since the study start), stepping from day to day. Showing a day processes it again
// in the study (volume mode, without statistics) and lists a copy of its hits, so the list keeps no
// pointer into the study's lists; its current day is found again by its day start when the study has
// been processed or reloaded since.
#pragma once

#include <QFrame>
#include <cstdint>

#include "study/KMDateTime.h"
#include "widgets/BitmapButton.h"

class QTableView;

namespace lwb {

class DayHitListModel;
class DeviceData;
struct MEMORY_CHUNK_LLIST;
namespace platform {
class UiServices;
}

class TFrameTimestampList : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameTimestampList(platform::UiServices& ui, QWidget* parent = nullptr);
  ~TFrameTimestampList() override;

  // Shows the study's first day (the study's own chunk list is left as it is). Returns 0. A study
  // without day chunks shows "No data to display." with both day buttons disabled.
  int OpenData(DeviceData* study);
  // Processes and lists the chunk's day; 1 for a null chunk, else 0.
  int ShowDay(MEMORY_CHUNK_LLIST* chunk);
  void ButtonPrevDayClick();
  void ButtonNextDayClick();

  DeviceData* Study() const { return study_; }
  const DayHitListModel& Model() const { return *model_; }

  QTableView* AdvStringGridTimestamps;
  TBitmapButton* ButtonPrevDay;
  TBitmapButton* ButtonNextDay;

 private:
  // The current day chunk, found again by its day start when the study changed since it was shown;
  // null when it is gone (the list then shows nothing).
  MEMORY_CHUNK_LLIST* CurrentDay();
  void ShowNoDay();

  platform::UiServices& ui_;
  DeviceData* study_ = nullptr;
  MEMORY_CHUNK_LLIST* currentDay_ = nullptr;
  KMDateTime dayKey_;
  uint64_t generation_ = 0;
  DayHitListModel* model_;
};

}  // namespace lwb
