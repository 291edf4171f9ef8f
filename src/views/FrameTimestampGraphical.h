// The graphical timestamp view: one processed day of a study as a strip chart (a row of hits per hose
// channel, a row of axle clusters and one of vehicles for lanes 1 and 2) over a time window that a zoom
// level sizes and a scroll bar moves through the day, with lists of the window's raw hits, filtered hits
// and vehicles beside it, hover hints, day buttons and a jump-to box.
//
// The view keeps its own copy of the day (TimestampDay) and never a pointer into the study's lists:
// anything that processes, clears or reloads the study raises the study's data generation, and the view
// then loads its day again (found by its day start) before it is next hovered, scrolled, zoomed or
// stepped, or shows nothing when the day is gone.
//
// Left out: the controls the form keeps hidden and no code shows (the class-type combo with its two
// buttons, the hit-information panel with its position read-out, the speed and distance tool, the
// playback bar's Play and Pause buttons and the side-profile drawing), and the whole-day and hourly
// chart modes of zoom indexes 0 and 1, which no user can reach.
#pragma once

#include <QFrame>
#include <QImage>
#include <cstdint>
#include <string>

#include "study/KMDateTime.h"
#include "views/TimestampChart.h"
#include "views/TimestampDay.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableView;
class QWheelEvent;

namespace lwb {

class DeviceData;
struct MEMORY_CHUNK_LLIST;
class HitRowsModel;
class TimestampViewHost;
class VehicleRowsModel;
namespace platform {
class UiServices;
}

class TFrameTimestampGraphical : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameTimestampGraphical(platform::UiServices& ui, QWidget* parent = nullptr);
  ~TFrameTimestampGraphical() override;

  void SetHost(TimestampViewHost* host) { host_ = host; }

  // Shows the study's first day at "15 Min" from its midnight. -1 no study, 1 no day chunk, 2 the first
  // day has no decoded hits (its day buttons work), 0 shown. Anything but 0 leaves the view empty.
  int OpenData(DeviceData* study);
  // Processes the chunk's day again and copies it; 1 for a null chunk, else 0. The caller builds the
  // window next.
  int LoadDay(MEMORY_CHUNK_LLIST* chunk);
  // Shows the window from start (seconds since the study start), kept inside the day; -1 when no day is
  // loaded (or the chart has no width), else 0.
  int BuildWindow(double start);
  // Zoom to a number of seconds per screen (the zoom table's or any other), keeping the window start.
  void ApplySecondsPerScreen(double secondsPerScreen);

  void CenterOnTime(double t);
  void KeepTimeAtPixel(int x, double t);
  KMDateTime WindowStartTime() const;
  KMDateTime WindowEndTime() const;
  int ScrollPosOfTime(double t) const;
  double TimeOfScrollPos(int position) const;
  double TimeOfPixel(int x) const;
  // Move to the newer / older day: 1 when moved, else 0.
  int NextDay();
  int PrevDay();
  void CloseFrame();

  // Draws the window into the chart bitmap.
  void RenderChart();
  const QImage& ChartBitmap() const { return chart_; }
  // The chart was resized: bitmap, paint size and window follow.
  void PanelAllGraphicsResize();

  // ---- handlers ----
  void ComboBoxTimePerScreenChange();
  void ScrollBarTimeChange();
  void ButtonPrevDayClick();
  void ButtonNextDayClick();
  void ButtonGotoClick();
  // Zoom out / in one step around the mouse (global position).
  void FrameMouseWheelDown(const QPoint& globalPos);
  void FrameMouseWheelUp(const QPoint& globalPos);
  void PaintBoxVehiclesMouseMove(int x, int y);
  void ComboBoxDataTypeChange();
  void CheckBoxShowTimestampListsClick();
  void ButtonCloseClick();

  // ---- state ----
  DeviceData* Study() const { return study_; }
  bool DayLoaded() const { return dayLoaded_; }
  const TimestampDay& Day() const { return day_; }
  double DayStart() const { return dayStart_; }
  double WindowStart() const { return windowStart_; }
  double WindowEnd() const { return windowEnd_; }
  int ZoomIndex() const { return zoomIndex_; }
  double SecondsPerScreen() const { return secondsPerScreen_; }
  double MsPerPixel() const;
  bool HintShown() const { return hintShown_; }
  const std::string& HintText() const { return hintText_; }

  // ---- controls ----
  QFrame* PanelInfo;
  QComboBox* ComboBoxTimePerScreen;
  QLineEdit* EditGoto;
  QPushButton* ButtonGoto;
  QCheckBox* CheckBoxShowTimestampLists;
  QLabel* LabelScreenStartTime;
  QLabel* LabelScreenStopTime;
  QFrame* PanelAllGraphics;
  QFrame* PanelGraphics;
  QWidget* PaintBoxVehicles;
  QScrollBar* ScrollBarTime;
  QFrame* PanelSideProfile;
  QFrame* PanelPlaybackControls;
  QLabel* StaticTextPlayTime;
  QPushButton* ButtonSyncTimes;
  QLineEdit* EditSyncTimes;
  QPushButton* ButtonJumpTo;
  QLineEdit* EditJumpTo;
  QFrame* PanelDataDetails;
  QComboBox* ComboBoxDataType;
  QTableView* AdvStringGridRawTimestamps;
  QTableView* AdvStringGridFilteredTimestamps;
  QTableView* AdvStringGridVehicles;
  QFrame* PanelButtons;
  QPushButton* ButtonPrevDay;
  QPushButton* ButtonNextDay;
  QLabel* LabelDayStart;
  QPushButton* ButtonClose;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Chart;

  void BuildControls();
  // Empty chart, lists, labels and day; no day buttons.
  void EmptyView();
  void ClearLists();
  // The window's marks, spans and hit ranges.
  void ClearMarks();
  // The study changed since this view loaded its day: load it again (window and zoom kept) or show
  // nothing when it is gone. Returns whether a day is loaded.
  bool CheckStudy();
  // From a paint: the same, but after the paint has ended.
  void QueueReloadIfStale();
  void ReloadDay();
  // Seconds per screen and the scroll bar's range and steps for it; builds nothing.
  void SetScrollRanges(double secondsPerScreen);
  void ZoomStep(int steps, const QPoint& globalPos);
  void SetHint(bool shown, const std::string& text = {});
  int ChartWidth() const;
  float Scale() const;
  bool Model8() const;

  platform::UiServices& ui_;
  TimestampViewHost* host_ = nullptr;
  DeviceData* study_ = nullptr;
  MEMORY_CHUNK_LLIST* currentDay_ = nullptr;  // valid while generation_ is the study's
  KMDateTime dayKey_;                         // day start of the shown chunk, to find it again
  bool hasDayKey_ = false;
  uint64_t generation_ = 0;
  bool dayLoaded_ = false;
  bool open_ = false;
  bool reloadQueued_ = false;
  TimestampDay day_;
  double dayStart_ = 0;
  double windowStart_ = 0;
  double windowEnd_ = 0;
  int zoomIndex_ = 2;
  double secondsPerScreen_ = 900;
  int paintWidth_ = 0;
  int paintHeight_ = 0;
  int wheelDelta_ = 0;
  bool painting_ = false;
  bool hintShown_ = false;
  std::string hintText_;
  QImage chart_;
  std::vector<ChartMark> hitMarks_[kChannelsDrawn];
  std::vector<ChartMark> vehicleMarks_[kLanesDrawn];
  std::vector<ChartMark> clusterMarks_[kLanesDrawn];
  // Vehicles of the window per lane, for the hints: (index into the day's vehicles, left, right).
  struct Span {
    std::size_t Index;
    int Left;
    int Right;
  };
  std::vector<Span> vehicleSpans_[TimestampDay::kLanes];
  std::vector<Span> clusterSpans_[TimestampDay::kLanes];
  IndexRange hitRanges_[TimestampDay::kChannels];
  HitRowsModel* rawModel_;
  HitRowsModel* filteredModel_;
  VehicleRowsModel* vehicleModel_;
};

}  // namespace lwb
